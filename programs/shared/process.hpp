// SPDX-License-Identifier: MIT
/// @file
/// The two services of the operating system that the programs use beside their text output: the
/// working directory and a command run through the shell. Kept out of fixedtext.hpp, which is text
/// output only; the library makes these calls through the same replaceable table as its own.
/// None of them fails the program or throws.
#pragma once

#include <cstddef>
#include <string>

/// The working directory and the shell, for the programs.
namespace fixedtext::process {

/// The classic fixed query: true, with the path and its terminator in room, when the path fits in
/// room_size - 1 characters; false when it is longer or cannot be read.
bool working_directory(char* room, std::size_t room_size);
/// The whole path, however long; false when it cannot be read.
bool working_directory(std::string& path);

/// Runs command through the shell and waits for it; the shell's status.
int run_command(const char* command);

/// SIGINT or SIGQUIT when a command with this status ended by that signal (the shell passes
/// Ctrl-C on to its command and ignores it while it waits); 0 otherwise, and always on Windows.
int interrupting_signal(int command_status);
/// Ends the process as signal_number would by its default action: the process's own status shows
/// the signal, as it would had the program received it.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace fixedtext::process

// SPDX-License-Identifier: MIT
// The library's operating-system calls, made through the table in use (detail/system_calls.hpp).
// An interrupted call is repeated here and nowhere else, except close, which releases the
// descriptor whatever it reports. Errors are errno values, which both platforms' C libraries give.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/system_calls.hpp"

namespace fixedtext::platform {

// Returns the descriptor, or -1 with *error set.
int open_file(const char* name, open_access access, int* error);
// known is false when the status cannot be read.
file_status status_of(int fd);
bool is_terminal(int fd);
bool is_appending(int fd);
int duplicate_at_least(int fd, int min_fd, int* error);
// One call each; -1 with *error on failure. write_some may write fewer bytes than asked.
long write_some(int fd, const void* data, std::size_t size, int* error);
file_offset seek(int fd, file_offset offset, int whence, int* error);
int set_length(int fd, file_offset length, int* error);
int close_descriptor(int fd, int* error);
int sync_data(int fd, int* error);
// For as long as it lives, the signals that end a process from outside wait in this thread: a
// write-out under way completes before one of them takes effect.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    held_signals saved_;
};
// A hint that the data in [offset, offset + length) may go to the device now; a failure changes
// nothing, so none is reported.
void start_write_back(int fd, file_offset offset, file_offset length);
long write_report(const char* data, std::size_t size, int* error);
void prepare_standard_streams();
bool working_directory(char* room, std::size_t room_size, int* error);
int run_command(const char* command);
int interrupting_signal(int command_status);
[[noreturn]] void end_by_signal(int signal_number);
void wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t expected);
void wake_one_on_word(std::atomic<std::uint32_t>& word);
int at_fork(void (*prepare)(), void (*parent)(), void (*child)());

// The system's description of an error number, in room or in the C library's own text, without
// taking storage (a report of exhausted storage needs it). Never null.
const char* describe_error(int error_number, char* room, std::size_t room_size);
// The same for the system's own numbers, filled per platform.
const char* describe_system_error(int error_number, char* room, std::size_t room_size);
bool is_interrupted(int error_number);
bool is_access_denied(int error_number);
bool is_read_only_file_system(int error_number);
bool is_not_found(int error_number);
bool is_directory_error(int error_number);
bool is_out_of_room(int error_number);
bool is_no_reader(int error_number);

}  // namespace fixedtext::platform

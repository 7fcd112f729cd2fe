// SPDX-License-Identifier: MIT
// Handing each frame's script to gnuplot through the command shell.
#pragma once

#include <array>

namespace wave_frames {

// The working directory, left-aligned and blank-filled; all blanks when it cannot be read. A path
// longer than the field keeps its leading characters, since its first character chooses the
// renderer command.
using cwd_field = std::array<char, 64>;

cwd_field read_cwd_field();

// Runs "gnuplot 30.plt" when the working directory is rooted at "/", otherwise "30.plt" (the
// shell opens it with the program associated with scripts), waits for the shell and ignores
// its status, except that a renderer ended by SIGINT or SIGQUIT ends the run by that signal.
void launch_renderer(const cwd_field& field);

}  // namespace wave_frames

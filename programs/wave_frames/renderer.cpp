// SPDX-License-Identifier: MIT
#include "renderer.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "fixedtext/statements.hpp"
#include "shared/process.hpp"

namespace wave_frames {

cwd_field read_cwd_field() {
    cwd_field field;
    field.fill(' ');

    std::array<char, std::tuple_size_v<cwd_field> + 1> room{};
    if (fixedtext::process::working_directory(room.data(), room.size())) {
        const auto path_end = std::find(room.begin(), room.begin() + field.size(), '\0');
        std::copy(room.begin(), path_end, field.begin());
        return field;
    }

    // A deeper directory would leave the field blank and send a rooted system down the
    // document-opening branch, which renders nothing there; its leading part decides just as well.
    std::string path;
    if (fixedtext::process::working_directory(path)) {
        std::copy_n(path.begin(), std::min(path.size(), field.size()), field.begin());
    }
    return field;
}

void launch_renderer(const cwd_field& field) {
    const std::string first_character = fixedtext::trim_text(std::string_view(field.data(), 1));
    const bool rooted = fixedtext::compare_text(first_character, "/") == 0;
    const std::string command(rooted ? std::string_view("gnuplot 30.plt") : std::string_view("30.plt"));

    // The renderer's output must follow this frame's progress record, also on a redirected console.
    fixedtext::flush_all_channels();
    const int status = fixedtext::process::run_command(command.c_str());
    // Ctrl-C reaches the renderer only, as the shell's caller ignores it while it waits: the run
    // stops as if it had received the signal itself, its channels written out and closed first.
    if (const int signal_number = fixedtext::process::interrupting_signal(status)) {
        fixedtext::close_all_channels();
        fixedtext::process::end_by_signal(signal_number);
    }
}

}  // namespace wave_frames

// SPDX-License-Identifier: MIT
// Prints what a whole run of a program leaves in one of its outputs, as the support layer
// computes it, for the checks written in shell (scripts/test_windows.sh).
//   print_expected 30.dat|30.plt|console|06.dat|06.exp [crlf]
#include <cstdio>
#include <cstring>
#include <string>

#include "support/expected_outputs.hpp"

int main(int argc, char** argv) {
    namespace expected = test_support::expected;
    const std::string which = argc > 1 ? argv[1] : "";
    std::string text;
    if (which == "30.dat") {
        text = expected::wave_data(expected::frame_count);
    } else if (which == "30.plt") {
        text = expected::wave_script(expected::frame_count);
    } else if (which == "console") {
        text = expected::console_of_frames(expected::frame_count);
    } else if (which == "06.dat") {
        text = expected::reference_table();
    } else if (which == "06.exp") {
        text = expected::scaled_table();
    } else {
        std::fprintf(stderr, "usage: print_expected 30.dat|30.plt|console|06.dat|06.exp [crlf]\n");
        return 2;
    }
    const bool crlf = argc > 2 && std::strcmp(argv[2], "crlf") == 0;
    for (const char c : text) {
        if (c == '\n' && crlf) std::fputc('\r', stdout);
        std::fputc(c, stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

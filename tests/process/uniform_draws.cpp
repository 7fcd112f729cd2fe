// SPDX-License-Identifier: MIT
// Helper of test_uniform_source: prints the IEEE bits of the first N draws of a fresh process,
// one hexadecimal word per line (N from the first argument, 50 without one).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "curve_samples/uniform_source.hpp"

int main(int argc, char** argv) {
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 50;
    for (long k = 0; k < count; ++k) {
        const float r = curve_samples::next_uniform();
        unsigned bits = 0;
        static_assert(sizeof bits == sizeof r);
        std::memcpy(&bits, &r, sizeof bits);
        std::printf("%08X\n", bits);
    }
    return 0;
}

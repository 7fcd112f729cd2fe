// SPDX-License-Identifier: MIT
// The record a fault-injection run shares with its harness: a small file that the preload
// library maps into the program, so counts survive any way the program ends.
#pragma once

#include <cstdint>

namespace faults {

enum call_kind : int {
    kind_open,       // open/openat/creat of one of the programs' files
    kind_write,      // write/writev/pwrite on a program file or the console
    kind_lseek,      // lseek on a program file or the console
    kind_ftruncate,  // ftruncate on a program file
    kind_close,      // close of a program file's descriptor (or of the console)
    kind_new,        // every operator new of the program
    kind_count
};

inline constexpr const char* kind_names[kind_count] = {"open", "write", "lseek", "ftruncate", "close", "new"};

inline constexpr std::uint32_t state_magic = 0x46415554;  // "FAUT"

struct shared_state {
    std::uint32_t magic;
    std::uint32_t active;  // set when the preload library started inside a target program
    std::uint64_t calls[kind_count];
    std::uint64_t injected;  // faults actually injected (a short write of one byte cannot be)
    std::int32_t first_kind;
    std::int32_t first_fd;
    char first_target[32];  // "30.dat" ... or "console" or "storage"
    // Calls on a program file made through descriptors 0, 1 or 2: a file must never sit there.
    std::uint64_t low_descriptor_file_calls;
    // Opens of program files that the system answered with descriptor 0, 1 or 2.
    std::uint64_t low_descriptor_opens;
};

}  // namespace faults

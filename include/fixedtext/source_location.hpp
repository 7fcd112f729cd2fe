// SPDX-License-Identifier: MIT
/// @file
/// The file name and line of a call, taken where the call is written.
#pragma once

#include <version>
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace fixedtext {

#if defined(__cpp_lib_source_location)
/// The caller's file name and line: std::source_location where the standard library has it.
using source_location = std::source_location;
#else
/// The caller's file name and line, from the compiler's builtins where the standard library has
/// no std::source_location (clang 14 with libstdc++ 12). Offers what the library uses of it.
struct source_location {
    /// As a default argument: the place of the call that uses the default.
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             unsigned line = __builtin_LINE()) noexcept {
        source_location here;
        here.file_ = file;
        here.line_ = line;
        return here;
    }
    /// The name of the source file as the compiler was given it.
    constexpr const char* file_name() const noexcept { return file_; }
    /// The line, counted from 1.
    constexpr unsigned line() const noexcept { return line_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
/// @file
/// The file name and line of a call, taken where the call is written.
#pragma once

#include <cstdint>

namespace fixedtext {

/// The caller's file name, function and line, taken where the call is written.
///
/// The compiler's builtins fill it (g++ and clang++ have the same ones) when current() is a
/// default argument.
///
/// One type with one layout whatever the compiler and its standard library: the interface takes
/// it by value and by reference, so a library built by g++ links with a program built by clang++
/// and the other way round (std::source_location is missing from libstdc++ 12 under clang++ 14,
/// and its layout is each library's own).
struct source_location {
    /// As a default argument: the place of the call that uses the default.
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             std::uint_least32_t line = __builtin_LINE()) noexcept {
        source_location here;
        here.file_ = file;
        here.function_ = function;
        here.line_ = line;
        return here;
    }
    /// The name of the source file as the compiler was given it.
    constexpr const char* file_name() const noexcept { return file_; }
    /// The name of the function the call is written in ("" outside any function).
    constexpr const char* function_name() const noexcept { return function_; }
    /// The line, counted from 1.
    constexpr std::uint_least32_t line() const noexcept { return line_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    std::uint_least32_t line_ = 0;
};

}  // namespace fixedtext

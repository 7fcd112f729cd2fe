// SPDX-License-Identifier: MIT
/// @file
/// Records written to standard output, a C stream or a C++ stream. Each has its line end, in
/// order with everything else written to that stream:
///
///     fixedtext::print("(A,I8)", "Iteracja numer ", 1);   // standard output, through stdout
///     fixedtext::print(stderr, "(3F12.6)", x, y, z);
///     fixedtext::print(std::cout, "(I5,3F12.6)", n, row);  // a row: any range of values
#pragma once

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include "fixedtext/export.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/format_string.hpp"

namespace fixedtext {

namespace detail {
// Writes text to file as its other output goes (through its stdio buffer); a refusal fails the
// statement at where in the calling thread's C++ interface mode.
FIXEDTEXT_API void print_to(std::FILE* file, const std::string& text, const source_location& where);
}  // namespace detail

/// Edits values under record_format as format does and writes the records to file. Each is ended
/// by LF and goes through the stream's own buffer: in order with printf and fputs on the same stream.
/// Fails as format does, and when the stream refuses the bytes (the system's description of the
/// error). Exception guarantee (when failures throw): basic; records may have been written.
template <typename... Values>
void print(std::FILE* file, format_string<Values...> record_format, const Values&... values) {
    std::string text;
    format_to(std::back_inserter(text), record_format, values...);
    text.push_back('\n');
    detail::print_to(file, text, record_format.where());
}

/// The same to standard output (stdout).
template <typename... Values>
void print(format_string<Values...> record_format, const Values&... values) {
    print(stdout, record_format, values...);
}

/// The same to a C++ stream (std::cout, a std::ofstream, a std::ostringstream). The records with
/// their LF are handed to its write(), so they take its place among its other output. A stream
/// that fails sets its own state, as its other writes do.
template <typename Stream, typename... Values>
requires requires(Stream& stream, const char* data, std::ptrdiff_t size) { stream.write(data, size); }
void print(Stream& stream, format_string<Values...> record_format, const Values&... values) {
    std::string text;
    format_to(std::back_inserter(text), record_format, values...);
    text.push_back('\n');
    stream.write(text.data(), static_cast<std::ptrdiff_t>(text.size()));
}

}  // namespace fixedtext

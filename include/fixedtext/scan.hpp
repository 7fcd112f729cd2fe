// SPDX-License-Identifier: MIT
/// @file
/// Records read from a text under a record format, each field into a variable of the caller.
#pragma once

#include <cstddef>
#include <ranges>
#include <span>
#include <string_view>
#include <type_traits>

#include "fixedtext/export.hpp"
#include "fixedtext/input_format.hpp"
#include "fixedtext/source_location.hpp"
#include "fixedtext/target.hpp"

namespace fixedtext {

namespace detail {

// Not part of the interface: the statement over the records of text.
FIXEDTEXT_API std::size_t scan_text(std::string_view text, std::string_view record_format, const source_location& where,
                                    std::span<const target> targets);

/// A target is a variable (an lvalue) or a view of one's elements, such as a std::span.
template <typename T>
concept target_argument = std::is_lvalue_reference_v<T> || std::ranges::borrowed_range<T>;

}  // namespace detail

/// Reads the records of text under record_format into targets, as an input statement reads a file.
///
/// It reads one record, more through "/" and format reversion. Records end with LF; a CR before the
/// LF is dropped; the last record may lack its LF. Returns the characters consumed, the start of
/// the record after the statement's last, so that the rest can be scanned by the next call:
/// `int n; double x; fixedtext::scan("   42   1.5\n", "(I5,F6.1)", n, x)` gives n = 42, x = 1.5
/// and returns 12.
///
/// Targets are taken by reference (target.hpp): integers up to 64 bits, float, double, bool,
/// std::string, and contiguous ranges of them (std::span, std::vector filled to its current
/// size, std::array), one element per data descriptor. A string literal format is checked at
/// compile time (a literal or a width of 0 in it does not compile); fixedtext::runtime(text)
/// passes one known only at run time.
///
/// Fails, under the calling thread's fixedtext::failure_mode, on a malformed run-time format, a
/// target that does not suit its descriptor, a field that holds no value of its target ("Bad
/// value during integer read (record 2, column 6)", with the record and a caret under the field),
/// and a record asked for beyond the text ("End of file"), also the first. Exception guarantee
/// (when failures throw): basic; the targets read before the failing field hold their values.
template <typename... Targets>
requires(detail::target_argument<Targets>&&...) std::size_t
    scan(std::string_view text, input_format<Targets...> record_format, Targets&&... targets) {
    const target list[] = {target_of(targets)..., target{item_kind::integer, 1, false, nullptr, 0}};
    return detail::scan_text(text, record_format.text(), record_format.where(),
                             std::span<const target>(list, sizeof...(Targets)));
}

}  // namespace fixedtext

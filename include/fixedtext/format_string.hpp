// SPDX-License-Identifier: MIT
/// @file
/// A record format together with the place of the call that gives it. A string literal is
/// checked when the program is compiled; fixedtext::runtime marks a format known only at run
/// time.
#pragma once

#include <string_view>
#include <type_traits>

#include "fixedtext/detail/format_check.hpp"
#include "fixedtext/source_location.hpp"

namespace fixedtext {

/// A record format known only at run time, made by fixedtext::runtime.
struct runtime_format {
    std::string_view text;  ///< the record format, e.g. "(3F12.6)"
    source_location where;  ///< the call that gave it
};

/// Marks text as a record format to be parsed when the statement runs, at the caller's place.
///
/// A malformed one then fails the statement (fixedtext::failure_mode decides how). Never throws.
/// text must stay valid until the statement that takes it returns.
constexpr runtime_format runtime(std::string_view text, source_location where = source_location::current()) noexcept {
    return {text, where};
}

/// The record format of a statement whose items have the types Values, and the caller's place.
///
/// The caller's file name and line are shown in the statement's failure report.
///
/// Made implicitly from a string literal (or any constant text), which is then parsed while the
/// program is compiled: a malformed format, or an item whose type does not suit its descriptor,
/// does not compile. Made from fixedtext::runtime(text), it is parsed when the statement runs.
template <typename... Values>
class basic_format_string {
public:
    /// A record format known at compile time; the place is the call's, taken by default.
    template <typename Text>
    requires std::is_convertible_v<const Text&, std::string_view>
#if FIXEDTEXT_COMPILE_TIME_CHECKS
    consteval basic_format_string(const Text& text, source_location where = source_location::current())
        : text_(text), where_(where) {
        detail::check_record_format<Values...>(text_);
    }
#else
    // Checked when the statement runs (see FIXEDTEXT_COMPILE_TIME_CHECKS).
    constexpr basic_format_string(const Text& text, source_location where = source_location::current())
        : text_(text), where_(where) {}
#endif

    /// A record format known only at run time. Never throws.
    constexpr basic_format_string(runtime_format format) noexcept : text_(format.text), where_(format.where) {}

    /// The record format's text.
    constexpr std::string_view text() const noexcept { return text_; }
    /// Where the statement was written, shown in its failure report.
    constexpr const source_location& where() const noexcept { return where_; }

private:
    std::string_view text_;
    source_location where_;
};

/// The parameter type of format, format_to and output_file::write.
///
/// Values are deduced from the items alone, never from the format.
template <typename... Values>
using format_string = basic_format_string<std::type_identity_t<Values>...>;

}  // namespace fixedtext

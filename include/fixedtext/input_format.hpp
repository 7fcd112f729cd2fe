// SPDX-License-Identifier: MIT
/// @file
/// The record format of an input statement, with the place of the call that gives it. A string
/// literal is checked while the program compiles: malformed, holding a literal or a width of 0, or
/// with a target whose type does not suit its descriptor, it does not compile.
/// fixedtext::runtime(text) marks a format known only at run time, checked when it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "fixedtext/detail/input_format_check.hpp"
#include "fixedtext/format_string.hpp"
#include "fixedtext/source_location.hpp"
#include "fixedtext/target.hpp"

namespace fixedtext {

/// The record format of an input statement whose targets have the types Targets, and its place.
///
/// The caller's file name and line are shown in the statement's failure report.
template <typename... Targets>
class basic_input_format {
public:
    /// A record format known at compile time, checked there; the place is the call's.
    template <typename Text>
    requires std::is_convertible_v<const Text&, std::string_view>
#if FIXEDTEXT_COMPILE_TIME_CHECKS
    consteval basic_input_format(const Text& text, source_location where = source_location::current())
        : text_(text), where_(where) {
        detail::check_input_format<Targets...>(text_);
    }
#else
    // Checked when the statement runs (see FIXEDTEXT_COMPILE_TIME_CHECKS).
    constexpr basic_input_format(const Text& text, source_location where = source_location::current())
        : text_(text), where_(where) {}
#endif

    /// A record format known only at run time. Never throws.
    constexpr basic_input_format(runtime_format format) noexcept : text_(format.text), where_(format.where) {}

    /// The record format's text.
    constexpr std::string_view text() const noexcept { return text_; }
    /// Where the statement was written, shown in its failure report.
    constexpr const source_location& where() const noexcept { return where_; }

private:
    std::string_view text_;
    source_location where_;
};

/// The parameter type of scan and input_file::read: Targets are deduced from the targets alone.
template <typename... Targets>
using input_format = basic_input_format<std::type_identity_t<Targets>...>;

}  // namespace fixedtext

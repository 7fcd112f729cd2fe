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

#include "fixedtext/format_check.hpp"
#include "fixedtext/format_control.hpp"
#include "fixedtext/format_notation.hpp"
#include "fixedtext/format_parser.hpp"
#include "fixedtext/format_string.hpp"
#include "fixedtext/item_descriptors.hpp"
#include "fixedtext/source_location.hpp"
#include "fixedtext/target.hpp"

namespace fixedtext {

namespace detail {

/// The messages of the two failures only an input format has.
inline constexpr std::string_view literal_in_input = "Literal not allowed in input format";
inline constexpr std::string_view zero_width_in_input = "Positive width required in input format";

/// The first node an input statement cannot carry out: a literal, or a data descriptor of width
/// 0; its failure is placed at the descriptor's first character. nullptr when there is none.
constexpr const format_node* unreadable_node(const parsed_format& format) {
    for (const format_node& node : format.nodes) {
        if (node.kind == descriptor_kind::literal) return &node;
        if (is_data_descriptor(node.kind) && node.width == 0) return &node;
    }
    return nullptr;
}

/// The failure of a node that unreadable_node found.
constexpr format_failure unreadable_failure(const format_node& node) {
    // A literal's position is its first character: the caret goes to the quote or the H.
    return {node.kind == descriptor_kind::literal ? literal_in_input : zero_width_in_input, node.source_position - 1};
}

#if FIXEDTEXT_COMPILE_TIME_CHECKS
// Stops the compiler with the message as the literal argument and the caret's column as the
// subscript, as record_format_error does for every format.
constexpr char input_format_error(const char* message, std::size_t caret_index) {
    (void)message;
    constexpr char caret_column[1] = {};
    return caret_column[caret_index + 1];
}

struct static_target {
    item_kind kind;
    std::size_t count;  ///< 0: known only at run time, and every check after it is left to then
};

template <typename T>
constexpr static_target static_target_of() {
    using type = std::remove_cvref_t<T>;
    using element = std::remove_cv_t<typename target_element<type>::type>;
    return {target_kind_of<element>(), fixed_count_of<type>()};
}

// Parses text and walks targets of the types Targets through it, as the statement will.
template <typename... Targets>
consteval void check_input_format(std::string_view text) {
    const parse_outcome parsed = checked_parse(text);
    if (const format_node* node = unreadable_node(parsed.format)) {
        if (node->kind == descriptor_kind::literal) {
            input_format_error("Literal not allowed in input format", node->source_position - 1);
        } else {
            input_format_error("Positive width required in input format", node->source_position - 1);
        }
    }
    const static_target targets[] = {static_target_of<Targets>()..., static_target{item_kind::text, 1}};
    format_control control(parsed.format);
    for (std::size_t k = 0; k < sizeof...(Targets); ++k) {
        // A range of a count known only at run time leaves the alignment after it unknown.
        if (targets[k].count == 0) return;
        for (std::size_t element = 0; element < targets[k].count; ++element) {
            const format_node& node = next_data_descriptor(control);
            if (!suits(node.kind, targets[k].kind)) {
                item_does_not_suit_its_descriptor(kind_needed(node.kind), targets[k].kind, control.item_number());
            }
        }
    }
}
#endif

}  // namespace detail

/// The record format of an input statement whose targets have the types Targets, and the
/// caller's file name and line for its failure report.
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

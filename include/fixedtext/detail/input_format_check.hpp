// SPDX-License-Identifier: MIT
/// @file
/// Internal: what an input format must hold beyond an output one (no literal, no width of 0), and
/// the check of a string-literal input format while the program compiles. Used by
/// fixedtext::basic_input_format and the input statement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "fixedtext/detail/format_check.hpp"
#include "fixedtext/detail/item_descriptors.hpp"
#include "fixedtext/detail/parse_tree.hpp"
#include "fixedtext/target.hpp"

namespace fixedtext::detail {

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

}  // namespace fixedtext::detail

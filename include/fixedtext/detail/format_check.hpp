// SPDX-License-Identifier: MIT
/// @file
/// Internal: the check of a string-literal record format while the program compiles, the format
/// parsed and its items' types walked through format control in constant evaluation. Used by
/// fixedtext::basic_format_string; nothing here is called at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "fixedtext/detail/format_control.hpp"
#include "fixedtext/detail/format_parser.hpp"
#include "fixedtext/detail/item_descriptors.hpp"
#include "fixedtext/detail/parse_tree.hpp"
#include "fixedtext/item.hpp"

namespace fixedtext::detail {

// A failed check stops the compiler inside one of these: the message is the literal argument of
// the call, which the compiler shows in the call chain, and the position is the subscript that
// falls outside a one-element array, whose value the compiler names in its error ("array
// subscript value '3' is outside the bounds of array 'caret_column'"). Each message has a call
// of its own, so that the literal stands in the source line the compiler quotes as well.
constexpr char record_format_error(const char* message, std::size_t caret_index) {
    (void)message;
    constexpr char caret_column[1] = {};
    return caret_column[caret_index + 1];  // the column counted from 1 is never 0
}
constexpr char item_error(const char* message, std::int32_t item) {
    (void)message;
    constexpr char item_number[1] = {};
    return item_number[item];  // items are counted from 1
}

// Every failure text of the parser and of format control, each with a call of its own.
constexpr void malformed_record_format(std::string_view message, std::size_t caret) {
    if (message == "Missing initial left parenthesis in format") {
        record_format_error("Missing initial left parenthesis in format", caret);
    } else if (message == "Unexpected end of format string") {
        record_format_error("Unexpected end of format string", caret);
    } else if (message == "Value too large in format") {
        record_format_error("Value too large in format", caret);
    } else if (message == "Digits above 9999 in format") {
        record_format_error("Digits above 9999 in format", caret);
    } else if (message == "Exponent digits above 9999 in format") {
        record_format_error("Exponent digits above 9999 in format", caret);
    } else if (message == "Scale factor above 9999 in format") {
        record_format_error("Scale factor above 9999 in format", caret);
    } else if (message == "Nonnegative width required in format") {
        record_format_error("Nonnegative width required in format", caret);
    } else if (message == "Positive width required in format") {
        record_format_error("Positive width required in format", caret);
    } else if (message == "Positive position required in format") {
        record_format_error("Positive position required in format", caret);
    } else if (message == "Positive exponent width required in format") {
        record_format_error("Positive exponent width required in format", caret);
    } else if (message == "Unterminated character constant in format") {
        record_format_error("Unterminated character constant in format", caret);
    } else if (message == "Period required in format") {
        record_format_error("Period required in format", caret);
    } else if (message == "Zero width in format descriptor") {
        record_format_error("Zero width in format descriptor", caret);
    } else if (message == "Minimum digits exceeds field width") {
        record_format_error("Minimum digits exceeds field width", caret);
    } else if (message == "Expected P edit descriptor in format") {
        record_format_error("Expected P edit descriptor in format", caret);
    } else if (message == "Count required before X in format") {
        record_format_error("Count required before X in format", caret);
    } else if (message == "Insufficient data descriptors in format after reversion") {
        record_format_error("Insufficient data descriptors in format after reversion", caret);
    } else if (message == "Exhausted data descriptors in format") {
        record_format_error("Exhausted data descriptors in format", caret);
    } else if (message.starts_with("Unexpected element '")) {
        record_format_error("Unexpected element (under the caret) in format", caret);
    } else {
        record_format_error("Malformed record format", caret);
    }
}

// "Expected INTEGER for item 4 in formatted transfer, got CHARACTER", the item's number shown as
// the subscript.
constexpr void item_does_not_suit_its_descriptor(item_kind takes, item_kind given, std::int32_t item) {
    using enum item_kind;
    if (given == double_real) given = real;
    if (takes == integer && given == real) {
        item_error("Expected INTEGER for item in formatted transfer, got REAL", item);
    }
    if (takes == integer && given == logical) {
        item_error("Expected INTEGER for item in formatted transfer, got LOGICAL", item);
    }
    if (takes == integer && given == text) {
        item_error("Expected INTEGER for item in formatted transfer, got CHARACTER", item);
    }
    if (takes == real && given == integer) {
        item_error("Expected REAL for item in formatted transfer, got INTEGER", item);
    }
    if (takes == real && given == logical) {
        item_error("Expected REAL for item in formatted transfer, got LOGICAL", item);
    }
    if (takes == real && given == text) {
        item_error("Expected REAL for item in formatted transfer, got CHARACTER", item);
    }
    if (takes == logical && given == integer) {
        item_error("Expected LOGICAL for item in formatted transfer, got INTEGER", item);
    }
    if (takes == logical && given == real) {
        item_error("Expected LOGICAL for item in formatted transfer, got REAL", item);
    }
    if (takes == logical && given == text) {
        item_error("Expected LOGICAL for item in formatted transfer, got CHARACTER", item);
    }
    if (takes == text && given == integer) {
        item_error("Expected CHARACTER for item in formatted transfer, got INTEGER", item);
    }
    if (takes == text && given == real) {
        item_error("Expected CHARACTER for item in formatted transfer, got REAL", item);
    }
    if (takes == text && given == logical) {
        item_error("Expected CHARACTER for item in formatted transfer, got LOGICAL", item);
    }
}

// The kind of item a value of type T becomes, when its type shows it; an item itself shows it
// only at run time.
struct static_kind {
    bool known;
    item_kind kind;
};

template <typename T>
constexpr static_kind kind_of_type() {
    using value = std::remove_cvref_t<T>;
    // An item (or anything else) is known only when the statement runs.
    constexpr static_kind unknown{false, item_kind::text};
    if constexpr (std::is_arithmetic_v<value>) {
        return {true, item(value{}).kind};
    } else if constexpr (!std::is_same_v<value, item> && (std::is_convertible_v<const value&, std::string_view> ||
                                                          std::is_convertible_v<const value&, std::u8string_view>)) {
        return {true, item_kind::text};
    } else {
        return unknown;
    }
}

#if FIXEDTEXT_COMPILE_TIME_CHECKS
// The parse of text; a malformed one stops the compiler.
constexpr parse_outcome checked_parse(std::string_view text) {
    parse_outcome parsed = parse_record_format_constexpr(text);
    if (!parsed.ok) malformed_record_format(parsed.failure.message.view(), parsed.failure.caret);
    return parsed;
}

// The data descriptor that serves the next item; a failure of control stops the compiler.
constexpr const format_node& next_data_descriptor(format_control& control) {
    for (;;) {
        const control_step step = control.next(true);
        if (step.outcome == control_outcome::insufficient_descriptors ||
            step.outcome == control_outcome::exhausted_descriptors) {
            const format_failure failure = control.failure();
            malformed_record_format(failure.message.view(), failure.caret);
        }
        if (step.outcome == control_outcome::descriptor) return *step.node;
    }
}

// Parses text and walks items of the types Values through it, as the statement will.
template <typename... Values>
consteval void check_record_format(std::string_view text) {
    const parse_outcome parsed = checked_parse(text);
    const static_kind kinds[] = {kind_of_type<Values>()..., static_kind{false, item_kind::text}};
    // A row's length shows only at run time: the items are followed up to the first row.
    constexpr bool rows[] = {several_items<std::remove_cvref_t<Values>>..., true};
    std::size_t known_items = 0;
    while (!rows[known_items]) ++known_items;
    format_control control(parsed.format);
    for (std::size_t k = 0; k < known_items; ++k) {
        const format_node& node = next_data_descriptor(control);
        if (kinds[k].known && !suits(node.kind, kinds[k].kind)) {
            item_does_not_suit_its_descriptor(kind_needed(node.kind), kinds[k].kind, control.item_number());
        }
    }
}
#endif

}  // namespace fixedtext::detail

/// @file
/// The check of a string-literal record format while the program compiles: the format parsed and
/// its items' types walked through format control in constant evaluation. Used by
/// fixedtext::basic_format_string; nothing here is called at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "fixedtext/format_control.hpp"
#include "fixedtext/format_notation.hpp"
#include "fixedtext/item.hpp"

namespace fixedtext::detail {

// Shown by the compiler in the call chain of a failed check: where the caret stands (the index
// of the character in the format, from 0), and which item did not suit its descriptor.
struct caret_under_character {
    std::size_t index;
};
struct mismatched_item {
    std::int32_t number;
    item_kind descriptor_takes;
    item_kind item_is;
};
struct unexpected_character {
    char element;
};

// Not constexpr and never defined: met in constant evaluation, the call stops the compiler at the
// line that names the failure.
void record_format_error(const char* message);

constexpr void malformed_record_format(std::string_view message, caret_under_character caret) {
    (void)caret;
    if (message.empty()) return;
    if (message == "Missing initial left parenthesis in format") {
        record_format_error("Missing initial left parenthesis in format");
    } else if (message == "Nonnegative width required in format") {
        record_format_error("Nonnegative width required in format");
    } else if (message == "Period required in format") {
        record_format_error("Period required in format");
    } else if (message == "Minimum digits exceeds field width") {
        record_format_error("Minimum digits exceeds field width");
    } else if (message == "Zero width in format descriptor") {
        record_format_error("Zero width in format descriptor");
    } else if (message == "Expected P edit descriptor in format") {
        record_format_error("Expected P edit descriptor in format");
    } else if (message == "Unexpected end of format string") {
        record_format_error("Unexpected end of format string");
    } else if (message == "Value too large in format") {
        record_format_error("Value too large in format");
    } else if (message == "Insufficient data descriptors in format after reversion") {
        record_format_error("Insufficient data descriptors in format after reversion");
    } else if (message == "Exhausted data descriptors in format") {
        record_format_error("Exhausted data descriptors in format");
    } else {
        record_format_error("Malformed record format");
    }
}

constexpr void unexpected_element(unexpected_character element, caret_under_character caret) {
    (void)caret;
    if (element.element != '\0') record_format_error("Unexpected element in format");
}

constexpr void item_does_not_suit_its_descriptor(mismatched_item item, caret_under_character caret) {
    (void)caret;
    if (item.number == 0) return;
    switch (item.descriptor_takes) {
        case item_kind::integer: record_format_error("Expected INTEGER for this item in formatted transfer"); break;
        case item_kind::real: record_format_error("Expected REAL for this item in formatted transfer"); break;
        case item_kind::text: record_format_error("Expected CHARACTER for this item in formatted transfer"); break;
    }
}

constexpr void report(const format_failure& failure) {
    constexpr std::string_view element_prefix = "Unexpected element '";
    const std::string_view message = failure.message.view();
    if (message.starts_with(element_prefix)) {
        unexpected_element({message[element_prefix.size()]}, {failure.caret});
    } else {
        malformed_record_format(message, {failure.caret});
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
    if constexpr (std::is_same_v<value, item>) {
        return {false, item_kind::text};
    } else if constexpr (std::is_arithmetic_v<value>) {
        return {true, item(value{}).kind};
    } else if constexpr (std::is_convertible_v<const value&, std::string_view>) {
        return {true, item_kind::text};
    } else {
        return {false, item_kind::text};
    }
}

constexpr item_kind kind_taken_by(descriptor_kind kind) {
    switch (kind) {
        case descriptor_kind::integer: return item_kind::integer;
        case descriptor_kind::fixed: return item_kind::real;
        default: return item_kind::text;
    }
}

// Parses text and walks items of the types Values through it, as the statement will.
template <typename... Values>
consteval void check_record_format(std::string_view text) {
    const parse_outcome parsed = parse_record_format(text);
    if (!parsed.ok) {
        report(parsed.failure);
        return;
    }
    const static_kind kinds[] = {kind_of_type<Values>()..., static_kind{false, item_kind::text}};
    format_control control(parsed.format);
    for (std::size_t k = 0; k < sizeof...(Values); ++k) {
        const control_step step = control.next_item();
        if (step.outcome == control_outcome::insufficient_descriptors ||
            step.outcome == control_outcome::exhausted_descriptors) {
            report(step.failure);
            return;
        }
        const item_kind taken = kind_taken_by(step.node->kind);
        if (kinds[k].known && kinds[k].kind != taken) {
            item_does_not_suit_its_descriptor({control.item_number(), taken, kinds[k].kind},
                                              {step.node->source_position - 1u});
        }
    }
}

}  // namespace fixedtext::detail

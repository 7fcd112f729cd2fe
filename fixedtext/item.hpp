/// @file
/// One value of an output statement: an integer, a real or a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fixedtext {

/// The kind of value an item holds.
enum class item_kind : std::uint8_t { integer, real, text };

/// One value of an output statement; a text item refers to characters it does not own.
struct item {
    /// The characters of a text item (named, because an anonymous union may hold no type
    /// declared in it).
    struct text_bytes {
        const char* data;    ///< the first character
        std::size_t length;  ///< the number of characters
    };

    item_kind kind;  ///< which member of the union holds the value
    union {
        std::int32_t integer;
        float real;
        text_bytes text;
    };

    /// An integer item.
    constexpr item(std::int32_t value) : kind(item_kind::integer), integer(value) {}
    /// A real item, edited from its exact single-precision value.
    constexpr item(float value) : kind(item_kind::real), real(value) {}
    /// A text item: the characters, blanks included, without a terminator.
    constexpr item(std::string_view value) : kind(item_kind::text), text{value.data(), value.size()} {}
    /// A text item of a terminated string.
    constexpr item(const char* value) : item(std::string_view(value)) {}

    /// The characters of a text item.
    constexpr std::string_view as_text() const { return {text.data, text.length}; }
};

}  // namespace fixedtext

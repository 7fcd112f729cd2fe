// SPDX-License-Identifier: MIT
/// @file
/// One value of an output statement, and the rule that maps a C++ value to it:
/// - bool → a logical item;
/// - every other integer type of at most 64 bits (signed char, short, int, long, long long and
///   their unsigned kinds, std::size_t, std::int8_t … std::uint64_t) → an integer item, 32-bit
///   when the type has at most 32 bits, else 64-bit; B, O and Z take the value as unsigned at that
///   width; an unsigned value above the signed range is edited as the value it is, never wrapped;
/// - float → a single-precision real, double → a double-precision real;
/// - std::string, std::string_view, const char*, char* and string literals → a text item (the
///   text is referred to, not copied: it must outlive the statement, as a temporary does);
/// - char (and wchar_t, char8_t, char16_t, char32_t), long double, pointers other than to char,
///   and anything else → a compile error. A char is a character, not a number, and a text of one
///   char would refer to a copy that dies with the conversion: write std::string_view(&c, 1) or
///   cast to int to say which is meant. A long double cannot be edited exactly by this library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace fixedtext {

/// The kind of value an item holds.
enum class item_kind : std::uint8_t { integer, real, double_real, logical, text };

namespace detail {

template <typename T>
inline constexpr bool is_character_type =
    std::is_same_v<T, char> || std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, char32_t>;

template <typename T>
inline constexpr bool never = false;

}  // namespace detail

/// One value of an output statement; a text item refers to characters it does not own.
struct item {
    /// Named, because an anonymous union may hold no type declared in it.
    struct text_bytes {
        const char* data;    ///< the first character
        std::size_t length;  ///< the number of characters
    };

    item_kind kind;  ///< which member of the union holds the value
    /// Integer items: 32 or 64, the width at which B, O and Z take the value as unsigned.
    std::uint8_t integer_bits = 0;
    /// Integer items: the value is an unsigned 64-bit one, held in unsigned_integer.
    bool is_unsigned = false;
    union {
        std::int64_t integer;
        std::uint64_t unsigned_integer;
        float real;
        double double_real;
        bool logical;
        text_bytes text;
    };

    /// An item of an arithmetic value, by the rule at the top of this header.
    template <typename T>
    requires std::is_arithmetic_v<T>
    constexpr item(T value) : kind(item_kind::integer), integer(0) {
        if constexpr (std::is_same_v<T, bool>) {
            kind = item_kind::logical;
            logical = value;
        } else if constexpr (detail::is_character_type<T>) {
            static_assert(detail::never<T>,
                          "fixedtext::item: a char is neither a number nor a text; pass int(c) for its code "
                          "or std::string_view(&c, 1) for a text of one character");
        } else if constexpr (std::is_same_v<T, float>) {
            kind = item_kind::real;
            real = value;
        } else if constexpr (std::is_same_v<T, double>) {
            kind = item_kind::double_real;
            double_real = value;
        } else if constexpr (std::is_floating_point_v<T>) {
            static_assert(detail::never<T>,
                          "fixedtext::item: long double cannot be edited exactly; convert to double first");
        } else {
            static_assert(sizeof(T) <= 8, "fixedtext::item: integers wider than 64 bits are not supported");
            integer_bits = sizeof(T) <= 4 ? 32 : 64;
            if constexpr (std::is_unsigned_v<T> && sizeof(T) == 8) {
                is_unsigned = true;
                unsigned_integer = value;
            } else {
                integer = static_cast<std::int64_t>(value);
            }
        }
    }

    /// A text item: the characters, blanks included, without a terminator.
    constexpr item(std::string_view value) : kind(item_kind::text), text{value.data(), value.size()} {}
    /// A text item of a string, which must outlive the statement.
    constexpr item(const std::string& value) : item(std::string_view(value)) {}
    /// A text item of a terminated string.
    constexpr item(const char* value) : item(std::string_view(value)) {}

    /// Pointers to anything but char would otherwise become logicals or fail obscurely.
    template <typename T>
    constexpr item(T* value) : kind(item_kind::text), text{nullptr, 0} {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, char>) {
            const std::string_view view(value);
            text = {view.data(), view.size()};
        } else {
            static_assert(detail::never<T>,
                          "fixedtext::item: only a pointer to char is a text; other pointers "
                          "are no value of a record");
        }
    }
    item(std::nullptr_t) = delete;

    /// The characters of a text item.
    constexpr std::string_view as_text() const { return {text.data, text.length}; }
};

}  // namespace fixedtext

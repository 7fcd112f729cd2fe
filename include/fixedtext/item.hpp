// SPDX-License-Identifier: MIT
/// @file
/// One value of an output statement, and the rule that maps a C++ value to it.
///
/// - bool → a logical item;
/// - every other integer type of at most 64 bits (signed char, short, int, long, long long and
///   their unsigned kinds, std::size_t, std::int8_t … std::uint64_t) → an integer item that
///   keeps the type's width and signedness: I and G edit the value it is (an unsigned value is
///   never wrapped into a negative one), B, O and Z its bits at the type's width (a short -1 is
///   FFFF under Z);
/// - float → a single-precision real, double → a double-precision real;
/// - std::string, std::string_view, const char*, char* and string literals → a text item (the
///   text is referred to, not copied: it must outlive the statement, as a temporary does), whose
///   widths count bytes;
/// - std::u8string, std::u8string_view, const char8_t* and u8"..." literals → a UTF-8 text item,
///   referred to in the same way, whose widths count code points: Aw keeps the first w code
///   points of a longer text, never part of a sequence, and pads a shorter one with a blank for
///   each code point missing;
/// - char (and wchar_t, char8_t, char16_t, char32_t), long double, pointers other than to char
///   and char8_t, and anything else → a compile error. A char is a character, not a number, and a text of one
///   char would refer to a copy that dies with the conversion: write std::string_view(&c, 1) or
///   cast to int to say which is meant. A long double cannot be edited exactly by this library;
/// - an enumeration → its underlying integer, when the program says so for its type
///   (fixedtext::enum_items); any other enumeration → a compile error.
/// A type of the program's own passes as several items when it has a function fixedtext_items(v)
/// that argument-dependent lookup finds, giving a std::tuple or std::array of values (record.hpp).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ranges>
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

/// Says that the enumeration E passes as an item of its underlying integer. For example:
/// `template <> inline constexpr bool fixedtext::enum_items<color> = true;`
template <typename E>
inline constexpr bool enum_items = false;

/// One value of an output statement; a text item refers to characters it does not own.
struct item {
    /// Named, because an anonymous union may hold no type declared in it.
    struct text_bytes {
        const char* data;    ///< the first character
        std::size_t length;  ///< the number of characters
    };

    item_kind kind;  ///< which member of the union holds the value
    /// Integer items: the width of the value's type, at which B, O and Z take its bits.
    ///
    /// It is 8, 16, 32 or 64.
    std::uint8_t integer_bits = 0;
    /// Integer items: the type is unsigned and the value is held in unsigned_integer.
    bool is_unsigned = false;
    /// Text items: made from a null pointer; the text is empty, and a statement fails on it.
    bool is_null_pointer = false;
    /// Text items: the bytes are UTF-8, and the widths of A and G count code points.
    bool is_utf8 = false;
    /// The value, in the member that kind names.
    union {
        std::int64_t integer;            ///< an integer item, signed or of a signed type
        std::uint64_t unsigned_integer;  ///< an integer item of an unsigned type
        float real;                      ///< a single-precision real item
        double double_real;              ///< a double-precision real item
        bool logical;                    ///< a logical item
        text_bytes text;                 ///< a text item's characters, not owned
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
            integer_bits = static_cast<std::uint8_t>(8 * sizeof(T));
            if constexpr (std::is_unsigned_v<T>) {
                is_unsigned = true;
                unsigned_integer = value;
            } else {
                integer = value;
            }
        }
    }

    /// An item of an enumeration's underlying integer, for the enumerations enum_items names.
    template <typename E>
    requires std::is_enum_v<E> && enum_items<E>
    constexpr item(E value) : item(static_cast<std::underlying_type_t<E>>(value)) {}

    /// A text item: the characters, blanks included, without a terminator.
    constexpr item(std::string_view value) : kind(item_kind::text), text{value.data(), value.size()} {}
    /// A text item of a string, which must outlive the statement.
    constexpr item(const std::string& value) : item(std::string_view(value)) {}
    /// A text item of a terminated string; a null pointer gives an item that fails its statement.
    constexpr item(const char* value) : kind(item_kind::text), text{nullptr, 0} { refer_to_terminated(value); }

    /// A UTF-8 text item: its bytes, referred to, and widths counted in code points.
    item(std::u8string_view value)
        : kind(item_kind::text), is_utf8(true), text{reinterpret_cast<const char*>(value.data()), value.size()} {}
    /// A UTF-8 text item of a string, which must outlive the statement.
    item(const std::u8string& value) : item(std::u8string_view(value)) {}
    /// A UTF-8 text item of a terminated string, a u8"..." literal among them. A null pointer
    /// gives an item that fails its statement.
    item(const char8_t* value) : kind(item_kind::text), is_utf8(true), text{nullptr, 0} {
        if (value == nullptr) {
            is_null_pointer = true;
            return;
        }
        const std::u8string_view view(value);
        text = {reinterpret_cast<const char*>(view.data()), view.size()};
    }

    /// Pointers to anything but char and char8_t would otherwise become logicals or fail obscurely.
    template <typename T>
    constexpr item(T* value) : kind(item_kind::text), text{nullptr, 0} {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, char>) {
            refer_to_terminated(value);
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, char8_t>) {
            *this = item(static_cast<const char8_t*>(value));
        } else {
            static_assert(detail::never<T>,
                          "fixedtext::item: only a pointer to char is a text; other pointers "
                          "are no value of a record");
        }
    }
    /// A null pointer literal is neither a text nor a number.
    item(std::nullptr_t) = delete;

    /// The characters of a text item.
    constexpr std::string_view as_text() const { return {text.data, text.length}; }
    /// The bits of an integer item at its type's width, as B, O and Z show them.
    constexpr std::uint64_t bit_pattern() const {
        const std::uint64_t bits = is_unsigned ? unsigned_integer : static_cast<std::uint64_t>(integer);
        return integer_bits >= 64 ? bits : bits & ((std::uint64_t{1} << integer_bits) - 1);
    }

private:
    constexpr void refer_to_terminated(const char* value) {
        if (value == nullptr) {
            is_null_pointer = true;
            return;
        }
        const std::string_view view(value);
        text = {view.data(), view.size()};
    }
};

namespace detail {

// A type of the program's own that gives its items through fixedtext_items(v), found by
// argument-dependent lookup.
template <typename T>
concept has_own_items = requires(const T& value) {
    fixedtext_items(value);
};

template <typename R>
concept item_range = std::ranges::input_range<R> &&
    (std::convertible_to<std::ranges::range_reference_t<R>, item> ||
     has_own_items<std::remove_cvref_t<std::ranges::range_reference_t<R>>>);

// A value that stands for several items: a range of them (or of a type's own), but not a text
// (a std::string is one text item, not a row of characters).
template <typename T>
concept row_of_items =
    item_range<const T> && !std::is_convertible_v<const T&, std::string_view> && !std::is_convertible_v<const T&, item>;

// Values that stand for several items, or for a number of them the type does not show.
template <typename T>
concept several_items = row_of_items<T> || has_own_items<T>;

}  // namespace detail

}  // namespace fixedtext

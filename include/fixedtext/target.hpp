// SPDX-License-Identifier: MIT
/// @file
/// Where an input statement stores what it reads, and the rule that maps a C++ variable to it.
///
/// - bool → a logical target;
/// - every other integer type of at most 64 bits (signed or unsigned) → an integer target of
///   that width; a value outside the type's range is an overflow, never wrapped;
/// - float → a single-precision real, double → a double-precision real;
/// - std::string → a text target, given exactly the characters of its field;
/// - a contiguous range of any of these (std::span, std::vector filled to its current size,
///   std::array, a C array) → one target per element, handed out in order;
/// - char and the other character types, long double, const variables and anything else → a
///   compile error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string>
#include <type_traits>

#include "fixedtext/item.hpp"

namespace fixedtext {

/// One variable of an input statement, or a contiguous run of them of one type.
struct target {
    item_kind kind;              ///< what the elements hold
    std::uint8_t size;           ///< bytes of one element
    bool is_signed;              ///< integer targets: the type is signed
    void* first;                 ///< the first element
    std::size_t count;           ///< elements, 1 for a variable
    bool count_is_fixed = true;  ///< the count is part of the type (a variable, std::array)
};

namespace detail {

template <typename T>
inline constexpr bool is_target_element = std::is_same_v<T, bool> || std::is_same_v<T, float> ||
                                          std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                                          (std::is_integral_v<T> && !is_character_type<T> && sizeof(T) <= 8);

template <typename T>
constexpr item_kind target_kind_of() {
    if constexpr (std::is_same_v<T, bool>) {
        return item_kind::logical;
    } else if constexpr (std::is_same_v<T, float>) {
        return item_kind::real;
    } else if constexpr (std::is_same_v<T, double>) {
        return item_kind::double_real;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return item_kind::text;
    } else {
        return item_kind::integer;
    }
}

template <typename T>
concept target_range = std::ranges::contiguous_range<T> && std::ranges::sized_range<T> &&
    is_target_element<std::remove_cv_t<std::ranges::range_value_t<T>>>;

/// The element type of a target argument: the variable's own type, or the range's elements.
template <typename T>
struct target_element {
    using type = T;
};
template <target_range T>
struct target_element<T> {
    using type = std::ranges::range_value_t<T>;
};

/// The number of elements the type of a target argument fixes, or 0 when only the value tells.
template <typename T>
constexpr std::size_t fixed_count_of() {
    if constexpr (!target_range<T>) {
        return 1;
    } else if constexpr (std::is_bounded_array_v<T>) {
        return std::extent_v<T>;
    } else if constexpr (requires { std::tuple_size<T>::value; }) {
        return std::tuple_size<T>::value;  // std::array
    } else if constexpr (requires { T::extent; }) {
        return T::extent == std::dynamic_extent ? 0 : T::extent;  // std::span
    } else {
        return 0;
    }
}

template <typename Element>
constexpr target target_for(Element* first, std::size_t count, bool fixed) {
    static_assert(!std::is_const_v<Element>, "fixedtext: a target must be writable, not const");
    if constexpr (is_character_type<std::remove_cv_t<Element>>) {
        static_assert(never<Element>,
                      "fixedtext: a char is neither a number nor a text; read into an int or a std::string");
    } else if constexpr (std::is_floating_point_v<Element> && !std::is_same_v<Element, float> &&
                         !std::is_same_v<Element, double>) {
        static_assert(never<Element>, "fixedtext: long double cannot be read exactly; read into a double");
    } else {
        static_assert(is_target_element<Element>,
                      "fixedtext: a target is an integer, float, double, bool, std::string or a contiguous "
                      "range of them");
    }
    return {target_kind_of<Element>(),
            static_cast<std::uint8_t>(sizeof(Element)),
            std::is_signed_v<Element>,
            static_cast<void*>(first),
            count,
            fixed};
}

}  // namespace detail

/// The target of a variable or a range, by the rule at the top of this header.
template <typename T>
constexpr target target_of(T& value) {
    using type = std::remove_cv_t<T>;
    if constexpr (detail::target_range<type>) {
        return detail::target_for(std::ranges::data(value), std::ranges::size(value),
                                  detail::fixed_count_of<type>() != 0);
    } else {
        return detail::target_for(&value, 1, true);
    }
}

}  // namespace fixedtext

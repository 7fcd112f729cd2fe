// SPDX-License-Identifier: MIT
/// @file
/// Rows: the items of ranges, of a program's own types and of mixes of them, one at a time.
///
/// They are handed over without being copied: what format, output_file::write and format_record
/// take.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "fixedtext/item.hpp"

namespace fixedtext {

/// Hands the items of a range over one at a time. A range of any kind thus serves as a row
/// without being copied: next(state, out) sets out and returns true, or returns false at the end.
/// (Not an aggregate, so that a braced list of items never reads as one.)
class item_source {
public:
    /// Sets out to the next item and returns true, or returns false at the end.
    using next_function = bool (*)(void* state, item& out);
    /// The items that step hands over from state.
    explicit item_source(void* state, next_function step) : state_(state), next_(step) {}
    /// The next item into out; false at the end.
    bool next(item& out) const { return next_(state_, out); }

private:
    void* state_;
    next_function next_;
};

namespace detail {

template <typename R>
concept item_span = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
    std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, item>;

// The items of a type's own fixedtext_items(value), a std::tuple or std::array of values, kept
// with the values they refer to.
template <typename T>
class own_items {
public:
    explicit own_items(const T& value)
        : values_(fixedtext_items(value)),
          items_(std::apply([](const auto&... each) { return std::array<item, sizeof...(each)>{item(each)...}; },
                            values_)) {}
    own_items(const own_items&) = delete;  // the items refer to values_
    own_items& operator=(const own_items&) = delete;

    bool next(item& out) {
        if (count_ == items_.size()) return false;
        out = items_[count_++];
        return true;
    }

private:
    using values = decltype(fixedtext_items(std::declval<const T&>()));
    values values_;
    std::array<item, std::tuple_size_v<values>> items_;
    std::size_t count_ = 0;
};

// One element of a row, kept while its items are edited: a range whose elements are made as they
// are read (a transform view of strings) would otherwise hand over an item of a dead value. An
// element of a type's own gives its items in turn.
// R is the range as it is read, const or not (a view may be readable only when not const).
template <typename R>
class row_walk {
public:
    explicit row_walk(R& row) : at_(std::ranges::begin(row)), end_(std::ranges::end(row)) {}

    static bool step(void* self, item& out) { return static_cast<row_walk*>(self)->next(out); }

    bool next(item& out) {
        if constexpr (has_own_items<element>) {
            for (;;) {
                if (own_ && own_->next(out)) return true;
                if (at_ == end_) return false;
                own_.reset();
                if constexpr (std::is_reference_v<reference>) {
                    own_.emplace(*at_);
                } else {
                    held_.emplace(*at_);
                    own_.emplace(*held_);
                }
                ++at_;
            }
        } else {
            if (at_ == end_) return false;
            // Numbers and items are copied into the item and need no holding.
            if constexpr (std::is_reference_v<reference> || std::is_arithmetic_v<element> ||
                          std::same_as<element, item>) {
                out = item(*at_);
            } else {
                held_.emplace(*at_);
                out = item(*held_);
            }
            ++at_;
            return true;
        }
    }

private:
    using reference = std::ranges::range_reference_t<R>;
    using element = std::remove_cvref_t<reference>;
    struct no_items {};
    std::ranges::iterator_t<R> at_;
    std::ranges::sentinel_t<R> end_;
    std::optional<element> held_;
    std::optional<std::conditional_t<has_own_items<element>, own_items<element>, no_items>> own_;
};

// The items of values given one after another, each value an item, a row of them or a type's own.
template <typename... Values>
class mixed_items {
public:
    explicit mixed_items(const Values&... values) : values_(values...) {}

    item_source source() { return item_source(this, &mixed_items::step); }

private:
    static bool step(void* self, item& out) { return static_cast<mixed_items*>(self)->next<0>(out); }

    template <std::size_t I>
    bool next(item& out) {
        if constexpr (I == sizeof...(Values)) {
            return false;
        } else {
            if (at_ == I) {
                using value = std::remove_cvref_t<std::tuple_element_t<I, std::tuple<Values...>>>;
                if constexpr (several_items<value>) {
                    auto& walk = std::get<I>(walks_);
                    if (!walk) walk.emplace(std::get<I>(values_));
                    if (walk->next(out)) return true;
                } else {
                    out = item(std::get<I>(values_));
                    ++at_;
                    return true;
                }
                ++at_;
            }
            return next<I + 1>(out);
        }
    }

    template <typename T>
    struct walk_of {
        using type = std::monostate;
    };
    template <typename T>
    requires row_of_items<T>
    struct walk_of<T> {
        using type = std::optional<row_walk<const T>>;
    };
    template <typename T>
    requires(has_own_items<T> && !row_of_items<T>) struct walk_of<T> {
        using type = std::optional<own_items<T>>;
    };

    std::tuple<const Values&...> values_;
    std::tuple<typename walk_of<std::remove_cvref_t<Values>>::type...> walks_;
    std::size_t at_ = 0;
};

template <typename R, typename Write>
void with_items(R&& items, Write&& write) {
    if constexpr (item_span<R>) {
        write(std::span<const item>(std::ranges::data(items), std::ranges::size(items)));
    } else {
        row_walk<std::remove_reference_t<R>> walk(items);
        write(item_source(&walk, &row_walk<std::remove_reference_t<R>>::step));
    }
}

}  // namespace detail

}  // namespace fixedtext

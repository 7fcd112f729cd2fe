// SPDX-License-Identifier: MIT
/// @file
/// One output statement under a record format: to a channel, or into a text buffer.
#pragma once

#include <concepts>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <span>
#include <string_view>
#include <type_traits>

#include "fixedtext/item.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

/// Hands the items of a range over one at a time, so that a range of any kind serves as a row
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

/// Edits the items under record_format on channel s.unit: one record, and more through "/" and
/// format reversion.
void format_record(const statement& s, std::string_view record_format, std::span<const item> items);
/// The same with the items handed over by an item_source.
void format_record(const statement& s, std::string_view record_format, item_source items);

/// The same into a text buffer: fields at the buffer's columns, then blanks to the end of the
/// buffer. s.unit should be internal_unit; s carries the locus for failure reports.
void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                   std::span<const item> items);
/// The same with the items handed over by an item_source.
void format_record(std::span<char> buffer, const statement& s, std::string_view record_format, item_source items);

/// The same with a braced list of items.
inline void format_record(const statement& s, std::string_view record_format, std::initializer_list<item> items) {
    format_record(s, record_format, std::span<const item>(items.begin(), items.size()));
}
/// The same into a text buffer with a braced list of items.
inline void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                          std::initializer_list<item> items) {
    format_record(buffer, s, record_format, std::span<const item>(items.begin(), items.size()));
}

namespace detail {

template <typename R>
concept item_range = std::ranges::input_range<R> && std::convertible_to<std::ranges::range_reference_t<R>, item>;

template <typename R>
concept item_span = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
    std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, item>;

template <typename R>
struct range_source {
    std::ranges::iterator_t<R> at;
    std::ranges::sentinel_t<R> end;

    static bool next(void* state, item& out) {
        auto& self = *static_cast<range_source*>(state);
        if (self.at == self.end) return false;
        out = item(*self.at);
        ++self.at;
        return true;
    }
};

template <typename R, typename Write>
void with_items(R&& items, Write&& write) {
    if constexpr (item_span<R>) {
        write(std::span<const item>(std::ranges::data(items), std::ranges::size(items)));
    } else {
        range_source<R> source{std::ranges::begin(items), std::ranges::end(items)};
        write(item_source(&source, &range_source<R>::next));
    }
}

}  // namespace detail

/// Any range whose elements convert to items (a std::vector<item>, a std::vector<double>, a view).
template <detail::item_range R>
requires(!std::same_as<std::remove_cvref_t<R>, std::span<const item>>) void format_record(
    const statement& s, std::string_view record_format, R&& items) {
    detail::with_items(std::forward<R>(items), [&](auto source) { format_record(s, record_format, source); });
}
/// The same into a text buffer.
template <detail::item_range R>
requires(!std::same_as<std::remove_cvref_t<R>, std::span<const item>>) void format_record(
    std::span<char> buffer, const statement& s, std::string_view record_format, R&& items) {
    detail::with_items(std::forward<R>(items), [&](auto source) { format_record(buffer, s, record_format, source); });
}

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
/// @file
/// One output statement under a record format: to a channel, or into a text buffer. These
/// statements end the process on failure unless the calling thread has set a failure mode of its
/// own (set_failure_mode):
///
///     fixedtext::st_open(fixedtext::statement{30, __FILE__, __LINE__, "30.dat"});
///     fixedtext::format_record(fixedtext::statement{30, __FILE__, __LINE__}, "(2F10.4)", {x, y});
///     fixedtext::st_close(fixedtext::statement{30, __FILE__, __LINE__});
///     char line[20];  // "   42 items" and blanks to its end
///     fixedtext::format_record(line, fixedtext::statement{}, "(I5,A)", {42, " items"});
#pragma once

#include <concepts>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "fixedtext/export.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/item_rows.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

/// Edits the items under record_format on channel s.unit. It writes one record, and more through
/// "/" and format reversion.
///
/// The item_source and range forms run the program's code (conversions to items, the range's
/// iterator) while they hold the channel. That code may throw: the exception passes through, the
/// record under way is dropped (the records completed before it stay) and the channel is let go.
/// It may run format, format_to and statements into text buffers, which leave this statement's
/// record whole; any other statement it begins on this thread fails ("Statement begun inside
/// another statement of this thread; ..."), and when the program catches that failure this
/// statement goes on whole.
FIXEDTEXT_API void format_record(const statement& s, std::string_view record_format, std::span<const item> items);
/// The same with the items handed over by an item_source.
FIXEDTEXT_API void format_record(const statement& s, std::string_view record_format, item_source items);

/// The same into a text buffer: fields at the buffer's columns, then blanks to its end.
/// s.unit should be internal_unit; s carries the locus for failure reports.
FIXEDTEXT_API void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                                 std::span<const item> items);
/// The same with the items handed over by an item_source.
FIXEDTEXT_API void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                                 item_source items);

/// The same with a braced list of items.
inline void format_record(const statement& s, std::string_view record_format, std::initializer_list<item> items) {
    format_record(s, record_format, std::span<const item>(items.begin(), items.size()));
}
/// The same into a text buffer with a braced list of items.
inline void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                          std::initializer_list<item> items) {
    format_record(buffer, s, record_format, std::span<const item>(items.begin(), items.size()));
}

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

// SPDX-License-Identifier: MIT
/// @file
/// Records formatted into a std::string or through an output iterator, so that no destination is
/// ever too small.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "fixedtext/format_string.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/source_location.hpp"

namespace fixedtext {

namespace detail {

// Not part of the interface: where the records of one format statement go. Each append is one
// record followed by its LF.
struct record_sink {
    void (*append)(void* context, const char* data, std::size_t size);
    void* context;
};

// The statement on the calling thread's own record channel, its records handed to sink.
void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                    std::initializer_list<item> items);

// Writes records through an output iterator, LF between them and none after the last.
template <typename Out>
struct iterator_sink {
    Out out;
    bool separate = false;

    static void append(void* context, const char* data, std::size_t size) {
        auto& self = *static_cast<iterator_sink*>(context);
        if (self.separate) *self.out++ = '\n';
        self.out = std::copy(data, data + (size - 1), std::move(self.out));
        self.separate = true;
    }
    record_sink erased() noexcept { return {&iterator_sink::append, this}; }
};

}  // namespace detail

/// Edits values under record_format into records and writes them through out, records separated
/// by LF and no LF after the last; gives back the iterator past the last character written.
/// There is no limit of length: `std::back_inserter(some_string)` makes any buffer grow.
///
/// The records follow the rules of a channel: one statement gives one record, more only by
/// format reversion; a value too wide for its field gives asterisks, which is no failure.
///
/// Fails, under the calling thread's fixedtext::failure_mode, on a malformed record format given
/// through fixedtext::runtime, an item that does not suit its descriptor (when its type does not
/// show it at compile time), and storage that cannot be had. The failure report's locus is the
/// caller's file name and line.
///
/// Thread safety: each thread formats through a channel of its own, which lives in the channel
/// table shared with every other channel; calls from several threads at once are safe only as
/// far as that table is (channel.hpp). Exception guarantee (when failures throw): basic; the
/// records completed before the failing one have been written through out, nothing of the
/// failing one. Exceptions thrown by out itself pass through.
template <typename Out, typename... Values>
Out format_to(Out out, format_string<Values...> record_format, const Values&... values) {
    detail::iterator_sink<Out> sink{std::move(out)};
    detail::format_to_sink(sink.erased(), record_format.text(), record_format.where(), {item(values)...});
    return std::move(sink.out);
}

/// The records of values under record_format as one text, separated by LF, no LF after the last:
/// `fixedtext::format("(3F12.6)", 0.2f, -0.958924f, 10.0f)` gives
/// "    0.200000   -0.958924   10.000000".
///
/// Fails as format_to does; thread safety as format_to's. Exception guarantee (when failures
/// throw): strong, no text is given back.
template <typename... Values>
[[nodiscard]] std::string format(format_string<Values...> record_format, const Values&... values) {
    std::string text;
    format_to(std::back_inserter(text), record_format, values...);
    return text;
}

}  // namespace fixedtext

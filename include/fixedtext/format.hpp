// SPDX-License-Identifier: MIT
/// @file
/// Records formatted into a std::string or through an output iterator. No destination is ever too
/// small:
///
///     std::string line = fixedtext::format("(A,I4,F8.3)", "n =", 12, 0.5);  // "n =  12   0.500"
///     std::vector<double> row = {1.0, 2.5};
///     std::string two = fixedtext::format("(2F6.2)", row, row);  // "  1.00  2.50\n  1.00  2.50"
///     fixedtext::format_to(std::back_inserter(text), "(I3)", 7);  // appends "  7"
///     if (auto got = fixedtext::try_format(fixedtext::runtime(user_format), 1.5)) use(*got);
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#if __has_include(<expected>)
#include <expected>
#endif

#include "fixedtext/export.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format_string.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/item_rows.hpp"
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
FIXEDTEXT_API void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                                  std::initializer_list<item> items);
// The same with the items handed over one at a time (values among which rows stand).
FIXEDTEXT_API void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                                  item_source items);

// Hands the items of values to run: a braced list when each value is one item, else one at a
// time, each row's items in turn.
template <typename Run, typename... Values>
void with_values(Run&& run, const Values&... values) {
    if constexpr ((several_items<Values> || ...)) {
        mixed_items<Values...> items(values...);
        run(items.source());
    } else {
        run(std::initializer_list<item>{item(values)...});
    }
}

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

/// Edits values under record_format into records written through out. The records are separated
/// by LF, with no LF after the last; gives back the iterator past the last character written.
/// There is no limit of length: `std::back_inserter(some_string)` makes any buffer grow. A value
/// may be a row: a range of items or of values that become items (`std::vector<double>`,
/// `std::array`, `std::span`, a view), whose elements are items in turn:
/// `format_to(out, "(I5,3F12.6)", n, row)`.
///
/// The records follow the rules of a channel: one statement gives one record, more only by
/// format reversion; a value too wide for its field gives asterisks, which is no failure.
///
/// Fails, under the calling thread's fixedtext::failure_mode, on a malformed record format given
/// through fixedtext::runtime, an item that does not suit its descriptor (when its type does not
/// show it at compile time), and storage that cannot be had. The failure report's locus is the
/// caller's file name and line.
///
/// Thread safety: each thread formats through channels of its own, which no other thread takes
/// and which closing the program's units leaves alone; calls from several threads at once are
/// safe. out may itself call format or format_to (and so may the code that makes an item), up to
/// 8 statements deep on one thread; each runs on its own channel and leaves the one it interrupts
/// whole, and a ninth fails. Exception guarantee (when failures throw): basic; the records
/// completed before the failing one have been written through out, nothing of the failing one.
/// Exceptions thrown by out itself pass through the same way: the record under way is dropped
/// and nothing stays locked.
template <typename Out, typename... Values>
Out format_to(Out out, format_string<Values...> record_format, const Values&... values) {
    detail::iterator_sink<Out> sink{std::move(out)};
    detail::with_values(
        [&](auto items) { detail::format_to_sink(sink.erased(), record_format.text(), record_format.where(), items); },
        values...);
    return std::move(sink.out);
}

/// The records of values under record_format as one text. They are separated by LF, with no LF
/// after the last:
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

#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
/// The text of a statement, or its failure: std::expected where the standard library has it.
using format_result = std::expected<std::string, failure>;
#else
/// The text of a statement, or its failure (the members std::expected has for them).
class format_result {
public:
    /// A text.
    format_result(std::string text) : text_(std::move(text)) {}
    /// A failure.
    format_result(failure failed) : failure_(std::move(failed)) {}

    /// True when the statement gave a text.
    bool has_value() const noexcept { return text_.has_value(); }
    /// The same as has_value().
    explicit operator bool() const noexcept { return has_value(); }
    /// The text; throws the failure when there is none.
    const std::string& value() const {
        if (!text_) throw *failure_;
        return *text_;
    }
    /// The text, which must be there.
    const std::string& operator*() const noexcept { return *text_; }
    /// The text's members, which must be there.
    const std::string* operator->() const noexcept { return &*text_; }
    /// The failure, which must be there.
    const failure& error() const noexcept { return *failure_; }

private:
    std::optional<std::string> text_;
    std::optional<failure> failure_;
};
#endif

/// format without exceptions: the text, or the failure the statement would have thrown. This holds
/// whatever the thread's failure mode. `if (auto text = fixedtext::try_format("(I5)", n)) use(*text);`
/// Storage that cannot be had still fails as the thread's mode says.
template <typename... Values>
[[nodiscard]] format_result try_format(format_string<Values...> record_format, const Values&... values) {
    const scoped_failure_mode throwing(failure_mode::throw_exception);
    try {
        return format_result(format(record_format, values...));
    } catch (const failure& failed) {
#if defined(__cpp_lib_expected) && __cpp_lib_expected >= 202202L
        return std::unexpected(failed);
#else
        return format_result(failed);
#endif
    }
}

}  // namespace fixedtext

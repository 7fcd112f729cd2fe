// SPDX-License-Identifier: MIT
// Channels that the library numbers itself, below the text buffer's -1, where no program's own
// number can meet them: the files of output_file and the record sinks of format and format_to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "channels/channel_table.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext::detail {

// Never handed out: the unit of an output_file that is closed or moved from.
inline constexpr std::int32_t no_private_unit = INT32_MIN;

// A unit of its own for each call, from -2 downwards; thread-safe. no_private_unit once all
// 2^31 - 2 have been handed out.
std::int32_t take_private_unit() noexcept;

// st_open without its refusal of negative numbers, with the file's old content treated as
// existing says (st_open keeps it).
void open_private_unit(const statement& s, existing_file existing);
// Connects s.unit to a descriptor that the caller keeps: written to, never closed by the channel.
void connect_lent_descriptor(const statement& s, int fd);
// Writes out the stream buffer of channel s.unit; a unit not connected fails the statement.
void flush_unit(const statement& s);
// Removes s.unit from the channel table without closing anything: what is left of a connection
// whose open or close failed.
void forget_unit(std::int32_t unit) noexcept;

// A statement on one of the calling thread's own record channels, whose records go to sink: the
// channel of its depth of nesting, so that a format called from within another statement (an
// item's conversion, an iterator, an output iterator) never touches the channel or the record of
// the one it interrupts. These channels are not in the channel table: only their thread takes
// them, and closing the program's units leaves them alone. locus: the statement, for a failure
// before it has a unit.
class sink_channel {
public:
    explicit sink_channel(const record_sink& sink, const statement& locus = statement{});
    ~sink_channel();
    sink_channel(const sink_channel&) = delete;
    sink_channel& operator=(const sink_channel&) = delete;

    std::int32_t unit() const noexcept { return channel_->number; }
    // Holds the channel for s, a statement on unit(): its frame finds the channel its own.
    void hold_for(const statement& s);
    // format_record of items as the statement s on unit(), its channel held for it.
    void write(const statement& s, std::string_view record_format, std::span<const item> items);

private:
    statement_scope scope_;  // first made, last gone
    channel* channel_;
    const record_sink* before_;
};

// How deep format statements may nest on one thread.
inline constexpr int deepest_sink_nesting = 8;

}  // namespace fixedtext::detail

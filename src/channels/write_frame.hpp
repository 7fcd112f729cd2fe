// SPDX-License-Identifier: MIT
// The record frame as a statement that knows its record's length sees it: the channel taken once,
// its format cache, and room for the whole record straight in the stream's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "channels/channel_table.hpp"
#include "fixedtext/statement.hpp"
#include "notation/format_cache.hpp"
#include "stream/stream.hpp"

namespace fixedtext::detail {

struct write_frame {
    channel& held;
    format_cache& formats;
};

inline void begin_record(channel& c) {
    c.room = c.record_length;
    c.record_used = 0;
}

[[noreturn]] void fail_write_on_read_channel(const statement& s);

// st_write that hands back the statement's channel, held until the statement ends: the
// statement takes its channel's lock here and keeps it until st_write_done (or its failure).
inline write_frame begin_write(const statement& s) {
    channel& c = begin_statement(s);
    if (c.action == channel_action::read) [[unlikely]]
        fail_write_on_read_channel(s);
    if (c.bytes->refusal != 0) [[unlikely]]
        fail_refused_earlier(s, c);
    begin_record(c);
    return {c, c.formats};
}
// Room for a record of length characters and its terminator in the stream's buffer, when the
// record can go there as st_write_done would send it: not the first record of a connection (it
// cuts stale content), within the record length, without a write-out. Null otherwise.
// Inline: they are most of what a short record costs beside its fields.
inline char* whole_record_room(channel& c, std::size_t length) {
    if (c.end_of_file != end_of_file_state::at_end || c.room < static_cast<std::int64_t>(length)) return nullptr;
    return record_room(*c.bytes, length + c.terminator.size());
}
// The record edited at whole_record_room completes with its terminator; the statement ends.
inline void complete_whole_record(channel& c, std::size_t length) {
    stream& bytes = *c.bytes;
    char* end = bytes.buffer.get() + bytes.pending + length;
    // One or two bytes: stored, not copied by a call.
    end[0] = c.terminator[0];
    if (c.terminator.size() > 1) end[1] = c.terminator[1];
    append_record(bytes, length + c.terminator.size());
    release_channel();
}

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
// The record frame as a statement that knows its record's length sees it: the channel taken once,
// its format cache, and room for the whole record straight in the stream's buffer.
#pragma once

#include <cstddef>

#include "fixedtext/detail/format_cache.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext::detail {

struct channel;

struct write_frame {
    channel& held;
    format_cache& formats;
};

// st_write that hands back the statement's channel, held until the statement ends.
write_frame begin_write(const statement& s);
// Room for a record of length characters and its terminator in the stream's buffer, when the
// record can go there as st_write_done would send it: not the first record of a connection (it
// cuts stale content), within the record length, without a write-out. Null otherwise.
char* whole_record_room(channel& c, std::size_t length);
// The record edited at whole_record_room completes with its terminator; the statement ends.
void complete_whole_record(channel& c, std::size_t length);

}  // namespace fixedtext::detail

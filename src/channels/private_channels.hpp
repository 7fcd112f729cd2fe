// SPDX-License-Identifier: MIT
// Channels that the library numbers itself, below the text buffer's -1, where no program's own
// number can meet them: the files of output_file and the record sinks of format and format_to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fixedtext/format.hpp"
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

// For its lifetime, the calling thread's own record channel hands its records to sink; unit() is
// that channel's number, for the statement's record. Not reentrant from within the sink.
class sink_channel {
public:
    explicit sink_channel(const record_sink& sink);
    ~sink_channel();
    sink_channel(const sink_channel&) = delete;
    sink_channel& operator=(const sink_channel&) = delete;

    std::int32_t unit() const noexcept { return unit_; }

private:
    std::int32_t unit_;
    const record_sink* before_;
};

}  // namespace fixedtext::detail

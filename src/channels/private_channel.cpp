// SPDX-License-Identifier: MIT
// The library's own channels, numbered below the text buffer's -1: the files of output_file, a
// descriptor lent by the program, and each thread's channel whose records go to a format sink.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "channels/channel_table.hpp"
#include "channels/private_channels.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/record.hpp"
#include "stream/stream.hpp"

namespace fixedtext::detail {

namespace {

std::atomic<std::int64_t> next_private_unit{-2};

thread_local const record_sink* sink_of_thread = nullptr;

// A sink stream takes whole records and has no descriptor, length or position of its own.
int sink_write(stream&, const void* data, std::size_t size, int* error) {
    const record_sink* sink = sink_of_thread;
    if (sink == nullptr) {
        *error = EBADF;  // a record of this channel outside a format statement
        return -1;
    }
    try {
        sink->append(sink->context, static_cast<const char*>(data), size);
    } catch (const std::bad_alloc&) {
        *error = ENOMEM;
        return -1;
    } catch (const std::length_error&) {
        *error = ENOMEM;
        return -1;
    }
    return 0;
}
platform::file_offset sink_tell(const stream&) { return 0; }
int sink_truncate(stream&, platform::file_offset, int*) { return 0; }
int sink_flush(stream&, int*) { return 0; }
int sink_close(stream&, int*) { return 0; }

const stream_operations sink_operations = {sink_write, sink_tell, sink_truncate, sink_flush, sink_close};

// A thread's own record channels, one for each depth of nesting, made at its first statement of
// that depth and freed when the thread ends.
struct thread_sink_channels {
    channel* at[deepest_sink_nesting] = {};
    thread_sink_channels() = default;
    thread_sink_channels(const thread_sink_channels&) = delete;
    thread_sink_channels& operator=(const thread_sink_channels&) = delete;
    ~thread_sink_channels() {
        for (channel*& c : at) {
            if (c == nullptr) continue;
            c->~channel();
            platform::system_calls_in_use().release(c);
            c = nullptr;  // a format from a later thread-local's destructor makes one anew
        }
    }
};
thread_local thread_sink_channels sink_channels_of_thread;

// A channel of the library's own, in the table, held by this thread; with the table's lock held.
channel& made_private_channel(std::int32_t unit) {
    channel* made = make_channel();
    if (made == nullptr) fail_os("Memory allocation failed");
    channel& c = *made;
    hold_channel(c);
    c.number = unit;
    c.name_length = 0;
    c.bytes = nullptr;
    c.action = channel_action::write;
    c.end_of_file = end_of_file_state::at_end;
    c.record_length = file_record_length;
    c.room = file_record_length;
    c.terminator = line_terminator;
    c.identity_known = false;
    insert_channel(c);
    return c;
}

std::int32_t unit_taken(const statement& s) {
    const std::int32_t unit = take_private_unit();
    if (unit == no_private_unit) fail_statement(s, bad_option_failure, "Bad unit number in OPEN statement");
    return unit;
}

channel& made_sink_channel(const statement& locus) {
    const std::int32_t unit = unit_taken(locus);
    void* room = platform::system_calls_in_use().allocate(sizeof(channel));
    if (room == nullptr) fail_os("Memory allocation failed");
    channel& c = *new (room) channel;
    c.number = unit;
    c.connected = true;
    c.action = channel_action::write;
    c.byte_stream.operations = &sink_operations;
    c.byte_stream.owns_descriptor = false;
    c.terminator = "\n";
    const bool has_buffer = allocate_record_buffer(c, file_record_buffer_size);
    if (!has_buffer) {
        c.~channel();
        platform::system_calls_in_use().release(room);
        fail_os("Memory allocation failed");
    }
    c.bytes = &c.byte_stream;
    return c;
}

channel& sink_channel_of_depth(int depth, const statement& locus) {
    if (depth >= deepest_sink_nesting) {
        fail_statement(locus, bad_option_failure, "format statements nested more than 8 deep on one thread");
    }
    channel*& slot = sink_channels_of_thread.at[depth];
    if (slot == nullptr) slot = &made_sink_channel(locus);
    return *slot;
}

}  // namespace

std::int32_t take_private_unit() noexcept {
    std::int64_t unit = next_private_unit.load();
    do {
        if (unit <= no_private_unit) return no_private_unit;
    } while (!next_private_unit.compare_exchange_weak(unit, unit - 1));
    return static_cast<std::int32_t>(unit);
}

void connect_lent_descriptor(const statement& s, int fd) {
    end_statement();
    const table_hold hold;
    wait_if_process_ends();
    channel& c = made_private_channel(s.unit);
    const platform::file_status status = fd >= 0 ? platform::status_of(fd) : platform::file_status{};
    if (!status.known) fail_statement_errno(s, EBADF);
    stream_shape shape = shape_of_descriptor(fd, status);
    shape.sync_at_close = s.sync_at_close;
    shape.buffer_size = s.buffer_size;
    shape.lent = true;
    if (!open_stream(c.byte_stream, fd, shape) || !allocate_record_buffer(c, file_record_buffer_size) ||
        !set_name(c, s.file_name)) {
        fail_os("Memory allocation failed");
    }
    // Written from where the descriptor stands; what lies beyond is its owner's to keep.
    c.byte_stream.owns_descriptor = false;
    c.bytes = &c.byte_stream;
    take_identity(c, status);
    release_channel();
}

void flush_unit(const statement& s) {
    channel& c = statement_channel(s);
    int error = 0;
    if (c.bytes->flush(&error) != 0) fail_refused_write_on(s, c, error);
    release_channel();
}

// A thrown failure has released every lock this thread held, so both are taken here in order.
// Inside a statement scope the table cannot be taken: the open or close that failed there as a
// nested statement never reached the table, and what an earlier open left stays until the end.
void forget_unit(std::int32_t unit) noexcept {
    if (statement_scope::innermost() != nullptr) return;
    end_statement();
    const table_hold hold;
    channel* c = find_channel(unit);
    if (c == nullptr) return;
    c->lock.lock();
    int ignored = 0;
    close_stream(*c, &ignored);
    remove_channel(*c);
    c->lock.unlock();
}

sink_channel::sink_channel(const record_sink& sink, const statement& locus)
    : scope_(nullptr), channel_(&sink_channel_of_depth(scope_.depth(), locus)), before_(sink_of_thread) {
    sink_of_thread = &sink;
}

sink_channel::~sink_channel() { sink_of_thread = before_; }

void sink_channel::hold_for(const statement& s) {
    scope_.name_statement(s);
    hold_channel(*channel_);
}

void sink_channel::write(const statement& s, std::string_view record_format, std::span<const item> items) {
    hold_for(s);
    format_record(s, record_format, items);
}

}  // namespace fixedtext::detail

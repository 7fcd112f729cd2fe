// SPDX-License-Identifier: MIT
// The record frame of a write statement: records built in the channel's buffer, handed to the
// stream with their terminator, and the cut of stale file content after the first of them.
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "channels/channel_table.hpp"
#include "channels/write_frame.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "notation/format_cache.hpp"

namespace fixedtext {

namespace {

using detail::channel;

bool is_standard_output(const channel& c) { return c.standard && c.action == detail::channel_action::write; }

// Makes room for needed bytes, multiplying the capacity up to the next multiple that holds them.
void reserve_record(channel& c, const statement& s, std::size_t needed) {
    if (needed <= c.record_capacity) return;
    const std::size_t base = c.record_capacity > 0 ? c.record_capacity : detail::file_record_buffer_size;
    const std::size_t factor = (needed + base - 1) / base;
    if (factor > SIZE_MAX / base) fail_statement_errno(s, ENOMEM);
    const std::size_t capacity = base * factor;
    detail::byte_storage grown = detail::allocate_bytes(capacity);
    if (!grown) fail_statement_errno(s, ENOMEM);
    if (c.record_used > 0) std::memcpy(grown.get(), c.record.get(), c.record_used);
    c.record = std::move(grown);
    c.record_capacity = capacity;
}

// The record and its terminator go to the stream in one write.
void emit_record(channel& c, const statement& s) {
    reserve_record(c, s, c.record_used + c.terminator.size());
    std::memcpy(c.record.get() + c.record_used, c.terminator.data(), c.terminator.size());
    const std::size_t length = c.record_used + c.terminator.size();
    c.record_used = 0;
    int error = 0;
    if (c.bytes->write(c.record.get(), length, &error) != 0) {
        detail::fail_refused_write_on(s, c, error);
    }
}

// The first completed record of a connection cuts whatever the file held after it.
void cut_stale_content(channel& c, const statement& s) {
    switch (c.end_of_file) {
        case detail::end_of_file_state::at_end: return;
        case detail::end_of_file_state::no_end: break;
    }
    c.end_of_file = detail::end_of_file_state::at_end;
    stream& bytes = *c.bytes;
    int error = 0;
    if (bytes.flush(&error) != 0) detail::fail_refused_write_on(s, c, error);
    if (bytes.special || !bytes.seekable()) return;
    if (bytes.truncate(bytes.tell(), &error) != 0) fail_statement_errno(s, error);
}

}  // namespace

namespace detail {

void fail_write_on_read_channel(const statement& s) {
    fail_statement(s, action_failure, "Cannot write to file opened for READ");
}

// Records after a lost write-out would leave a hole in the file where the lost ones belong.
void fail_refused_earlier(const statement& s, const channel& c) {
    write_loss refused;
    refused.refused_earlier = true;
    fail_refused_write(s, c.bytes->refusal, refused);
}

}  // namespace detail

void st_write(const statement& s) { detail::begin_write(s); }

char* write_block(const statement& s, std::size_t n) {
    channel& c = detail::statement_channel(s);
    const auto wanted = static_cast<std::int64_t>(n);
    if (c.room < wanted) {
        // Console records have no length limit.
        if (!is_standard_output(c)) fail_statement(s, end_of_record_failure);
        c.room = detail::standard_record_length;
    }
    c.room -= wanted;
    reserve_record(c, s, c.record_used + n);
    char* place = c.record.get() + c.record_used;
    c.record_used += n;
    return place;
}

void st_next_record(const statement& s) {
    channel& c = detail::statement_channel(s);
    emit_record(c, s);
    // The first completed record cuts stale content even when the statement goes on, so that a
    // failure later in it leaves exactly the records completed before.
    cut_stale_content(c, s);
    detail::begin_record(c);
}

void st_write_done(const statement& s) {
    channel& c = detail::statement_channel(s);
    emit_record(c, s);
    cut_stale_content(c, s);
    detail::begin_record(c);
    detail::release_channel();
}

format_cache& st_format_cache(const statement& s) { return detail::statement_channel(s).formats; }

void write_text_record(const statement& s, std::string_view text) {
    st_write(s);
    *write_block(s, 1) = ' ';
    if (!text.empty()) std::memcpy(write_block(s, text.size()), text.data(), text.size());
    st_write_done(s);
}

}  // namespace fixedtext

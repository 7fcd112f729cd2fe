// SPDX-License-Identifier: MIT
// The channels behind channel.hpp: what one connection holds, the table that finds it by number,
// and their locks. Shared by the channel sources (table and start-up, open, record frame, close).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "channels/channel_lock.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/statement.hpp"
#include "notation/format_cache.hpp"
#include "platform/byte_storage.hpp"
#include "platform/platform.hpp"
#include "stream/stream.hpp"

namespace fixedtext::detail {

// What a connection allows.
enum class channel_action : std::uint8_t { read, write, read_write };
// no_end: the file may hold bytes beyond the position, which the first completed record cuts.
enum class end_of_file_state : std::uint8_t { no_end, at_end };

inline constexpr std::int64_t file_record_length = 2147483647;
inline constexpr std::int64_t standard_record_length = 1073741824;
inline constexpr std::size_t file_record_buffer_size = 512;

// Lock order, kept by every thread:
//   1. the table's lock;
//   2. the locks of the channels in the table, in ascending number: flush_all_channels and the
//      close of all hold one at a time, the fork handler (before_fork) all of them at once, the
//      unused channels after the connected ones; a statement holds its one channel, and never
//      waits for the table's lock while it does;
//   3. a thread's own record channels (those of format and format_to, outside the table), which
//      only their thread takes, the channel of a nested statement after the one it interrupts.
#ifdef FIXEDTEXT_NO_LOCKS
// For measuring what the locks cost; never a build to ship.
struct channel_mutex {
    void lock() {}
    void unlock() {}
};
#else
using channel_mutex = channel_lock;
#endif

struct channel {
    // Held for a whole statement: st_write to st_write_done, or the whole of st_open or st_close.
    channel_mutex lock;
    // Changed only with both the table's lock and this channel's lock held, so either one is
    // enough to read it.
    std::int32_t number = 0;
    bool connected = false;
    channel* next = nullptr;  // the table's list, ascending by number; or the free list

    byte_storage name;  // as the program gave it
    std::size_t name_length = 0;
    stream* bytes = nullptr;  // none while the connection is being made
    stream byte_stream;
    channel_action action = channel_action::read_write;
    end_of_file_state end_of_file = end_of_file_state::at_end;
    std::int64_t record_length = file_record_length;
    std::int64_t room = file_record_length;
    byte_storage record;
    std::size_t record_capacity = 0;
    std::size_t record_used = 0;
    format_cache formats;
    // The file channels and the console end records with the platform's terminator; the channels
    // of fixedtext::format and format_to separate them with LF.
    std::string_view terminator = line_terminator;
    bool standard = false;  // connected at start-up
    // A thread's own channel for fixedtext::format and format_to: no file, and no program's to
    // close; it lives as long as its thread.
    bool thread_own = false;
    bool identity_known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

// In static storage; channels once made are never freed (a thread may still be taking the lock
// of one that was just closed), only kept for the next open.
struct channel_table {
    channel_mutex lock;            // before any channel's lock
    channel* connected = nullptr;  // ascending by number
    channel* unused = nullptr;     // closed file channels, ready for the next open
    bool ended = false;            // every channel closed at process end
};

channel_table& table();

// The table's lock, held by this thread from st_open or st_close to its end; released by the
// failure path too.
class table_hold {
public:
    table_hold();
    ~table_hold();
    table_hold(const table_hold&) = delete;
    table_hold& operator=(const table_hold&) = delete;
};

// The rest need the table's lock held.
channel* find_channel(std::int32_t number);
// A channel taken from the unused ones or made, not yet in the table; null without storage.
channel* make_channel();
// Into the table in its place by number, connected.
void insert_channel(channel& c);
// Out of the table, kept for the next open; c's lock is held by the caller.
void remove_channel(channel& c);

// The channel of this thread's statement under way (the innermost one, when statements nest),
// locked; null between statements.
extern constinit thread_local channel* held_channel;

// A statement that runs the program's code while it holds its channel (the conversions and the
// iterator of a range of items, the output iterator of format_to), for the whole of its run.
// Statements begun meanwhile on this thread nest in it: the channel it holds is kept aside and
// given back at the end, so that a nested statement neither releases it nor writes into its
// record. An exception that leaves the scope drops the record under way and releases the
// channel.
class statement_scope {
public:
    explicit statement_scope(const statement* s) noexcept
        : statement_(s),
          outer_(held_channel),
          enclosing_(innermost_scope),
          depth_(enclosing_ ? enclosing_->depth_ + 1 : 0) {
        // Outside any statement, a channel still held is a frame left without its end.
        if (enclosing_ == nullptr && outer_ != nullptr) [[unlikely]]
            let_go_of_unended_frame();
        held_channel = nullptr;
        innermost_scope = this;
    }
    ~statement_scope() {
        if (held_channel != nullptr) [[unlikely]]
            abandon_held_channel();
        held_channel = outer_;
        innermost_scope = enclosing_;
    }
    statement_scope(const statement_scope&) = delete;
    statement_scope& operator=(const statement_scope&) = delete;

    bool nested() const { return enclosing_ != nullptr; }
    // Statements under way around this one.
    int depth() const { return depth_; }
    // The statement whose calls take this scope's channel (set once its unit is known).
    void name_statement(const statement& s) { statement_ = &s; }
    bool runs(const statement& s) const { return statement_ == &s; }

    // The scope of the innermost statement under way on this thread; null outside statements.
    static statement_scope* innermost() { return innermost_scope; }
    // Releases the channels that the statements under way keep aside (the failure path's release
    // of every lock; nothing is given back afterwards).
    static void release_kept_channels();
    // Whether c is the channel of one of this thread's statements under way.
    static bool holds(const channel& c);

private:
    void let_go_of_unended_frame();
    static void abandon_held_channel();

    const statement* statement_;
    channel* outer_;
    statement_scope* enclosing_;
    int depth_;
    static constinit thread_local statement_scope* innermost_scope;
};

// A statement begun while another one of this thread is under way, on any channel but the
// thread's own record channels: it fails, and the one it interrupts keeps its channel and record.
[[noreturn]] void fail_nested_statement(const statement& s);
// A new statement found this thread's channel still held: the channel that the statement's scope
// took for it (a thread's own record channel) comes back; any other nested statement fails;
// outside statements, the frame left without its end lets go of it, and null comes back.
channel* leave_held_channel(const statement& s);
// The channels this thread wrote to last, by the low bits of their numbers: a statement on one of
// them takes its lock without the table's.
inline constexpr std::size_t recent_count = 8;
extern constinit thread_local channel* recent_channels[recent_count];

inline channel*& recent_channel_slot(std::int32_t number) {
    return recent_channels[static_cast<std::uint32_t>(number) % recent_count];
}

// The channel this thread holds for its statement: the lock is taken and becomes the thread's.
void hold_channel(channel& c);
// Inline, with the statement's take of a recent channel: they are most of what a short
// statement's frame costs.
inline void release_channel() {
    channel* c = held_channel;
    if (c == nullptr) return;
    held_channel = nullptr;
    c->lock.unlock();
}
// The recent channel of s.unit, locked and held, when it is still that unit's connection; null
// otherwise, holding nothing.
inline channel* take_recent_channel(const statement& s) {
    channel* c = recent_channel_slot(s.unit);
    if (c == nullptr) [[unlikely]]
        return nullptr;
    c->lock.lock();
    if (c->connected && c->number == s.unit && c->bytes != nullptr) [[likely]] {
        held_channel = c;
        return c;
    }
    c->lock.unlock();
    return nullptr;
}

// The channel of a statement under way, or of s.unit, locked for the statement when it is not yet;
// a unit not connected fails the statement, and so does one nested in a statement scope.
channel& statement_channel(const statement& s);
// A new statement's channel, locked: whatever this thread held for a statement left without its
// end is released first.
inline channel& begin_statement(const statement& s) {
    if (held_channel != nullptr) [[unlikely]] {
        if (channel* c = leave_held_channel(s)) return *c;
    }
    if (channel* c = take_recent_channel(s)) [[likely]]
        return *c;
    return statement_channel(s);
}
// Before an operation that takes the table's lock (open, close, flush, the close of all): a frame
// this thread left without its end lets go of its channel; inside a statement scope the operation
// fails as a nested statement.
void end_statement();
// With the table's lock held: once every channel is closed for process end, lets go of the
// locks and waits there for the end.
void wait_if_process_ends();

// What the refused write-out of c's stream cost.
inline write_loss loss_of(const channel& c) {
    const stream& bytes = c.byte_stream;
    return {bytes.first_lost, bytes.last_lost, bytes.partial_record_left, false};
}
// A write-out of c's stream that the system refused.
[[noreturn]] inline void fail_refused_write_on(const statement& s, const channel& c, int error) {
    fail_refused_write(s, error, loss_of(c));
}
// A statement on a channel whose stream refused a write-out before: it fails at once.
[[noreturn]] void fail_refused_earlier(const statement& s, const channel& c);

// A record buffer of capacity bytes, empty; false when storage cannot be had.
bool allocate_record_buffer(channel& c, std::size_t capacity);
void take_identity(channel& c, const platform::file_status& status);
bool set_name(channel& c, std::string_view name);
std::string_view name_of(const channel& c);

// Closes the stream of c; false with *error when its buffer could not be written out.
bool close_stream(channel& c, int* error);
// st_close of c, found with the table's lock held.
void close_connected(const statement& s, channel& c);
// Closes every channel but the threads' own, the files first and then the standard ones (their
// descriptors stay open), so that a console that cannot be written out (a closed pipe, whose
// signal ends the process) keeps no file from its records. Reports nothing: false with the error
// of the first buffer that could not be written out, and what it cost. process_ends: the table
// stays ended, every later statement waits.
bool close_every_channel(int& error, write_loss& lost, bool process_ends = false);

}  // namespace fixedtext::detail

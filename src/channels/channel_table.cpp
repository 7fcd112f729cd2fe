// SPDX-License-Identifier: MIT
// The channel table and library start-up: the standard channels connected before main, the locks
// a statement holds, and the hooks that let failure reports name a channel's file, release a
// failing thread's locks and close everything at process end.
#include "channels/channel_table.hpp"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "failure/channel_hooks.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/text_operations.hpp"

namespace fixedtext::detail {

namespace {

constexpr std::size_t stderr_record_buffer_size = 256;

// Start-up takes no storage: the table, the standard channels and their buffers are static, and
// never destroyed, so that no static destructor outlives them and no late thread finds them gone.
alignas(channel_table) unsigned char table_room[sizeof(channel_table)];
alignas(channel) unsigned char standard_room[3][sizeof(channel)];
channel_table* started_table = nullptr;  // set first thing at start-up, before any channel is made
char stdin_record[file_record_buffer_size];
char stdout_record[file_record_buffer_size];
char stderr_record[stderr_record_buffer_size];
char stdin_buffer[stream_buffer_size];
char stdout_buffer[stream_buffer_size];
char stderr_buffer[stream_buffer_size];

// Whether this thread holds the table's lock.
thread_local bool holds_table = false;

void connect_standard_channel(std::int32_t number, const char* name, int fd, channel_action action,
                              end_of_file_state end_of_file, char* record_room, std::size_t record_buffer_size,
                              char* buffer_room) {
    channel& c = *new (standard_room[number == stderr_unit ? 0 : number == stdin_unit ? 1 : 2]) channel;
    c.number = number;
    c.name = static_bytes(const_cast<char*>(name));
    c.name_length = std::strlen(name);
    const platform::file_status status = platform::status_of(fd);
    stream_shape shape = shape_of_descriptor(fd, status);
    shape.lent = true;  // the process's own, for the library to write to
    open_stream(c.byte_stream, fd, shape, buffer_room);
    c.bytes = &c.byte_stream;
    c.action = action;
    c.end_of_file = end_of_file;
    c.record_length = standard_record_length;
    c.room = standard_record_length;
    c.standard = true;
    c.record = static_bytes(record_room);
    c.record_capacity = record_buffer_size;
    c.record_used = 0;
    take_identity(c, status);
    insert_channel(c);
}

bool connected_channel_name(std::int32_t unit, std::string_view& name) {
    const table_hold hold;
    const channel* c = find_channel(unit);
    if (c == nullptr) return false;
    name = trim_text_view(name_of(*c));
    return true;
}

void release_table_if_held() {
    if (holds_table) {
        holds_table = false;
        table().lock.unlock();
    }
}

// The way out of the process follows: the channels of statements that a nested one interrupted
// go too, so that every channel can be closed.
void release_held_locks() {
    release_channel();
    statement_scope::release_kept_channels();
    release_table_if_held();
}

bool close_at_process_end(int& error, write_loss& lost) {
    release_held_locks();
    return close_every_channel(error, lost, true);
}

// A failure thrown from a statement: the record under way is dropped while its channel is still
// held, then its locks go, so that the report may take the table's lock and the channel takes
// the next statement with nothing of the failed record written. The statements it is nested in
// keep theirs: the exception passes through them, or the program's code catches it in between.
void abandon_statement_under_way() {
    if (channel* c = held_channel) c->record_used = 0;
    release_channel();
    release_table_if_held();
}

// fork() copies the process as it stands: a lock that another thread holds would stay held in the
// child for ever, and bytes still buffered would be written out by both processes. So the thread
// that forks takes every lock, in the lock order, and writes out every channel; both processes
// then let go. The channels of this thread's own statements under way (a fork from an item's
// conversion) are held already. The threads' own record channels hold no bytes between records.
template <typename Visit>
void for_each_fork_lock(Visit visit) {
    channel_table& t = *started_table;
    for (channel* c = t.connected; c != nullptr; c = c->next) {
        if (!statement_scope::holds(*c)) visit(*c);
    }
    // A closed channel's lock is taken for a moment by a thread whose recent channel it was.
    for (channel* c = t.unused; c != nullptr; c = c->next) visit(*c);
}

thread_local bool fork_took_table = false;

void before_fork() {
    fork_took_table = !holds_table;
    if (fork_took_table) started_table->lock.lock();
    for_each_fork_lock([](channel& c) { c.lock.lock(); });
    for (channel* c = started_table->connected; c != nullptr; c = c->next) {
        // A refused write-out drops the bytes as at any flush; the failure shows at the next one.
        int ignored = 0;
        if (c->bytes != nullptr) c->bytes->flush(&ignored);
    }
}

void after_fork() {
    for_each_fork_lock([](channel& c) { c.lock.unlock(); });
    if (fork_took_table) started_table->lock.unlock();
}

channel_table* start_library() {
    started_table = new (table_room) channel_table;
    platform::prepare_standard_streams();
    connect_standard_channel(stdin_unit, "stdin", 0, channel_action::read, end_of_file_state::no_end, stdin_record,
                             file_record_buffer_size, stdin_buffer);
    connect_standard_channel(console_unit, "stdout", 1, channel_action::write, end_of_file_state::at_end, stdout_record,
                             file_record_buffer_size, stdout_buffer);
    connect_standard_channel(stderr_unit, "stderr", 2, channel_action::write, end_of_file_state::at_end, stderr_record,
                             stderr_record_buffer_size, stderr_buffer);
    register_channel_hooks(
        {connected_channel_name, close_at_process_end, release_held_locks, abandon_statement_under_way});
    // Without it a fork still works, only as it did before the handler: nothing to report here.
    platform::at_fork(before_fork, after_fork, after_fork);
    return started_table;
}

// Programs reference this translation unit for every statement, so start-up always runs before
// main, whatever order the other static objects are made in.
const struct library_start {
    library_start() { table(); }
} library_started;

}  // namespace

channel_table& table() {
    static channel_table* const the_table = start_library();
    return *the_table;
}

table_hold::table_hold() {
    table().lock.lock();
    holds_table = true;
}

table_hold::~table_hold() {
    // The failure path may have released it already.
    if (!holds_table) return;
    holds_table = false;
    table().lock.unlock();
}

channel* find_channel(std::int32_t number) {
    channel_table& t = *started_table;
    for (channel* c = t.connected; c != nullptr && c->number <= number; c = c->next) {
        if (c->number == number) return c;
    }
    return nullptr;
}

channel* make_channel() {
    channel_table& t = *started_table;
    if (channel* reused = t.unused) {
        t.unused = reused->next;
        reused->next = nullptr;
        reused->thread_own = false;
        return reused;
    }
    void* room = platform::system_calls_in_use().allocate(sizeof(channel));
    return room == nullptr ? nullptr : new (room) channel;
}

void insert_channel(channel& c) {
    channel_table& t = *started_table;
    channel** place = &t.connected;
    while (*place != nullptr && (*place)->number < c.number) place = &(*place)->next;
    c.next = *place;
    *place = &c;
    c.connected = true;
}

void remove_channel(channel& c) {
    channel_table& t = *started_table;
    for (channel** place = &t.connected; *place != nullptr; place = &(*place)->next) {
        if (*place != &c) continue;
        *place = c.next;
        break;
    }
    c.connected = false;
    c.bytes = nullptr;
    c.name_length = 0;
    c.formats.clear();
    c.next = nullptr;
    if (c.standard) return;
    c.next = t.unused;
    t.unused = &c;
}

constinit thread_local channel* held_channel = nullptr;
constinit thread_local channel* recent_channels[recent_count] = {};

void hold_channel(channel& c) {
    c.lock.lock();
    held_channel = &c;
}

constinit thread_local statement_scope* statement_scope::innermost_scope = nullptr;

void statement_scope::let_go_of_unended_frame() {
    release_channel();
    outer_ = nullptr;
}

void statement_scope::abandon_held_channel() {
    held_channel->record_used = 0;
    release_channel();
}

void statement_scope::release_kept_channels() {
    for (statement_scope* s = innermost_scope; s != nullptr; s = s->enclosing_) {
        if (channel* c = s->outer_) {
            s->outer_ = nullptr;
            c->lock.unlock();
        }
    }
    // The way out closes every channel: no statement is under way any longer.
    innermost_scope = nullptr;
}

bool statement_scope::holds(const channel& c) {
    if (held_channel == &c) return true;
    for (const statement_scope* s = innermost_scope; s != nullptr; s = s->enclosing_) {
        if (s->outer_ == &c) return true;
    }
    return false;
}

void fail_nested_statement(const statement& s) {
    // A scope of its own keeps the interrupted statement's channel out of the failure's reach.
    const statement_scope own(&s);
    // The locus without the unit: naming its file would wait for the table's lock while the
    // interrupted statement still holds its channel, against the lock order.
    statement located = s;
    located.unit = internal_unit;
    fail_statement(located, bad_option_failure,
                   "Statement begun inside another statement of this thread; only format, format_to and "
                   "text buffers may be nested");
}

channel* leave_held_channel(const statement& s) {
    if (const statement_scope* scope = statement_scope::innermost()) {
        if (scope->runs(s) && held_channel->number == s.unit) return held_channel;
        fail_nested_statement(s);
    }
    release_channel();
    return nullptr;
}

channel& statement_channel(const statement& s) {
    if (const statement_scope* scope = statement_scope::innermost(); scope != nullptr && !scope->runs(s)) [[unlikely]]
        fail_nested_statement(s);
    if (channel* c = held_channel) {
        if (c->number == s.unit && c->connected) return *c;
        // A statement left without its end does not keep its channel.
        release_channel();
    }
    channel*& slot = recent_channel_slot(s.unit);
    if (channel* c = take_recent_channel(s)) return *c;
    channel* c = nullptr;
    {
        const table_hold hold;
        wait_if_process_ends();
        c = find_channel(s.unit);
        if (c != nullptr && c->bytes != nullptr) hold_channel(*c);
    }
    if (c == nullptr || c->bytes == nullptr) fail_statement(s, bad_option_failure, "Unit is not connected");
    slot = c;
    return *c;
}

void end_statement() {
    // Inside a statement scope, an operation that takes the table's lock would wait for it while
    // the interrupted statement holds its channel.
    if (statement_scope::innermost() != nullptr) fail_nested_statement(statement{});
    release_channel();
}

// The process is ending and its channels are closed: a statement of another thread waits for
// the end instead of failing on a channel that the end took away, or opening one never closed.
void wait_if_process_ends() {
    if (!table().ended) return;
    release_held_locks();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

bool allocate_record_buffer(channel& c, std::size_t capacity) {
    if (!c.record || c.record_capacity < capacity || !c.record.get_deleter().owned) {
        c.record = allocate_bytes(capacity);
        c.record_capacity = c.record ? capacity : 0;
    }
    c.record_used = 0;
    return c.record != nullptr;
}

void take_identity(channel& c, const platform::file_status& status) {
    c.identity_known = status.known;
    c.volume = status.volume;
    c.index = status.index;
}

bool set_name(channel& c, std::string_view name) {
    byte_storage copy = allocate_bytes(name.empty() ? 1 : name.size());
    if (!copy) return false;
    if (!name.empty()) std::memcpy(copy.get(), name.data(), name.size());
    c.name = std::move(copy);
    c.name_length = name.size();
    return true;
}

std::string_view name_of(const channel& c) {
    return c.name_length == 0 ? std::string_view{} : std::string_view(c.name.get(), c.name_length);
}

}  // namespace fixedtext::detail

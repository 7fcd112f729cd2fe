// The channel table and library start-up: the standard channels connected before main, and the
// hooks that let failure reports name a channel's file and close everything at process end.
#include <cstdlib>
#include <memory>
#include <new>

#include "fixedtext/channel.hpp"
#include "fixedtext/detail/channel_hooks.hpp"
#include "fixedtext/detail/channel_table.hpp"
#include "fixedtext/detail/storage.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/text_operations.hpp"

namespace fixedtext::detail {

namespace {

constexpr std::size_t stderr_record_buffer_size = 256;

// Works on the table passed in and not through table(): this runs while table() is still
// initialising its static, and a call from here would enter that initialisation again.
void connect_standard_channel(channel_table& t, std::int32_t number, const char* name, int fd,
                              channel_action action, end_of_file_state end_of_file,
                              std::size_t record_buffer_size) {
    auto c = std::make_unique<channel>();
    c->number = number;
    c->name = name;
    const platform::file_status status = platform::status_of(fd);
    c->bytes = make_stream(fd, shape_of_descriptor(fd, status));
    c->action = action;
    c->end_of_file = end_of_file;
    c->record_length = standard_record_length;
    c->room = standard_record_length;
    c->standard = true;
    take_identity(*c, status);
    // The channel moves into the table only after its stream and buffer both exist, so no
    // half-made entry is ever stored.
    if (!c->bytes || !allocate_record_buffer(*c, record_buffer_size)) {
        fail_os("Memory allocation failed");
    }
    t.channels[number] = std::move(c);
}

// For a unit that is not connected, name is left alone. Otherwise it is a view, good only while
// the channel stays in the table.
bool connected_channel_name(std::int32_t unit, std::string_view& name) {
    const channel* c = find_channel(unit);
    if (c == nullptr) return false;
    name = trim_text_view(c->name);
    return true;
}

// Drops the unfinished record by setting its length to 0; the channel itself stays connected.
void abandon_statement_under_way() {
    channel_table& t = table();
    if (t.under_way == nullptr) return;
    t.under_way->record_used = 0;
    t.under_way = nullptr;
}

channel_table* start_library() {
    platform::prepare_standard_streams();
    auto* t = new (std::nothrow) channel_table;
    if (t == nullptr) fail_os("Memory allocation failed");
    with_storage([&] {
        connect_standard_channel(*t, stdin_unit, "stdin", 0, channel_action::read,
                                 end_of_file_state::no_end, file_record_buffer_size);
        connect_standard_channel(*t, console_unit, "stdout", 1, channel_action::write,
                                 end_of_file_state::at_end, file_record_buffer_size);
        connect_standard_channel(*t, stderr_unit, "stderr", 2, channel_action::write,
                                 end_of_file_state::at_end, stderr_record_buffer_size);
    });
    // The hooks reach the channels through table(), which is still being initialised here, so they
    // are registered only after the connects above.
    register_channel_hooks({connected_channel_name, close_every_channel, abandon_statement_under_way});
    return t;
}

// Programs reference this translation unit for every statement, so start-up always runs before
// main, whatever order the other static objects are made in.
const struct library_start {
    library_start() { table(); }
} library_started;

}  // namespace

// The first call builds the table, and other threads wait until that is done. Only the pointer is
// static, so the table is not destroyed at exit and late destructors can still use it.
channel_table& table() {
    static channel_table* const the_table = start_library();
    return *the_table;
}

// Uses find because operator[] would add an empty entry for an unknown number.
channel* find_channel(std::int32_t number) {
    auto& channels = table().channels;
    const auto found = channels.find(number);
    return found == channels.end() ? nullptr : found->second.get();
}

// The channel under way is taken without a map lookup. An entry may lack its stream, since
// close_stream resets it before st_close removes the entry. The last line relies on fail_statement
// not returning, as c may be null.
channel& statement_channel(const statement& s) {
    channel_table& t = table();
    if (t.under_way != nullptr && t.under_way->number == s.unit) return *t.under_way;
    channel* c = find_channel(s.unit);
    if (c == nullptr || !c->bytes) fail_statement(s, bad_option_failure, "Unit is not connected");
    return *c;
}

// under_way is cleared before the erase, which destroys the channel and would leave the pointer
// dangling.
void remove_channel(std::int32_t number) {
    channel_table& t = table();
    const auto found = t.channels.find(number);
    if (found == t.channels.end()) return;
    if (t.under_way == found->second.get()) t.under_way = nullptr;
    t.channels.erase(found);
}

// Replaces the buffer and drops what the old one held. On failure the capacity is 0, and reporting
// is left to the caller.
bool allocate_record_buffer(channel& c, std::size_t capacity) {
    c.record.reset(new (std::nothrow) char[capacity]);
    c.record_capacity = c.record ? capacity : 0;
    c.record_used = 0;
    return c.record != nullptr;
}

void take_identity(channel& c, const platform::file_status& status) {
    c.identity_known = status.known;
    c.volume = status.volume;
    c.index = status.index;
}

}  // namespace fixedtext::detail

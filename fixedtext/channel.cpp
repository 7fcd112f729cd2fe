// The channel table, the standard channels, and the record frame of write statements.
#include "fixedtext/channel.hpp"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "fixedtext/detail/channel_table.hpp"
#include "fixedtext/detail/storage.hpp"
#include "fixedtext/text_operations.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/format_cache.hpp"
#include "fixedtext/platform.hpp"
#include "fixedtext/detail/stream.hpp"

namespace fixedtext {

namespace {

// Keeps the table of connected units and carries each write statement to its stream. st_open makes
// an entry; st_write marks it as under way; write_block hands out places in its record buffer;
// st_next_record and st_write_done send the finished record, the latter also clearing the mark.
// Calls of one statement must keep this order, since they share the buffer and the mark. The
// standard units are connected at start-up, and an exit handler closes whatever is still open.
// Failure reports do not return, so the code after them relies on success.
enum class end_of_file_state : std::uint8_t { no_end, at_end, after_end };

constexpr std::int64_t file_record_length = 2147483647;
constexpr std::int64_t standard_record_length = 1073741824;
constexpr std::size_t file_record_buffer_size = 512;
constexpr std::size_t stderr_record_buffer_size = 256;
// connect_file sizes its path array from this, with one more byte for the terminator.
constexpr std::size_t longest_file_name = 258;

// One connection. The first record_used of the record_capacity bytes in record hold the record
// being built, and room is what it may still take before it exceeds record_length. The cached
// formats go when the connection goes.
struct channel {
    std::int32_t number = 0;
    std::string name;                 // as the program gave it
    std::unique_ptr<stream> bytes;    // none while the connection is being made
    stream_action action = stream_action::read_write;
    // Decides whether the first finished record has to cut the file: no_end means that old content
    // may follow the write position.
    end_of_file_state end_of_file = end_of_file_state::at_end;
    std::int64_t record_length = file_record_length;
    std::int64_t room = file_record_length;
    std::unique_ptr<char[]> record;
    std::size_t record_capacity = 0;
    std::size_t record_used = 0;
    format_cache formats;
    bool standard = false;            // connected at start-up
    // While false, volume and index mean nothing and the channel is left out of the search for a
    // file opened twice.
    bool identity_known = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
};

struct channel_table {
    std::map<std::int32_t, std::unique_ptr<channel>> channels;  // ascending by number
    // Points into channels without owning; remove_channel clears it before the entry is destroyed.
    channel* under_way = nullptr;  // the channel of the write statement in progress
};

std::atomic<bool> process_end_under_way{false};

// Uses the non-throwing new, so a lack of memory comes back as false, with a capacity of 0 that
// matches the missing buffer.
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

// Connects a descriptor that is already open. The entry enters the table only when it is complete,
// unlike in connect_file.
void connect_standard_channel(channel_table& table, std::int32_t number, const char* name, int fd,
                              stream_action action, end_of_file_state end_of_file,
                              std::size_t record_buffer_size) {
    auto c = std::make_unique<channel>();
    c->number = number;
    c->name = name;
    const platform::file_status status = platform::status_of(fd);
    c->bytes = make_stream(fd, action, shape_of_descriptor(fd, status));
    c->action = action;
    c->end_of_file = end_of_file;
    c->record_length = standard_record_length;
    c->room = standard_record_length;
    c->standard = true;
    take_identity(*c, status);
    if (!c->bytes || !allocate_record_buffer(*c, record_buffer_size)) {
        fail_os("Memory allocation failed");
    }
    table.channels[number] = std::move(c);
}

void at_process_end() {
    // Set before the closing starts, so that process_ending already answers true if a close fails
    // and is reported.
    process_end_under_way.store(true);
    close_all_channels();
}

channel_table* start_library() {
    // Done before the descriptors 0, 1 and 2 are examined and wrapped below.
    platform::prepare_standard_streams();
    auto* table = new (std::nothrow) channel_table;
    if (table == nullptr) fail_os("Memory allocation failed");
    detail::with_storage([&] {
        connect_standard_channel(*table, stdin_unit, "stdin", 0, stream_action::read,
                                 end_of_file_state::no_end, file_record_buffer_size);
        connect_standard_channel(*table, console_unit, "stdout", 1, stream_action::write,
                                 end_of_file_state::at_end, file_record_buffer_size);
        connect_standard_channel(*table, stderr_unit, "stderr", 2, stream_action::write,
                                 end_of_file_state::at_end, stderr_record_buffer_size);
    });
    // Registered after the table is filled, so the handler finds a complete table.
    std::atexit(at_process_end);
    return table;
}

// Kept for the whole process and never destroyed, so that no static destructor can outlive it.
channel_table& table() {
    static channel_table* const the_table = start_library();
    return *the_table;
}

// Programs reference this translation unit for every statement, so start-up always runs before
// main, whatever order the other static objects are made in.
const struct library_start {
    library_start() { table(); }
} library_started;

channel* find_channel(std::int32_t number) {
    auto& channels = table().channels;
    const auto found = channels.find(number);
    return found == channels.end() ? nullptr : found->second.get();
}

// The mark spares the calls within one statement a search of the table. Another unit, or no
// statement under way, goes through the table, where an entry without a stream counts as not
// connected.
channel& statement_channel(const statement& s) {
    channel_table& t = table();
    if (t.under_way != nullptr && t.under_way->number == s.unit) return *t.under_way;
    channel* c = find_channel(s.unit);
    if (c == nullptr || !c->bytes) fail_statement(s, bad_option_failure, "Unit is not connected");
    return *c;
}

bool is_standard_output(const channel& c) {
    return c.standard && c.action == stream_action::write;
}

// Makes room for needed bytes, multiplying the capacity up to the next multiple that holds them.
void reserve_record(channel& c, const statement& s, std::size_t needed) {
    if (needed <= c.record_capacity) return;
    const std::size_t base = c.record_capacity > 0 ? c.record_capacity : file_record_buffer_size;
    const std::size_t factor = (needed + base - 1) / base;
    // Checked by division before multiplying, since base * factor could wrap round to a small
    // capacity.
    if (factor > SIZE_MAX / base) fail_statement_errno(s, ENOMEM);
    const std::size_t capacity = base * factor;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
    if (!grown) fail_statement_errno(s, ENOMEM);
    if (c.record_used > 0) std::memcpy(grown.get(), c.record.get(), c.record_used);
    c.record = std::move(grown);
    c.record_capacity = capacity;
}

void begin_record(channel& c) {
    c.room = c.record_length;
    c.record_used = 0;
}

// The record and its terminator go to the stream in one write.
void emit_record(channel& c, const statement& s) {
    constexpr std::string_view terminator = platform::line_terminator;
    reserve_record(c, s, c.record_used + terminator.size());
    std::memcpy(c.record.get() + c.record_used, terminator.data(), terminator.size());
    const std::size_t length = c.record_used + terminator.size();
    // Emptied before the write, so the buffer holds no pending record even when the write fails.
    c.record_used = 0;
    int error = 0;
    if (c.bytes->write(c.record.get(), length, &error) != 0) fail_statement_errno(s, error);
}

// The first completed record of a connection cuts whatever the file held after it.
void cut_stale_content(channel& c, const statement& s) {
    switch (c.end_of_file) {
        case end_of_file_state::at_end: return;
        case end_of_file_state::after_end: c.end_of_file = end_of_file_state::at_end; return;
        case end_of_file_state::no_end: break;
    }
    c.end_of_file = end_of_file_state::at_end;
    stream& bytes = *c.bytes;
    int error = 0;
    // The buffered record must reach the file before the cut, so that the file's real length and
    // position agree with what tell reports.
    if (bytes.flush(&error) != 0) fail_statement_errno(s, error);
    // Terminals, pipes and the like have no content after the position that could be cut.
    if (bytes.special || !bytes.seekable()) return;
    if (bytes.truncate(bytes.tell(), &error) != 0) fail_statement_errno(s, error);
}

// Closes the stream of c; false with *error when its buffer could not be written out.
bool close_stream(channel& c, int* error) {
    if (!c.bytes) return true;
    const bool closed = c.bytes->close(error) == 0;
    c.bytes.reset();
    return closed;
}

void remove_channel(std::int32_t number) {
    channel_table& t = table();
    const auto found = t.channels.find(number);
    if (found == t.channels.end()) return;
    if (t.under_way == found->second.get()) t.under_way = nullptr;
    t.channels.erase(found);
}

// The name is a view without a terminator, hence the explicit length in the patterns. Other errors
// are reported by their number alone.
[[noreturn]] void fail_open_refusal(const statement& s, std::string_view name, int error) {
    char message[2048];
    const int length = static_cast<int>(name.size());
    if (platform::is_not_found(error)) {
        std::snprintf(message, sizeof message, "File '%.*s' does not exist", length, name.data());
    } else if (platform::is_access_denied(error)) {
        std::snprintf(message, sizeof message, "Permission denied trying to open file '%.*s'",
                      length, name.data());
    } else if (platform::is_directory_error(error)) {
        std::snprintf(message, sizeof message, "'%.*s' is a directory", length, name.data());
    } else {
        fail_statement_errno(s, error);
    }
    fail_statement(s, os_failure, message);
}

// Tries reading and writing, then reading alone, then writing alone, and leaves in action the last
// one tried. Only a refusal of access or a read-only file system leads to the second try, and only
// a refusal of access to the third. *error belongs to the last attempt.
int open_with_fallbacks(const char* path, stream_action& action, int* error) {
    action = stream_action::read_write;
    int fd = platform::open_file(path, platform::open_access::read_write, error);
    if (fd >= 0) return fd;
    if (!platform::is_access_denied(*error) && !platform::is_read_only_file_system(*error)) {
        return -1;
    }
    action = stream_action::read;
    fd = platform::open_file(path, platform::open_access::read_only, error);
    if (fd >= 0 || !platform::is_access_denied(*error)) return fd;
    action = stream_action::write;
    return platform::open_file(path, platform::open_access::write_only, error);
}

// The standard descriptors stay with the standard streams, even when one of them was closed.
int move_off_standard_descriptors(const statement& s, int fd) {
    if (fd > 2) return fd;
    int error = 0;
    const int moved = platform::duplicate_at_least(fd, 3, &error);
    int ignored = 0;
    platform::close_descriptor(fd, &ignored);
    if (moved < 0) fail_statement_errno(s, error);
    return moved;
}

// Compares volume and index, not names, so two paths to the same file are recognised. The unit's
// own entry is passed over.
const channel* other_channel_on(const platform::file_status& status, std::int32_t number) {
    if (!status.known) return nullptr;
    for (const auto& [other_number, other] : table().channels) {
        if (other_number == number || !other->bytes || !other->identity_known) continue;
        if (other->volume == status.volume && other->index == status.index) return other.get();
    }
    return nullptr;
}

void connect_file(const statement& s) {
    channel_table& t = table();
    // Connecting a connected number replaces its old connection.
    st_close(statement{s.unit, s.source_label, s.line, {}});
    auto made = std::make_unique<channel>();
    made->number = s.unit;
    channel& c = *made;
    // In the table before the file is opened, but without a stream: a write to it would be refused
    // as not connected, and a failure report can already find the unit.
    t.channels[s.unit] = std::move(made);

    const std::string_view name = trim_text_view(s.file_name);
    // A name of 258 characters just fits the array with its terminator; a longer one is refused as
    // a missing file before the copy.
    if (name.size() > longest_file_name) fail_open_refusal(s, name, ENOENT);
    char path[longest_file_name + 1];
    std::memcpy(path, name.data(), name.size());
    path[name.size()] = '\0';

    stream_action action = stream_action::read_write;
    int error = 0;
    int fd = open_with_fallbacks(path, action, &error);
    if (fd < 0) fail_open_refusal(s, name, error);
    fd = move_off_standard_descriptors(s, fd);

    const platform::file_status status = platform::status_of(fd);
    // A match with a standard channel is let through, so a file that standard output is redirected
    // to can be opened as well.
    if (const channel* other = other_channel_on(status, s.unit); other != nullptr && !other->standard) {
        int ignored = 0;
        platform::close_descriptor(fd, &ignored);
        fail_statement(s, already_open_failure);
    }

    c.bytes = make_stream(fd, action, shape_of_descriptor(fd, status));
    if (!c.bytes || !allocate_record_buffer(c, file_record_buffer_size)) {
        fail_os("Memory allocation failed");
    }
    c.name.assign(s.file_name);
    c.action = action;
    // Old content in a regular file stays until the first record is complete, so opening and
    // closing without writing leaves it as it was. An empty file has nothing to cut.
    c.end_of_file = status.regular && status.size > 0 ? end_of_file_state::no_end
                                                      : end_of_file_state::at_end;
    c.record_length = file_record_length;
    c.room = file_record_length;
    take_identity(c, status);
}

}  // namespace

namespace detail {

// The view may point into the channel's own name, so it must be used before the unit is closed or
// connected again. During an open the name is still empty and the result is true.
bool connected_channel_name(std::int32_t unit, std::string_view& name) {
    const channel* c = find_channel(unit);
    if (c == nullptr) return false;
    name = trim_text_view(c->name);
    return true;
}

bool process_ending() { return process_end_under_way.load(); }

}  // namespace detail

void st_open(const statement& s) {
    if (s.unit < 0) fail_statement(s, bad_option_failure, "Bad unit number in OPEN statement");
    detail::with_storage([&] { connect_file(s); });
}

// Closing a unit that is not connected does nothing, which lets connect_file call this for new
// units too.
void st_close(const statement& s) {
    channel* c = find_channel(s.unit);
    if (c == nullptr) return;
    int error = 0;
    // The entry stays while the failure is reported, so that the report names the file.
    if (!close_stream(*c, &error)) fail_statement_errno(s, error);
    remove_channel(s.unit);
}

void st_write(const statement& s) {
    channel_table& t = table();
    // Cleared first, so that the lookup makes the full check and a mark left by an unfinished
    // statement is not used.
    t.under_way = nullptr;
    channel& c = statement_channel(s);
    if (c.action == stream_action::read) {
        fail_statement(s, action_failure, "Cannot write to file opened for READ");
    }
    begin_record(c);
    t.under_way = &c;
}

// Returns the place for the next n bytes, which the caller must fill before asking for more, as
// the next call may move the buffer. Three calls with 12 give offsets 0, 12 and 24.
char* write_block(const statement& s, std::size_t n) {
    channel& c = statement_channel(s);
    const auto wanted = static_cast<std::int64_t>(n);
    if (c.room < wanted) {
        // Console records have no length limit.
        if (!is_standard_output(c)) fail_statement(s, end_of_record_failure);
        // A fresh allowance within the same record: the text already in the buffer stays, and only
        // the count starts again.
        c.room = standard_record_length;
    }
    c.room -= wanted;
    reserve_record(c, s, c.record_used + n);
    char* place = c.record.get() + c.record_used;
    c.record_used += n;
    return place;
}

// Ends a record in the middle of a statement. The mark stays, so the following blocks go to the
// same channel.
void st_next_record(const statement& s) {
    channel& c = statement_channel(s);
    emit_record(c, s);
    begin_record(c);
}

void st_write_done(const statement& s) {
    channel& c = statement_channel(s);
    emit_record(c, s);
    // Must follow the sending of the record: before it, the cut would fall at the start of the
    // record.
    cut_stale_content(c, s);
    begin_record(c);
    table().under_way = nullptr;
}

format_cache& st_format_cache(const statement& s) { return statement_channel(s).formats; }

void write_text_record(const statement& s, std::string_view text) {
    st_write(s);
    *write_block(s, 1) = ' ';
    // An empty text is skipped because its data pointer may be null, which memcpy does not allow
    // even for a size of zero.
    if (!text.empty()) std::memcpy(write_block(s, text.size()), text.data(), text.size());
    st_write_done(s);
}

void flush_all_channels() {
    bool failed = false;
    std::int32_t failed_unit = 0;
    int failure = 0;
    for (const auto& [number, c] : table().channels) {
        if (!c->bytes) continue;
        int error = 0;
        if (c->bytes->flush(&error) != 0 && !failed) {
            failed = true;
            failed_unit = number;
            failure = error;
        }
    }
    if (failed) fail_statement_errno(statement{failed_unit, {}, 0, {}}, failure);
}

void close_all_channels() {
    channel_table& t = table();
    bool failed = false;
    std::int32_t failed_unit = 0;
    int failure = 0;
    // Every channel is closed before the first failure is reported, so the others keep their records.
    while (!t.channels.empty()) {
        // Taken anew on each pass, as the removal below invalidates it. The entry goes even when
        // its close failed, so the loop comes to an end.
        const auto first = t.channels.begin();
        int error = 0;
        if (!close_stream(*first->second, &error) && !failed) {
            failed = true;
            failed_unit = first->first;
            failure = error;
        }
        remove_channel(first->first);
    }
    if (failed) fail_statement_errno(statement{failed_unit, {}, 0, {}}, failure);
}

}  // namespace fixedtext

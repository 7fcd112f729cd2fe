// SPDX-License-Identifier: MIT
// st_open: a file connected by name, with the fallbacks of a refused read-write open and the
// refusals reported by cause.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "channels/channel_table.hpp"
#include "channels/private_channels.hpp"
#include "failure/shown_text.hpp"
#include "failure/storage.hpp"
#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/text_operations.hpp"
#include "platform/byte_storage.hpp"

namespace fixedtext {

namespace {

using detail::channel;
using detail::channel_action;

[[noreturn]] void fail_storage() { fail_os("Memory allocation failed"); }

std::atomic<std::int64_t> longest_file_record{detail::file_record_length};

[[noreturn]] void fail_open_refusal(const statement& s, std::string_view name, int error) {
    char message[2048];
    const std::string shown = detail::with_storage([&] { return detail::shown_text(name); });
    const int length = static_cast<int>(shown.size());
    name = shown;
    if (platform::is_not_found(error)) {
        std::snprintf(message, sizeof message, "File '%.*s' does not exist", length, name.data());
    } else if (platform::is_access_denied(error)) {
        std::snprintf(message, sizeof message, "Permission denied trying to open file '%.*s'", length, name.data());
    } else if (platform::is_directory_error(error)) {
        std::snprintf(message, sizeof message, "'%.*s' is a directory", length, name.data());
    } else if (platform::is_no_reader(error)) {
        std::snprintf(message, sizeof message, "No process is reading FIFO '%.*s'", length, name.data());
    } else {
        fail_statement_errno(s, error);
    }
    fail_statement(s, os_failure, message);
}

int open_with_fallbacks(const char* path, channel_action& action, int* error) {
    action = channel_action::read_write;
    int fd = platform::open_file(path, platform::open_access::read_write, error);
    if (fd >= 0) return fd;
    if (!platform::is_access_denied(*error) && !platform::is_read_only_file_system(*error)) {
        return -1;
    }
    action = channel_action::read;
    fd = platform::open_file(path, platform::open_access::read_only, error);
    if (fd >= 0 || !platform::is_access_denied(*error)) return fd;
    action = channel_action::write;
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

const channel* other_channel_on(const platform::file_status& status, std::int32_t number) {
    if (!status.known) return nullptr;
    for (const channel* other = detail::table().connected; other != nullptr; other = other->next) {
        if (other->number == number || other->bytes == nullptr || !other->identity_known) continue;
        if (other->volume == status.volume && other->index == status.index) return other;
    }
    return nullptr;
}

// The system would end the name at a NUL byte and open another file than the one named.
void refuse_null_bytes(const statement& s, std::string_view name) {
    if (name.find('\0') == std::string_view::npos) return;
    const std::string shown = detail::with_storage([&] { return detail::shown_text(name); });
    char message[2048];
    std::snprintf(message, sizeof message, "File name '%.*s' contains a NUL byte", static_cast<int>(shown.size()),
                  shown.data());
    fail_statement(s, bad_option_failure, message);
}

// A terminated copy of name, as long as the name is: how long a name may be is the system's to say.
detail::byte_storage terminated_path(std::string_view name) {
    detail::byte_storage path = detail::allocate_bytes(name.size() + 1);
    if (!path) fail_storage();
    std::memcpy(path.get(), name.data(), name.size());
    path[name.size()] = '\0';
    return path;
}

// What the connection does with the content of a regular file it can write: replace empties it
// here, append starts at its end and keeps it whole; keep leaves it to the first record's cut.
// A refused call closes fd and fails the open. Returns whether content lies after the position.
detail::end_of_file_state settle_existing_content(const statement& s, int fd, existing_file existing,
                                                  platform::file_status& status) {
    const auto fail_closing = [&](int error) {
        int ignored = 0;
        platform::close_descriptor(fd, &ignored);
        fail_statement_errno(s, error);
    };
    int error = 0;
    switch (existing) {
        case existing_file::replace:
            if (platform::set_length(fd, 0, &error) != 0) fail_closing(error);
            status.size = 0;
            return detail::end_of_file_state::at_end;
        case existing_file::append:
            if (platform::seek(fd, 0, SEEK_END, &error) < 0) fail_closing(error);
            return detail::end_of_file_state::at_end;
        case existing_file::keep: break;
    }
    return status.size > 0 ? detail::end_of_file_state::no_end : detail::end_of_file_state::at_end;
}

// With the table's lock held; the new channel's lock is held from its entry to the end.
void connect_file(const statement& s, existing_file existing) {
    // Connecting a connected number replaces its old connection.
    if (channel* old = detail::find_channel(s.unit)) {
        detail::close_connected(statement{s.unit, s.source_label, s.line, {}}, *old);
    }
    channel* made = detail::make_channel();
    if (made == nullptr) fail_storage();
    channel& c = *made;
    detail::hold_channel(c);
    c.number = s.unit;
    c.name_length = 0;
    c.bytes = nullptr;
    c.terminator = line_terminator;  // a reused channel may have served a format sink
    // The entry exists, with an empty name, while the open is under way: a refusal names no file.
    detail::insert_channel(c);

    const std::string_view name = trim_text_view(s.file_name);
    refuse_null_bytes(s, name);
    const detail::byte_storage path = terminated_path(name);

    channel_action action = channel_action::read_write;
    int error = 0;
    int fd = open_with_fallbacks(path.get(), action, &error);
    if (fd < 0) fail_open_refusal(s, name, error);
    fd = move_off_standard_descriptors(s, fd);

    platform::file_status status = platform::status_of(fd);
    if (const channel* other = other_channel_on(status, s.unit); other != nullptr && !other->standard) {
        int ignored = 0;
        platform::close_descriptor(fd, &ignored);
        fail_statement(s, already_open_failure);
    }
    // A file opened for reading only keeps its content: no record can reach it.
    const existing_file applied = action == channel_action::read ? existing_file::keep : existing;
    const detail::end_of_file_state content =
        status.regular ? settle_existing_content(s, fd, applied, status) : detail::end_of_file_state::at_end;

    stream_shape shape = shape_of_descriptor(fd, status);
    shape.sync_at_close = s.sync_at_close;
    shape.buffer_size = s.buffer_size;
    if (!open_stream(c.byte_stream, fd, shape) || !detail::allocate_record_buffer(c, detail::file_record_buffer_size) ||
        !detail::set_name(c, s.file_name)) {
        int ignored = 0;
        platform::close_descriptor(fd, &ignored);
        fail_storage();
    }
    c.bytes = &c.byte_stream;
    c.action = action;
    c.end_of_file = content;
    c.record_length = longest_file_record.load(std::memory_order_relaxed);
    c.room = c.record_length;
    detail::take_identity(c, status);
    detail::release_channel();
}

}  // namespace

void st_open(const statement& s) {
    if (s.unit < 0) fail_statement(s, bad_option_failure, "Bad unit number in OPEN statement");
    detail::end_statement();
    const detail::table_hold hold;
    detail::wait_if_process_ends();
    connect_file(s, existing_file::keep);
}

void test_seam::limit_file_records(std::int64_t longest) {
    longest_file_record.store(std::clamp<std::int64_t>(longest, 1, detail::file_record_length));
}

// The library's own units are negative, which st_open refuses to programs.
void detail::open_private_unit(const statement& s, existing_file existing) {
    detail::end_statement();
    const detail::table_hold hold;
    detail::wait_if_process_ends();
    detail::with_storage([&] { connect_file(s, existing); });
}

}  // namespace fixedtext

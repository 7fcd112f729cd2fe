// SPDX-License-Identifier: MIT
// The byte stream under a channel: a descriptor, its buffering, and what is known of its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fixedtext/detail/byte_storage.hpp"
#include "fixedtext/detail/platform.hpp"

namespace fixedtext {

struct stream;

// Every call that can fail returns -1 and sets *error to an errno value.
struct stream_operations {
    // Writes all size bytes (continuing partial writes) or fails. Each write is one record: a
    // write-out refused part-way cuts a regular file back to the end of its last whole record.
    int (*write)(stream& s, const void* data, std::size_t size, int* error);
    platform::file_offset (*tell)(const stream& s);
    int (*truncate)(stream& s, platform::file_offset length, int* error);
    int (*flush)(stream& s, int* error);
    // Writes out the buffer, forces a written regular file's data to its device when asked to,
    // then releases the descriptor unless it is 0, 1 or 2 or was lent.
    int (*close)(stream& s, int* error);
};
extern const stream_operations unbuffered_operations;
extern const stream_operations buffered_operations;

inline constexpr std::size_t stream_buffer_size = 8192;
// A write larger than this into an empty buffer goes straight to the descriptor.
inline constexpr std::size_t direct_write_size = 4096;

// What a stream needs to know of its descriptor when it is made.
struct stream_shape {
    bool buffered = true;
    bool special = false;                // a console, device or pipe rather than a regular file
    platform::file_offset length = -1;   // -1: unknown, and the stream counts as not seekable
    platform::file_offset position = 0;  // the descriptor's offset
    bool sync_at_close = false;          // force the data to the device at close, once written
};
// Asks the platform: buffered unless a terminal; a length only for a regular file, whose status
// the caller has already read.
stream_shape shape_of_descriptor(int fd, const platform::file_status& status);
inline stream_shape shape_of_descriptor(int fd) { return shape_of_descriptor(fd, platform::status_of(fd)); }

struct stream {
    const stream_operations* operations = &buffered_operations;
    int fd = -1;
    platform::file_offset length = -1;
    bool special = false;
    bool sync_at_close = false;
    bool written = false;  // bytes or a new length reached the descriptor
    // A refused write-out left part of a record at the end of the file and it could not be cut.
    bool partial_record_left = false;
    platform::file_offset position = 0;  // of the descriptor; bytes in the buffer lie beyond it
    detail::byte_storage buffer;
    std::size_t pending = 0;  // bytes waiting in the buffer
    // Bit i: a record ends after byte i of the buffer.
    std::uint64_t record_ends[stream_buffer_size / 64] = {};
    bool owns_descriptor = true;  // false: a descriptor lent by the program stays open

    bool seekable() const { return length >= 0; }

    int write(const void* data, std::size_t size, int* error) { return operations->write(*this, data, size, error); }
    platform::file_offset tell() const { return operations->tell(*this); }
    int truncate(platform::file_offset to_length, int* error) { return operations->truncate(*this, to_length, error); }
    int flush(int* error) { return operations->flush(*this, error); }
    int close(int* error) { return operations->close(*this, error); }
};

// Makes s a stream over fd; buffer_room, when given, is stream_buffer_size bytes of static room
// for a buffered stream. False when storage for the buffer cannot be had.
bool open_stream(stream& s, int fd, const stream_shape& shape, char* buffer_room = nullptr);
// A stream of its own; null when storage cannot be had.
std::unique_ptr<stream> make_stream(int fd, const stream_shape& shape);

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
// The byte stream under a channel: a descriptor, its buffering, and what is known of its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/byte_storage.hpp"
#include "platform/platform.hpp"

namespace fixedtext {

struct stream;

// Every call that can fail returns -1 and sets *error to an errno value.
struct stream_operations {
    // Writes all size bytes (continuing partial writes) or fails. Each write is one record: a
    // write-out refused part-way cuts a regular file back to the end of its last whole record,
    // never below where the connection began writing. A refused write-out leaves the stream
    // refused: the records it could not write are dropped and counted.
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

// The buffer of every stream unless its connection asks for another size (the programs' files
// and the standard channels keep this one).
inline constexpr std::size_t stream_buffer_size = 8192;
// A write larger than half the buffer into an empty buffer goes straight to the descriptor.
inline constexpr std::size_t direct_write_size = stream_buffer_size / 2;
// A size asked for is rounded up to whole words of record ends and kept within these.
inline constexpr std::size_t smallest_stream_buffer = 64;
inline constexpr std::size_t largest_stream_buffer = std::size_t{1} << 30;
// The size of a stream buffer asked for as asked (0: stream_buffer_size).
constexpr std::size_t stream_buffer_size_for(std::size_t asked) {
    if (asked == 0) return stream_buffer_size;
    if (asked >= largest_stream_buffer) return largest_stream_buffer;
    return asked <= smallest_stream_buffer ? smallest_stream_buffer : (asked + 63) / 64 * 64;
}

// What a stream needs to know of its descriptor when it is made.
struct stream_shape {
    bool buffered = true;
    bool special = false;                // a console, device or pipe rather than a regular file
    platform::file_offset length = -1;   // -1: unknown, and the stream counts as not seekable
    platform::file_offset position = 0;  // the descriptor's offset
    bool sync_at_close = false;          // force the data to the device at close, once written
    std::size_t buffer_size = 0;         // 0: stream_buffer_size
    // The library did not open the descriptor (a standard stream, or one the program lends): its
    // position, or its end when it appends, is read again where the first write-out begins.
    bool lent = false;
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
    bool lent = false;
    bool appending = false;  // every write lands at the end of the file, wherever others left it
    // The errno of the write-out that the system refused; from then on the connection takes no
    // record, so that its file never has a hole. 0: none was.
    int refusal = 0;
    // What that write-out cost: the records it lost, numbered as records counts them (0 and 0:
    // none), and whether the file was left ending in part of a record that could not be cut.
    std::uint64_t first_lost = 0;
    std::uint64_t last_lost = 0;
    bool partial_record_left = false;
    std::uint64_t records = 0;           // handed to the stream since the connection began
    platform::file_offset position = 0;  // of the descriptor; bytes in the buffer lie beyond it
    // Where this connection's first write-out began; a cut never goes below it. -1: not yet.
    platform::file_offset began_at = -1;
    // A file synced at close: where the bytes whose write-back has been started end.
    platform::file_offset written_back = 0;
    // capacity bytes; a buffer of another size than stream_buffer_size holds its record ends
    // after them.
    detail::byte_storage buffer;
    std::size_t capacity = stream_buffer_size;
    std::size_t pending = 0;  // bytes waiting in the buffer
    // Bit i: a record ends after byte i of a buffer of stream_buffer_size.
    std::uint64_t standard_ends[stream_buffer_size / 64] = {};
    bool owns_descriptor = true;  // false: a descriptor lent by the program stays open

    bool seekable() const { return length >= 0; }
    // Bit i: a record ends after byte i of the buffer.
    std::uint64_t* record_ends() {
        return capacity == stream_buffer_size ? standard_ends
                                              : reinterpret_cast<std::uint64_t*>(buffer.get() + capacity);
    }
    const std::uint64_t* record_ends() const { return const_cast<stream&>(*this).record_ends(); }
    std::size_t direct_size() const { return capacity / 2; }

    int write(const void* data, std::size_t size, int* error) { return operations->write(*this, data, size, error); }
    platform::file_offset tell() const { return operations->tell(*this); }
    int truncate(platform::file_offset to_length, int* error) { return operations->truncate(*this, to_length, error); }
    int flush(int* error) { return operations->flush(*this, error); }
    int close(int* error) { return operations->close(*this, error); }
};

// Room for a record of size bytes at the end of the buffer, when its write would go there without
// a write-out; null otherwise (then the record goes through write). The caller fills it and hands
// it over with append_record, so that the buffer is written out at the very points write gives.
inline char* record_room(stream& s, std::size_t size) {
    if (s.operations != &buffered_operations || size == 0 || size > s.capacity - s.pending) return nullptr;
    if (s.pending == 0 && size > s.direct_size()) return nullptr;
    return s.buffer.get() + s.pending;
}
// The record filled at record_room counts as written, its end marked as write marks it.
inline void append_record(stream& s, std::size_t size) {
    ++s.records;
    s.pending += size;
    const std::size_t bit = s.pending - 1;
    s.record_ends()[bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// Makes s a stream over fd; buffer_room, when given, is stream_buffer_size bytes of static room
// for a buffered stream of that size. False when storage for the buffer cannot be had.
bool open_stream(stream& s, int fd, const stream_shape& shape, char* buffer_room = nullptr);
// A stream of its own; null when storage cannot be had.
std::unique_ptr<stream> make_stream(int fd, const stream_shape& shape);

}  // namespace fixedtext

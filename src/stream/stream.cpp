// SPDX-License-Identifier: MIT
// Streams over descriptors: unbuffered for a terminal, an 8192-byte buffer otherwise.
#include "stream/stream.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace fixedtext {

namespace {

using platform::file_offset;

constexpr std::size_t bits_per_word = 64;

constexpr std::size_t ends_bytes(std::size_t capacity) { return capacity / bits_per_word * sizeof(std::uint64_t); }

void note_written(stream& s, std::size_t count) {
    s.position += static_cast<file_offset>(count);
    s.written = true;
    if (s.seekable() && s.position > s.length) s.length = s.position;
}

// A regular file synced at close has its write-back started at each write_back_step bytes written,
// so that the sync at close waits only for the tail instead of the whole file.
constexpr file_offset write_back_step = file_offset{4} << 20;

void start_early_write_back(stream& s) {
    if (!s.sync_at_close || s.special) return;
    // A file cut back starts again from its new end.
    if (s.position < s.written_back) s.written_back = s.position;
    if (s.position - s.written_back < write_back_step) return;
    platform::start_write_back(s.fd, s.written_back, s.position - s.written_back);
    s.written_back = s.position;
}

// How many of the first done bytes of the buffer are whole records.
std::size_t whole_records_in(const stream& s, std::size_t done) {
    for (std::size_t end = done; end > 0; --end) {
        const std::size_t bit = end - 1;
        if ((s.record_ends()[bit / bits_per_word] >> (bit % bits_per_word)) & 1u) return end;
    }
    return 0;
}

// How many records end within bytes [from, to) of the buffer.
std::uint64_t records_ending_in(const stream& s, std::size_t from, std::size_t to) {
    std::uint64_t count = 0;
    for (std::size_t byte = from; byte < to; ++byte) {
        count += (s.record_ends()[byte / bits_per_word] >> (byte % bits_per_word)) & 1u;
    }
    return count;
}

// Where the connection's writing begins, read once before its first write-out: a descriptor the
// library opened is where the stream says; a lent one may have been moved by its owner since, and
// an appending one writes wherever its file ends, which only its first write shows.
void find_where_writing_begins(stream& s) {
    if (!s.lent || s.special || !s.seekable()) {
        s.began_at = s.position;
        return;
    }
    s.appending = platform::is_appending(s.fd);
    if (s.appending) return;
    int ignored = 0;
    const file_offset position = platform::seek(s.fd, 0, SEEK_CUR, &ignored);
    if (position >= 0) s.position = position;
    s.began_at = s.position;
}

// An appending descriptor's first write shows where the connection began: just before it.
void place_appending_start(stream& s, long put) {
    int ignored = 0;
    const file_offset end = platform::seek(s.fd, 0, SEEK_CUR, &ignored);
    if (end < 0) return;
    s.position = end - put;
    s.began_at = s.position;
}

// A write-out refused part-way leaves a record cut short at the end of the file: a regular file
// is cut back to the end of its last whole record, partial bytes before its end; anything else
// keeps the bytes. The cut never reaches below where the connection began: what lies there is
// someone else's.
void cut_partial_record(stream& s, file_offset partial) {
    if (partial == 0) return;
    int ignored = 0;
    // Others may have written to an appending file meanwhile: only the descriptor knows its end.
    const file_offset end = s.appending ? platform::seek(s.fd, 0, SEEK_CUR, &ignored) : s.position;
    const file_offset whole_end = end - partial;
    if (!s.special && s.seekable() && end >= 0 && s.began_at >= 0 && whole_end >= s.began_at &&
        platform::set_length(s.fd, whole_end, &ignored) == 0) {
        s.length = whole_end;
        s.position = whole_end;
        platform::seek(s.fd, whole_end, SEEK_SET, &ignored);
        return;
    }
    s.partial_record_left = true;
}

// The stream takes nothing more; the records of the buffer from whole on are lost.
void refuse_after(stream& s, int error, bool from_buffer, std::size_t whole, std::size_t size) {
    s.refusal = error;
    const std::uint64_t lost = from_buffer ? records_ending_in(s, whole, size) : 0;
    if (lost == 0) return;
    s.first_lost = s.records - lost + 1;
    s.last_lost = s.records;
}

// from_buffer: the bytes are the buffer, whose record ends are marked; otherwise they are one
// record, the statement's own, which is not yet counted.
int write_all(stream& s, const void* data, std::size_t size, bool from_buffer, int* error) {
    if (s.began_at < 0 && !s.appending) find_where_writing_begins(s);
    const char* next = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        long put = platform::write_some(s.fd, next, size - done, error);
        if (put == 0) {
            // A descriptor that takes nothing would keep the loop here for ever.
            *error = EIO;
            put = -1;
        }
        if (put < 0) {
            const std::size_t whole = from_buffer ? whole_records_in(s, done) : 0;
            cut_partial_record(s, static_cast<file_offset>(done - whole));
            refuse_after(s, *error, from_buffer, whole, size);
            return -1;
        }
        if (s.appending && s.began_at < 0) place_appending_start(s, put);
        note_written(s, static_cast<std::size_t>(put));
        next += put;
        done += static_cast<std::size_t>(put);
    }
    start_early_write_back(s);
    return 0;
}

// Every write-out ends at the end of a record, but a kill that comes while one is under way would
// have the system stop it at a page boundary, in the middle of a record. For a regular file the
// signals that are sent to end a process wait until the write-out is done, so that a kill leaves
// whole records. Not for a record larger than the buffer, whose write may take long, nor for a
// pipe or a terminal, which may wait for their reader for as long as it likes.
int write_fully(stream& s, const void* data, std::size_t size, bool from_buffer, int* error) {
    if (s.special || size > s.capacity) return write_all(s, data, size, from_buffer, error);
    const platform::signals_held held;
    return write_all(s, data, size, from_buffer, error);
}

int set_length_of(stream& s, file_offset length, int* error) {
    if (platform::set_length(s.fd, length, error) != 0) return -1;
    s.written = true;
    if (s.seekable()) s.length = length;
    return 0;
}

// The file is complete on its device when its close returns.
int sync_if_asked(stream& s, int* error) {
    if (!s.sync_at_close || !s.written || s.special || s.fd < 0) return 0;
    return platform::sync_data(s.fd, error);
}

int release_descriptor(stream& s, int* error) {
    const int fd = s.fd;
    s.fd = -1;
    // The standard descriptors outlive their channels, and a lent one stays with its owner.
    if (fd <= 2 || !s.owns_descriptor) return 0;
    return platform::close_descriptor(fd, error);
}

// Writes out, syncs and releases; the descriptor is released whatever came before, and the
// first failure is the one reported.
int finish(stream& s, int written_out, int write_error, int* error) {
    int sync_error = 0;
    const int synced = written_out == 0 ? sync_if_asked(s, &sync_error) : 0;
    const int released = release_descriptor(s, error);
    if (written_out != 0) {
        *error = write_error;
        return -1;
    }
    if (synced != 0) {
        *error = sync_error;
        return -1;
    }
    return released;
}

// Unbuffered: every write goes to the descriptor at once.

int unbuffered_write(stream& s, const void* data, std::size_t size, int* error) {
    if (write_fully(s, data, size, false, error) != 0) return -1;
    ++s.records;
    return 0;
}
file_offset unbuffered_tell(const stream& s) { return s.position; }
int unbuffered_truncate(stream& s, file_offset length, int* error) { return set_length_of(s, length, error); }
int unbuffered_flush(stream&, int*) { return 0; }
int unbuffered_close(stream& s, int* error) { return finish(s, 0, 0, error); }

// Buffered: bytes wait in the buffer until it cannot take the next write or is written out.

int buffered_flush(stream& s, int* error) {
    if (s.pending == 0) return 0;
    const std::size_t count = s.pending;
    // Bytes that could not be written are dropped: the failure is reported, never retried.
    const int result = write_fully(s, s.buffer.get(), count, true, error);
    s.pending = 0;
    std::memset(s.record_ends(), 0, ends_bytes(s.capacity));
    return result;
}

int buffered_write(stream& s, const void* data, std::size_t size, int* error) {
    if (s.pending > 0 && size > s.capacity - s.pending) {
        if (buffered_flush(s, error) != 0) return -1;
    }
    if (s.pending == 0 && size > s.direct_size()) {
        if (write_fully(s, data, size, false, error) != 0) return -1;
        ++s.records;
        return 0;
    }
    if (size == 0) return 0;
    std::memcpy(s.buffer.get() + s.pending, data, size);
    append_record(s, size);
    return 0;
}

file_offset buffered_tell(const stream& s) { return s.position + static_cast<file_offset>(s.pending); }
int buffered_truncate(stream& s, file_offset length, int* error) {
    if (buffered_flush(s, error) != 0) return -1;
    return set_length_of(s, length, error);
}
int buffered_close(stream& s, int* error) {
    int flush_error = 0;
    const int flushed = buffered_flush(s, &flush_error);
    return finish(s, flushed, flush_error, error);
}

}  // namespace

const stream_operations unbuffered_operations = {
    unbuffered_write, unbuffered_tell, unbuffered_truncate, unbuffered_flush, unbuffered_close,
};

const stream_operations buffered_operations = {
    buffered_write, buffered_tell, buffered_truncate, buffered_flush, buffered_close,
};

stream_shape shape_of_descriptor(int fd, const platform::file_status& status) {
    stream_shape shape;
    shape.buffered = !platform::is_terminal(fd);
    shape.special = !(status.known && status.regular);
    if (!shape.special) {
        shape.length = status.size;
        int error = 0;
        const file_offset position = platform::seek(fd, 0, SEEK_CUR, &error);
        shape.position = position >= 0 ? position : 0;
    }
    return shape;
}

bool open_stream(stream& s, int fd, const stream_shape& shape, char* buffer_room) {
    s.fd = fd;
    s.length = shape.length;
    s.special = shape.special;
    s.sync_at_close = shape.sync_at_close;
    s.written = false;
    s.lent = shape.lent;
    s.appending = false;
    s.refusal = 0;
    s.first_lost = 0;
    s.last_lost = 0;
    s.partial_record_left = false;
    s.records = 0;
    s.began_at = -1;
    s.owns_descriptor = true;
    s.position = shape.position;
    s.written_back = shape.position;
    s.pending = 0;
    if (!shape.buffered) {
        s.operations = &unbuffered_operations;
        return true;
    }
    s.operations = &buffered_operations;
    const std::size_t capacity = stream_buffer_size_for(shape.buffer_size);
    if (buffer_room != nullptr) {
        s.buffer = detail::static_bytes(buffer_room);
    } else if (!s.buffer || !s.buffer.get_deleter().owned || s.capacity != capacity) {
        // A buffer of another size keeps its record ends after its bytes.
        s.buffer.reset();
        s.buffer = detail::allocate_bytes(capacity == stream_buffer_size ? capacity : capacity + ends_bytes(capacity));
    }
    s.capacity = buffer_room != nullptr ? stream_buffer_size : capacity;
    if (!s.buffer) {
        s.capacity = stream_buffer_size;
        return false;
    }
    std::memset(s.record_ends(), 0, ends_bytes(s.capacity));
    return true;
}

std::unique_ptr<stream> make_stream(int fd, const stream_shape& shape) {
    std::unique_ptr<stream> made(new (std::nothrow) stream);
    if (!made || !open_stream(*made, fd, shape)) return nullptr;
    return made;
}

}  // namespace fixedtext

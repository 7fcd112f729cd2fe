// Streams over descriptors: unbuffered for a terminal, an 8192-byte buffer otherwise.
#include "fixedtext/detail/stream.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace fixedtext {

namespace {

using platform::file_offset;

void note_written(stream& s, std::size_t count) {
    s.position += static_cast<file_offset>(count);
    if (s.seekable() && s.position > s.length) s.length = s.position;
}

int write_fully(stream& s, const void* data, std::size_t size, int* error) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const long put = platform::write_some(s.fd, next, size, error);
        if (put < 0) return -1;
        if (put == 0) {
            // A descriptor that takes nothing would keep the loop here for ever.
            *error = EIO;
            return -1;
        }
        note_written(s, static_cast<std::size_t>(put));
        next += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int set_length_of(stream& s, file_offset length, int* error) {
    if (platform::set_length(s.fd, length, error) != 0) return -1;
    if (s.seekable()) s.length = length;
    return 0;
}

int release_descriptor(stream& s, int* error) {
    const int fd = s.fd;
    s.fd = -1;
    // The standard descriptors outlive their channels, and a lent one stays with its owner.
    if (fd <= 2 || !s.owns_descriptor) return 0;
    return platform::close_descriptor(fd, error);
}

// Unbuffered: every write goes to the descriptor at once.

int unbuffered_write(stream& s, const void* data, std::size_t size, int* error) {
    return write_fully(s, data, size, error);
}
file_offset unbuffered_tell(const stream& s) { return s.position; }
int unbuffered_truncate(stream& s, file_offset length, int* error) {
    return set_length_of(s, length, error);
}
int unbuffered_flush(stream&, int*) { return 0; }
int unbuffered_close(stream& s, int* error) { return release_descriptor(s, error); }

// Buffered: bytes wait in the buffer until it cannot take the next write or is written out.

int buffered_flush(stream& s, int* error) {
    if (s.pending == 0) return 0;
    const std::size_t count = s.pending;
    // Bytes that could not be written are dropped: the failure is reported, never retried.
    s.pending = 0;
    return write_fully(s, s.buffer.get(), count, error);
}

int buffered_write(stream& s, const void* data, std::size_t size, int* error) {
    if (s.pending > 0 && size > stream_buffer_size - s.pending) {
        if (buffered_flush(s, error) != 0) return -1;
    }
    if (s.pending == 0 && size > direct_write_size) return write_fully(s, data, size, error);
    std::memcpy(s.buffer.get() + s.pending, data, size);
    s.pending += size;
    return 0;
}

file_offset buffered_tell(const stream& s) {
    return s.position + static_cast<file_offset>(s.pending);
}
int buffered_truncate(stream& s, file_offset length, int* error) {
    if (buffered_flush(s, error) != 0) return -1;
    return set_length_of(s, length, error);
}
int buffered_close(stream& s, int* error) {
    int flush_error = 0;
    const int flushed = buffered_flush(s, &flush_error);
    // The descriptor is released even when the buffer could not be written out.
    const int released = release_descriptor(s, error);
    if (flushed != 0) {
        *error = flush_error;
        return -1;
    }
    return released;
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

std::unique_ptr<stream> make_stream(int fd, const stream_shape& shape) {
    std::unique_ptr<stream> made(new (std::nothrow) stream);
    if (!made) return nullptr;
    made->fd = fd;
    made->length = shape.length;
    made->special = shape.special;
    made->position = shape.position;
    if (shape.buffered) {
        made->buffer.reset(new (std::nothrow) char[stream_buffer_size]);
        if (!made->buffer) return nullptr;
        made->operations = &buffered_operations;
    } else {
        made->operations = &unbuffered_operations;
    }
    return made;
}

}  // namespace fixedtext

// The operating-system calls of the library on POSIX systems.
#include "fixedtext/platform.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fixedtext::platform {

namespace {

int access_flags(open_access access) {
    switch (access) {
        case open_access::read_write: return O_RDWR;
        case open_access::read_only: return O_RDONLY;
        case open_access::write_only: return O_WRONLY;
    }
    return O_RDWR;
}

// strerror_r comes in two shapes; both end up here.
[[maybe_unused]] const char* described(int result, const char* room) {
    return result == 0 ? room : nullptr;
}
[[maybe_unused]] const char* described(const char* result, const char*) { return result; }

}  // namespace

int open_file(const char* name, open_access access, int* error) {
    // The shell commands the programs run must not inherit the files' descriptors.
    const int flags = access_flags(access) | O_CREAT | O_CLOEXEC;
    for (;;) {
        const int fd = ::open(name, flags, S_IRUSR | S_IWUSR);
        if (fd >= 0) return fd;
        if (errno != EINTR) {
            *error = errno;
            return -1;
        }
    }
}

long read_some(int fd, void* data, std::size_t size, int* error) {
    const ssize_t got = ::read(fd, data, size);
    if (got < 0) *error = errno;
    return static_cast<long>(got);
}

long write_some(int fd, const void* data, std::size_t size, int* error) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) *error = errno;
    return static_cast<long>(put);
}

file_offset seek(int fd, file_offset offset, int whence, int* error) {
    const off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (position < 0) *error = errno;
    return static_cast<file_offset>(position);
}

int set_length(int fd, file_offset length, int* error) {
    for (;;) {
        if (::ftruncate(fd, static_cast<off_t>(length)) == 0) return 0;
        if (errno != EINTR) {
            *error = errno;
            return -1;
        }
    }
}

int close_descriptor(int fd, int* error) {
    // Not repeated on EINTR: the descriptor is released whatever close reports.
    const int result = ::close(fd);
    if (result != 0) *error = errno;
    return result;
}

int duplicate_at_least(int fd, int min_fd, int* error) {
    const int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, min_fd);
    if (duplicate < 0) *error = errno;
    return duplicate;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

file_status status_of(int fd) {
    file_status status;
    struct stat info;
    if (::fstat(fd, &info) != 0) return status;
    status.known = true;
    status.regular = S_ISREG(info.st_mode);
    status.size = static_cast<file_offset>(info.st_size);
    status.volume = static_cast<std::uint64_t>(info.st_dev);
    status.index = static_cast<std::uint64_t>(info.st_ino);
    return status;
}

const char* describe_error(int error_number, char* room, std::size_t room_size) {
    const char* text = described(::strerror_r(error_number, room, room_size), room);
    if (text != nullptr && text[0] != '\0') return text;
    std::snprintf(room, room_size, "Unknown error %d", error_number);
    return room;
}

bool is_interrupted(int error_number) { return error_number == EINTR; }
bool is_access_denied(int error_number) { return error_number == EACCES; }
bool is_read_only_file_system(int error_number) { return error_number == EROFS; }
bool is_not_found(int error_number) { return error_number == ENOENT; }
bool is_directory_error(int error_number) { return error_number == EISDIR; }

void prepare_standard_streams() {}

bool current_directory(std::string& path) {
    std::string room(256, '\0');
    for (;;) {
        if (::getcwd(room.data(), room.size()) != nullptr) {
            path.assign(room.c_str());
            return true;
        }
        if (errno != ERANGE) return false;
        room.assign(room.size() * 2, '\0');
    }
}

bool current_directory_fixed(char* room, std::size_t room_size) {
    if (room_size == 0) return false;
    return ::getcwd(room, room_size) != nullptr;
}

int run_command(const char* command) { return std::system(command); }

}  // namespace fixedtext::platform

// The operating-system calls of the library on POSIX systems, one attempt each.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fixedtext/detail/platform.hpp"
#include "fixedtext/detail/system_calls.hpp"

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

// The error number of a failed call, and its result.
template <typename Result>
Result failed(Result result, int* error) {
    if (result < 0) *error = errno;
    return result;
}

int posix_open(const char* name, open_access access, int* error) {
    // The shell commands the programs run must not inherit the files' descriptors.
    const int flags = access_flags(access) | O_CREAT | O_CLOEXEC;
    return failed(::open(name, flags, S_IRUSR | S_IWUSR), error);
}

int posix_status(int fd, file_status* status, int* error) {
    struct stat info;
    if (failed(::fstat(fd, &info), error) != 0) return -1;
    status->regular = S_ISREG(info.st_mode);
    status->size = static_cast<file_offset>(info.st_size);
    status->volume = static_cast<std::uint64_t>(info.st_dev);
    status->index = static_cast<std::uint64_t>(info.st_ino);
    return 0;
}

bool posix_is_terminal(int fd) { return ::isatty(fd) == 1; }

int posix_duplicate_at_least(int fd, int min_fd, int* error) {
    return failed(::fcntl(fd, F_DUPFD_CLOEXEC, min_fd), error);
}

long posix_write(int fd, const void* data, std::size_t size, int* error) {
    return failed(static_cast<long>(::write(fd, data, size)), error);
}

file_offset posix_seek(int fd, file_offset offset, int whence, int* error) {
    return failed(static_cast<file_offset>(::lseek(fd, static_cast<off_t>(offset), whence)), error);
}

int posix_truncate(int fd, file_offset length, int* error) {
    return failed(::ftruncate(fd, static_cast<off_t>(length)), error);
}

int posix_close(int fd, int* error) { return failed(::close(fd), error); }

long posix_report_write(const char* data, std::size_t size, int* error) {
    return failed(static_cast<long>(::write(2, data, size)), error);
}

void posix_prepare_standard_streams() {}

bool posix_working_directory(char* room, std::size_t room_size, int* error) {
    if (::getcwd(room, room_size) != nullptr) return true;
    *error = errno;
    return false;
}

int posix_run_command(const char* command) { return std::system(command); }

}  // namespace

const system_calls platform_system_calls = {
    .open = posix_open,
    .status = posix_status,
    .is_terminal = posix_is_terminal,
    .duplicate_at_least = posix_duplicate_at_least,
    .write = posix_write,
    .seek = posix_seek,
    .truncate = posix_truncate,
    .close = posix_close,
    .report_write = posix_report_write,
    .prepare_standard_streams = posix_prepare_standard_streams,
    .working_directory = posix_working_directory,
    .run_command = posix_run_command,
};

const char* describe_error(int error_number, char* room, std::size_t room_size) {
    const char* text = described(::strerror_r(error_number, room, room_size), room);
    if (text != nullptr && text[0] != '\0') return text;
    std::snprintf(room, room_size, "Unknown error %d", error_number);
    return room;
}

}  // namespace fixedtext::platform

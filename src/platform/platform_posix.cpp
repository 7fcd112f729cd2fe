// SPDX-License-Identifier: MIT
// The operating-system calls of the library on POSIX systems, one attempt each.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.hpp"
#include "platform/system_calls.hpp"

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
[[maybe_unused]] const char* described(int result, const char* room) { return result == 0 ? room : nullptr; }
[[maybe_unused]] const char* described(const char* result, const char*) { return result; }

// The error number of a failed call, and its result.
template <typename Result>
Result failed(Result result, int* error) {
    if (result < 0) *error = errno;
    return result;
}

// The umask decides for group and others; the owner always reads and writes what it created.
int create(const char* name, int flags) {
    const int fd = ::open(name, flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return fd;
    struct stat info;
    if (::fstat(fd, &info) == 0 && (info.st_mode & 0600) != 0600) {
        ::fchmod(fd, (info.st_mode & 07777) | 0600);
    }
    return fd;
}

bool is_fifo(int fd) {
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
}

// A FIFO is written only, so that the program is never its own reader (nor wakes a waiting reader
// only to leave it at once), and the open fails at once when nothing reads it.
int open_fifo(const char* name, int flags, int* error) {
    if ((flags & O_ACCMODE) != O_RDONLY) flags = (flags & ~O_ACCMODE) | O_WRONLY;
    const int fd = ::open(name, flags);
    if (fd < 0) *error = errno == ENXIO ? no_reader_error : errno;
    return fd;
}

int posix_open(const char* name, open_access access, int* error) {
    // The shell commands the programs run must not inherit the files' descriptors. Nothing is
    // waited for at the open; a FIFO stays non-blocking so that a reader that stops cannot hold
    // the program for ever, every other file is written blocking as usual.
    const int flags = access_flags(access) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    struct stat named;
    if (::stat(name, &named) == 0 && S_ISFIFO(named.st_mode)) return open_fifo(name, flags, error);
    for (;;) {
        int fd = ::open(name, flags);
        if (fd < 0 && errno == ENOENT) {
            fd = create(name, flags);
            // Made by someone else in between: open what is there.
            if (fd < 0 && errno == EEXIST) continue;
        }
        if (fd < 0) return failed(fd, error);
        if (is_fifo(fd)) {
            ::close(fd);
            return open_fifo(name, flags, error);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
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

bool posix_is_appending(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_APPEND) != 0;
}

int posix_duplicate_at_least(int fd, int min_fd, int* error) {
    return failed(::fcntl(fd, F_DUPFD_CLOEXEC, min_fd), error);
}

long posix_write(int fd, const void* data, std::size_t size, int* error) {
    const long put = static_cast<long>(::write(fd, data, size));
    if (put >= 0 || errno != EAGAIN) return failed(put, error);
    // A FIFO whose reader has not taken the last bytes: wait for room, not for ever.
    pollfd room{fd, POLLOUT, 0};
    const int ready = ::poll(&room, 1, write_wait_seconds * 1000);
    if (ready < 0) return failed(-1L, error);
    if (ready == 0) {
        *error = stalled_reader_error;
        return -1;
    }
    return failed(static_cast<long>(::write(fd, data, size)), error);
}

static_assert(sizeof(sigset_t) <= sizeof(held_signals), "held_signals has room for a signal mask");

void posix_hold_signals(held_signals* saved) {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
        sigaddset(&ending, signal_number);
    }
    ::pthread_sigmask(SIG_BLOCK, &ending, reinterpret_cast<sigset_t*>(saved->room));
}

void posix_release_signals(const held_signals* saved) {
    ::pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved->room), nullptr);
}

int posix_sync_data(int fd, int* error) { return failed(::fdatasync(fd), error); }

int posix_start_write_back(int fd, file_offset offset, file_offset length, int* error) {
#ifdef SYNC_FILE_RANGE_WRITE
    return failed(::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE),
                  error);
#else
    (void)fd;
    (void)offset;
    (void)length;
    (void)error;
    return 0;
#endif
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

// The shell either ends by the signal itself or, when it did not run the command in its own
// place, exits with 128 and the signal's number.
int posix_interrupting_signal(int status) {
    if (status == -1) return 0;
    int signal_number = 0;
    if (WIFSIGNALED(status)) {
        signal_number = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) > 128) {
        signal_number = WEXITSTATUS(status) - 128;
    }
    return signal_number == SIGINT || signal_number == SIGQUIT ? signal_number : 0;
}

void posix_end_by_signal(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
}

void* posix_allocate(std::size_t size) { return std::malloc(size); }
void posix_release(void* storage) { std::free(storage); }

// The kernel compares the word with expected and queues the sleeper in one step, so a wake after
// the word changed cannot pass it by. An interrupted or spurious return is a return like any other.
void posix_wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void posix_wake_one_on_word(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

int posix_at_fork(void (*prepare)(), void (*parent)(), void (*child)()) {
    return ::pthread_atfork(prepare, parent, child);
}

}  // namespace

const system_calls platform_system_calls = {
    .open = posix_open,
    .status = posix_status,
    .is_terminal = posix_is_terminal,
    .is_appending = posix_is_appending,
    .duplicate_at_least = posix_duplicate_at_least,
    .write = posix_write,
    .hold_signals = posix_hold_signals,
    .release_signals = posix_release_signals,
    .sync_data = posix_sync_data,
    .start_write_back = posix_start_write_back,
    .seek = posix_seek,
    .truncate = posix_truncate,
    .close = posix_close,
    .report_write = posix_report_write,
    .prepare_standard_streams = posix_prepare_standard_streams,
    .working_directory = posix_working_directory,
    .run_command = posix_run_command,
    .interrupting_signal = posix_interrupting_signal,
    .end_by_signal = posix_end_by_signal,
    .allocate = posix_allocate,
    .release = posix_release,
    .wait_on_word = posix_wait_on_word,
    .wake_one_on_word = posix_wake_one_on_word,
    .at_fork = posix_at_fork,
};

const char* describe_system_error(int error_number, char* room, std::size_t room_size) {
    const char* text = described(::strerror_r(error_number, room, room_size), room);
    if (text != nullptr && text[0] != '\0') return text;
    std::snprintf(room, room_size, "Unknown error %d", error_number);
    return room;
}

}  // namespace fixedtext::platform

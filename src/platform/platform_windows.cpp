// SPDX-License-Identifier: MIT
// The operating-system calls of the library on Windows, through the C runtime's low-level I/O,
// one attempt each.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "platform/platform.hpp"
#include "platform/system_calls.hpp"

namespace fixedtext::platform {

namespace {

// The low-level calls count bytes in an int.
unsigned int clamp_count(std::size_t size) {
    return size > static_cast<std::size_t>(INT_MAX) ? static_cast<unsigned int>(INT_MAX)
                                                    : static_cast<unsigned int>(size);
}

int access_flags(open_access access) {
    switch (access) {
        case open_access::read_write: return _O_RDWR;
        case open_access::read_only: return _O_RDONLY;
        case open_access::write_only: return _O_WRONLY;
    }
    return _O_RDWR;
}

int windows_open(const char* name, open_access access, int* error) {
    // _O_BINARY: the library writes CR LF itself, so the runtime must not add another CR.
    // _O_NOINHERIT: the shell commands the programs run must not inherit the files.
    const int flags = access_flags(access) | _O_BINARY | _O_CREAT | _O_NOINHERIT;
    const int fd = _open(name, flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) *error = errno;
    return fd;
}

int windows_status(int fd, file_status* status, int* error) {
    struct _stati64 info;
    if (_fstati64(fd, &info) != 0) {
        *error = errno;
        return -1;
    }
    status->regular = (info.st_mode & _S_IFMT) == _S_IFREG;
    status->size = info.st_size;
    // The runtime's st_ino is always 0; the volume serial and the file index name the file.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION by_handle;
    if (handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &by_handle)) {
        status->volume = by_handle.dwVolumeSerialNumber;
        status->index = (static_cast<std::uint64_t>(by_handle.nFileIndexHigh) << 32) | by_handle.nFileIndexLow;
    }
    return 0;
}

bool windows_is_terminal(int fd) { return _isatty(fd) != 0; }

// The runtime keeps a descriptor's append mode to itself.
bool windows_is_appending(int) { return false; }

int windows_duplicate_at_least(int fd, int min_fd, int* error) {
    // No call takes a lower bound here: keep the low duplicates open until one lands high enough.
    constexpr int most_held = 64;
    int held[most_held];
    int held_count = 0;
    int duplicate = _dup(fd);
    while (duplicate >= 0 && duplicate < min_fd && held_count < most_held) {
        held[held_count++] = duplicate;
        duplicate = _dup(fd);
    }
    int failure = duplicate < 0 ? errno : 0;
    if (duplicate >= 0 && duplicate < min_fd) {
        _close(duplicate);
        duplicate = -1;
        failure = EMFILE;
    }
    for (int i = 0; i < held_count; ++i) _close(held[i]);
    if (duplicate < 0) {
        *error = failure;
        return -1;
    }
    // _dup makes an inheritable handle; keep it out of the shell as the open does.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(duplicate));
    if (handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    return duplicate;
}

long windows_write(int fd, const void* data, std::size_t size, int* error) {
    const int put = _write(fd, data, clamp_count(size));
    if (put < 0) *error = errno;
    return put;
}

file_offset windows_seek(int fd, file_offset offset, int whence, int* error) {
    const __int64 position = _lseeki64(fd, offset, whence);
    if (position < 0) *error = errno;
    return position;
}

int windows_truncate(int fd, file_offset length, int* error) {
    const errno_t result = _chsize_s(fd, length);
    if (result != 0) {
        *error = result;
        return -1;
    }
    return 0;
}

// No signal is sent to end a process here.
void windows_hold_signals(held_signals*) {}
void windows_release_signals(const held_signals*) {}

int windows_sync_data(int fd, int* error) {
    const int result = _commit(fd);
    if (result != 0) *error = errno;
    return result;
}

// The write-back starts only at _commit here.
int windows_start_write_back(int, file_offset, file_offset, int*) { return 0; }

int windows_close(int fd, int* error) {
    const int result = _close(fd);
    if (result != 0) *error = errno;
    return result;
}

long windows_report_write(const char* data, std::size_t size, int* error) {
    return windows_write(2, data, size, error);
}

void windows_prepare_standard_streams() {
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

bool windows_working_directory(char* room, std::size_t room_size, int* error) {
    // The runtime counts the room in an int.
    if (room_size == 0 || room_size > static_cast<std::size_t>(INT_MAX)) {
        *error = EINVAL;
        return false;
    }
    if (_getcwd(room, static_cast<int>(room_size)) != nullptr) return true;
    *error = errno;
    return false;
}

int windows_run_command(const char* command) { return std::system(command); }

// The console's Ctrl-C ends a command with STATUS_CONTROL_C_EXIT; it is not passed on as a signal.
int windows_interrupting_signal(int) { return 0; }
void windows_end_by_signal(int signal_number) { std::_Exit(128 + signal_number); }

void* windows_allocate(std::size_t size) { return std::malloc(size); }
void windows_release(void* storage) { std::free(storage); }

// Every word's sleepers share one place: the word is compared under its mutex, and a wake takes
// the mutex first, so a wake after the word changed cannot pass a sleeper by. Never destroyed:
// a thread may still sleep there while the process ends.
struct sleeping_place {
    std::mutex guard;
    std::condition_variable woken;
};

sleeping_place& place() {
    alignas(sleeping_place) static unsigned char room[sizeof(sleeping_place)];
    static sleeping_place* const made = new (room) sleeping_place;
    return *made;
}

void windows_wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    sleeping_place& p = place();
    std::unique_lock<std::mutex> guard(p.guard);
    if (word.load() == expected) p.woken.wait(guard);
}

// The sleepers of every word share the place: all of them look again.
void windows_wake_one_on_word(std::atomic<std::uint32_t>&) {
    sleeping_place& p = place();
    { const std::lock_guard<std::mutex> guard(p.guard); }
    p.woken.notify_all();
}

// No fork on Windows.
int windows_at_fork(void (*)(), void (*)(), void (*)()) { return 0; }

}  // namespace

const system_calls platform_system_calls = {
    .open = windows_open,
    .status = windows_status,
    .is_terminal = windows_is_terminal,
    .is_appending = windows_is_appending,
    .duplicate_at_least = windows_duplicate_at_least,
    .write = windows_write,
    .hold_signals = windows_hold_signals,
    .release_signals = windows_release_signals,
    .sync_data = windows_sync_data,
    .start_write_back = windows_start_write_back,
    .seek = windows_seek,
    .truncate = windows_truncate,
    .close = windows_close,
    .report_write = windows_report_write,
    .prepare_standard_streams = windows_prepare_standard_streams,
    .working_directory = windows_working_directory,
    .run_command = windows_run_command,
    .interrupting_signal = windows_interrupting_signal,
    .end_by_signal = windows_end_by_signal,
    .allocate = windows_allocate,
    .release = windows_release,
    .wait_on_word = windows_wait_on_word,
    .wake_one_on_word = windows_wake_one_on_word,
    .at_fork = windows_at_fork,
};

const char* describe_system_error(int error_number, char*, std::size_t) {
    // The runtime keeps this text per thread.
    const char* text = std::strerror(error_number);
    return text != nullptr ? text : "Unknown error";
}

}  // namespace fixedtext::platform

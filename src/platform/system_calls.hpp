// SPDX-License-Identifier: MIT
// Every call the library makes to the operating system, in one table that a test can replace.
// An entry makes one attempt: an interrupted call fails like any other, and detail/platform.hpp
// alone decides whether to repeat it. platform_posix.cpp and platform_windows.cpp fill the table.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace fixedtext::platform {

using file_offset = std::int64_t;

enum class open_access : std::uint8_t { read_write, read_only, write_only };

struct file_status {
    bool known = false;  // the call succeeded
    bool regular = false;
    file_offset size = 0;
    std::uint64_t volume = 0;  // identity: (volume, index) names one file
    std::uint64_t index = 0;
};

// The signal mask of a thread, kept by hold_signals for release_signals; room for the platform's.
struct held_signals {
    std::uint64_t room[16];
};

// A failing entry returns -1 (false for working_directory) and sets *error to an errno value.
struct system_calls {
    // Opens name, creating it when missing with the mode (0666 & ~umask) | 0600, never emptying
    // it, untranslated, and not inherited by the commands the programs run. It never waits: a FIFO
    // is opened for writing only, and without a reader it fails with no_reader_error.
    int (*open)(const char* name, open_access access, int* error);
    // 0 with the file's kind, size and identity, or -1.
    int (*status)(int fd, file_status* status, int* error);
    bool (*is_terminal)(int fd);
    // Whether every write to fd lands at the end of its file (O_APPEND); false where the platform
    // cannot tell.
    bool (*is_appending)(int fd);
    // A duplicate of fd numbered min_fd or above, not inherited by commands either.
    int (*duplicate_at_least)(int fd, int min_fd, int* error);
    // May write fewer bytes than asked. A FIFO that takes nothing for write_wait_seconds fails
    // with stalled_reader_error.
    long (*write)(int fd, const void* data, std::size_t size, int* error);
    // Holds back, in the calling thread, the signals that are sent to end a process (SIGHUP,
    // SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM), keeping its mask in saved; one of them
    // that arrives meanwhile takes effect at release_signals. Nothing on Windows.
    void (*hold_signals)(held_signals* saved);
    void (*release_signals)(const held_signals* saved);
    // Forces the file's data to its device (fdatasync; _commit on Windows).
    int (*sync_data)(int fd, int* error);
    // Starts the write-back of the file's data in [offset, offset + length) to its device and
    // returns without waiting for it; a hint, which does nothing where the platform has no call.
    int (*start_write_back)(int fd, file_offset offset, file_offset length, int* error);
    file_offset (*seek)(int fd, file_offset offset, int whence, int* error);
    int (*truncate)(int fd, file_offset length, int* error);
    // Releases the descriptor whatever it reports.
    int (*close)(int fd, int* error);
    // One piece of a failure report to standard error (descriptor 2); may write fewer bytes.
    long (*report_write)(const char* data, std::size_t size, int* error);
    // Standard output and error in untranslated mode (Windows); nothing elsewhere.
    void (*prepare_standard_streams)();
    // The working directory's path, terminated, in room; false when it needs more room (ERANGE)
    // or cannot be read.
    bool (*working_directory)(char* room, std::size_t room_size, int* error);
    // Runs command through the shell and waits for it; the shell's status.
    int (*run_command)(const char* command);
    // The signal (SIGINT or SIGQUIT) that ended a command, from its status; 0 for any other end.
    int (*interrupting_signal)(int command_status);
    // Ends the process by signal_number as its default action would.
    void (*end_by_signal)(int signal_number);
    // Storage that reports failure with null and never throws; release takes what it gave.
    void* (*allocate)(std::size_t size);
    void (*release)(void* storage);
    // Sleeps while word holds expected: returns at once when it holds another value, and may
    // return without a wake; the caller looks again. No time limit: a wake that never comes is a
    // fault of the caller's protocol, never rescued here.
    void (*wait_on_word)(std::atomic<std::uint32_t>& word, std::uint32_t expected);
    // Wakes one thread sleeping in wait_on_word on word, if any.
    void (*wake_one_on_word)(std::atomic<std::uint32_t>& word);
    // Has prepare run in the thread that calls fork() just before the fork, then parent in the
    // parent and child in the child; nothing where the platform has no fork. 0, or an error number.
    int (*at_fork)(void (*prepare)(), void (*parent)(), void (*child)());
};

// The library's own error numbers, beside the system's: a FIFO opened with no process reading
// it, and one whose reader took nothing for write_wait_seconds.
inline constexpr int no_reader_error = 0x7f000001;
inline constexpr int stalled_reader_error = 0x7f000002;
inline constexpr int write_wait_seconds = 10;

// The platform's own calls.
extern const system_calls platform_system_calls;

namespace detail {
inline std::atomic<const system_calls*> calls_in_use{&platform_system_calls};
}  // namespace detail

// The table the library calls through.
inline const system_calls& system_calls_in_use() { return *detail::calls_in_use.load(); }

// Puts calls in the place of the table in use, for as long as it lives; calls must outlive it.
class replaced_system_calls {
public:
    explicit replaced_system_calls(const system_calls& calls) : previous_(detail::calls_in_use.exchange(&calls)) {}
    ~replaced_system_calls() { detail::calls_in_use.store(previous_); }
    replaced_system_calls(const replaced_system_calls&) = delete;
    replaced_system_calls& operator=(const replaced_system_calls&) = delete;

private:
    const system_calls* previous_;
};

}  // namespace fixedtext::platform

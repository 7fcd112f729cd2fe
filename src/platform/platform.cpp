// SPDX-License-Identifier: MIT
// The library's system calls through the table in use; the one place that repeats interrupted calls.
#include "platform/platform.hpp"

#include <cerrno>
#include <cstdlib>

namespace fixedtext::platform {

namespace {

// Repeats call while it fails with an interrupted call.
template <typename Call>
auto repeated(Call call, int* error) {
    // The call must set *error whenever it returns a negative result. A result of 0 or more is
    // returned without a look at *error, so an old EINTR left there does no harm. For example, -1
    // with EINTR and then 5 gives 5, while -1 with ENOENT is returned at once.
    for (;;) {
        const auto result = call();
        if (result >= 0 || !is_interrupted(*error)) return result;
    }
}

}  // namespace

int open_file(const char* name, open_access access, int* error) {
    return repeated([&] { return system_calls_in_use().open(name, access, error); }, error);
}

file_status status_of(int fd) {
    file_status status;
    int error = 0;
    if (repeated([&] { return system_calls_in_use().status(fd, &status, &error); }, &error) != 0) {
        // A fresh value, so that nothing a failed call may have half filled in reaches the caller.
        // The reason for the failure is dropped.
        return file_status{};
    }
    status.known = true;
    return status;
}

bool is_terminal(int fd) { return system_calls_in_use().is_terminal(fd); }

bool is_appending(int fd) { return system_calls_in_use().is_appending(fd); }

int duplicate_at_least(int fd, int min_fd, int* error) {
    return repeated([&] { return system_calls_in_use().duplicate_at_least(fd, min_fd, error); }, error);
}

long write_some(int fd, const void* data, std::size_t size, int* error) {
    // Only interruption is repeated, not a short write: if 60 of 100 bytes are taken, 60 is
    // returned and the caller must send the rest.
    return repeated([&] { return system_calls_in_use().write(fd, data, size, error); }, error);
}

file_offset seek(int fd, file_offset offset, int whence, int* error) {
    return repeated([&] { return system_calls_in_use().seek(fd, offset, whence, error); }, error);
}

int set_length(int fd, file_offset length, int* error) {
    return repeated([&] { return system_calls_in_use().truncate(fd, length, error); }, error);
}

// Not repeated after EINTR: on Linux the descriptor is already released by then, and a second
// close could hit one that another thread has just opened.
int close_descriptor(int fd, int* error) { return system_calls_in_use().close(fd, error); }

// saved_ carries the state from here to the destructor, so signals are released on every way out
// of the scope, an exception included.
signals_held::signals_held() : saved_{} { system_calls_in_use().hold_signals(&saved_); }
signals_held::~signals_held() { system_calls_in_use().release_signals(&saved_); }

int sync_data(int fd, int* error) {
    return repeated([&] { return system_calls_in_use().sync_data(fd, error); }, error);
}

void start_write_back(int fd, file_offset offset, file_offset length) {
    // The error is dropped, so a caller learns nothing of a failure here; sync_data is the call
    // that gives a result.
    int ignored = 0;
    system_calls_in_use().start_write_back(fd, offset, length, &ignored);
}

long write_report(const char* data, std::size_t size, int* error) {
    return repeated([&] { return system_calls_in_use().report_write(data, size, error); }, error);
}

void prepare_standard_streams() { system_calls_in_use().prepare_standard_streams(); }

bool working_directory(char* room, std::size_t room_size, int* error) {
    // The result is a bool, so it cannot go through repeated: false also passes the test for 0 or
    // more and would count as success.
    return system_calls_in_use().working_directory(room, room_size, error);
}

int run_command(const char* command) { return system_calls_in_use().run_command(command); }

int interrupting_signal(int command_status) { return system_calls_in_use().interrupting_signal(command_status); }

void wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    // Nothing tells the caller why the wait ended, so it has to read the word again before relying
    // on a change.
    system_calls_in_use().wait_on_word(word, expected);
}

void wake_one_on_word(std::atomic<std::uint32_t>& word) { system_calls_in_use().wake_one_on_word(word); }

int at_fork(void (*prepare)(), void (*parent)(), void (*child)()) {
    return system_calls_in_use().at_fork(prepare, parent, child);
}

void end_by_signal(int signal_number) {
    system_calls_in_use().end_by_signal(signal_number);
    // A table that does not end the process still may not return here.
    std::abort();
}

// Both platforms' C libraries give errno values. The Windows runtime reports a directory as
// EACCES, so only a genuine EISDIR counts as one.
bool is_interrupted(int error_number) { return error_number == EINTR; }
bool is_access_denied(int error_number) { return error_number == EACCES; }
bool is_read_only_file_system(int error_number) { return error_number == EROFS; }
bool is_not_found(int error_number) { return error_number == ENOENT; }
bool is_directory_error(int error_number) { return error_number == EISDIR; }
// getcwd, for one, gives ERANGE when the buffer is too small for the path, which a larger buffer
// can cure.
bool is_out_of_room(int error_number) { return error_number == ERANGE; }
bool is_no_reader(int error_number) { return error_number == no_reader_error; }

// Changing the constant stops the build here until the literal in describe_error is changed with
// it.
static_assert(write_wait_seconds == 10, "the text below names the wait");

// Callers must use the returned pointer and not room: for the two codes handled here it points to
// a literal, and room is left unwritten.
const char* describe_error(int error_number, char* room, std::size_t room_size) {
    switch (error_number) {
        case no_reader_error: return "No process is reading the FIFO";
        case stalled_reader_error: return "The FIFO's reader took nothing for 10 seconds";
        default: return describe_system_error(error_number, room, room_size);
    }
}

}  // namespace fixedtext::platform

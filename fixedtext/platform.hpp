// The few operating-system calls the library needs; platform_posix.cpp and platform_windows.cpp
// implement them. Errors are errno values, which both platforms' C libraries provide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fixedtext::platform {

using file_offset = std::int64_t;

enum class open_access { read_write, read_only, write_only };

// Opens name, creating it (owner read and write) when missing, never emptying it, untranslated.
// Returns the descriptor, or -1 with *error set.
int open_file(const char* name, open_access access, int* error);

// One call each; -1 with *error on failure. write_some may write fewer bytes than asked.
long read_some(int fd, void* data, std::size_t size, int* error);
long write_some(int fd, const void* data, std::size_t size, int* error);
file_offset seek(int fd, file_offset offset, int whence, int* error);
int set_length(int fd, file_offset length, int* error);
int close_descriptor(int fd, int* error);
// A duplicate of fd on a descriptor numbered min_fd or above.
int duplicate_at_least(int fd, int min_fd, int* error);
bool is_terminal(int fd);

struct file_status {
    bool regular = false;
    bool known = false;        // the call succeeded
    file_offset size = 0;
    std::uint64_t volume = 0;  // identity: (volume, index) names one file
    std::uint64_t index = 0;
};
file_status status_of(int fd);

// The system's description of an error number, in room or in the C library's own text, without
// taking storage (a report of exhausted storage needs it). Never null.
const char* describe_error(int error_number, char* room, std::size_t room_size);
bool is_interrupted(int error_number);
bool is_access_denied(int error_number);
bool is_read_only_file_system(int error_number);
bool is_not_found(int error_number);
bool is_directory_error(int error_number);

// Standard output and error in untranslated mode (Windows); nothing elsewhere.
void prepare_standard_streams();

// The whole path of the working directory; false when it cannot be read.
bool current_directory(std::string& path);
// The classic 65-byte query: true and the path when it fits in 64 characters.
bool current_directory_fixed(char* room, std::size_t room_size);

// Runs command through the shell and waits for it; the shell's status.
int run_command(const char* command);

// Every record ends with this.
inline constexpr std::string_view line_terminator =
#ifdef _WIN32
    "\r\n";
#else
    "\n";
#endif

}  // namespace fixedtext::platform

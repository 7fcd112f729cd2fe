// SPDX-License-Identifier: MIT
// The working directory and the shell command, through the library's system calls.
#include "shared/process.hpp"

#include "platform/platform.hpp"

namespace fixedtext::process {

// A room_size of 0 is refused before the platform is asked. The error code is dropped, so a false
// result does not tell a path too long from one that cannot be read.
bool working_directory(char* room, std::size_t room_size) {
    if (room_size == 0) return false;
    int error = 0;
    return platform::working_directory(room, room_size, &error);
}

bool working_directory(std::string& path) {
    std::string room(256, '\0');
    for (;;) {
        int error = 0;
        if (platform::working_directory(room.data(), room.size(), &error)) {
            // Copies up to the terminator only, leaving the unused rest of room out of path.
            path.assign(room.c_str());
            return true;
        }
        // Only a lack of room is retried, with 512, then 1024 characters and so on; the max_size
        // check keeps the doubling within what a string can hold.
        if (!platform::is_out_of_room(error) || room.size() > room.max_size() / 2) return false;
        room.assign(room.size() * 2, '\0');
    }
}

int run_command(const char* command) { return platform::run_command(command); }

int interrupting_signal(int command_status) { return platform::interrupting_signal(command_status); }

void end_by_signal(int signal_number) { platform::end_by_signal(signal_number); }

}  // namespace fixedtext::process

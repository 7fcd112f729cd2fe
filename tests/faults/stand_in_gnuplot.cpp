// SPDX-License-Identifier: MIT
// A stand-in for the renderer, installed as "gnuplot" on the PATH of tests: it renders nothing,
// prints nothing, and leaves traces the tests read back.
//   STAND_IN_LOG        appends its first argument and a newline (one line per launch)
//   STAND_IN_SNAPSHOTS  copies 30.dat and 30.plt to <dir>/30.dat.<launch> and <dir>/30.plt.<launch>
//   STAND_IN_REMOVE_CWD 1: at the first launch, empties and removes the working directory
//   STAND_IN_SIGNAL     SIGNAL:LAUNCH (e.g. 2:3): at that launch, ends by that signal, as a
//                       renderer does when Ctrl-C or Ctrl-\\ reaches it
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::string read_all(const char* path) {
    std::string bytes;
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return bytes;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    ::close(fd);
    return bytes;
}

void write_all(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    ::close(fd);
}

int launch_number(const char* log) {
    const std::string lines = read_all(log);
    int count = 0;
    for (char c : lines) count += c == '\n';
    return count;
}

void remove_working_directory() {
    char path[4096];
    if (::getcwd(path, sizeof path) == nullptr) return;
    if (DIR* dir = ::opendir(".")) {
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                ::unlink(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    ::rmdir(path);
}

}  // namespace

int main(int argc, char** argv) {
    const char* log = std::getenv("STAND_IN_LOG");
    int launch = 0;
    if (log != nullptr) {
        std::string line = argc > 1 ? argv[1] : "";
        line += '\n';
        const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
        launch = launch_number(log);
    }
    if (const char* snapshots = std::getenv("STAND_IN_SNAPSHOTS")) {
        char name[4096];
        std::snprintf(name, sizeof name, "%s/30.dat.%d", snapshots, launch);
        write_all(name, read_all("30.dat"));
        std::snprintf(name, sizeof name, "%s/30.plt.%d", snapshots, launch);
        write_all(name, read_all("30.plt"));
    }
    if (const char* remove = std::getenv("STAND_IN_REMOVE_CWD");
        remove != nullptr && std::strcmp(remove, "1") == 0 && launch <= 1) {
        remove_working_directory();
    }
    if (const char* ending = std::getenv("STAND_IN_SIGNAL")) {
        int signal_number = 0;
        int at_launch = 0;
        if (std::sscanf(ending, "%d:%d", &signal_number, &at_launch) == 2 && at_launch == launch) {
            std::signal(signal_number, SIG_DFL);
            std::raise(signal_number);
        }
    }
    return 0;
}

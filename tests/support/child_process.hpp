// SPDX-License-Identifier: MIT
// Runs a program as a child process: in a chosen folder, with a chosen environment and standard
// descriptors, optionally as nobody, under a time limit; gives back how it ended and what it
// printed. start() and decode() serve callers that keep several children running at once.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/unprivileged.hpp"

extern char** environ;

namespace test_support {

// Where a standard output or error descriptor of the child goes.
struct output {
    enum class kind {
        capture,      // into the ending's out or err
        file,         // into path, created or emptied (a device such as /dev/full works too)
        closed,       // the child starts without the descriptor
        broken_pipe,  // a pipe whose reading end is closed before the child runs
        stream,       // a pipe; each chunk goes to the launch's on_output as it arrives
    };
    kind how = kind::capture;
    std::string path;

    static output capture() { return {}; }
    static output file(std::string to) { return {kind::file, std::move(to)}; }
    static output closed() { return {kind::closed, {}}; }
    static output broken_pipe() { return {kind::broken_pipe, {}}; }
    static output stream() { return {kind::stream, {}}; }
};

struct launch {
    std::string program;  // run as given: an absolute path, no search
    std::vector<std::string> arguments;
    std::string directory;  // empty: the caller's
    // The whole environment as "NAME=value"; none: the caller's.
    std::optional<std::vector<std::string>> environment;
    output out;                 // standard output
    output err;                 // standard error (capture, file or closed)
    bool close_stdin = false;   // otherwise /dev/null
    bool unprivileged = false;  // as nobody when started by root
    bool ignore_sigpipe = false;
    bool remove_directory_first = false;  // the working directory is gone before the program runs
    std::chrono::milliseconds time_limit = std::chrono::minutes(5);
    std::function<void(std::string_view)> on_output;  // for output::stream()
    // Runs in the child last, just before exec (after any drop to nobody): a resource limit, a
    // umask. It must only make system calls; to give up, it calls _exit.
    std::function<void()> before_exec;
};

struct ending {
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool timed_out = false;
    int wait_error = 0;  // waitpid failed with this error; how the child ended is unknown
    std::string out;
    std::string err;

    bool exited_with(int wanted) const { return exited && status == wanted; }
    std::string describe() const {
        if (timed_out) return "timed out";
        if (wait_error != 0) return std::string("lost: waitpid failed: ") + std::strerror(wait_error);
        if (!exited) return "killed by signal " + std::to_string(signal) + " (" + ::strsignal(signal) + ")";
        return "exit status " + std::to_string(status);
    }
};

// The caller's environment with each "NAME=value" of settings in place of any NAME it had.
inline std::vector<std::string> environment_with(const std::vector<std::string>& settings) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const std::string_view name = text.substr(0, text.find('='));
        const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& s) {
            return s.size() > name.size() && s.compare(0, name.size(), name) == 0 && s[name.size()] == '=';
        });
        if (!replaced) result.emplace_back(text);
    }
    result.insert(result.end(), settings.begin(), settings.end());
    return result;
}

inline ending decode(int raw) {
    ending end;
    if (WIFEXITED(raw)) {
        end.exited = true;
        end.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        end.signal = WTERMSIG(raw);
    }
    return end;
}

// A child that has been started: its id and the parent's ends of its captures.
struct started {
    pid_t pid = -1;
    int out_fd = -1;  // capture file or stream pipe
    int err_fd = -1;  // capture file
};

namespace detail {

// An unnamed file for a capture: the child writes it, the parent reads it back from the start.
inline int capture_file() {
    char name[] = "/tmp/fixedtext-capture.XXXXXX";
    const int fd = ::mkostemp(name, O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("mkostemp failed");
    ::unlink(name);
    return fd;
}

inline std::string read_back(int fd) {
    std::string text;
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

[[noreturn]] inline void child_failed(const char* step) {
    const std::string text = std::string("child set-up failed: ") + step + ": " + std::strerror(errno) + "\n";
    (void)!::write(2, text.data(), text.size());
    ::_exit(127);
}

// In the child: fd moved above 2, so that setting up one standard descriptor cannot clobber
// another.
inline int raised(int fd, const char* what) {
    if (fd < 0) child_failed(what);
    const int high = ::fcntl(fd, F_DUPFD, 10);
    if (high < 0) child_failed("F_DUPFD");
    return high;
}

// In the child: what becomes a standard output or error descriptor (-1: closed).
inline int child_descriptor(const output& o, int capture_or_pipe) {
    switch (o.how) {
        case output::kind::capture:
        case output::kind::broken_pipe:
        case output::kind::stream: return raised(capture_or_pipe, "capture");
        case output::kind::file:
            return raised(::open(o.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), o.path.c_str());
        case output::kind::closed: break;
    }
    return -1;
}

inline void place(int high, int target) {
    if (high < 0) {
        ::close(target);
    } else if (::dup2(high, target) < 0) {
        child_failed("dup2");
    }
}

}  // namespace detail

// Forks and execs; the caller waits (wait_for, or its own waitpid and decode) and, when it
// captured, reads back with finish().
inline started start(const launch& what) {
    started child;
    int out_child_end = -1;
    int err_child_end = -1;
    const auto close_quietly = [](int fd) {
        if (fd >= 0) ::close(fd);
    };
    switch (what.out.how) {
        case output::kind::capture: child.out_fd = out_child_end = detail::capture_file(); break;
        case output::kind::broken_pipe:
        case output::kind::stream: {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
            out_child_end = ends[1];
            if (what.out.how == output::kind::stream) {
                child.out_fd = ends[0];
            } else {
                ::close(ends[0]);  // the reader is gone before the program writes
            }
            break;
        }
        default: break;
    }
    if (what.err.how == output::kind::capture) child.err_fd = err_child_end = detail::capture_file();

    std::vector<std::string> argument_texts{what.program};
    argument_texts.insert(argument_texts.end(), what.arguments.begin(), what.arguments.end());
    std::vector<char*> arguments;
    for (std::string& a : argument_texts) arguments.push_back(a.data());
    arguments.push_back(nullptr);
    std::vector<std::string> environment_texts = what.environment.value_or(std::vector<std::string>{});
    std::vector<char*> environment;
    for (std::string& e : environment_texts) environment.push_back(e.data());
    environment.push_back(nullptr);
    char** const envp = what.environment ? environment.data() : environ;

    child.pid = ::fork();
    if (child.pid < 0) {
        close_quietly(child.out_fd);
        close_quietly(child.err_fd);
        if (out_child_end != child.out_fd) close_quietly(out_child_end);
        throw std::runtime_error("fork failed");
    }
    if (child.pid > 0) {
        // Only the child writes into a pipe: its end closes here, so the reader sees the end.
        if (out_child_end >= 0 && out_child_end != child.out_fd) ::close(out_child_end);
        return child;
    }

    // The child. Its own standard error comes first, so that later set-up failures show there.
    const int high_err = detail::child_descriptor(what.err, err_child_end);
    const int high_out = detail::child_descriptor(what.out, out_child_end);
    const int high_in = what.close_stdin ? -1 : detail::raised(::open("/dev/null", O_RDONLY), "/dev/null");
    detail::place(high_err, 2);
    detail::place(high_out, 1);
    detail::place(high_in, 0);
    ::close_range(3, ~0U, 0);

    ::signal(SIGPIPE, what.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (!what.directory.empty() && ::chdir(what.directory.c_str()) != 0) detail::child_failed("chdir");
    if (what.remove_directory_first && ::rmdir(what.directory.c_str()) != 0) detail::child_failed("rmdir");
    if (what.unprivileged) {
        if (const char* step = drop_to_nobody()) detail::child_failed(step);
    }
    if (what.before_exec) what.before_exec();
    ::execve(what.program.c_str(), arguments.data(), envp);
    detail::child_failed(what.program.c_str());
}

// Reads back what a started child captured and releases its descriptors.
inline void finish(started& child, ending& end) {
    if (child.out_fd >= 0) {
        end.out = detail::read_back(child.out_fd);
        ::close(child.out_fd);
        child.out_fd = -1;
    }
    if (child.err_fd >= 0) {
        end.err = detail::read_back(child.err_fd);
        ::close(child.err_fd);
        child.err_fd = -1;
    }
}

// Kills a child that outlived its time.
inline ending kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    ending end;
    end.timed_out = true;
    return end;
}

// Waits until the child ends or its time is up. A failing waitpid (ECHILD: the child is not
// ours or was reaped elsewhere) ends the wait with wait_error instead of retrying for ever.
inline ending wait_for(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::microseconds(100);
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(pid, &raw, WNOHANG);
        if (done == pid) return decode(raw);
        if (done < 0) {
            if (errno == EINTR) continue;
            ending end;
            end.wait_error = errno;
            return end;
        }
        if (std::chrono::steady_clock::now() >= deadline) return kill_and_reap(pid);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}

// Hands each chunk of a streamed standard output to on_output until the child closes it;
// false when the time ran out first.
inline bool pump(int fd, const std::function<void(std::string_view)>& on_output,
                 std::chrono::steady_clock::time_point deadline) {
    std::vector<char> chunk(1 << 20);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (polled < 0 && errno != EINTR) return false;
        if (polled <= 0) continue;
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return true;
        if (on_output) on_output(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
}

inline ending run(const launch& what) {
    const auto deadline = std::chrono::steady_clock::now() + what.time_limit;
    started child = start(what);
    ending end;
    if (what.out.how == output::kind::stream) {
        const bool in_time = pump(child.out_fd, what.on_output, deadline);
        ::close(child.out_fd);
        child.out_fd = -1;
        end = in_time ? wait_for(child.pid, deadline) : kill_and_reap(child.pid);
    } else {
        end = wait_for(child.pid, deadline);
    }
    finish(child, end);
    return end;
}

}  // namespace test_support

// Starting a program in a hostile or faulty environment and collecting how it ended.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace faults {

enum class console_mode {
    to_file,      // standard output into stdout_path
    closed,       // no descriptor 1 at all
    device_full,  // /dev/full
    broken_pipe,  // a pipe whose reading end is already closed
};

struct launch {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;
    std::vector<std::string> environment;  // the whole environment, "NAME=value"
    console_mode console = console_mode::to_file;
    std::string stdout_path;
    std::string stderr_path;
    bool close_stdin = false;
    bool close_stderr = false;
    bool unprivileged = false;  // as nobody when started by root, who ignores permissions
    bool ignore_sigpipe = false;
    bool remove_directory_first = false;  // the working directory is gone before the program runs
    std::function<void()> before_exec;    // runs in the child last, e.g. to set a resource limit
};

struct ending {
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool timed_out = false;

    std::string describe() const {
        if (timed_out) return "timed out";
        if (!exited) return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
        return "exit status " + std::to_string(status);
    }
};

inline constexpr uid_t nobody = 65534;

// Environment every program run gets: the stand-in renderer as the only thing on PATH, and a
// sanitizer runtime (if any) that tolerates the preload library and cannot be mistaken for status 1.
inline std::vector<std::string> base_environment(const std::string& renderer_dir) {
    return {
        "PATH=" + renderer_dir,
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:exitcode=86",
        "UBSAN_OPTIONS=exitcode=86:print_stacktrace=1",
    };
}

// Forks and execs; never returns in the child.
inline pid_t start(const launch& what) {
    int pipe_ends[2] = {-1, -1};
    if (what.console == console_mode::broken_pipe) {
        if (pipe(pipe_ends) != 0) return -1;
        ::close(pipe_ends[0]);  // the reader is gone before the program writes
    }
    std::vector<std::string> argument_texts{what.program};
    argument_texts.insert(argument_texts.end(), what.arguments.begin(), what.arguments.end());
    std::vector<char*> arguments;
    for (auto& a : argument_texts) arguments.push_back(a.data());
    arguments.push_back(nullptr);
    std::vector<std::string> environment_texts = what.environment;
    std::vector<char*> environment;
    for (auto& e : environment_texts) environment.push_back(e.data());
    environment.push_back(nullptr);

    const pid_t pid = fork();
    if (pid != 0) {
        if (pipe_ends[1] >= 0) ::close(pipe_ends[1]);
        return pid;
    }
    // Child.
    auto die = [](const char* step) {
        const std::string text = std::string("child set-up failed: ") + step + ": " + strerror(errno) + "\n";
        (void)!::write(2, text.data(), text.size());
        _exit(127);
    };
    const int err = ::open(what.stderr_path.empty() ? "/dev/null" : what.stderr_path.c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (err < 0) die("stderr");
    int out = -1;
    switch (what.console) {
        case console_mode::to_file:
            out = ::open(what.stdout_path.empty() ? "/dev/null" : what.stdout_path.c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC, 0666);
            break;
        case console_mode::device_full: out = ::open("/dev/full", O_WRONLY); break;
        case console_mode::broken_pipe: out = pipe_ends[1]; break;
        case console_mode::closed: break;
    }
    if (what.console != console_mode::closed && out < 0) die("stdout");
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0) die("stdin");
    // Move everything above 2 first so that the dup2 calls below cannot clobber each other.
    const int high_in = fcntl(in, F_DUPFD, 10);
    const int high_out = out >= 0 ? fcntl(out, F_DUPFD, 10) : -1;
    const int high_err = fcntl(err, F_DUPFD, 10);
    if (what.close_stdin) ::close(0); else dup2(high_in, 0);
    if (what.console == console_mode::closed) ::close(1); else dup2(high_out, 1);
    if (what.close_stderr) ::close(2); else dup2(high_err, 2);
    close_range(3, ~0U, 0);

    signal(SIGPIPE, what.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (!what.directory.empty() && chdir(what.directory.c_str()) != 0) die("chdir");
    if (what.remove_directory_first && rmdir(what.directory.c_str()) != 0) die("rmdir");
    // An unprivileged caller is already subject to permissions.
    if (what.unprivileged && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0) die("setgroups");
        if (setresgid(nobody, nobody, nobody) != 0) die("setresgid");
        if (setresuid(nobody, nobody, nobody) != 0) die("setresuid");
    }
    if (what.before_exec) what.before_exec();
    execve(what.program.c_str(), arguments.data(), environment.data());
    die("execve");
    return -1;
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

inline ending wait_for(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int raw = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) return decode(raw);
        if (done < 0) return ending{};
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            ending end;
            end.timed_out = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline ending run(const launch& what, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const pid_t pid = start(what);
    if (pid < 0) return ending{};
    return wait_for(pid, limit);
}

inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A fresh directory under the system's temporary folder.
inline std::string make_directory(const std::string& stem) {
    std::string pattern = "/tmp/" + stem + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// A copy of an executable or library in folder (made 0755 when missing), so that an unprivileged
// child can run it wherever the build tree lies; its path, or the original if it cannot be read.
inline std::string keep_copy(const std::string& path, const std::string& folder) {
    if (path.empty()) return path;
    mkdir(folder.c_str(), 0755);
    const std::string copy = folder + "/" + path.substr(path.rfind('/') + 1);
    const auto bytes = read_file(path);
    if (!bytes) return path;
    write_file(copy, *bytes);
    chmod(copy.c_str(), 0755);
    return copy;
}

inline void remove_tree(const std::string& path) {
    if (path.size() < 6 || path.rfind("/tmp/", 0) != 0) return;
    const std::string command = "rm -rf '" + path + "'";
    (void)!std::system(command.c_str());
}

}  // namespace faults

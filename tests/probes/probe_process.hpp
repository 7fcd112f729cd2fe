// Runs the channel probe (or any program) as a child process and collects what it left behind.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace probe {

inline const std::string probe_program = std::string(FIXEDTEXT_BIN_DIR) + "/channel_probe";

// A fresh directory under /tmp, removed with everything in it.
class temp_directory {
public:
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable array,
    // and path_ is copied from it only after the call.
    temp_directory() {
        char pattern[] = "/tmp/fixedtext_channels.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~temp_directory() {
        // The error_code overload reports a failed removal without throwing, which would end the
        // process if it happened in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // Each object owns its directory; a copy would delete it while the other was still using it.
    temp_directory(const temp_directory&) = delete;
    temp_directory& operator=(const temp_directory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // So that an unprivileged child can create files in it.
    void open_to_everyone() const { ::chmod(path_.c_str(), 0777); }

private:
    std::string path_;
};

// Returns "<missing>" when the file cannot be opened, so that an empty file, which gives "", stays
// distinguishable.
inline std::string read_file(const std::string& path) {
    std::string content;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        content.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

// The final chmod is needed because open applies the umask and ignores the mode for an existing
// file: with umask 022, a requested 0666 would otherwise become 0644.
inline void write_file(const std::string& path, const std::string& content, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    if (::write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        ::close(fd);
        throw std::runtime_error("cannot write " + path);
    }
    ::close(fd);
    ::chmod(path.c_str(), mode);
}

inline bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// For standard output, read_stdout takes precedence over close_stdout, and both over stdout_path.
struct launch {
    std::vector<std::string> arguments;      // after the program name
    std::string directory;                   // working directory of the child
    std::string stdout_path;                 // empty: captured into ending::out
    bool close_stdout = false;               // the child starts without descriptor 1
    bool unprivileged = false;               // as nobody: CI runs as root, which ignores permissions
    // The function receives the read end, which run closes afterwards.
    std::function<void(int)> read_stdout;    // when set: standard output is a pipe read by this
    std::string program = probe_program;
};

// A child ended by a signal leaves exited false and status -1; out is filled only when standard
// output went to the capture file.
struct ending {
    bool exited = false;
    int status = -1;
    std::string out;
    std::string err;
};

inline ending run(const launch& how) {
    temp_directory captures;
    const std::string out_path = how.stdout_path.empty() ? captures / "out" : how.stdout_path;
    const std::string err_path = captures / "err";

    std::vector<std::string> words;
    // Only root can drop to nobody, and only root needs to: other users already obey permissions.
    if (how.unprivileged && ::geteuid() == 0) {
        // setpriv replaces itself with the program, so the process waited for is still the forked
        // one.
        words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    words.push_back(how.program);
    words.insert(words.end(), how.arguments.begin(), how.arguments.end());
    std::vector<char*> argv;
    // These pointers refer to the strings inside words, which must not change until execvp has
    // used them.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe_ends[2] = {-1, -1};
    if (how.read_stdout && ::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");

    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Output files are opened before chdir and before setpriv drops privileges, so relative
        // paths follow the caller's directory and nobody can write through the inherited
        // descriptors.
        const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Statuses 120 to 124 identify the setup step that failed; _exit avoids flushing stdio
        // buffers copied from the parent.
        if (err_fd < 0 || ::dup2(err_fd, 2) < 0) ::_exit(120);
        ::close(err_fd);
        if (how.read_stdout) {
            ::close(pipe_ends[0]);
            if (::dup2(pipe_ends[1], 1) < 0) ::_exit(121);
            ::close(pipe_ends[1]);
        } else if (how.close_stdout) {
            ::close(1);
        } else {
            const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out_fd < 0 || ::dup2(out_fd, 1) < 0) ::_exit(122);
            ::close(out_fd);
        }
        if (!how.directory.empty() && ::chdir(how.directory.c_str()) != 0) ::_exit(123);
        ::execvp(argv[0], argv.data());
        ::_exit(124);
    }
    if (how.read_stdout) {
        ::close(pipe_ends[1]);
        // The parent's write end is closed first, or the reader would never see end of file.
        // Reading precedes waitpid because a child blocked on a full pipe could not exit.
        how.read_stdout(pipe_ends[0]);
        ::close(pipe_ends[0]);
    }
    int wait_status = 0;
    while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    ending result;
    result.exited = WIFEXITED(wait_status);
    result.status = result.exited ? WEXITSTATUS(wait_status) : -1;
    if (how.stdout_path.empty() && !how.read_stdout && !how.close_stdout) {
        result.out = read_file(out_path);
    }
    result.err = read_file(err_path);
    return result;
}

}  // namespace probe

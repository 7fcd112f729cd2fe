// Runs a program as a child process in a chosen folder, optionally as the unprivileged user
// nobody, and gives back its exit status and what it printed. For the curve_samples suites.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace curve_child {

inline constexpr unsigned nobody_id = 65534;

struct outcome {
    bool exited = false;  // false: ended by a signal
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string read_whole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_whole(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_descriptor(int fd) {
    std::string text;
    char chunk[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// Root ignores permission bits, so permission tests must drop it; other users already obey them.
inline bool must_drop_root() { return geteuid() == 0; }

// argv[0] must be an absolute path; folder becomes the child's working directory.
inline outcome run(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                   bool unprivileged = false) {
    std::vector<std::string> full;
    if (unprivileged && must_drop_root()) {
        full = {"setpriv", "--reuid=" + std::to_string(nobody_id), "--regid=" + std::to_string(nobody_id),
                "--clear-groups"};
    }
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> pointers;
    for (std::string& a : full) pointers.push_back(a.data());
    pointers.push_back(nullptr);

    std::FILE* out_file = std::tmpfile();
    std::FILE* err_file = std::tmpfile();
    if (out_file == nullptr || err_file == nullptr) throw std::runtime_error("tmpfile failed");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        if (chdir(folder.c_str()) != 0) _exit(126);
        dup2(fileno(out_file), 1);
        dup2(fileno(err_file), 2);
        execvp(pointers[0], pointers.data());
        _exit(127);
    }
    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) < 0) {
    }
    outcome result;
    result.exited = WIFEXITED(wait_status);
    result.status = result.exited ? WEXITSTATUS(wait_status) : -1;
    result.out = read_descriptor(fileno(out_file));
    result.err = read_descriptor(fileno(err_file));
    std::fclose(out_file);
    std::fclose(err_file);
    return result;
}

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class scratch_folder {
public:
    scratch_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "curve_samples.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
        // Others may need to reach what lies inside (an unprivileged child).
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~scratch_folder() {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
            if (entry.is_directory(ignored)) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace curve_child

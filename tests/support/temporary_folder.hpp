// SPDX-License-Identifier: MIT
// A fresh folder for one test, removed with everything in it at the end, and the plain file
// reads and writes the tests use on what lies inside.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace test_support {

// The whole content of a file, or nothing when it cannot be read (missing, unreadable, a folder).
inline std::optional<std::string> read_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        content.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

// Creates or replaces a file with exactly these bytes and this mode, whatever the umask.
inline void write_file(const std::filesystem::path& path, std::string_view bytes,
                       std::filesystem::perms mode = std::filesystem::perms(0644)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
        done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    std::filesystem::permissions(path, mode);
}

class temporary_folder {
public:
    // Under the system's temporary folder; others may enter it (an unprivileged child must).
    explicit temporary_folder(std::string_view stem = "fixedtext-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + ".XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
        path_ = pattern;
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~temporary_folder() {
        // Tests take permissions away; give the owner back every folder so that the tree can go.
        std::error_code ignored;
        const auto restore = [&](const std::filesystem::path& folder) {
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                         ignored);
        };
        restore(path_);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (it->is_directory(ignored) && !it->is_symlink(ignored)) restore(it->path());
        }
        std::filesystem::remove_all(path_, ignored);
    }
    temporary_folder(const temporary_folder&) = delete;
    temporary_folder& operator=(const temporary_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }

    // A folder inside (and its parents), with exactly this mode.
    std::filesystem::path make_folder(const std::filesystem::path& relative,
                                      std::filesystem::perms mode = std::filesystem::perms(0755)) const {
        const std::filesystem::path folder = path_ / relative;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, mode);
        return folder;
    }

private:
    std::filesystem::path path_;
};

}  // namespace test_support

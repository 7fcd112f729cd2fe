// SPDX-License-Identifier: MIT
// Running as the unprivileged user nobody. Root ignores permission bits, so a test of a
// permission failure means nothing under root (as CI runs); any other user already obeys them
// and keeps its own identity.
#pragma once

#include <filesystem>
#include <string>

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

namespace test_support {

inline constexpr uid_t nobody = 65534;

inline bool must_drop_root() { return ::geteuid() == 0; }

// In a forked child before exec: gives up root for nobody, groups included. The step that
// failed, or nullptr.
inline const char* drop_to_nobody() {
    if (!must_drop_root()) return nullptr;
    if (::setgroups(0, nullptr) != 0) return "setgroups";
    if (::setresgid(nobody, nobody, nobody) != 0) return "setresgid";
    if (::setresuid(nobody, nobody, nobody) != 0) return "setresuid";
    return nullptr;
}

// A copy of an executable or library in folder (made and opened to everyone when missing), so that
// nobody can run it wherever the build tree lies; the copy's path.
inline std::string reachable_copy(const std::filesystem::path& original, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    const std::filesystem::path copy = folder / original.filename();
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    return copy.string();
}

}  // namespace test_support

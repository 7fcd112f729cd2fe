// SPDX-License-Identifier: MIT
// input_file on a file its user may not read: the open fails with the system's refusal by cause.
// Root reads every file, so the check runs in a forked child that has become nobody.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/input_file.hpp"
#include "support/temporary_folder.hpp"
#include "support/unprivileged.hpp"

namespace {

// In a child as nobody: 0 when the open fails with expected, 1 when it fails otherwise, 2 when it
// opens, 3 when the child could not give up root.
int refusal_as_nobody(const std::string& path, const std::string& expected) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (test_support::drop_to_nobody() != nullptr) ::_exit(3);
        try {
            fixedtext::input_file in{path, fixedtext::failure_mode::throw_exception};
        } catch (const fixedtext::failure& f) {
            ::_exit(f.message() == expected && f.code() == fixedtext::os_failure ? 0 : 1);
        }
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(input_file_access, a_file_its_user_may_not_read_is_refused_by_cause) {
    const test_support::temporary_folder folder;
    const std::string path = folder / "secret.txt";
    test_support::write_file(path, "  1\n", std::filesystem::perms(0600));
    if (!test_support::must_drop_root()) GTEST_SKIP() << "needs root to become another user";
    EXPECT_EQ(refusal_as_nobody(path, "Permission denied trying to open file '" + path + "'"), 0);
    // Readable by everyone, the same file opens.
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    EXPECT_EQ(refusal_as_nobody(path, ""), 2);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The tests' child-process runner (tests/support/child_process.hpp): every suite that runs a
// program trusts what it reports, so the ways a child can end are pinned here.
#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"
#include "support/unprivileged.hpp"

namespace {

using test_support::launch;
using test_support::output;

// The script travels as one argument after -c, so /bin/sh parses its quotes, redirections and
// semicolons. Every other launch field keeps its default until a test changes it.
launch shell(const std::string& script) {
    launch how;
    how.program = "/bin/sh";
    how.arguments = {"-c", script};
    return how;
}

TEST(child_process, captures_both_outputs_and_the_exit_status) {
    const test_support::ending end = test_support::run(shell("printf out; printf err >&2; exit 3"));
    EXPECT_TRUE(end.exited_with(3)) << end.describe();
    EXPECT_EQ(end.out, "out");
    EXPECT_EQ(end.err, "err");
}

TEST(child_process, tells_a_signal_from_an_exit) {
    // $$ expands to the shell's own process id, so the process being waited for dies by the signal
    // itself.
    const test_support::ending end = test_support::run(shell("kill -TERM $$"));
    EXPECT_FALSE(end.exited);
    EXPECT_EQ(end.signal, SIGTERM);
}

TEST(child_process, kills_a_child_that_outlives_its_time) {
    // With exec, sleep takes over the shell's process, so no separate sleep can be left running
    // once the child is killed.
    launch how = shell("exec sleep 60");
    how.time_limit = std::chrono::milliseconds(200);
    const auto begun = std::chrono::steady_clock::now();
    const test_support::ending end = test_support::run(how);
    EXPECT_TRUE(end.timed_out);
    // The bound sits between the 200 ms limit and the 60 s sleep: a loaded machine has slack, yet
    // a run that waited for sleep to finish still fails.
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(30));
}

TEST(child_process, stops_waiting_when_the_child_is_not_there) {
    // Reaped behind the runner's back: waitpid fails with ECHILD, which must end the wait.
    test_support::started child = test_support::start(shell("exit 0"));
    int raw = 0;
    ASSERT_EQ(::waitpid(child.pid, &raw, 0), child.pid);
    const test_support::ending end =
        test_support::wait_for(child.pid, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    // A separate ending goes to finish, so the checks below see what wait_for returned.
    test_support::ending ignored;
    test_support::finish(child, ignored);
    EXPECT_EQ(end.wait_error, ECHILD);
    EXPECT_FALSE(end.exited);
    EXPECT_FALSE(end.timed_out);
}

TEST(child_process, sets_up_folder_environment_and_standard_descriptors) {
    test_support::temporary_folder folder;
    // The output is compared as a whole: the folder, the variable, nothing from cat on an empty
    // stdin, then the descriptor count. The last echo goes to stderr alone.
    launch how = shell("pwd; echo \"$ONLY\"; cat; ls /proc/self/fd | wc -l; echo to-file >&2");
    how.directory = folder.path().string();
    how.environment = std::vector<std::string>{"ONLY=this"};
    how.err = output::file(folder / "err");
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited_with(0)) << end.describe() << end.err;
    // stdin reads as empty; ls sees 0, 1, 2 and its own directory descriptor, nothing inherited.
    EXPECT_EQ(end.out, folder.path().string() + "\nthis\n4\n");
    EXPECT_EQ(test_support::read_file(folder / "err"), "to-file\n");

    // Writing to a closed descriptor makes echo fail, which selects the else branch. The shell may
    // print its own complaint first, hence the check of the ending only.
    launch closed = shell("if echo lost; then echo written >&2; else echo refused >&2; fi");
    closed.out = output::closed();
    closed.close_stdin = true;
    const std::string err = test_support::run(closed).err;
    EXPECT_TRUE(err.ends_with("refused\n")) << err;
}

TEST(child_process, streams_standard_output_and_reports_a_reader_gone) {
    std::string streamed;
    launch how = shell("printf a; printf b");
    how.out = output::stream();
    // Chunks are joined because the two writes may arrive together or apart.
    how.on_output = [&](std::string_view chunk) { streamed += chunk; };
    EXPECT_TRUE(test_support::run(how).exited_with(0));
    EXPECT_EQ(streamed, "ab");

    // yes writes without end, so it must meet the pipe that has no reader. Without exec, a shell
    // could outlive it and turn the signal into an exit status.
    launch broken = shell("exec yes");
    broken.out = output::broken_pipe();
    const test_support::ending end = test_support::run(broken);
    EXPECT_EQ(end.signal, SIGPIPE) << end.describe();
}

TEST(child_process, unprivileged_run_is_nobody_only_when_started_by_root) {
    launch how = shell("id -u; id -g; id -G");
    how.unprivileged = true;
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited_with(0)) << end.err;
    if (test_support::must_drop_root()) {
        EXPECT_EQ(end.out, "65534\n65534\n65534\n");  // no supplementary group of root's left
    } else {
        // Without root to drop, the ids depend on the account running the tests, so an ordinary
        // run supplies the expected text.
        EXPECT_EQ(end.out, test_support::run(shell("id -u; id -g; id -G")).out);
    }
}

TEST(child_process, before_exec_runs_in_the_child_only) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // Never above the current soft limit, so setting both limits to it raises neither: a soft
    // limit of 1024 gives 37, one of 20 gives 20.
    const rlim_t wanted = std::min<rlim_t>(before.rlim_cur, 37);
    // umask can only be read by setting it, so a throwaway value goes in and the old one is put
    // back at once.
    const mode_t mask_before = ::umask(022);
    ::umask(mask_before);
    launch how = shell("ulimit -n; umask");
    // Limits and the umask survive exec, so the shell's ulimit and umask print what was set here.
    // A failed setrlimit ends the child with 125, which the check for status 0 catches.
    how.before_exec = [wanted] {
        const rlimit limited{wanted, wanted};
        if (::setrlimit(RLIMIT_NOFILE, &limited) != 0) ::_exit(125);
        ::umask(027);
    };
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited_with(0)) << end.describe() << end.err;
    EXPECT_EQ(end.out, std::to_string(wanted) + "\n0027\n");
    // The caller keeps its own limit and umask.
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_cur);
    const mode_t mask_after = ::umask(022);
    ::umask(mask_after);
    EXPECT_EQ(mask_after, mask_before);
}

TEST(child_process, a_program_that_cannot_start_says_why) {
    launch how;
    how.program = "/nonexistent/program";
    const test_support::ending end = test_support::run(how);
    // The program is launched directly, without shell(), so this 127 does not come from a shell
    // that failed to find a command.
    EXPECT_TRUE(end.exited_with(127));
    EXPECT_NE(end.err.find("/nonexistent/program"), std::string::npos) << end.err;
}

}  // namespace

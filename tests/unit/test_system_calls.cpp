// SPDX-License-Identifier: MIT
// Faults in the library's system calls, injected in process through the replaceable call table:
// each failing call ends in its exact report and status, and interrupted or partial calls are
// carried on. The preload sweep in tests/faults/ proves the same of whole programs.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "platform/system_calls.hpp"
#include "shared/process.hpp"
#include "support/captured_failures.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::statement;
using fixedtext::platform::file_offset;
using fixedtext::platform::file_status;
using fixedtext::platform::open_access;
using fixedtext::platform::platform_system_calls;
using fixedtext::platform::system_calls;

using captured_failures::exit_status_of;
using captured_failures::report;

// What the stand-in calls do: fail the next `failures` calls (-1: every call) with `error`, then
// make the real call; a write takes at most `most_bytes` a call, or nothing at all.
struct fault_plan {
    int error = 0;
    int failures = 0;
    std::size_t most_bytes = 0;  // 0: no limit
    bool takes_nothing = false;
    int calls = 0;

    bool fail_now() {
        ++calls;
        if (failures == 0) return false;
        if (failures > 0) --failures;
        return true;
    }
};
fault_plan plan;
// The descriptors handed to the stand-in close that keeps the standard ones.
std::vector<int> closed_descriptors;

int failing_open(const char* name, open_access access, int* error) {
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    return platform_system_calls.open(name, access, error);
}

// Refuses read-write access only, as a file the user may read but not write.
int read_only_open(const char* name, open_access access, int* error) {
    ++plan.calls;
    if (access == open_access::read_write) {
        *error = EACCES;
        return -1;
    }
    return platform_system_calls.open(name, access, error);
}

int failing_status(int fd, file_status* status, int* error) {
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    return platform_system_calls.status(fd, status, error);
}

bool always_terminal(int) { return true; }

int failing_duplicate(int fd, int min_fd, int* error) {
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    return platform_system_calls.duplicate_at_least(fd, min_fd, error);
}

// The file is really opened, then handed over as descriptor 0 (which the stand-in close keeps).
int open_as_descriptor_0(const char*, open_access, int*) { return 0; }
int recorded_close(int fd, int* error) {
    closed_descriptors.push_back(fd);
    return fd <= 2 ? 0 : platform_system_calls.close(fd, error);
}

long failing_write(int fd, const void* data, std::size_t size, int* error) {
    if (fd <= 2) return platform_system_calls.write(fd, data, size, error);
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    if (plan.takes_nothing) return 0;
    if (plan.most_bytes != 0 && size > plan.most_bytes) size = plan.most_bytes;
    return platform_system_calls.write(fd, data, size, error);
}

file_offset failing_seek(int fd, file_offset offset, int whence, int* error) {
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    return platform_system_calls.seek(fd, offset, whence, error);
}

int failing_truncate(int fd, file_offset length, int* error) {
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    return platform_system_calls.truncate(fd, length, error);
}

// The descriptor is released whatever the call reports, as a real close does.
int failing_close(int fd, int* error) {
    const bool fail = plan.fail_now();
    const int result = platform_system_calls.close(fd, error);
    if (fail) {
        *error = plan.error;
        return -1;
    }
    return result;
}

std::string text_of(int error_number) { return std::strerror(error_number); }

// One case of a table: the faults, and the report (empty: none) and file they lead to.
struct fault_row {
    const char* what;
    fault_plan faults;
    std::string report;
    std::string file;
};

// Runs a statement that must fail with status 2 when the row expects a report, and return when not.
template <typename Statement>
void run_as_expected(const fault_row& r, Statement statement_call) {
    if (r.report.empty()) {
        statement_call();
    } else {
        EXPECT_EQ(exit_status_of(statement_call), 2) << r.what;
    }
}

// In-process statements on unit 1 with some of the system calls replaced.
class system_call_faults : public captured_failures::fixture {
protected:
    void SetUp() override {
        fixture::SetUp();
        plan = fault_plan{};
        calls_ = platform_system_calls;
    }
    void TearDown() override {
        replaced_.reset();
        fixedtext::st_close(statement{unit, "t", 99, {}});
        fixture::TearDown();
    }

    // From here on the library calls through calls_.
    void use_calls() { replaced_.emplace(calls_); }
    void open() { fixedtext::st_open(statement{unit, "t", 1, path}); }
    void record(int k) { fixedtext::write_text_record(statement{unit, "t", 2, {}}, "record " + std::to_string(k)); }
    void close() { fixedtext::st_close(statement{unit, "t", 3, {}}); }
    // The report of a failing statement on unit 1 at line, naming the file as the report shows it.
    std::string failure_at(int line, const std::string& file, const std::string& message) const {
        return "At line " + std::to_string(line) + " of file t (unit = 1, file = '" + file + "')\n" +
               "Tabrix runtime error: " + message + "\n";
    }

    static constexpr std::int32_t unit = 1;
    system_calls calls_{};
    std::optional<fixedtext::platform::replaced_system_calls> replaced_;
    test_support::temporary_folder dir;
    const std::string path = dir / "30.dat";
};

std::string records(int first, int last) {
    std::string text;
    for (int k = first; k <= last; ++k) text += " record " + std::to_string(k) + "\n";
    return text;
}

TEST_F(system_call_faults, open_refusals_are_reported_by_cause_after_the_fallbacks) {
    const struct {
        int error;
        int attempts;  // read-write, then read-only and write-only when access is denied
        std::string message;
    } rows[] = {
        {ENOENT, 1, "File '" + path + "' does not exist"},
        {EACCES, 3, "Permission denied trying to open file '" + path + "'"},
        {EISDIR, 1, "'" + path + "' is a directory"},
        {EROFS, 2, text_of(EROFS)},
        {EIO, 1, text_of(EIO)},
    };
    calls_.open = failing_open;
    use_calls();
    for (const auto& r : rows) {
        captured_failures::start_over();
        plan = fault_plan{.error = r.error, .failures = -1};
        EXPECT_EQ(exit_status_of([&] { open(); }), 2) << r.error;
        EXPECT_EQ(report(), failure_at(1, "", r.message)) << r.error;
        EXPECT_EQ(plan.calls, r.attempts) << r.error;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Faults the library rides out: the file holds exactly the new records, cut after the first.
TEST_F(system_call_faults, interrupted_calls_are_repeated_and_an_unknown_position_is_the_start) {
    const struct {
        const char* what;
        void (*replace)(system_calls& calls);
        fault_plan faults;
        int calls;
    } rows[] = {
        {"interrupted open", [](system_calls& c) { c.open = failing_open; }, {.error = EINTR, .failures = 2}, 3},
        {"interrupted status", [](system_calls& c) { c.status = failing_status; }, {.error = EINTR, .failures = 1}, 2},
        {"interrupted position", [](system_calls& c) { c.seek = failing_seek; }, {.error = EINTR, .failures = 1}, 2},
        // The stream keeps its own position from the open on.
        {"position that cannot be read",
         [](system_calls& c) { c.seek = failing_seek; },
         {.error = EIO, .failures = -1},
         1},
    };
    for (const auto& r : rows) {
        test_support::write_file(path, std::string(100, 'o') + "\n");
        calls_ = platform_system_calls;
        r.replace(calls_);
        use_calls();
        plan = r.faults;
        open();
        record(1);
        record(2);
        close();
        EXPECT_EQ(plan.calls, r.calls) << r.what;
        EXPECT_EQ(test_support::read_file(path), records(1, 2)) << r.what;
    }
    EXPECT_EQ(report(), "");
}

TEST_F(system_call_faults, file_refused_for_writing_opens_for_reading_and_fails_at_its_first_record) {
    test_support::write_file(path, records(1, 4));
    calls_.open = read_only_open;
    use_calls();
    open();
    EXPECT_EQ(plan.calls, 2);
    EXPECT_EQ(exit_status_of([&] { record(1); }), 2);
    EXPECT_EQ(report(), failure_at(2, path, "Cannot write to file opened for READ"));
    close();
    EXPECT_EQ(test_support::read_file(path), records(1, 4));
}

// Without its status the library cannot tell a file from a device: it writes from the start of
// the file and cuts nothing, as on a pipe, and finds no other channel on the same file.
TEST_F(system_call_faults, file_without_a_status_is_written_like_a_device) {
    const std::string old_content = std::string(100, 'o') + "\n";
    test_support::write_file(path, old_content);
    calls_.status = failing_status;
    use_calls();
    plan = fault_plan{.error = EIO, .failures = -1};
    open();
    fixedtext::st_open(statement{2, "t", 4, path});  // not refused: no identity to compare
    fixedtext::st_close(statement{2, "t", 5, {}});
    record(1);
    close();
    EXPECT_EQ(plan.calls, 2);
    EXPECT_EQ(test_support::read_file(path), records(1, 1) + old_content.substr(records(1, 1).size()));
    EXPECT_EQ(report(), "");
}

TEST_F(system_call_faults, terminal_stream_hands_every_record_over_at_once) {
    calls_.is_terminal = always_terminal;
    calls_.write = failing_write;
    use_calls();
    open();
    record(1);
    EXPECT_EQ(test_support::read_file(path), records(1, 1));  // a buffered file would still be empty
    record(2);
    EXPECT_EQ(plan.calls, 2);
    close();
    EXPECT_EQ(test_support::read_file(path), records(1, 2));
}

TEST_F(system_call_faults, file_given_a_standard_descriptor_that_cannot_be_moved_fails_the_open) {
    calls_.open = open_as_descriptor_0;
    calls_.duplicate_at_least = failing_duplicate;
    calls_.close = recorded_close;
    use_calls();
    plan = fault_plan{.error = EMFILE, .failures = -1};
    closed_descriptors.clear();
    EXPECT_EQ(exit_status_of([&] { open(); }), 2);
    EXPECT_EQ(report(), failure_at(1, "", text_of(EMFILE)));
    EXPECT_EQ(plan.calls, 1);
    // The low descriptor is let go, never kept for the file.
    EXPECT_EQ(closed_descriptors, std::vector<int>{0});
}

TEST_F(system_call_faults, failing_writes_are_reported_and_partial_ones_continued) {
    // The three records wait in the buffer until the close, which names them as lost.
    const std::string lost = " (records 1 to 3 were not written)";
    const fault_row rows[] = {
        {"no space", {.error = ENOSPC, .failures = -1}, failure_at(3, path, text_of(ENOSPC) + lost), ""},
        {"input/output error", {.error = EIO, .failures = -1}, failure_at(3, path, text_of(EIO) + lost), ""},
        // A descriptor that takes nothing would otherwise keep the stream trying for ever.
        {"takes nothing", {.takes_nothing = true}, failure_at(3, path, text_of(EIO) + lost), ""},
        {"interrupted twice", {.error = EINTR, .failures = 2}, "", records(1, 3)},
        {"three bytes a call", {.most_bytes = 3}, "", records(1, 3)},
    };
    calls_.write = failing_write;
    use_calls();
    for (const auto& r : rows) {
        captured_failures::start_over();
        ::unlink(path.c_str());
        plan = r.faults;
        open();
        for (int k = 1; k <= 3; ++k) record(k);
        run_as_expected(r, [&] { close(); });
        EXPECT_EQ(report(), r.report) << r.what;
        EXPECT_EQ(test_support::read_file(path), r.file) << r.what;
    }
}

TEST_F(system_call_faults, failing_cut_is_reported_at_the_first_record) {
    const std::string old_content = std::string(100, 'o') + "\n";
    const fault_row rows[] = {
        // Records that were complete stay; nothing is rolled back.
        {"refused",
         {.error = EIO, .failures = 1},
         failure_at(2, path, text_of(EIO)),
         records(1, 1) + old_content.substr(records(1, 1).size())},
        {"interrupted", {.error = EINTR, .failures = 1}, "", records(1, 2)},
    };
    calls_.truncate = failing_truncate;
    use_calls();
    for (const auto& r : rows) {
        captured_failures::start_over();
        test_support::write_file(path, old_content);
        plan = r.faults;
        open();
        run_as_expected(r, [&] {
            record(1);
            record(2);
        });
        close();
        EXPECT_EQ(report(), r.report) << r.what;
        EXPECT_EQ(test_support::read_file(path), r.file) << r.what;
        EXPECT_EQ(plan.calls, r.report.empty() ? 2 : 1) << r.what;
    }
}

// Close releases the descriptor whatever it reports, so an interrupted close is not repeated.
TEST_F(system_call_faults, failing_close_is_reported_and_never_repeated) {
    calls_.close = failing_close;
    use_calls();
    for (const int error : {EIO, EINTR}) {
        captured_failures::start_over();
        ::unlink(path.c_str());
        plan = fault_plan{.error = error, .failures = -1};
        open();
        record(1);
        EXPECT_EQ(exit_status_of([&] { close(); }), 2) << error;
        EXPECT_EQ(report(), failure_at(3, path, text_of(error))) << error;
        EXPECT_EQ(plan.calls, 1) << error;
        EXPECT_EQ(test_support::read_file(path), records(1, 1)) << error;
        plan = fault_plan{};
    }
}

// The report's own write to standard error: no sink, only the exit hook.
std::string reported;
long report_into_string(const char* data, std::size_t size, int* error) {
    if (plan.fail_now()) {
        *error = plan.error;
        return -1;
    }
    if (plan.takes_nothing) return 0;
    if (plan.most_bytes != 0 && size > plan.most_bytes) size = plan.most_bytes;
    reported.append(data, size);
    return static_cast<long>(size);
}

TEST_F(system_call_faults, report_reaches_standard_error_in_pieces_or_not_at_all) {
    const std::string locus = "At line 7 of file t (unit = 9)\n";
    const std::string line = "Tabrix runtime error: End of record\n";
    const struct {
        const char* what;
        fault_plan faults;
        std::string written;
        int calls;
    } rows[] = {
        {"whole", {}, locus + line, 2},
        {"five bytes a call, interrupted twice",
         {.error = EINTR, .failures = 2, .most_bytes = 5},
         locus + line,
         2 + (static_cast<int>(locus.size()) + 4) / 5 + (static_cast<int>(line.size()) + 4) / 5},
        // Nowhere left to report to: each piece is tried once and the process still ends.
        {"refused", {.error = EBADF, .failures = -1}, "", 2},
        {"takes nothing", {.takes_nothing = true}, "", 2},
    };
    calls_.report_write = report_into_string;
    use_calls();
    fixedtext::test_seam::set_report_sink(nullptr);
    for (const auto& r : rows) {
        fixedtext::test_seam::reset_recursion_guard();
        reported.clear();
        plan = r.faults;
        EXPECT_EQ(exit_status_of([] { fixedtext::fail_statement(statement{9, "t", 7, {}}, -2); }), 2) << r.what;
        EXPECT_EQ(reported, r.written) << r.what;
        EXPECT_EQ(plan.calls, r.calls) << r.what;
    }
    EXPECT_TRUE(captured_failures::pieces.empty());
}

// The programs' own calls go through the same table.
std::string stand_in_directory;
bool stand_in_working_directory(char* room, std::size_t room_size, int* error) {
    ++plan.calls;
    if (plan.error != 0) {
        *error = plan.error;
        return false;
    }
    if (stand_in_directory.size() >= room_size) {
        *error = ERANGE;
        return false;
    }
    std::memcpy(room, stand_in_directory.c_str(), stand_in_directory.size() + 1);
    return true;
}
std::vector<std::string> commands;
int recorded_command(const char* command) {
    commands.emplace_back(command);
    return 7;
}

TEST_F(system_call_faults, working_directory_and_command_use_the_table) {
    calls_.working_directory = stand_in_working_directory;
    calls_.run_command = recorded_command;
    use_calls();
    char room[65];
    std::string whole;

    stand_in_directory = "/" + std::string(63, 'd');
    EXPECT_TRUE(fixedtext::process::working_directory(room, sizeof room));
    EXPECT_EQ(std::string(room), stand_in_directory);

    stand_in_directory = "/" + std::string(1999, 'e');
    plan = fault_plan{};
    EXPECT_FALSE(fixedtext::process::working_directory(room, sizeof room));
    EXPECT_TRUE(fixedtext::process::working_directory(whole));
    EXPECT_EQ(whole, stand_in_directory);
    EXPECT_EQ(plan.calls, 1 + 4);  // 256, 512, 1024 and 2048 bytes of room

    plan = fault_plan{.error = EACCES};
    EXPECT_FALSE(fixedtext::process::working_directory(room, sizeof room));
    EXPECT_FALSE(fixedtext::process::working_directory(whole));
    EXPECT_EQ(plan.calls, 2);

    EXPECT_EQ(fixedtext::process::run_command("gnuplot 30.plt"), 7);
    EXPECT_EQ(commands, std::vector<std::string>{"gnuplot 30.plt"});
}

}  // namespace

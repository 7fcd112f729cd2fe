// SPDX-License-Identifier: MIT
// Failures caught as exceptions: every failure of the format and channel tables thrown with its
// code, status, message and report lines, the channel usable afterwards and the files byte for
// byte; output_file's own units beside a program's numbered channels.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "channels/private_channels.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/record.hpp"
#include "platform/system_calls.hpp"
#include "support/captured_failures.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::failure;
using fixedtext::failure_mode;
using fixedtext::item;
using fixedtext::output_file;
using fixedtext::runtime;
using fixedtext::source_location;
using fixedtext::statement;
using fixedtext::platform::open_access;
using fixedtext::platform::platform_system_calls;

constexpr failure_mode throwing = failure_mode::throw_exception;
const std::string stale = "stale content of an earlier run, longer than what follows\n";

// The failure that call throws; a test failure at the caller's line when it throws none.
template <typename Call>
failure thrown_by(Call&& call, captured_failures::call_site where = captured_failures::call_site::current()) {
    try {
        call();
    } catch (const failure& caught) {
        return caught;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "no fixedtext::failure was thrown";
    return failure(0, 0, "", "");
}

std::string locus(const source_location& where) {
    return "At line " + std::to_string(where.line()) + " of file " + where.file_name() + "\n";
}

// Passes a row's items to a variadic write.
void write_items(output_file& f, fixedtext::runtime_format format, const std::vector<item>& items) {
    switch (items.size()) {
        case 1: f.write(format, items[0]); break;
        case 2: f.write(format, items[0], items[1]); break;
        case 4: f.write(format, items[0], items[1], items[2], items[3]); break;
        default: FAIL() << "no call for " << items.size() << " items";
    }
}

struct format_case {
    const char* format;
    std::vector<item> items;
    const char* message;
    std::string kept = "";  // records of the failing statement completed before it failed
};

const std::vector<format_case> format_cases = {
    {"3F12.6)", {1.0f}, "Missing initial left parenthesis in format"},
    {"(I)", {1}, "Nonnegative width required in format"},
    {"(F8.)", {1.0f}, "Nonnegative width required in format"},
    {"(F8)", {1.0f}, "Period required in format"},
    {"(I5.6)", {1}, "Minimum digits exceeds field width"},
    {"(A0)", {"x"}, "Zero width in format descriptor"},
    {"(3Q12.6)", {1.0f}, "Unexpected element 'Q' in format"},
    {"(0I5)", {1}, "Expected P edit descriptor in format"},
    {"(I5", {1}, "Unexpected end of format string"},
    {"(I5)", {2.5f}, "Expected INTEGER for item 1 in formatted transfer, got REAL"},
    {"(I5)", {2.5}, "Expected INTEGER for item 1 in formatted transfer, got REAL"},
    {"(L2)", {1}, "Expected LOGICAL for item 1 in formatted transfer, got INTEGER"},
    {"(F12.6)", {1}, "Expected REAL for item 1 in formatted transfer, got INTEGER"},
    {"(A)", {7}, "Expected CHARACTER for item 1 in formatted transfer, got INTEGER"},
    {"(F12.6)", {"t"}, "Expected REAL for item 1 in formatted transfer, got CHARACTER"},
    {"()", {1}, "Insufficient data descriptors in format after reversion"},
    // The reversion ends the first record before the empty group is found out.
    {"(I5,())", {1, 2}, "Exhausted data descriptors in format", "    1\n"},
    {"(2I3)", {1, 2, 3, "x"}, "Expected INTEGER for item 4 in formatted transfer, got CHARACTER", "  1  2\n"},
};

class thrown_failures : public captured_failures::fixture {
protected:
    test_support::temporary_folder dir;
    const std::string path = dir / "table.txt";
};

// The same statement in both modes: thrown, it carries exactly the report that ending the process
// prints, and the file keeps the records before it and takes the ones after it.
TEST_F(thrown_failures, every_format_failure_is_thrown_with_the_report_it_would_print) {
    for (const format_case& c : format_cases) {
        SCOPED_TRACE(c.format);
        captured_failures::start_over();
        test_support::write_file(path, stale);
        {
            output_file ending(path, failure_mode::end_process);
            const source_location where = source_location::current();
            EXPECT_EQ(
                captured_failures::exit_status_of([&] { write_items(ending, runtime(c.format, where), c.items); }),
                fixedtext::exit_runtime_failure);
        }
        const std::string printed = captured_failures::report();
        EXPECT_EQ(printed.rfind("At line ", 0), 0u) << printed;

        test_support::write_file(path, stale);
        output_file f(path, throwing);
        f.write("(A)", "first");
        const source_location where = source_location::current();
        const failure caught = thrown_by([&] { write_items(f, runtime(c.format, where), c.items); });
        EXPECT_EQ(caught.code(), fixedtext::format_failure_code);
        EXPECT_EQ(caught.status(), fixedtext::exit_runtime_failure);
        // The message is the failure line's text whole, the format's excerpt and caret included.
        const std::string failure_line = locus(where) + "fixedtext: ";
        EXPECT_EQ(failure_line + caught.message() + "\n", caught.what());
        EXPECT_EQ(caught.message().rfind(std::string(c.message) + "\n", 0), 0u) << caught.message();
        EXPECT_EQ(caught.message().back(), '^') << caught.message();
        // Both runs put their statement on lines of their own, which is all that may differ.
        std::string expected = printed;
        const std::size_t line_end = expected.find('\n');
        expected.replace(0, line_end + 1, locus(where));
        EXPECT_EQ(caught.what(), expected);
        EXPECT_EQ(captured_failures::report(), printed) << "nothing is printed in the throwing mode";

        f.write("(A)", "after");
        f.close();
        EXPECT_EQ(test_support::read_file(path), "first\n" + c.kept + "after\n");
    }
}

// Stand-in system calls: open refusals by cause, a read-only file, and refused writes, cuts and
// closes.
int refused_errno = 0;
int refusing_open(const char*, open_access, int* error) {
    *error = refused_errno;
    return -1;
}
int read_only_open(const char* name, open_access access, int* error) {
    if (access == open_access::read_write) {
        *error = EACCES;
        return -1;
    }
    return platform_system_calls.open(name, access, error);
}
long refusing_write(int fd, const void* data, std::size_t size, int* error) {
    if (fd <= 2) return platform_system_calls.write(fd, data, size, error);
    *error = refused_errno;
    return -1;
}
int refusing_truncate(int, fixedtext::platform::file_offset, int* error) {
    *error = refused_errno;
    return -1;
}
int refusing_close(int fd, int* error) {
    platform_system_calls.close(fd, error);
    *error = refused_errno;
    return -1;
}

fixedtext::platform::system_calls calls_with(auto change) {
    fixedtext::platform::system_calls calls = platform_system_calls;
    change(calls);
    return calls;
}

TEST_F(thrown_failures, every_open_refusal_is_thrown_and_connects_nothing) {
    // One byte beyond the longest name the file system takes in one folder.
    const auto longest_in_folder = static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    const std::string long_name = dir / std::string(longest_in_folder + 1, 'n');
    ::mkdir((dir / "folder").c_str(), 0755);
    struct row {
        std::string name;
        int refusal;  // 0: the real open
        std::string message;
    };
    const std::vector<row> rows = {
        {dir / "missing/table.txt", 0, "File '" + dir / "missing/table.txt" + "' does not exist"},
        {long_name, 0, std::strerror(ENAMETOOLONG)},
        {dir / "folder", 0, "'" + dir / "folder" + "' is a directory"},
        {path, EACCES, "Permission denied trying to open file '" + path + "'"},
        {path, ENOSPC, std::strerror(ENOSPC)},
    };
    const auto refusing = calls_with([](auto& c) { c.open = refusing_open; });
    for (const row& r : rows) {
        SCOPED_TRACE(r.message);
        refused_errno = r.refusal;
        std::optional<fixedtext::platform::replaced_system_calls> replaced;
        if (r.refusal != 0) replaced.emplace(refusing);
        const source_location where = source_location::current();
        const failure caught = thrown_by([&] { output_file f(r.name, throwing, where); });
        EXPECT_EQ(caught.code(), fixedtext::os_failure);
        EXPECT_EQ(caught.status(), fixedtext::exit_runtime_failure);
        EXPECT_EQ(caught.message(), r.message);
        EXPECT_EQ(caught.what(), locus(where) + "fixedtext: " + r.message + "\n");
    }
    // Nothing was left connected: the same file opens, takes its records and closes.
    output_file f(path, throwing);
    f.write("(I3)", 7);
    f.close();
    EXPECT_EQ(test_support::read_file(path), "  7\n");
}

TEST_F(thrown_failures, a_name_with_a_nul_byte_is_refused_before_any_file_is_opened) {
    using namespace std::string_literals;
    // The system would take such a name as ending at the NUL and open another file.
    const std::string named = dir / "nn.txt\0.bak"s;
    const std::string shown = dir / "nn.txt\\x00.bak";
    const std::string_view view = named;
    const std::string with_blanks = named + "  ";
    for (const std::string_view name : {view, std::string_view(with_blanks)}) {
        const source_location where = source_location::current();
        const failure caught = thrown_by([&] { output_file f(name, throwing, where); });
        EXPECT_EQ(caught.code(), fixedtext::bad_option_failure);
        EXPECT_EQ(caught.status(), fixedtext::exit_runtime_failure);
        EXPECT_EQ(caught.message(), "File name '" + shown + "' contains a NUL byte");
        EXPECT_EQ(caught.what(), locus(where) + "fixedtext: " + caught.message() + "\n");
    }
    // A program's numbered channel meets the same refusal.
    const fixedtext::scoped_failure_mode in_mode(throwing);
    const failure own = thrown_by([&] { fixedtext::st_open(statement{1, "t", 5, named}); });
    EXPECT_EQ(own.what(), "At line 5 of file t (unit = 1, file = '')\nTabrix runtime error: File name '" + shown +
                              "' contains a NUL byte\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "nn.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nn.txt.bak"));
}

TEST_F(thrown_failures, a_read_only_file_fails_its_first_record_and_keeps_its_content) {
    test_support::write_file(path, stale);
    const auto read_only = calls_with([](auto& c) { c.open = read_only_open; });
    const fixedtext::platform::replaced_system_calls replaced(read_only);
    output_file f(path, throwing);
    const source_location where = source_location::current();
    const failure caught = thrown_by([&] { f.write(runtime("(I3)", where), 1); });
    EXPECT_EQ(caught.code(), fixedtext::action_failure);
    EXPECT_EQ(caught.message(), "Cannot write to file opened for READ");
    EXPECT_EQ(caught.what(), locus(where) + "fixedtext: Cannot write to file opened for READ\n");
    f.close();
    EXPECT_EQ(test_support::read_file(path), stale);
}

TEST_F(thrown_failures, a_file_on_another_channel_is_refused_and_that_channel_goes_on) {
    output_file first(path, throwing);
    first.write("(A)", "one");
    const failure caught = thrown_by([&] { output_file second(path, throwing); });
    EXPECT_EQ(caught.code(), fixedtext::already_open_failure);
    EXPECT_EQ(caught.message(), "File already opened in another unit");
    // The program's own numbered channel meets the same rule.
    fixedtext::scoped_failure_mode in_mode(throwing);
    const failure own = thrown_by([&] { fixedtext::st_open(statement{1, "t", 5, path}); });
    EXPECT_EQ(own.what(), std::string("At line 5 of file t (unit = 1, file = '')\n"
                                      "Tabrix runtime error: File already opened in another unit\n"));
    fixedtext::st_close(statement{1, "t", 6, {}});
    first.write("(A)", "two");
    first.close();
    EXPECT_EQ(test_support::read_file(path), "one\ntwo\n");
}

TEST_F(thrown_failures, refused_writes_cuts_and_closes_are_thrown_with_the_system_text) {
    refused_errno = EIO;
    const std::string eio = std::strerror(EIO);

    // The cut after the first record: the record is in the file, the statement fails.
    test_support::write_file(path, stale);
    {
        output_file f(path, fixedtext::file_options{.mode = throwing, .existing = fixedtext::existing_file::keep});
        const auto no_cut = calls_with([](auto& c) { c.truncate = refusing_truncate; });
        std::optional<fixedtext::platform::replaced_system_calls> replaced(no_cut);
        const failure caught = thrown_by([&] { f.write("(A)", "first"); });
        EXPECT_EQ(caught.code(), fixedtext::os_failure);
        EXPECT_EQ(caught.message(), eio);
        replaced.reset();
        f.write("(A)", "second");
    }
    EXPECT_EQ(test_support::read_file(path).value_or("").substr(0, 13), "first\nsecond\n");

    // Bytes that cannot be written out at close, and a refused close: close() throws, and the
    // object is closed afterwards.
    const auto no_write = calls_with([](auto& c) { c.write = refusing_write; });
    const auto no_close = calls_with([](auto& c) { c.close = refusing_close; });
    for (const auto* calls : {&no_write, &no_close}) {
        output_file f(dir / "other.txt", throwing);
        f.write("(A)", "kept in the buffer");
        const fixedtext::platform::replaced_system_calls replaced(*calls);
        const source_location where = source_location::current();
        const failure caught = thrown_by([&] { f.close(where); });
        EXPECT_EQ(caught.code(), fixedtext::os_failure);
        EXPECT_EQ(caught.status(), fixedtext::exit_runtime_failure);
        // The record lost at a refused write-out is named; a refused close loses nothing.
        const std::string lost = calls == &no_write ? " (record 1 was not written)" : "";
        EXPECT_EQ(caught.what(), locus(where) + "fixedtext: " + eio + lost + "\n");
        EXPECT_FALSE(f.is_open());
        EXPECT_EQ(thrown_by([&] { f.write("(A)", "x"); }).message(), "Unit is not connected");
    }
    // A refused flush of a file is thrown as well, and the file takes no record after it until
    // it is closed: a later record would stand where the lost one belongs.
    output_file f(dir / "third.txt", throwing);
    f.write("(A)", "dropped");
    {
        const fixedtext::platform::replaced_system_calls replaced(no_write);
        EXPECT_EQ(thrown_by([&] { f.flush(); }).message(), eio + " (record 1 was not written)");
    }
    EXPECT_EQ(thrown_by([&] { f.write("(A)", "refused"); }).message(),
              eio + " (an earlier write-out failed: no record is written until the file is closed)");
    f.close();
    EXPECT_EQ(test_support::read_file(dir / "third.txt"), "");
}

TEST_F(thrown_failures, text_buffer_end_of_record_and_the_entries_without_a_statement) {
    const fixedtext::scoped_failure_mode in_mode(throwing);
    std::string buffer(12, 'x');
    const failure full = thrown_by([&] {
        fixedtext::format_record(std::span<char>(buffer), statement{-1, "30", 40, {}}, "(2I8)", {1, 2});
    });
    EXPECT_EQ(full.code(), fixedtext::end_of_record_failure);
    EXPECT_EQ(full.status(), fixedtext::exit_runtime_failure);
    EXPECT_EQ(full.what(), std::string("At line 40 of file 30\nTabrix runtime error: End of record\n"));
    EXPECT_EQ(buffer, "       1xxxx");

    const failure negative = thrown_by([] { fixedtext::st_open(statement{-3, "30", 7, "x"}); });
    EXPECT_EQ(negative.code(), fixedtext::bad_option_failure);
    EXPECT_EQ(negative.message(), "Bad unit number in OPEN statement");

    errno = ENOMEM;
    const failure storage = thrown_by([] { fixedtext::fail_os("Memory allocation failed"); });
    EXPECT_EQ(storage.status(), fixedtext::exit_os_failure);
    EXPECT_EQ(storage.code(), fixedtext::os_failure);
    EXPECT_EQ(storage.message(), "Memory allocation failed");
    EXPECT_EQ(storage.what(),
              "Operating system error: " + std::string(std::strerror(ENOMEM)) + "\nMemory allocation failed\n");

    const failure runtime_failure =
        thrown_by([] { fixedtext::fail_runtime("Attempt to allocate a negative amount of memory."); });
    EXPECT_EQ(runtime_failure.status(), fixedtext::exit_runtime_failure);
    EXPECT_EQ(runtime_failure.code(), fixedtext::no_statement_failure);
    EXPECT_EQ(runtime_failure.what(),
              std::string("Tabrix runtime error: Attempt to allocate a negative amount of memory.\n"));
    EXPECT_EQ(captured_failures::report(), "");
}

// Nobody types a locus: each statement reports the file and line of its own call.
TEST_F(thrown_failures, loci_are_the_callers_lines) {
    const std::string file = source_location::current().file_name();
    const auto line_of = [&](const failure& caught) {
        const std::string what = caught.what();
        const std::string prefix = "At line ";
        EXPECT_EQ(what.rfind(prefix, 0), 0u) << what;
        EXPECT_NE(what.find(" of file " + file + "\n"), std::string::npos) << what;
        return std::stoi(what.substr(prefix.size()));
    };
    const int open_line = __LINE__ + 1;
    const failure open = thrown_by([&] { output_file f(dir / "no/such.txt", throwing); });
    EXPECT_EQ(line_of(open), open_line);

    output_file f(path, throwing);
    f.close();
    const int write_line = __LINE__ + 1;
    const failure write = thrown_by([&] { f.write("(I3)", 1); });
    EXPECT_EQ(line_of(write), write_line);
    const int text_line = __LINE__ + 1;
    const failure text = thrown_by([&] { f.write_text("x"); });
    EXPECT_EQ(line_of(text), text_line);
    const fixedtext::scoped_failure_mode in_mode(throwing);
    const int format_line = __LINE__ + 1;
    const failure formatted = thrown_by([&] { (void)fixedtext::format(runtime("(I3"), 1); });
    EXPECT_EQ(line_of(formatted), format_line);
}

// A thread that fails in the middle of a statement on a shared channel lets go of that channel
// before its report asks for the table: flush_all_channels in another thread takes the table,
// then every channel. The failed records are dropped whole; the others all reach the file.
TEST_F(thrown_failures, a_failure_on_a_shared_channel_holds_no_lock_afterwards) {
    constexpr int rounds = 300;
    // A lock that the failing thread kept stops the others for good: the test ends the process.
    std::atomic<bool> done{false};
    std::thread watchdog([&done] {
        for (int waited = 0; waited < 6000 && !done; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (done) return;
        std::fputs("a thread waits for a lock that a failing thread kept\n", stderr);
        std::_Exit(1);
    });
    fixedtext::st_open(statement{21, "shared", 1, path});
    std::atomic<int> caught{0};
    std::thread failing([&] {
        const fixedtext::scoped_failure_mode in_mode(throwing);
        for (int k = 0; k < rounds; ++k) {
            try {
                fixedtext::format_record(statement{21, "shared", 2, {}}, "(A,I3,A)", {"bad", k, 5});
            } catch (const failure&) {
                ++caught;
            }
        }
    });
    std::thread writing([&] {
        const fixedtext::scoped_failure_mode in_mode(throwing);
        for (int k = 0; k < rounds; ++k) {
            fixedtext::format_record(statement{21, "shared", 3, {}}, "(A,I3)", {"good", k});
            fixedtext::flush_all_channels();
        }
    });
    failing.join();
    writing.join();
    // The last statement of the failing thread failed, and its thread has ended.
    fixedtext::flush_all_channels();
    fixedtext::st_close(statement{21, "shared", 4, {}});
    done = true;
    watchdog.join();
    EXPECT_EQ(caught.load(), rounds);
    std::string expected;
    for (int k = 0; k < rounds; ++k) {
        expected += "good" + std::string(k < 10 ? "  " : k < 100 ? " " : "") + std::to_string(k) + "\n";
    }
    EXPECT_EQ(test_support::read_file(path), expected);
}

// The C++ interface throws unless the thread or the process says otherwise; the statement
// interface ends the process unless the thread says otherwise.
TEST(failure_mode_setting, is_per_thread_and_restored_by_its_scope) {
    captured_failures::install();
    EXPECT_EQ(fixedtext::current_failure_mode(), throwing);
    EXPECT_THROW((void)fixedtext::format(runtime("(I5"), 1), failure);
    EXPECT_EQ(captured_failures::exit_status_of([] {
                  fixedtext::format_record(statement{6, "t", 1}, "(I5", {1});
              }),
              fixedtext::exit_runtime_failure);
    {
        const fixedtext::scoped_failure_mode in_mode(failure_mode::end_process);
        EXPECT_EQ(fixedtext::current_failure_mode(), failure_mode::end_process);
        captured_failures::start_over();
        EXPECT_EQ(captured_failures::exit_status_of([] { (void)fixedtext::format(runtime("(I5"), 1); }),
                  fixedtext::exit_runtime_failure);
        failure_mode other_thread = failure_mode::end_process;
        std::thread([&] { other_thread = fixedtext::current_failure_mode(); }).join();
        EXPECT_EQ(other_thread, throwing);
    }
    EXPECT_EQ(fixedtext::current_failure_mode(), throwing);

    // The process-wide default reaches every thread that set no mode, for the C++ interface only.
    EXPECT_EQ(fixedtext::set_default_failure_mode(failure_mode::end_process), throwing);
    failure_mode other_thread = throwing;
    std::thread([&] { other_thread = fixedtext::current_failure_mode(); }).join();
    EXPECT_EQ(other_thread, failure_mode::end_process);
    captured_failures::start_over();
    EXPECT_EQ(captured_failures::exit_status_of([] { (void)fixedtext::format(runtime("(I5"), 1); }),
              fixedtext::exit_runtime_failure);
    {
        const fixedtext::scoped_failure_mode in_mode(throwing);
        EXPECT_THROW(fixedtext::format_record(statement{6, "t", 1}, "(I5", {1}), failure);
    }
    EXPECT_EQ(fixedtext::set_default_failure_mode(throwing), failure_mode::end_process);
    captured_failures::uninstall();

    // A copy of a failure shares its texts.
    const failure original(5006, 2, "first line\nsecond", "report\n");
    const failure copy = original;
    EXPECT_EQ(copy.message(), "first line\nsecond");
    EXPECT_STREQ(copy.what(), "report\n");
}

// The C++ interface's reports take the program's prefix; the statement interface keeps its own.
TEST(failure_mode_setting, the_report_prefix_is_the_callers) {
    const failure plain = thrown_by([] { (void)fixedtext::format(runtime("(I5"), 1); });
    EXPECT_NE(std::string(plain.what()).find("\nfixedtext: Unexpected end of format string\n"), std::string::npos)
        << plain.what();
    EXPECT_EQ(fixedtext::set_report_prefix("my_tool: "), "fixedtext: ");
    const failure own = thrown_by([] { (void)fixedtext::format(runtime("(I5"), 1); });
    EXPECT_NE(std::string(own.what()).find("\nmy_tool: Unexpected end of format string\n"), std::string::npos)
        << own.what();
    const fixedtext::scoped_failure_mode in_mode(throwing);
    const failure statement_failure = thrown_by([] { fixedtext::format_record(statement{6, "t", 1}, "(I5", {1}); });
    EXPECT_NE(std::string(statement_failure.what()).find("\nTabrix runtime error: Unexpected end"), std::string::npos)
        << statement_failure.what();
    EXPECT_EQ(fixedtext::set_report_prefix("fixedtext: "), "my_tool: ");
}

// A failing close in the destructor ends the process, with the locus of the open.
TEST(output_file_destructor, a_failing_close_ends_the_process_with_its_report) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::temporary_folder dir;
    EXPECT_EXIT(
        {
            output_file f(dir / "t.txt", throwing);
            f.write("(A)", "buffered");
            refused_errno = ENOSPC;
            static const auto no_write = calls_with([](auto& c) { c.write = refusing_write; });
            static const fixedtext::platform::replaced_system_calls replaced(no_write);
        },
        testing::ExitedWithCode(2),
        "^At line [0-9]+ of file .*test_failure_mode.cpp\nfixedtext: No space left on device \\(record 1 "
        "was not written\\)\n$");
}

class units : public captured_failures::fixture {
protected:
    void TearDown() override {
        fixture::TearDown();
        EXPECT_EQ(captured_failures::report(), "");
    }
    test_support::temporary_folder dir;
};

// The collision of two components that both pick unit 1, gone: each output_file has a unit of
// its own, and the program's own unit 1 is not touched by them.
TEST_F(units, components_and_the_programs_own_unit_1_keep_their_files) {
    fixedtext::st_open(statement{1, "main", 1, dir / "program.txt"});
    output_file first(dir / "first.txt");
    {
        output_file second(dir / "second.txt");
        for (int k = 1; k <= 3; ++k) {
            fixedtext::format_record(statement{1, "main", 2, {}}, "(A,I2)", {"program", k});
            first.write("(A,I2)", "first", k);
            second.write("(A,I2)", "second", k);
        }
    }
    fixedtext::st_close(statement{1, "main", 3, {}});
    first.write("(A)", "first goes on");
    first.close();
    EXPECT_EQ(test_support::read_file(dir / "program.txt"), "program 1\nprogram 2\nprogram 3\n");
    EXPECT_EQ(test_support::read_file(dir / "first.txt"), "first 1\nfirst 2\nfirst 3\nfirst goes on\n");
    EXPECT_EQ(test_support::read_file(dir / "second.txt"), "second 1\nsecond 2\nsecond 3\n");
}

TEST_F(units, private_units_are_distinct_and_below_the_text_buffers) {
    std::vector<std::vector<std::int32_t>> taken(8);
    std::vector<std::thread> threads;
    for (auto& mine : taken) {
        threads.emplace_back([&mine] {
            for (int k = 0; k < 1000; ++k) mine.push_back(fixedtext::detail::take_private_unit());
        });
    }
    for (auto& t : threads) t.join();
    std::set<std::int32_t> all;
    for (const auto& mine : taken) all.insert(mine.begin(), mine.end());
    EXPECT_EQ(all.size(), 8000u);
    EXPECT_LT(*all.rbegin(), fixedtext::internal_unit);
}

TEST_F(units, open_rules_and_moves) {
    const std::string path = dir / "t.txt";
    const fixedtext::file_options keep{.existing = fixedtext::existing_file::keep};
    test_support::write_file(path, stale);
    { output_file untouched(path, keep); }
    EXPECT_EQ(test_support::read_file(path), stale) << "a file opened and closed without a record keeps its content";
    {
        output_file f(path, keep);
        f.write("(I3)", 1);
        EXPECT_EQ(test_support::read_file(path), "  1\n") << "the first record cuts the stale content";
        output_file moved = std::move(f);
        EXPECT_FALSE(f.is_open());
        EXPECT_TRUE(moved.is_open());
        moved.write("(I3)", 2);
        output_file other(dir / "other.txt");
        other.write("(I3)", 9);
        other = std::move(moved);  // closes other.txt, takes t.txt
        other.write("(I3)", 3);
    }
    EXPECT_EQ(test_support::read_file(path), "  1\n  2\n  3\n");
    EXPECT_EQ(test_support::read_file(dir / "other.txt"), "  9\n");
}

std::atomic<int> sync_calls{0};
int counted_sync(int fd, int* error) {
    ++sync_calls;
    return platform_system_calls.sync_data(fd, error);
}

// A written file is forced to its device at close unless the options turn it off; a file that
// received nothing is not synced either way.
TEST_F(units, the_sync_at_close_follows_the_options) {
    const auto counting = calls_with([](auto& c) { c.sync_data = counted_sync; });
    const struct {
        fixedtext::file_options options;
        bool written;
        int syncs;
    } cases[] = {
        {{}, true, 1},
        {{}, false, 0},
        {{.sync_at_close = false}, true, 0},
        {{.mode = throwing, .sync_at_close = false}, true, 0},
        {{.mode = throwing}, true, 1},
    };
    const fixedtext::platform::replaced_system_calls replaced(counting);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sync_at_close " << c.options.sync_at_close << ", written " << c.written);
        sync_calls = 0;
        output_file f(dir / "synced.txt", c.options);
        EXPECT_EQ(f.mode(), c.options.mode);
        if (c.written) f.write("(I3)", 1);
        f.close();
        EXPECT_EQ(sync_calls.load(), c.syncs);
    }
}

TEST_F(units, a_lent_stream_or_descriptor_is_written_from_its_position_and_stays_open) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("head\n", file);  // still in the stream's buffer: written out before the records
    {
        output_file f(file);
        f.write("(I3)", 7);
        f.flush();
        f.write_text("text");
    }
    std::fputs("tail\n", file);
    std::rewind(file);
    char content[64] = {};
    EXPECT_EQ(std::fread(content, 1, sizeof content - 1, file), 20u);
    EXPECT_STREQ(content, "head\n  7\n text\ntail\n");
    std::fclose(file);

    const fixedtext::scoped_failure_mode in_mode(throwing);
    EXPECT_EQ(thrown_by([] { output_file f(fixedtext::lent_descriptor{-1}); }).message(), std::strerror(EBADF));
}

}  // namespace

// SPDX-License-Identifier: MIT
// Failure reports: their lines, texts and pieces, the recursion guard and the exit statuses.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failure/internal_failure.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "support/captured_failures.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::statement;

using captured_failures::exit_status_of;
using captured_failures::pieces;

// Failures are provoked on purpose, and the tests compare the report, piece by piece, and the exit
// status with fixed expectations. Within this process, exit_status_of runs an action and gives the
// status it ends with, while pieces collects what was reported. Both the pieces and the recursion
// guard outlast a failure, so a test that provokes several has to call start_over, or
// reset_recursion_guard to keep the pieces gathered so far. The last test runs a separate program
// instead, to see real standard error, standard output and exit status.
std::string system_text(int error_number) { return std::strerror(error_number); }

// Each test sees its report pieces one by one, so that the boundaries between them count.
using failure_report = captured_failures::fixture;

TEST_F(failure_report, locus_line_follows_the_unit_and_the_channel_table) {
    struct row {
        statement s;
        std::vector<std::string> pieces;
    };
    const std::string failure_line = "Tabrix runtime error: Cannot write to file opened for READ\n";
    // A statement lists unit, label, line and name. The label decides whether there is a locus
    // line at all: with an empty one, only the failure line is reported even for unit 6. Unit 77
    // is not connected, so its number appears without a file name.
    const row rows[] = {
        {{6, "30", 12, {}}, {"At line 12 of file 30 (unit = 6, file = 'stdout')\n", failure_line}},
        {{5, "30", 13, {}}, {"At line 13 of file 30 (unit = 5, file = 'stdin')\n", failure_line}},
        {{77, "30", 33, {}}, {"At line 33 of file 30 (unit = 77)\n", failure_line}},
        // Unit 0 is connected (standard error) but shows no unit, like a text buffer.
        {{0, "src", 7, {}}, {"At line 7 of file src\n", failure_line}},
        {{fixedtext::internal_unit, "src", 8, {}}, {"At line 8 of file src\n", failure_line}},
        {{6, "", 12, {}}, {failure_line}},
    };
    for (const row& r : rows) {
        // Without this, the second row would count as a failure within a failure: status 4 and no
        // pieces.
        captured_failures::start_over();
        const int status = exit_status_of(
            [&] { fixedtext::fail_statement(r.s, fixedtext::action_failure, "Cannot write to file opened for READ"); });
        EXPECT_EQ(status, fixedtext::exit_runtime_failure) << r.s.unit;
        EXPECT_EQ(pieces, r.pieces) << r.s.unit;
    }
}

TEST_F(failure_report, locus_line_names_a_file_channel_without_trailing_blanks) {
    test_support::temporary_folder dir;
    const std::string path = dir / "named.dat";
    // The open gets the blanks, but the report has to show the path without them.
    const std::string name_with_blanks = path + "   ";
    const statement open{31, "30", 29, name_with_blanks};
    fixedtext::st_open(open);
    const int status = exit_status_of([&] {
        fixedtext::fail_statement(statement{31, "30", 33, {}}, fixedtext::end_of_record_failure);
    });
    // The channel stays connected after the report; closing it frees unit 31, which another test
    // opens with a different name.
    fixedtext::st_close(statement{31, "30", 40, {}});
    EXPECT_EQ(status, 2);
    const std::vector<std::string> expected = {"At line 33 of file 30 (unit = 31, file = '" + path + "')\n",
                                               "Tabrix runtime error: End of record\n"};
    EXPECT_EQ(pieces, expected);
}

// A name or label may hold any byte but NUL; a report shows its control bytes escaped, so that
// what reaches the terminal on standard error is text and never a command to it.
TEST_F(failure_report, names_and_labels_are_shown_with_their_control_bytes_escaped) {
    test_support::temporary_folder dir;
    // A hex escape in a literal takes in every hex digit after it, so each one here is followed by
    // a character that is not a hex digit; keep to that when changing the name.
    const std::string path = dir / "a\x1b]0;title\x07\x7f.dat";
    // Each control byte turns into a backslash, an x and two upper-case digits, so byte 1B shows
    // as \x1B, and 7F is escaped too. Printable bytes such as the bracket stay as they are.
    const std::string shown = dir / "a\\x1B]0;title\\x07\\x7F.dat";
    fixedtext::st_open(statement{31, "30", 29, path});
    const int status = exit_status_of([&] {
        fixedtext::fail_statement(statement{31, "lab\x1b[2Jel", 33, {}}, fixedtext::end_of_record_failure);
    });
    fixedtext::st_close(statement{31, "30", 40, {}});
    EXPECT_EQ(status, 2);
    std::vector<std::string> expected = {"At line 33 of file lab\\x1B[2Jel (unit = 31, file = '" + shown + "')\n",
                                         "Tabrix runtime error: End of record\n"};
    EXPECT_EQ(pieces, expected);

    // The name in the text of a refused open.
    captured_failures::start_over();
    // The folder in this name does not exist, so the open is refused. The locus line still shows
    // unit 32, with an empty file name, and the wanted name appears only in the failure text.
    EXPECT_EQ(exit_status_of([&] { fixedtext::st_open(statement{32, "30", 30, dir / "no\x1b[31m/x.dat"}); }), 2);
    fixedtext::st_close(statement{32, "30", 41, {}});
    expected = {"At line 30 of file 30 (unit = 32, file = '')\n",
                "Tabrix runtime error: File '" + dir / "no\\x1B[31m/x.dat" + "' does not exist\n"};
    EXPECT_EQ(pieces, expected);
}

TEST_F(failure_report, codes_without_a_message_give_their_standard_texts) {
    struct row {
        std::int32_t code;
        std::string text;
    };
    // The codes 0, 5001 and -3 lie right beside known ones and show that such gaps get the
    // fallback text, not a neighbour's.
    const row rows[] = {
        {-2, "End of record"},
        {5002, "Bad statement option"},
        {5004, "File already opened in another unit"},
        {5006, "FORMAT error"},
        {5007, "Incorrect ACTION specified"},
        {-1, "End of file"},
        {5010, "Bad value during read"},
        {0, "Unknown error code"},
        {5001, "Unknown error code"},
        {-3, "Unknown error code"},
    };
    for (const row& r : rows) {
        captured_failures::start_over();
        // The text is checked both directly and within a report, so the two ways cannot drift
        // apart.
        EXPECT_EQ(fixedtext::failure_code_text(r.code), r.text);
        const int status = exit_status_of([&] { fixedtext::fail_statement(statement{}, r.code); });
        EXPECT_EQ(status, 2) << r.code;
        EXPECT_EQ(pieces, std::vector<std::string>{"Tabrix runtime error: " + r.text + "\n"}) << r.code;
    }
}

TEST_F(failure_report, operating_system_failures_describe_the_error_number) {
    // With os_failure and no message the text comes from errno, so it is set immediately before
    // the call, where nothing can overwrite it.
    errno = ENOENT;
    EXPECT_EQ(exit_status_of([] { fixedtext::fail_statement(statement{}, fixedtext::os_failure); }), 2);
    // Only the guard is reset here, not the pieces, because the check at the end compares all
    // three reports at once.
    fixedtext::test_seam::reset_recursion_guard();
    // A zero errno shows that the text comes from the EACCES passed in and not from the global
    // value.
    errno = 0;
    EXPECT_EQ(exit_status_of([] { fixedtext::fail_statement_errno(statement{}, EACCES); }), 2);
    fixedtext::test_seam::reset_recursion_guard();
    // A message of its own wins over the error number.
    errno = ENOENT;
    EXPECT_EQ(exit_status_of(
                  [] { fixedtext::fail_statement(statement{}, fixedtext::os_failure, "File 'x' does not exist"); }),
              2);
    const std::vector<std::string> expected = {"Tabrix runtime error: " + system_text(ENOENT) + "\n",
                                               "Tabrix runtime error: " + system_text(EACCES) + "\n",
                                               "Tabrix runtime error: File 'x' does not exist\n"};
    EXPECT_EQ(pieces, expected);
}

TEST_F(failure_report, entries_without_a_statement_and_internal_failures) {
    // This report is a single piece of two lines, first the system's text for errno and then the
    // caller's message, and it ends with status 1 instead of 2.
    errno = ENOMEM;
    EXPECT_EQ(exit_status_of([] { fixedtext::fail_os("Memory allocation failed"); }), 1);
    fixedtext::test_seam::reset_recursion_guard();
    EXPECT_EQ(exit_status_of([] { fixedtext::fail_runtime("Attempt to allocate a negative amount of memory."); }), 2);
    fixedtext::test_seam::reset_recursion_guard();
    // The text is a printf-style format: -7 and "texts" give "-7 of texts".
    EXPECT_EQ(exit_status_of([] { fixedtext::fail_runtime("%d of %s", -7, "texts"); }), 2);
    fixedtext::test_seam::reset_recursion_guard();
    // An internal failure ends with status 3. Because the statement has a label, the locus line
    // comes first as a piece of its own.
    EXPECT_EQ(exit_status_of([] {
                  fixedtext::detail::fail_internal(statement{77, "30", 5, {}}, "no record under way");
              }),
              3);
    const std::vector<std::string> expected = {
        "Operating system error: " + system_text(ENOMEM) + "\nMemory allocation failed\n",
        "Tabrix runtime error: Attempt to allocate a negative amount of memory.\n",
        "Tabrix runtime error: -7 of texts\n", "At line 5 of file 30 (unit = 77)\n",
        "Internal Error: no record under way\n"};
    EXPECT_EQ(pieces, expected);
}

TEST_F(failure_report, second_failure_exits_with_status_4_and_reports_nothing) {
    using entry = void (*)();
    // The guard has to hold whichever entry the second failure comes through, so the different
    // ways to fail are listed. The lambdas capture nothing, which lets them convert to plain
    // function pointers.
    const entry second_failures[] = {
        [] {
            fixedtext::fail_statement(statement{6, "30", 1, {}}, fixedtext::action_failure);
        },
        [] { fixedtext::fail_statement_errno(statement{}, EIO); },
        [] { fixedtext::fail_os("Memory allocation failed"); },
        [] { fixedtext::fail_runtime("again"); },
        [] { fixedtext::detail::fail_internal(statement{}, "again"); },
    };
    for (const entry second : second_failures) {
        fixedtext::test_seam::reset_recursion_guard();
        // This first failure sets the guard, which must stay set until the second one runs.
        EXPECT_EQ(exit_status_of([] { fixedtext::fail_statement(statement{}, -2); }), 2);
        // Only the pieces are cleared; start_over would also reset the guard, and the second
        // failure would then be reported like a first.
        pieces.clear();
        EXPECT_EQ(exit_status_of(second), 4);
        EXPECT_TRUE(pieces.empty());
    }
}

TEST_F(failure_report, a_piece_is_cut_to_2047_characters) {
    const std::string prefix = "Tabrix runtime error: ";
    // The prefix has 22 characters and the newline is one more, so a message of 2024 fills the
    // 2047 exactly. At 2025 the newline is the character lost, and at 5000 much of the message
    // goes too.
    for (const std::size_t length : {2023u, 2024u, 2025u, 5000u}) {
        captured_failures::start_over();
        const std::string message(length, 'm');
        EXPECT_EQ(exit_status_of([&] { fixedtext::fail_statement(statement{}, 5006, message); }), 2) << length;
        // Stops the test before pieces[0] is read from an empty vector.
        ASSERT_EQ(pieces.size(), 1u);
        const std::string whole = prefix + message + "\n";
        EXPECT_EQ(pieces[0], whole.substr(0, 2047)) << length;
    }
}

// Whole processes: what reaches standard error and the exit status.
TEST(failure_exit, statuses_and_reports_of_whole_runs) {
    struct row {
        std::vector<std::string> arguments;
        // An empty path means that standard output is captured and compared; otherwise it goes to
        // the named file and out is not looked at.
        std::string stdout_path;
        int status;
        std::string err;
        std::string out;
    };
    // The Linux device /dev/full refuses every write with ENOSPC, which gives the error a full
    // disk would give.
    const std::string no_space = "Tabrix runtime error: " + system_text(ENOSPC) + " (record 1 was not written)\n";
    const row rows[] = {
        {{"text", "6", "done"}, "", 0, "", " done\n"},
        {{"os-failure"}, "", 1, "Operating system error: " + system_text(ENOMEM) + "\nMemory allocation failed\n", ""},
        {{"runtime-failure"},
         "",
         2,
         "Tabrix runtime error: Attempt to allocate a negative amount of memory (-12).\n",
         ""},
        {{"internal", "6"},
         "",
         3,
         "At line 1 of file probe (unit = 6, file = 'stdout')\n"
         "Internal Error: a state the library never produces\n",
         ""},
        // Console records still waiting in the buffer reach standard output on every exit path.
        {{"text", "6", "kept", "exit", "3"}, "", 3, "", " kept\n"},
        {{"text", "6", "kept", "fail", "6", "5007"},
         "",
         2,
         "At line 2 of file probe (unit = 6, file = 'stdout')\n"
         "Tabrix runtime error: Incorrect ACTION specified\n",
         " kept\n"},
        // A run that otherwise succeeded but cannot write its console at the end.
        {{"text", "6", "lost"}, "/dev/full", 2, no_space, ""},
        // The failing write at the end is a second failure when a report came first.
        {{"text", "6", "lost", "fail", "6", "5007"},
         "/dev/full",
         4,
         "At line 2 of file probe (unit = 6, file = 'stdout')\n"
         "Tabrix runtime error: Incorrect ACTION specified\n",
         ""},
    };
    for (const row& r : rows) {
        test_support::launch how;
        // FIXEDTEXT_BIN_DIR has to be defined by the build as a string literal, because it is
        // joined to the program name at compile time.
        how.program = FIXEDTEXT_BIN_DIR "/channel_probe";
        how.arguments = r.arguments;
        if (!r.stdout_path.empty()) how.out = test_support::output::file(r.stdout_path);
        const test_support::ending end = test_support::run(how);
        const std::string which = r.arguments.front() + " " + r.arguments.back();
        // A status has meaning only if the process ended by exiting. A failure here ends the whole
        // test, so the rows after it do not run.
        ASSERT_TRUE(end.exited) << which;
        EXPECT_EQ(end.status, r.status) << which;
        EXPECT_EQ(end.err, r.err) << which;
        // With standard output sent to a file there is nothing captured to compare; those rows are
        // judged by status and standard error alone.
        if (r.stdout_path.empty()) {
            EXPECT_EQ(end.out, r.out) << which;
        }
    }
}

}  // namespace

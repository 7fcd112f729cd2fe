// SPDX-License-Identifier: MIT
// input_file: records of a file read by path, C stream or lent descriptor; read gives false at
// the end; failures name the record counted from the file's first.
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/input_file.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::failure_mode;
using fixedtext::input_file;

// The failure a call throws, or a test failure when it returns.
template <typename Call>
fixedtext::failure failure_of(Call&& call) {
    try {
        call();
    } catch (const fixedtext::failure& caught) {
        return caught;
    }
    ADD_FAILURE() << "the call returned instead of failing";
    // Reached only when the call returned: ADD_FAILURE has already marked the test as failed
    // without leaving it, and this blank failure lets the caller's comparisons run on. An
    // exception of another type is not caught here and passes to the test.
    return fixedtext::failure(0, 0, "", "");
}

// Every record of in under "(I3,1X,A)", as "number:text".
std::vector<std::string> all_rows(input_file& in) {
    // The loop rests on read's result alone: a false one ends it and adds no row, so a file
    // without records gives an empty vector.
    std::vector<std::string> rows;
    int number = 0;
    std::string text;
    while (in.read("(I3,1X,A)", number, text)) rows.push_back(std::to_string(number) + ":" + text);
    return rows;
}

// The three line endings differ on purpose: a bare LF, a CR with LF, and the end of the file. The
// expected "2:two" shows that the CR does not become part of the text.
const std::string table = "  1 one\n  2 two\r\n  3 three";  // the last record without its LF
const std::vector<std::string> table_rows = {"1:one", "2:two", "3:three"};

TEST(input_file, reads_every_record_of_a_path_then_gives_false) {
    const test_support::temporary_folder folder;
    test_support::write_file(folder / "t.txt", table);
    input_file in{folder.path() / "t.txt", failure_mode::throw_exception};
    EXPECT_EQ(all_rows(in), table_rows);
    // The read that met the end is not counted: four reads, three records.
    EXPECT_EQ(in.records_read(), 3);
    // A value that differs from anything in the table, so a stray store would show.
    int n = 7;
    EXPECT_FALSE(in.read("(I3)", n));  // and again, without touching the target
    EXPECT_EQ(n, 7);

    test_support::write_file(folder / "empty.txt", "");
    input_file empty{folder.path() / "empty.txt", failure_mode::throw_exception};
    // No bytes means no record at all, rather than one empty record.
    EXPECT_FALSE(empty.read("(I3)", n));
    // A file that ends with its LF has no record after it.
    test_support::write_file(folder / "lf.txt", "  5\n");
    input_file ended{folder.path() / "lf.txt", failure_mode::throw_exception};
    EXPECT_TRUE(ended.read("(I3)", n));
    EXPECT_EQ(n, 5);
    EXPECT_FALSE(ended.read("(I3)", n));
}

TEST(input_file, reads_a_c_stream_from_its_position_and_leaves_it_open) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    // The extra line is consumed below by fgets, so the rows match only if reading starts at the
    // stream's position and not at the file's start.
    std::fputs(("skipped\n" + table).c_str(), stream);
    std::rewind(stream);
    char first_record[16] = {};
    // For so small a file the C library normally takes all of it into its buffer here, which
    // leaves the descriptor's own offset at the end. Reading the descriptor directly would then
    // miss the table.
    ASSERT_NE(std::fgets(first_record, sizeof first_record, stream), nullptr);  // now in the stream's buffer
    {
        // The inner block destroys the reader before the checks below, which ask what its
        // destructor did to the stream.
        input_file in{stream, failure_mode::throw_exception};
        EXPECT_EQ(all_rows(in), table_rows);
    }
    EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0);  // still open
    EXPECT_EQ(std::fclose(stream), 0);
}

TEST(input_file, reads_a_lent_descriptor_from_its_position_and_leaves_it_open) {
    const test_support::temporary_folder folder;
    // The four x's fill offsets 0 to 3, so the lseek to 4 lands on the first byte of the table. A
    // reader that went back to the start would meet "xxx" where I3 wants a number.
    test_support::write_file(folder / "t.txt", "xxxx" + table);
    const int fd = ::open((folder / "t.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    {
        input_file in{fixedtext::lent_descriptor{fd}, failure_mode::throw_exception};
        EXPECT_EQ(all_rows(in), table_rows);
    }
    // F_GETFD gives -1 for a descriptor that is not open, so this asks about its state without
    // changing it.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);

    // A pipe hands its bytes over in pieces; records that span them come whole.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Longer than the 65536 bytes a Linux pipe holds by default: the writes must run on a thread
    // of their own, or they would block before any reading began.
    const std::string long_text(100000, 'q');
    // Closing the write end after the loop is what gives the reader its end of file; with that end
    // open, the last read would wait for ever.
    std::thread writer([&] {
        const std::string bytes = "  1 " + long_text + "\n  2 b\n";
        std::size_t done = 0;
        while (done < bytes.size()) {
            // At most 777 bytes a write: record 1 takes 100005 bytes with its LF, so 128 full
            // pieces carry 99456 of them, and the last piece of 555 holds the rest of it and all
            // of record 2.
            const ssize_t put = ::write(ends[1], bytes.data() + done, std::min<std::size_t>(bytes.size() - done, 777));
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        ::close(ends[1]);
    });
    {
        input_file in{fixedtext::lent_descriptor{ends[0]}, failure_mode::throw_exception};
        EXPECT_EQ(all_rows(in), (std::vector<std::string>{"1:" + long_text, "2:b"}));
    }
    // The lambda uses ends and long_text by reference, and destroying a thread not yet joined ends
    // the process, so the join comes before this scope closes.
    writer.join();
    ::close(ends[0]);
}

TEST(input_file, a_record_longer_than_the_buffer_comes_whole) {
    const test_support::temporary_folder folder;
    const std::string wide(300000, 'w');
    // A long record stands at both ends: the first is ended by its LF, the last by the end of the
    // file. The short one between them shows that what follows a long record is kept.
    test_support::write_file(folder / "t.txt", "  1 " + wide + "\n  2 x\n  3 " + wide);
    input_file in{folder.path() / "t.txt", failure_mode::throw_exception};
    EXPECT_EQ(all_rows(in), (std::vector<std::string>{"1:" + wide, "2:x", "3:" + wide}));
}

TEST(input_file, failures_name_the_record_from_the_first_of_the_file) {
    const test_support::temporary_folder folder;
    test_support::write_file(folder / "t.txt", "  1\n  2\n  x\n  4\n  5\n");
    input_file in{folder.path() / "t.txt", failure_mode::throw_exception};
    int a = 0, b = 0;
    EXPECT_TRUE(in.read("(I3)", a));
    EXPECT_TRUE(in.read("(I3)", a));
    fixedtext::failure f = failure_of([&] { in.read("(I3)", a); });
    // Only the first line of the message is compared; the rest is cut at its first LF.
    EXPECT_EQ(f.message().substr(0, f.message().find('\n')), "Bad value during integer read (record 3, column 1)");
    // The failing record is consumed; the next read takes the one after it.
    EXPECT_TRUE(in.read("(I3)", a));
    EXPECT_EQ(a, 4);
    // A record asked for beyond the last in the middle of a statement: "End of file".
    f = failure_of([&] { in.read("(I3/I3)", a, b); });
    // The slash asks for a second record in one statement. Record 5 serves the first I3 and
    // nothing is left for the second, so this is a failure, whereas a read that finds the end
    // before its first record gives false.
    EXPECT_EQ(f.code(), fixedtext::end_of_file_failure);
    EXPECT_EQ(f.message(), "End of file");
    // The item edited before the failure keeps its new value.
    EXPECT_EQ(a, 5);
    EXPECT_FALSE(in.read("(I3)", a));
}

TEST(input_file, opens_refused_by_the_system_fail_by_their_cause) {
    const test_support::temporary_folder folder;
    const std::string missing = folder / "missing.txt";
    fixedtext::failure f = failure_of([&] { input_file in{missing, failure_mode::throw_exception}; });
    EXPECT_EQ(f.code(), fixedtext::os_failure);
    EXPECT_EQ(f.message(), "File '" + missing + "' does not exist");
    f = failure_of([&] { input_file in{folder.path(), failure_mode::throw_exception}; });
    const std::string folder_name = folder.path().string();
    EXPECT_EQ(f.message(), std::string("'").append(folder_name).append("' is a directory"));
    // The cast gives the null pointer the stream's type, which picks that constructor.
    f = failure_of([&] { input_file in{static_cast<std::FILE*>(nullptr), failure_mode::throw_exception}; });
    EXPECT_EQ(f.message(), "Bad file descriptor");
    // A descriptor that is not open fails at the first read.
    input_file closed{fixedtext::lent_descriptor{1000}, failure_mode::throw_exception};
    int n = 0;
    f = failure_of([&] { closed.read("(I3)", n); });
    EXPECT_EQ(f.message(), "Bad file descriptor");
}

TEST(input_file, moves_hand_the_file_over_and_a_closed_object_fails) {
    const test_support::temporary_folder folder;
    test_support::write_file(folder / "t.txt", table);
    input_file first{folder.path() / "t.txt", failure_mode::throw_exception};
    int n = 0;
    std::string text;
    EXPECT_TRUE(first.read("(I3,1X,A)", n, text));
    // One record is already read: the position moves along with the file, so second goes on at
    // "two".
    input_file second = std::move(first);
    EXPECT_FALSE(first.is_open());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_TRUE(second.is_open());
    EXPECT_TRUE(second.read("(I3,1X,A)", n, text));
    EXPECT_EQ(text, "two");
    const fixedtext::failure f = failure_of([&] { first.read("(I3)", n); });  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(f.message(), "Unit is not connected");
    second.close();
    EXPECT_FALSE(second.is_open());
    // Assigning to a closed object makes it usable again, and the fresh reader starts at record 1.
    second = input_file{folder.path() / "t.txt", failure_mode::throw_exception};
    EXPECT_EQ(all_rows(second), table_rows);
}

TEST(input_file, fails_in_its_own_mode_whatever_the_thread_has) {
    const test_support::temporary_folder folder;
    test_support::write_file(folder / "t.txt", "  x\n");
    // If the reader followed the thread's mode, the bad value below would end the test process
    // instead of throwing.
    const fixedtext::scoped_failure_mode thread_mode(failure_mode::end_process);
    input_file in{folder.path() / "t.txt", failure_mode::throw_exception};
    int n = 0;
    const fixedtext::failure f = failure_of([&] { in.read("(I3)", n); });
    EXPECT_EQ(f.code(), fixedtext::read_value_failure);
    EXPECT_EQ(fixedtext::current_failure_mode(), failure_mode::end_process);
}

}  // namespace

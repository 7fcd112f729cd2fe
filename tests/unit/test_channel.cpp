// SPDX-License-Identifier: MIT
// Channels: files cut after their first record, buffering, the record frame, open refusals and
// write failures, checked against real files in temporary directories.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/record.hpp"
#include "platform/system_calls.hpp"
#include "shared/process.hpp"
#include "stream/stream.hpp"
#include "support/captured_failures.hpp"
#include "support/child_process.hpp"
#include "support/temporary_folder.hpp"
#include "support/unprivileged.hpp"

namespace {

using fixedtext::statement;
using test_support::read_file;
namespace fs = std::filesystem;

// Expected file text for records first to last, in the layout the probe and the fixture write: a
// blank, the text and a newline. records(1, 2) gives " record 1\n record 2\n", and last below
// first gives the empty string.
std::string records(int first, int last) {
    std::string text;
    for (int k = first; k <= last; ++k) text += " record " + std::to_string(k) + "\n";
    return text;
}

// In-process statements on file channels; a failure would come back as a process_exit.
class file_channel : public captured_failures::fixture {
protected:
    // The unit is closed here even when the test closed it already, since closing an unconnected
    // unit does nothing. This override hides the base version, so that one has to be called by
    // name. The report is read last, so a failure raised by this final close is counted too.
    void TearDown() override {
        fixedtext::st_close(statement{unit, "t", 99, {}});
        fixture::TearDown();
        EXPECT_EQ(captured_failures::report(), "");
    }

    void open(const std::string& name) { fixedtext::st_open(statement{unit, "t", 1, name}); }
    // The text is passed without its leading blank or terminator; write_text_record adds both.
    void text(std::string_view t) { fixedtext::write_text_record(statement{unit, "t", 2, {}}, t); }
    void record(int k) { text("record " + std::to_string(k)); }
    void close() { fixedtext::st_close(statement{unit, "t", 3, {}}); }

    static constexpr std::int32_t unit = 1;
    // Declared before path, because members are initialised in declaration order and path is built
    // from dir.
    test_support::temporary_folder dir;
    const std::string path = dir / "30.dat";
};

TEST_F(file_channel, stale_content_is_cut_after_the_first_record) {
    struct row {
        const char* what;
        bool exists;
        std::string old_content;
        std::string after_first_record;  // what the file holds once the first statement ended
    };
    // What decides is whether the old file held anything, not whether it was longer than the new
    // record. "x\n" has 2 bytes against the 10 of " record 1\n", and the record still reaches the
    // file at once. An empty or new file has nothing to cut, so its first record waits in the
    // buffer.
    const row rows[] = {
        {"longer old file", true, records(1, 50) + records(1, 50), records(1, 1)},
        {"shorter old file", true, "x\n", records(1, 1)},
        {"old file without a final terminator", true, "abcdefghijklmnopq", records(1, 1)},
        // Never cut: the records all arrive at the close.
        {"empty old file", true, "", ""},
        {"new file", false, "", ""},
    };
    for (const row& r : rows) {
        // The row without an old file relies on the unlink that ends each round; otherwise it
        // would find the previous row's records.
        if (r.exists) test_support::write_file(path, r.old_content);
        open(path);
        record(1);
        EXPECT_EQ(read_file(path), r.after_first_record) << r.what;
        record(2);
        record(3);
        // Records 2 and 3 leave the file as it was: the early write-out happens for the first
        // record of a connection and later ones wait for the close.
        EXPECT_EQ(read_file(path), r.after_first_record) << r.what;
        close();
        EXPECT_EQ(read_file(path), records(1, 3)) << r.what;
        ::unlink(path.c_str());
    }
}

TEST_F(file_channel, open_and_close_without_a_record_keeps_the_old_content) {
    // The length is given because the text contains a null byte, at which a plain C string would
    // end. The 25 bytes are 9 for the first line, 13 for "no terminator", the null, 0xff and the
    // literal's own closing null.
    const std::string old_content = std::string("line one\nno terminator\0\xff", 25);
    test_support::write_file(path, old_content);
    open(path);
    close();
    // Opening alone must not truncate. The cut belongs to the first completed record, and there
    // was none here.
    EXPECT_EQ(read_file(path), old_content);
}

// The umask decides for group and others; the owner always reads and writes what it created.
TEST_F(file_channel, created_file_mode_follows_the_umask_but_keeps_the_owners_read_and_write) {
    // The expected mode is 0666 without the umask bits, with 0600 then put back. For umask 0277,
    // 0666 less 0277 is 0400, and the owner's bits make it 0600; for 0027 it is 0640 and nothing
    // needs adding.
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{0, 0666}, {022, 0644}, {0277, 0600}, {0777, 0600}, {0027, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        ::unlink(path.c_str());
        // The umask belongs to the whole process, so it is set just around the open and put back
        // before anything else is created.
        const mode_t previous = ::umask(c.umask);
        // The three trailing blanks are not part of the name; the check after the loop confirms
        // that no file with blanks in its name appeared.
        open(path + "   ");
        ::umask(previous);
        record(1);
        close();
        struct stat info;
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // st_mode also carries the file type, so the mask keeps just the permission bits.
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        EXPECT_EQ(read_file(path), records(1, 1));
    }
    EXPECT_FALSE(fs::exists(path + "   "));
    EXPECT_EQ(read_file(path), records(1, 1));
}

// Quotes, tabs, leading and trailing blanks and the empty text must all pass through as they are.
// The row of 70000 characters is far larger than the channel's buffer, so it also checks that a
// record is not split or shortened on that way.
TEST_F(file_channel, text_record_is_one_blank_and_the_text_unchanged) {
    const struct {
        std::string text;
        std::string written;
    } rows[] = {
        {"set xlabel 'os x [-]'", " set xlabel 'os x [-]'\n"},
        {"set grid", " set grid\n"},
        {"", " \n"},
        {"  kept blanks  ", "   kept blanks  \n"},
        {"say \"it's\"\ttab", " say \"it's\"\ttab\n"},
        {std::string(70000, 'q'), " " + std::string(70000, 'q') + "\n"},
    };
    std::string expected;
    open(path);
    // The rows share one connection, so the file has to hold their records one after another in
    // the same order.
    for (const auto& r : rows) {
        text(r.text);
        expected += r.written;
    }
    close();
    const std::string written = read_file(path).value_or("");
    EXPECT_EQ(written, expected);
    // The first record in the file: its blank, 21 characters and the terminator.
    EXPECT_EQ(written.find('\n') + 1, 23u);
}

TEST_F(file_channel, format_reversion_ends_a_record_and_the_first_record_cuts_at_once) {
    test_support::write_file(path, std::string(300, 'o') + "\n");
    open(path);
    // One statement object is passed to each call from st_write to st_write_done, since together
    // they make up a single write statement.
    const statement s{unit, "t", 5, {}};
    fixedtext::st_write(s);
    // write_block hands out room for the given number of bytes in the record being built, and the
    // caller fills it. The bytes become a record when st_next_record or st_write_done ends it.
    std::memcpy(fixedtext::write_block(s, 2), "ab", 2);
    fixedtext::st_next_record(s);
    // The first completed record cuts the stale content while the statement goes on.
    EXPECT_EQ(read_file(path), "ab\n");
    std::memcpy(fixedtext::write_block(s, 3), "cde", 3);
    fixedtext::st_next_record(s);
    fixedtext::st_write_done(s);  // the record after the last reversion is empty
    close();
    // Three terminators: two from st_next_record and one from st_write_done, which ends a record
    // even when nothing was put in it.
    EXPECT_EQ(read_file(path), "ab\ncde\n\n");
}

// Counts the bytes around the limit: 81 records make 81 * 101 = 8181 bytes and fit in 8192, while
// an 82nd would need 8282.
TEST_F(file_channel, buffer_of_8192_bytes_is_written_out_when_it_cannot_take_a_record) {
    const std::string line(99, 'r');  // 101 bytes a record with its blank and terminator
    open(path);
    for (int k = 1; k <= 81; ++k) text(line);
    EXPECT_EQ(read_file(path), "");  // 8181 bytes wait
    // The 82nd record finds 11 bytes of room. The 81 waiting records go out first and it then
    // waits alone, so the file ends at a record boundary rather than in the middle of a line.
    text(line);
    EXPECT_EQ(read_file(path).value_or("").size(), 81u * 101u);
    fixedtext::flush_all_channels();
    EXPECT_EQ(read_file(path).value_or("").size(), 82u * 101u);
    close();
    std::string all;
    for (int k = 0; k < 82; ++k) all += " " + line + "\n";
    EXPECT_EQ(read_file(path), all);
}

// The limit is half the buffer: 4096 of 8192 bytes still wait, one byte more does not.
TEST_F(file_channel, large_record_into_an_empty_buffer_goes_straight_to_the_file) {
    open(path);
    text(std::string(4094, 's'));  // 4096 bytes: buffered
    EXPECT_EQ(read_file(path), "");
    // Empties the buffer, because the direct path is taken here by a record that finds nothing
    // waiting before it.
    fixedtext::flush_all_channels();
    text(std::string(4095, 't'));  // 4097 bytes into an empty buffer: written at once
    EXPECT_EQ(read_file(path).value_or("").size(), 4096u + 4097u);
    close();
    EXPECT_EQ(read_file(path), " " + std::string(4094, 's') + "\n " + std::string(4095, 't') + "\n");
}

TEST_F(file_channel, connected_number_can_be_connected_again) {
    const std::string other = dir / "30.plt";
    open(path);
    record(1);
    open(other);  // replaces the first connection, which is closed with its records
    record(2);
    // Read before any close of the unit, so the record can have reached the file only through the
    // second open.
    EXPECT_EQ(read_file(path), records(1, 1));
    close();
    open(path);
    record(3);
    close();
    // The reconnected file starts afresh: record 3 replaces record 1 instead of following it.
    EXPECT_EQ(read_file(path), records(3, 3));
    EXPECT_EQ(read_file(other), records(2, 2));
    close();  // not connected: nothing happens
}

// Counts format parses through the test seam. The expected total goes 1 for the first format, 2
// for the second, 3 for the other channel and 4 after the reconnection, with repeated uses in
// between adding nothing.
TEST_F(file_channel, format_cache_belongs_to_the_channel) {
    const statement s{unit, "t", 6, {}};
    const statement other{2, "t", 7, {}};
    const auto parses = [] { return fixedtext::test_seam::format_parses(); };
    const auto write = [](const statement& on, std::string_view format) {
        fixedtext::format_record(on, format, {0.5f});
    };
    open(path);
    // The counter may already have been moved by other tests in this process, so the checks
    // compare differences from here.
    const std::uint64_t before = parses();
    write(s, "(F4.1)");
    write(s, "(F4.1)");
    EXPECT_EQ(parses() - before, 1u);  // parsed once for the connection, then reused
    write(s, "(F5.1)");
    // Back to the first format: it must still be cached, since the second one did not push it out.
    write(s, "(F4.1)");
    EXPECT_EQ(parses() - before, 2u);  // a second format takes its own slot

    // Another channel has a cache of its own, and its use leaves this one's alone.
    fixedtext::st_open(statement{2, "t", 7, dir / "30.plt"});
    // The same format text is parsed again on unit 2, which shows that the cache is not shared
    // between channels.
    write(other, "(F4.1)");
    EXPECT_EQ(parses() - before, 3u);
    write(s, "(F4.1)");
    EXPECT_EQ(parses() - before, 3u);
    fixedtext::st_close(other);

    // A new connection of the same number starts with an empty cache.
    close();
    open(path);
    write(s, "(F4.1)");
    EXPECT_EQ(parses() - before, 4u);
    close();
    // One line, because the last connection cut what the earlier one wrote. F4.1 puts 0.5 in a
    // field of four characters, so the blank is padding and not the blank of a text record.
    EXPECT_EQ(read_file(path), " 0.5\n");
}

// Stand-in system calls: a memory file that takes at most three bytes a call and is
// interrupted every other call, or one that is full.
struct memory_descriptor {
    std::string content;
    // Counts refused calls too, and its parity decides which calls are interrupted: the first
    // succeeds, the second does not.
    int calls = 0;
    bool full = false;
    std::vector<int> closed;
    // A copy of the content from just before each length change, which shows what had been written
    // by then.
    std::vector<std::string> content_at_set_length;
    int signals_held = 0;  // hold_signals less release_signals so far
    // One entry for each write call, telling whether the signals were held at that moment.
    std::vector<bool> held_at_write;
};
memory_descriptor* device = nullptr;

// Seven bytes need five calls: 3 taken, interrupted, 3 taken, interrupted, 1 taken. A caller that
// gave up on EINTR or took a short count for the whole would lose bytes. The full state is tested
// before the parity, so a full device answers ENOSPC on even calls as well.
long stand_in_write(int, const void* data, std::size_t size, int* error) {
    ++device->calls;
    device->held_at_write.push_back(device->signals_held > 0);
    if (device->full) {
        *error = ENOSPC;
        return -1;
    }
    if (device->calls % 2 == 0) {
        *error = EINTR;
        return -1;
    }
    const std::size_t taken = size < 3 ? size : 3;
    device->content.append(static_cast<const char*>(data), taken);
    return static_cast<long>(taken);
}
int stand_in_set_length(int, fixedtext::platform::file_offset length, int*) {
    device->content_at_set_length.push_back(device->content);
    // Like the real call, this shortens the content or extends it with null bytes.
    device->content.resize(static_cast<std::size_t>(length));
    return 0;
}
int stand_in_close(int fd, int*) {
    device->closed.push_back(fd);
    return 0;
}

// A counter rather than a flag, so that a hold without its release leaves it above zero at the end
// of a test.
void stand_in_hold_signals(fixedtext::platform::held_signals*) { ++device->signals_held; }
void stand_in_release_signals(const fixedtext::platform::held_signals*) { --device->signals_held; }

fixedtext::platform::system_calls stand_in_calls() {
    // Starts from the platform's own table, so the calls not assigned below stay real.
    fixedtext::platform::system_calls calls = fixedtext::platform::platform_system_calls;
    calls.write = stand_in_write;
    calls.hold_signals = stand_in_hold_signals;
    calls.release_signals = stand_in_release_signals;
    calls.truncate = stand_in_set_length;
    calls.close = stand_in_close;
    return calls;
}

class stream_over_stand_in : public ::testing::Test {
protected:
    // The fixture's members are already built at this point. Clearing the pointer in TearDown
    // keeps it from outliving the memory it points to.
    void SetUp() override { device = &memory; }
    void TearDown() override { device = nullptr; }

    std::unique_ptr<fixedtext::stream> make(bool buffered) {
        fixedtext::stream_shape shape;
        shape.buffered = buffered;
        shape.length = 0;
        return fixedtext::make_stream(42, shape);
    }
    memory_descriptor memory;
    // Declared before replaced, which is built from it. Members are destroyed in reverse order, so
    // this table also outlasts the replacement.
    const fixedtext::platform::system_calls calls = stand_in_calls();
    const fixedtext::platform::replaced_system_calls replaced{calls};
};

TEST_F(stream_over_stand_in, partial_and_interrupted_writes_are_continued) {
    for (const bool buffered : {false, true}) {
        // Assigned in place: device keeps pointing at the same object, now with its call count
        // back at zero.
        memory = memory_descriptor{};
        auto s = make(buffered);
        int error = 0;
        const std::string big(5000, 'b');
        ASSERT_EQ(s->write("hello, ", 7, &error), 0);
        ASSERT_EQ(s->write("world\n", 6, &error), 0);
        // The 7 + 6 bytes are still waiting in a buffered stream and have all arrived in an
        // unbuffered one.
        EXPECT_EQ(memory.content.size(), buffered ? 0u : 13u);
        ASSERT_EQ(s->write(big.data(), big.size(), &error), 0);
        // The position counts every byte the stream accepted, 13 + 5000, and does not depend on
        // buffering.
        EXPECT_EQ(s->tell(), 5013);
        // Cutting at the stream's own position must remove nothing it wrote, so waiting bytes have
        // to go out before the length is set.
        ASSERT_EQ(s->truncate(s->tell(), &error), 0);
        ASSERT_EQ(s->close(&error), 0);
        EXPECT_EQ(memory.content, "hello, world\n" + big);
        // The cut sees every byte written before it.
        EXPECT_EQ(memory.content_at_set_length, std::vector<std::string>{memory.content});
        EXPECT_EQ(memory.closed, std::vector<int>{42});
    }
}

// A kill during a write-out to a regular file would leave part of a record (the system stops a
// write at a page boundary): the signals sent to end a process wait for the write-out. Not for a
// pipe or a terminal, which may wait for their reader, nor for a record larger than the buffer.
TEST_F(stream_over_stand_in, write_outs_to_a_regular_file_hold_back_the_signals_that_end_a_process) {
    // The record sizes lie on both sides of the 8192-byte buffer. 200 records of 100 bytes fill it
    // more than once before the close; 6000 bytes pass half of it but stay below its size and are
    // held; 9000 exceed it and are not.
    const struct {
        const char* what;
        bool special;
        bool buffered;
        std::size_t record;
        int records;
        bool held;
    } rows[] = {
        {"regular file, full buffers", false, true, 100, 200, true},
        {"regular file, a record alone beyond half the buffer", false, true, 6000, 2, true},
        {"regular file, a record larger than the buffer", false, true, 9000, 1, false},
        {"pipe", true, true, 100, 200, false},
        {"terminal", true, false, 100, 3, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        memory = memory_descriptor{};
        fixedtext::stream_shape shape;
        shape.buffered = r.buffered;
        shape.special = r.special;
        // A pipe or terminal has no length, which the shape expresses as -1; 0 stands for an empty
        // regular file.
        shape.length = r.special ? -1 : 0;
        auto s = fixedtext::make_stream(42, shape);
        // The newline is counted in the record size, hence one character less of filler.
        const std::string record = std::string(r.record - 1, 'r') + "\n";
        int error = 0;
        for (int k = 0; k < r.records; ++k) ASSERT_EQ(s->write(record.data(), record.size(), &error), 0);
        ASSERT_EQ(s->close(&error), 0);
        EXPECT_EQ(memory.content.size(), r.record * static_cast<std::size_t>(r.records));
        // Without any write the loop below would have nothing to compare and would pass.
        ASSERT_FALSE(memory.held_at_write.empty());
        // A partial or interrupted write needs several calls, and the signals must stay held
        // across all of them, not just the first.
        for (const bool held : memory.held_at_write) EXPECT_EQ(held, r.held);
        // Each hold was matched by a release, so no signal stays blocked after the close.
        EXPECT_EQ(memory.signals_held, 0);
    }
}

TEST_F(stream_over_stand_in, unbuffered_stream_hands_each_write_over_at_once) {
    auto s = make(false);
    int error = 0;
    ASSERT_EQ(s->write("ab", 2, &error), 0);
    EXPECT_EQ(memory.content, "ab");
    EXPECT_EQ(memory.calls, 1);
}

TEST_F(stream_over_stand_in, failed_write_out_is_reported_once_and_closing_releases_the_descriptor) {
    auto s = make(true);
    int error = 0;
    ASSERT_EQ(s->write("waiting", 7, &error), 0);
    // The device fills up after the bytes were accepted, so the write succeeded and the failure
    // comes up at the flush.
    memory.full = true;
    EXPECT_EQ(s->flush(&error), -1);
    EXPECT_EQ(error, ENOSPC);
    error = 0;
    EXPECT_EQ(s->flush(&error), 0);  // the bytes that failed are not retried
    ASSERT_EQ(s->write("more", 4, &error), 0);
    // The close has to write out "more", which fails, yet it still closes descriptor 42 and sets
    // fd to -1, so it cannot be closed a second time.
    EXPECT_EQ(s->close(&error), -1);
    EXPECT_EQ(error, ENOSPC);
    EXPECT_EQ(memory.closed, std::vector<int>{42});
    EXPECT_EQ(s->fd, -1);

    // Without a buffer there is no later moment to report at, so the write itself returns the
    // failure.
    auto direct = make(false);
    EXPECT_EQ(direct->write("x", 1, &error), -1);
    EXPECT_EQ(error, ENOSPC);
}

// Regular files and pipes are buffered and terminals are not; pipes and terminals count as
// special. A length is known for the regular file alone.
TEST(stream_shape, follows_the_kind_of_descriptor) {
    test_support::temporary_folder dir;
    test_support::write_file(dir / "f", "12345");
    const int file = ::open((dir / "f").c_str(), O_RDONLY);
    const fixedtext::stream_shape of_file = fixedtext::shape_of_descriptor(file);
    EXPECT_TRUE(of_file.buffered);
    EXPECT_FALSE(of_file.special);
    EXPECT_EQ(of_file.length, 5);
    ::close(file);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const fixedtext::stream_shape of_pipe = fixedtext::shape_of_descriptor(ends[1]);
    EXPECT_TRUE(of_pipe.buffered);
    EXPECT_TRUE(of_pipe.special);
    EXPECT_EQ(of_pipe.length, -1);
    ::close(ends[0]);
    ::close(ends[1]);

    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Skipping returns from the test, so this stands after the file and pipe checks, which have
    // run by then.
    if (terminal < 0) GTEST_SKIP() << "no pseudo-terminal here";
    // The follower side can be opened only after grantpt and unlockpt.
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int follower = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(follower, 0);
    EXPECT_FALSE(fixedtext::shape_of_descriptor(follower).buffered);
    EXPECT_TRUE(fixedtext::shape_of_descriptor(follower).special);
    ::close(follower);
    ::close(terminal);
}

TEST(platform_layer, working_directory_of_any_length_and_the_65_byte_query) {
    test_support::temporary_folder dir;
    // 200 + 1 + 200 characters below dir, so the path cannot fit in 65 bytes however short dir is.
    const std::string deep = dir.make_folder(std::string(200, 'p') + "/" + std::string(200, 'q')).string();
    std::string previous;
    // The working directory is shared by the whole process, so it is remembered here and restored
    // at the end.
    ASSERT_TRUE(fixedtext::process::working_directory(previous));

    char room[65];
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    std::string path;
    EXPECT_TRUE(fixedtext::process::working_directory(path));
    EXPECT_EQ(path, dir.path().string());
    // The 65 bytes include the terminating null, so dir's own path must have at most 64 characters
    // for this to hold.
    EXPECT_TRUE(fixedtext::process::working_directory(room, sizeof room));
    EXPECT_EQ(std::string(room), dir.path().string());

    ASSERT_EQ(::chdir(deep.c_str()), 0);
    EXPECT_TRUE(fixedtext::process::working_directory(path));
    EXPECT_EQ(path, deep);
    // A path that does not fit is refused with false, while the string version above returned the
    // same path in full.
    EXPECT_FALSE(fixedtext::process::working_directory(room, sizeof room));
    ASSERT_EQ(::chdir(previous.c_str()), 0);
}

TEST(platform_layer, command_runs_through_the_shell_and_is_waited_for) {
    test_support::temporary_folder dir;
    const std::string marker = dir / "ran";
    // The redirection and the semicolon need a shell. The result is a wait status rather than an
    // exit code, which is why it goes through WIFEXITED and WEXITSTATUS. The marker is read
    // straight after the call, so the command must have ended by then.
    const int status = fixedtext::process::run_command(("echo ran > '" + marker + "'; exit 3").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(read_file(marker), "ran\n");
}

// Whole processes through the probe: refusals, failures and what the files hold afterwards.

struct probe_row {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    // The complete standard error of the run, compared exactly; empty means that nothing may be
    // printed.
    std::string err;
};

// The probe as a child process in dir (none: the caller's folder).
test_support::launch probe_in(const fs::path& dir = {}) {
    test_support::launch how;
    how.program = FIXEDTEXT_BIN_DIR "/channel_probe";
    how.directory = dir.string();
    return how;
}

// The launch is taken by value, so one row's arguments do not stay in the caller's copy. A failed
// ASSERT leaves just this function, and the caller goes on with its next row.
void expect_run(const probe_row& r, test_support::launch how) {
    how.arguments = r.arguments;
    const test_support::ending end = test_support::run(how);
    ASSERT_TRUE(end.exited) << r.what << ": " << end.describe();
    EXPECT_EQ(end.status, r.status) << r.what;
    EXPECT_EQ(end.err, r.err) << r.what;
}

std::string failure_at(int line, const std::string& unit_part, const std::string& message) {
    return "At line " + std::to_string(line) + " of file probe" + unit_part + "\n" +
           "Tabrix runtime error: " + message + "\n";
}

TEST(channel_open, refusals_are_reported_by_cause) {
    test_support::temporary_folder dir;
    ::mkdir((dir / "sub").c_str(), 0755);
    test_support::write_file(dir / "a.dat", "old\n");
    ::symlink("a.dat", (dir / "link.dat").c_str());

    // The file name is empty because a refused open has not connected the unit to a file;
    // statements on a connected unit show its name.
    const std::string opening = " (unit = 1, file = '')";
    // The rows share one folder, so none may change a.dat. The row with link.dat shows that a file
    // is recognised by what it is and not by its name.
    const probe_row rows[] = {
        {"directory", {"open", "1", "sub"}, 2, failure_at(1, opening, "'sub' is a directory")},
        {"directory named with trailing blanks",
         {"open", "1", "sub  "},
         2,
         failure_at(1, opening, "'sub' is a directory")},
        {"missing directory in the path",
         {"open", "1", "nodir/30.dat"},
         2,
         failure_at(1, opening, "File 'nodir/30.dat' does not exist")},
        {"negative unit", {"open", "-3", "a.dat"}, 2, failure_at(1, "", "Bad unit number in OPEN statement")},
        {"one file on two channels",
         {"open", "1", "a.dat", "open", "2", "a.dat"},
         2,
         failure_at(2, " (unit = 2, file = '')", "File already opened in another unit")},
        {"one file under two names",
         {"open", "7", "a.dat", "open", "2", "link.dat"},
         2,
         failure_at(2, " (unit = 2, file = '')", "File already opened in another unit")},
        {"write on standard input",
         {"text", "5", "x"},
         2,
         failure_at(1, " (unit = 5, file = 'stdin')", "Cannot write to file opened for READ")},
        {"write on a unit never connected",
         {"text", "9", "x"},
         2,
         failure_at(1, " (unit = 9)", "Unit is not connected")},
    };
    test_support::launch how = probe_in(dir.path());
    for (const probe_row& r : rows) expect_run(r, how);
    // Several rows opened this file before they failed, and none completed a record, so it was
    // never cut.
    EXPECT_EQ(read_file(dir / "a.dat"), "old\n");
}

TEST(channel_open, name_of_258_characters_is_opened) {
    test_support::temporary_folder dir;
    const std::string directories = std::string(100, 'd') + "/" + std::string(100, 'e') + "/";
    ::mkdir((dir / std::string(100, 'd')).c_str(), 0755);
    ::mkdir((dir / directories).c_str(), 0755);
    // 100 + 1 + 100 + 1 = 202 characters of folders, and 56 more for the file make 258.
    const std::string name = directories + std::string(56, 'f');
    ASSERT_EQ(name.size(), 258u);
    test_support::launch how = probe_in(dir.path());
    expect_run({"258 characters", {"open", "1", name, "records", "1", "2", "close", "1"}, 0, ""}, how);
    EXPECT_EQ(read_file(dir / name), records(1, 2));
}

// A relative name of exactly `length` bytes: folders of 200 bytes below base, then a file name of
// what is left. Made, read and removed through descriptors, since base and the name together may
// be longer than the system takes in one path.
class deep_name {
public:
    deep_name(const fs::path& base, std::size_t length) {
        constexpr std::size_t folder_length = 200;
        // Keeps the file name between 16 and 216 bytes, within the 255 that common file systems
        // allow. For 259, 243 / 201 gives one folder and a file name of 58 bytes; for 1000 there
        // are four folders and 196 bytes left. The length must be at least 16, since the
        // subtraction is unsigned.
        const std::size_t folder_count = (length - 16) / (folder_length + 1);
        levels_.push_back(::open(base.c_str(), O_DIRECTORY | O_RDONLY));
        for (std::size_t k = 0; k < folder_count; ++k) {
            // 199 equal characters and a letter that changes with the level, 200 bytes in all.
            folders_.push_back(std::string(folder_length - 1, 'd') + static_cast<char>('a' + k % 26));
            ::mkdirat(levels_.back(), folders_.back().c_str(), 0755);
            // Each folder is opened relative to the one above it, so no call here sees more than
            // one name at a time.
            levels_.push_back(::openat(levels_.back(), folders_.back().c_str(), O_DIRECTORY | O_RDONLY));
            name_ += folders_.back() + "/";
        }
        // The name is only computed; creating the file is left to the probe.
        file_ = std::string(length - name_.size(), 'f');
        name_ += file_;
    }
    ~deep_name() {
        ::unlinkat(levels_.back(), file_.c_str(), 0);
        // Goes from the innermost folder outwards, since a folder must be empty to be removed.
        // levels_[k + 1] is folder k itself and levels_[k] the one it lies in, which has to be
        // still open for the removal. The condition tests k before lowering it, so the unsigned
        // index ends at 0 without wrapping.
        for (std::size_t k = folders_.size(); k-- > 0;) {
            ::close(levels_[k + 1]);
            ::unlinkat(levels_[k], folders_[k].c_str(), AT_REMOVEDIR);
        }
        ::close(levels_.front());
    }
    // A copy would close the same descriptors and remove the same folders a second time.
    deep_name(const deep_name&) = delete;
    deep_name& operator=(const deep_name&) = delete;

    const std::string& name() const { return name_; }
    // The file's bytes, or "(none)" when there is no such file.
    std::string contents() const {
        const int fd = ::openat(levels_.back(), file_.c_str(), O_RDONLY);
        if (fd < 0) return "(none)";
        std::string text;
        char room[256];
        for (long got; (got = ::read(fd, room, sizeof room)) > 0;) text.append(room, static_cast<std::size_t>(got));
        ::close(fd);
        return text;
    }

private:
    std::vector<int> levels_;  // the descriptor of base, then of each folder
    // folders_[k] lies in levels_[k] and is open as levels_[k + 1], so levels_ has one entry more.
    std::vector<std::string> folders_;
    std::string file_;
    std::string name_;
};

TEST(channel_open, every_name_the_system_takes_is_opened_and_a_longer_one_refused_by_it) {
    test_support::temporary_folder dir;
    // Linux takes a path of PATH_MAX - 1 bytes; each name in it as long as the file system says.
    constexpr std::size_t longest_path = PATH_MAX - 1;
    // The limit for a single name depends on the file system, so it is asked for the folder in
    // use.
    const auto longest_in_folder = static_cast<std::size_t>(::pathconf(dir.path().c_str(), _PC_NAME_MAX));
    const std::string too_long = std::strerror(ENAMETOOLONG);
    struct length_row {
        std::size_t length;
        bool deep;  // through folders; else one name in dir
        std::string err;
    };
    // Both limits are tested on each side: the longest whole path and one byte more, the longest
    // single name and one byte more.
    const length_row rows[] = {
        {259, true, ""},
        {317, true, ""},
        {1000, true, ""},
        {longest_path, true, ""},
        {longest_in_folder, false, ""},
        {longest_path + 1, true, failure_at(1, " (unit = 1, file = '')", too_long)},
        {longest_in_folder + 1, false, failure_at(1, " (unit = 1, file = '')", too_long)},
    };
    test_support::launch how = probe_in(dir.path());
    for (const length_row& r : rows) {
        SCOPED_TRACE(r.length);
        const int status = r.err.empty() ? 0 : 2;
        // "(none)" is also what contents() returns without a file, so a refused name must leave
        // nothing behind.
        const std::string written = r.err.empty() ? records(1, 2) : "(none)";
        if (r.deep) {
            const deep_name named(dir.path(), r.length);
            ASSERT_EQ(named.name().size(), r.length);
            // The two trailing blanks do not count towards the length: the longest path is still
            // accepted with them. The name is relative to dir, where the probe runs, so the length
            // of dir's own path does not matter.
            expect_run({"deep", {"open", "1", named.name() + "  ", "records", "1", "2", "close", "1"}, status, r.err},
                       how);
            EXPECT_EQ(named.contents(), written);
        } else {
            const std::string name(r.length, 'n');
            expect_run({"flat", {"open", "1", name, "records", "1", "2", "close", "1"}, status, r.err}, how);
            EXPECT_EQ(read_file(dir / name).value_or("(none)"), written);
        }
    }
}

TEST(channel_open, permissions_are_checked_as_an_unprivileged_user) {
    test_support::temporary_folder dir;
    // Open to everyone, so the refusals below come from the individual files and the closed
    // folder.
    fs::permissions(dir.path(), fs::perms(0777));
    test_support::write_file(dir / "30.dat", records(1, 5), fs::perms(0644));   // root's: read only for nobody
    test_support::write_file(dir / "secret.dat", "secret\n", fs::perms(0000));  // nothing for nobody
    test_support::write_file(dir / "drop.dat", "", fs::perms(0622));            // write only for nobody
    dir.make_folder("closed");                                                  // nobody cannot create in it

    const probe_row rows[] = {
        {"read-only file fails at its first write",
         {"open", "1", "30.dat", "records", "1", "1", "close", "1"},
         2,
         failure_at(2, " (unit = 1, file = '30.dat')", "Cannot write to file opened for READ")},
        {"no access at all",
         {"open", "1", "secret.dat"},
         2,
         failure_at(1, " (unit = 1, file = '')", "Permission denied trying to open file 'secret.dat'")},
        {"cannot create",
         {"open", "1", "closed/new.dat"},
         2,
         failure_at(1, " (unit = 1, file = '')", "Permission denied trying to open file 'closed/new.dat'")},
        {"write-only file takes records", {"open", "1", "drop.dat", "records", "1", "2", "close", "1"}, 0, ""},
    };
    // nobody runs a copy of the probe: the build tree may lie where nobody cannot reach.
    test_support::temporary_folder bin;
    test_support::launch how = probe_in(dir.path());
    how.program = test_support::reachable_copy(how.program, bin.path());
    how.unprivileged = true;
    for (const probe_row& r : rows) expect_run(r, how);
    // The refused write did not cut the file either.
    EXPECT_EQ(read_file(dir / "30.dat"), records(1, 5));
    EXPECT_FALSE(fs::exists(dir / "closed/new.dat"));
    EXPECT_EQ(read_file(dir / "drop.dat"), records(1, 2));
}

TEST(channel_open, standard_output_redirected_into_the_file_does_not_stop_the_open) {
    test_support::temporary_folder dir;
    test_support::launch how = probe_in(dir.path());
    // The same file is already open as the probe's standard output, and this must not count as a
    // file opened in another unit.
    how.out = test_support::output::file(dir / "30.dat");
    expect_run({"stdout into the file", {"open", "1", "30.dat", "text", "1", "abc", "close", "1"}, 0, ""}, how);
    EXPECT_EQ(read_file(dir / "30.dat"), " abc\n");
}

TEST(channel_open, file_never_takes_a_standard_descriptor) {
    test_support::temporary_folder dir;
    test_support::launch how = probe_in(dir.path());
    // The system hands out the lowest free descriptor, so with 1 closed a plain open would return
    // 1.
    how.out = test_support::output::closed();
    // Had the file been given descriptor 1, the console record would have landed in it.
    expect_run({"descriptor 1 closed",
                {"open", "1", "30.dat", "text", "6", "console", "text", "1", "file", "close", "1"},
                2,
                "Tabrix runtime error: " + std::string(std::strerror(EBADF)) + " (record 1 was not written)\n"},
               how);
    // The file holds its own record and not "console", whose failure with EBADF is reported at
    // exit and gives status 2.
    EXPECT_EQ(read_file(dir / "30.dat"), " file\n");
}

TEST(channel_records, failing_statement_drops_only_the_record_being_built) {
    const std::string old_content = records(1, 40);
    // The second row has no completed record, so the old 40 records stay; in the first, two
    // completed records have replaced them. In both, "partial" reaches neither the file nor the
    // console.
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string file;
        std::string console;
        int failing_line;
    } rows[] = {
        {"after two records",
         {"open", "1", "30.dat", "records", "1", "2", "text", "6", "shown", "begin", "1", "partial", "fail", "1", "-2"},
         records(1, 2),
         " shown\n",
         5},
        {"before the first record is complete",
         {"open", "1", "30.dat", "text", "6", "shown", "begin", "1", "partial", "fail", "1", "-2"},
         old_content,
         " shown\n",
         4},
    };
    for (const auto& r : rows) {
        test_support::temporary_folder dir;
        test_support::write_file(dir / "30.dat", old_content);
        test_support::launch how = probe_in(dir.path());
        how.arguments = r.arguments;
        const test_support::ending end = test_support::run(how);
        EXPECT_TRUE(end.exited_with(2)) << r.what << ": " << end.describe();
        EXPECT_EQ(end.err, failure_at(r.failing_line, " (unit = 1, file = '30.dat')", "End of record")) << r.what;
        EXPECT_EQ(read_file(dir / "30.dat"), r.file) << r.what;
        // The console record was complete before the failure and still has to come out.
        EXPECT_EQ(end.out, r.console) << r.what;
    }
}

TEST(channel_records, records_of_a_file_left_open_reach_it_at_exit) {
    test_support::temporary_folder dir;
    test_support::write_file(dir / "30.dat", records(1, 40));
    test_support::launch how = probe_in(dir.path());
    expect_run({"left open", {"open", "1", "30.dat", "records", "1", "3", "text", "6", "end"}, 0, ""}, how);
    // Three records and nothing of the old 40: the cut was made by the first record and the exit
    // wrote out the rest.
    EXPECT_EQ(read_file(dir / "30.dat"), records(1, 3));
}

// How many of the probe's records, from the first, fit in bytes.
int records_within(std::size_t bytes) {
    int count = 0;
    for (std::size_t used = 0; (used += records(count + 1, count + 1).size()) <= bytes;) ++count;
    return count;
}

TEST(channel_records, write_failures_end_the_run_with_status_2) {
    const std::string no_space = std::strerror(ENOSPC);
    // The failure names the completed records that never reached their file.
    const std::string first_lost = no_space + " (record 1 was not written)";
    const std::string three_lost = no_space + " (records 1 to 3 were not written)";
    // The first write-out comes when the buffer cannot take another record, so the lost ones are
    // those that fit in its 8192 bytes.
    const std::string buffer_lost =
        no_space + " (records 1 to " + std::to_string(records_within(8192)) + " were not written)";
    const std::string full_unit = " (unit = 1, file = '/dev/full')";
    // Linux answers each write to /dev/full with ENOSPC. In the row with flush, 30.dat is written
    // before the console fails, and the command after the flush is never run, so "never" is not in
    // the file. Failures at exit carry no line or unit, unlike those in a statement.
    const struct {
        probe_row row;
        bool console_full;
        // No value means that 30.dat must not exist, which differs from an existing empty file.
        std::optional<std::string> file;  // what 30.dat holds afterwards
    } rows[] = {
        {{"console at exit", {"text", "6", "lost"}, 2, "Tabrix runtime error: " + first_lost + "\n"},
         true,
         std::nullopt},
        {{"console at flush_all_channels, after a file was written",
          {"open", "1", "30.dat", "records", "1", "3", "text", "6", "lost", "flush", "text", "1", "never"},
          2,
          "Tabrix runtime error: " + first_lost + "\n"},
         true,
         records(1, 3)},
        {{"records of closed files stay",
          {"open", "1", "30.dat", "records", "1", "2", "close", "1", "text", "6", "lost"},
          2,
          "Tabrix runtime error: " + first_lost + "\n"},
         true,
         records(1, 2)},
        {{"file at st_close",
          {"open", "1", "/dev/full", "records", "1", "3", "close", "1"},
          2,
          failure_at(3, full_unit, three_lost)},
         false,
         std::nullopt},
        {{"file while making room in the buffer",
          {"open", "1", "/dev/full", "records", "1", "1000", "close", "1"},
          2,
          failure_at(2, full_unit, buffer_lost)},
         false,
         std::nullopt},
        {{"file left open at exit",
          {"open", "1", "/dev/full", "records", "1", "3"},
          2,
          "Tabrix runtime error: " + three_lost + "\n"},
         false,
         std::nullopt},
    };
    for (const auto& r : rows) {
        test_support::temporary_folder dir;
        test_support::launch how = probe_in(dir.path());
        if (r.console_full) how.out = test_support::output::file("/dev/full");
        expect_run(r.row, how);
        EXPECT_EQ(read_file(dir / "30.dat"), r.file) << r.row.what;
    }
}

TEST(channel_console, holds_the_records_with_their_terminators_and_nothing_else) {
    test_support::launch how = probe_in();
    how.arguments = {"text", "6", "Iteracja numer        1", "text", "6", "", "records", "6", "2"};
    const test_support::ending end = test_support::run(how);
    EXPECT_TRUE(end.exited_with(0)) << end.describe();
    EXPECT_EQ(end.err, "");
    // Compared exactly, so any extra byte on the console would show. The empty text gives a line
    // of one blank.
    EXPECT_EQ(end.out, " Iteracja numer        1\n \n" + records(1, 2));
}

TEST(channel_console, record_beyond_the_room_of_2_to_the_30_is_written_whole) {
    std::size_t count = 0;
    std::size_t line_ends = 0;
    std::size_t other_bytes = 0;
    std::string tail;
    test_support::launch how = probe_in();
    how.arguments = {"long", "6"};
    how.out = test_support::output::stream();
    // The output is over a gibibyte, so it is counted as it arrives instead of being stored. The
    // function refers to the counters and tail above, which must exist until the run has ended.
    how.on_output = [&](std::string_view chunk) {
        for (const char c : chunk) {
            if (c == '\n')
                ++line_ends;
            else if (c != 'x' && c != 'y' && c != 'z')
                ++other_bytes;
        }
        count += chunk.size();
        // Appended before trimming, so the last 64 bytes are right even when they are spread over
        // several chunks.
        tail.append(chunk);
        if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    };
    const test_support::ending end = test_support::run(how);
    EXPECT_TRUE(end.exited_with(0)) << end.describe();
    EXPECT_EQ(end.err, "");
    // 2^30 + 8 bytes of record and its newline, 1073741833 in all. With no other bytes allowed,
    // this record has no leading blank.
    EXPECT_EQ(count, (std::size_t{1} << 30) + 8 + 1);
    // A single line end shows that the record was not broken into several.
    EXPECT_EQ(line_ends, 1u);
    EXPECT_EQ(other_bytes, 0u);
    EXPECT_EQ(tail.substr(tail.size() - 20), "xyyyyyyyyyyyyyyyyyz\n");
}

}  // namespace

// SPDX-License-Identifier: MIT
// What output_file does with a file's old content: replaced by default, appended to, or kept
// until the first record; refused calls at open fail it, and an appended file never loses a
// byte of what it held.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/output_file.hpp"
#include "platform/system_calls.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::existing_file;
using fixedtext::failure;
using fixedtext::file_options;
using fixedtext::output_file;
using fixedtext::platform::platform_system_calls;

// The tests open real files in a temporary folder, write a few records and compare the bytes read
// back with a second statement of the rules, expected_content. For refused system calls,
// calls_with copies the real call table and changes one entry, replaced_system_calls puts the copy
// in force for one scope, and thrown_by hands back the failure. The refusing functions have no
// captures, so they share refused_errno and bytes_taken at namespace scope.
const std::string longer = "old content of an earlier run, longer than the records\n";
const std::string shorter = "x\n";

std::string records(int count) {
    std::string text;
    // Two blanks and one digit match what (I3) writes, so records(3) is "  1\n  2\n  3\n"; this
    // holds only while count stays below 10.
    for (int k = 1; k <= count; ++k) text += "  " + std::to_string(k) + "\n";
    return text;
}

// The content the file holds after count records, by the rule of each choice.
std::string expected_content(const std::optional<std::string>& old, existing_file existing, int count) {
    // With no old file the three choices must agree, so this comes before the switch and also
    // guards the dereference of old.
    if (!old) return records(count);
    switch (existing) {
        case existing_file::replace: return records(count);
        case existing_file::append: return *old + records(count);
        // The first record replaces the whole old content, not just its first bytes: one record is
        // 4 bytes, and the tail of a longer file must not show behind it.
        case existing_file::keep: return count == 0 ? *old : records(count);
    }
    return {};
}

const char* name_of(existing_file existing) {
    switch (existing) {
        case existing_file::replace: return "replace";
        case existing_file::append: return "append";
        case existing_file::keep: return "keep";
    }
    return "?";
}

// The failure is returned as a copy, so it outlives the exception. If nothing is thrown, the test
// is marked as failed but goes on, and the caller gets a failure whose code is os_failure.
failure thrown_by(auto&& action) {
    try {
        action();
    } catch (const failure& caught) {
        return caught;
    }
    ADD_FAILURE() << "no failure thrown";
    return failure(fixedtext::os_failure, fixedtext::exit_runtime_failure, "none", "none");
}

class existing_content : public ::testing::Test {
protected:
    test_support::temporary_folder dir;
    // Members are initialized in order of declaration, so dir has to stay above path, which is
    // built from it.
    const std::filesystem::path path = dir / "table.txt";
};

TEST_F(existing_content, every_choice_over_every_old_content_and_record_count) {
    // One old content is longer than three records (12 bytes) and one is shorter than a single
    // record (4 bytes), so old bytes left behind a new end would show.
    const std::optional<std::string> olds[] = {longer, shorter, std::nullopt};
    for (const auto& old : olds) {
        for (const existing_file existing : {existing_file::replace, existing_file::append, existing_file::keep}) {
            for (const int count : {0, 1, 3}) {
                SCOPED_TRACE(std::string(name_of(existing)) + ", old " + (old ? *old : "absent") + ", " +
                             std::to_string(count) + " records");
                // Every case starts without a file; otherwise the absent case would find what the
                // case before it wrote.
                std::filesystem::remove(path);
                if (old) test_support::write_file(path, *old);
                {
                    // The inner block ends the life of f, so that its records are in the file
                    // before it is read.
                    output_file f(path, file_options{.existing = existing});
                    for (int k = 1; k <= count; ++k) f.write("(I3)", k);
                }
                EXPECT_EQ(test_support::read_file(path), expected_content(old, existing, count));
            }
        }
    }
}

TEST_F(existing_content, replace_is_the_default_of_every_constructor_by_name) {
    test_support::write_file(path, longer);
    { output_file f(path.string()); }
    EXPECT_EQ(test_support::read_file(path), "");
    // The old content is written again for each constructor; on a file already emptied, the next
    // check would prove nothing.
    test_support::write_file(path, longer);
    { output_file f(path.string(), fixedtext::failure_mode::throw_exception); }
    EXPECT_EQ(test_support::read_file(path), "");
    test_support::write_file(path, longer);
    { output_file f(path); }
    EXPECT_EQ(test_support::read_file(path), "");
}

TEST_F(existing_content, the_statement_interface_keeps_the_old_content_until_a_record) {
    test_support::write_file(path, longer);
    const std::string name = path.string();
    fixedtext::st_open(fixedtext::statement{7, "t", 1, name});
    fixedtext::st_close(fixedtext::statement{7, "t", 2, {}});
    EXPECT_EQ(test_support::read_file(path), longer);
}

TEST_F(existing_content, a_file_on_another_channel_is_not_emptied_by_the_refused_open) {
    output_file first(path);
    first.write("(A)", "one");
    // The record must be in the file before the second open: still buffered, it could be written
    // later and hide that the open had emptied the file.
    first.flush();
    const failure caught = thrown_by([&] { output_file second(path); });
    EXPECT_EQ(caught.code(), fixedtext::already_open_failure);
    first.close();
    EXPECT_EQ(test_support::read_file(path), "one\n");
}

int refused_errno = EIO;
int refusing_truncate(int, fixedtext::platform::file_offset, int* error) {
    *error = refused_errno;
    return -1;
}
fixedtext::platform::file_offset refusing_seek_to_end(int fd, fixedtext::platform::file_offset offset, int whence,
                                                      int* error) {
    // Only the move to the end is refused; any other seek reaches the system.
    if (whence != SEEK_END) return platform_system_calls.seek(fd, offset, whence, error);
    *error = refused_errno;
    return -1;
}
// Takes two bytes of the first write-out, less than a record, then refuses the rest.
int bytes_taken = 0;
long short_then_refusing_write(int fd, const void* data, std::size_t size, int* error) {
    // Standard streams pass through whole and do not use up the two bytes.
    if (fd <= 2) return platform_system_calls.write(fd, data, size, error);
    if (bytes_taken > 0) {
        *error = refused_errno;
        return -1;
    }
    bytes_taken = 2;
    return platform_system_calls.write(fd, data, size < 2 ? size : 2, error);
}

fixedtext::platform::system_calls calls_with(auto change) {
    fixedtext::platform::system_calls calls = platform_system_calls;
    change(calls);
    return calls;
}

TEST_F(existing_content, a_refused_emptying_or_move_to_the_end_fails_the_open) {
    const struct {
        existing_file existing;
        fixedtext::platform::system_calls calls;
    } rows[] = {
        {existing_file::replace, calls_with([](auto& c) { c.truncate = refusing_truncate; })},
        {existing_file::append, calls_with([](auto& c) { c.seek = refusing_seek_to_end; })},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(name_of(r.existing));
        test_support::write_file(path, longer);
        {
            // The refusing table is in force only within this block, so the reads and the second
            // open below use the real calls.
            const fixedtext::platform::replaced_system_calls replaced(r.calls);
            const failure caught = thrown_by([&] { output_file f(path, file_options{.existing = r.existing}); });
            EXPECT_EQ(caught.code(), fixedtext::os_failure);
            EXPECT_EQ(caught.message(), std::strerror(refused_errno));
        }
        EXPECT_EQ(test_support::read_file(path), longer);
        // Nothing stayed connected: the same file opens again and takes its record.
        output_file f(path, file_options{.existing = r.existing});
        f.write("(I3)", 1);
        f.close();
        EXPECT_EQ(test_support::read_file(path), expected_content(longer, r.existing, 1));
    }
}

TEST_F(existing_content, a_failed_write_out_never_cuts_into_appended_content) {
    test_support::write_file(path, longer);
    output_file f(path, file_options{.existing = existing_file::append});
    f.write("(I3)", 1);
    f.write("(I3)", 2);
    // The counter is shared state: a 2 left from an earlier use would refuse the very first write,
    // and no partial record would reach the file.
    bytes_taken = 0;
    {
        const auto refusing = calls_with([](auto& c) { c.write = short_then_refusing_write; });
        const fixedtext::platform::replaced_system_calls replaced(refusing);
        const failure caught = thrown_by([&] { f.flush(); });
        // rfind with position 0 tests only the start of the message, since more text may follow
        // the system's own.
        EXPECT_EQ(caught.message().rfind(std::strerror(refused_errno), 0), 0u) << caught.message();
    }
    // The part of a record that reached the file is cut back, and nothing before it.
    EXPECT_EQ(test_support::read_file(path), longer);
}

}  // namespace

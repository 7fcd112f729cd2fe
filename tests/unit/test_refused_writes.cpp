// SPDX-License-Identifier: MIT
// What a write-out the system refuses leaves behind, through a stand-in file system with a fixed
// room: the file holds whole records up to the failure and nothing after it (never a hole), the
// failure names the completed records it lost, every later record is refused until the close,
// and the cut back to a whole record never reaches data that was there before the connection.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixedtext/failure.hpp"
#include "fixedtext/output_file.hpp"
#include "platform/system_calls.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::failure;
using fixedtext::output_file;
using fixedtext::platform::platform_system_calls;

constexpr fixedtext::failure_mode throwing = fixedtext::failure_mode::throw_exception;
constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();

// The stand-in file system: writes to files take what fits in room, then fail with refusal.
std::size_t room = no_limit;
int refusal = ENOSPC;

long write_into_room(int fd, const void* data, std::size_t size, int* error) {
    if (fd <= 2) return platform_system_calls.write(fd, data, size, error);
    if (room == 0) {
        *error = refusal;
        return -1;
    }
    const long put = platform_system_calls.write(fd, data, std::min(size, room), error);
    if (put > 0) room -= static_cast<std::size_t>(put);
    return put;
}

// Record k of every test: 25 bytes with its terminator.
constexpr std::size_t record_size = 25;
std::string record(int k) {
    char text[32];
    std::snprintf(text, sizeof text, "%24d\n", k);
    return text;
}
std::string records(int first, int last) {
    std::string text;
    for (int k = first; k <= last; ++k) text += record(k);
    return text;
}

std::string lost_note(int first, int last) {
    if (first > last) return "";
    if (first == last) return " (record " + std::to_string(first) + " was not written)";
    return " (records " + std::to_string(first) + " to " + std::to_string(last) + " were not written)";
}

class refused_writes : public ::testing::Test {
protected:
    void SetUp() override {
        room = no_limit;
        refusal = ENOSPC;
        calls_ = platform_system_calls;
        calls_.write = write_into_room;
        replaced_.emplace(calls_);
    }
    void TearDown() override {
        replaced_.reset();
        room = no_limit;
    }

    fixedtext::platform::system_calls calls_{};
    std::optional<fixedtext::platform::replaced_system_calls> replaced_;
    const test_support::temporary_folder dir_;
    const std::string path_ = dir_ / "table.txt";
};

// What a run of records and a close through f met: how many records returned, the first failure
// and how many records were refused after it, each at once with the same refusal.
struct run_outcome {
    int completed = 0;
    std::optional<failure> first;
    bool failed_at_close = false;
    int refused_after = 0;
    int refused_otherwise = 0;
};

run_outcome write_records(output_file& f, int count) {
    run_outcome out;
    for (int k = 1; k <= count; ++k) {
        try {
            f.write("(I24)", k);
            if (!out.first) ++out.completed;
        } catch (const failure& caught) {
            if (!out.first) {
                out.first = caught;
                continue;
            }
            const bool refused_at_once =
                caught.message() == std::string(std::strerror(refusal)) +
                                        " (an earlier write-out failed: no record is written until the file is closed)";
            ++(refused_at_once ? out.refused_after : out.refused_otherwise);
        }
    }
    try {
        f.close();
    } catch (const failure& caught) {
        if (!out.first) {
            out.first = caught;
            out.failed_at_close = true;
        }
    }
    return out;
}

// The full disk: records returned normally went missing while later ones landed.
TEST_F(refused_writes, full_file_system_keeps_whole_records_names_the_lost_and_refuses_the_rest) {
    constexpr int count = 1000;
    const struct {
        const char* what;
        int error;
        std::size_t room;
    } rows[] = {
        {"no space, the room ending inside a record", ENOSPC, 20000 + 13},
        {"file too large, the room ending at a record's end", EFBIG, 800 * record_size},
        {"no room at all", ENOSPC, 0},
        {"room for all but the close's write-out", ENOSPC, 900 * record_size + 7},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ::unlink(path_.c_str());
        refusal = r.error;
        room = no_limit;
        output_file f(path_, {.mode = throwing, .sync_at_close = false});
        room = r.room;
        const run_outcome out = write_records(f, count);
        room = no_limit;
        const int kept = static_cast<int>(r.room / record_size);
        ASSERT_TRUE(out.first.has_value());
        // The records that reached the file are whole, from the first; the ones completed after
        // them are named; the failing record and every later one never reach it.
        EXPECT_EQ(test_support::read_file(path_), records(1, kept));
        EXPECT_EQ(out.first->message(), std::strerror(r.error) + lost_note(kept + 1, out.completed));
        EXPECT_GT(out.completed, kept);
        EXPECT_EQ(out.failed_at_close, out.completed == count);
        EXPECT_EQ(out.refused_after, out.failed_at_close ? 0 : count - out.completed - 1);
        EXPECT_EQ(out.refused_otherwise, 0);
    }
}

// The room runs out part-way through a record: the cut back to the last whole record stops where
// the connection began writing, even on a descriptor that appends (where the stream cannot count
// its own position) or that its owner moved after lending it.
TEST_F(refused_writes, cut_never_reaches_below_where_the_connection_began) {
    const std::string old_log = std::string(4090, 'o') + "\n";
    const std::string late = "a line appended after the connection, before its first write-out\n";
    const struct {
        const char* what;
        int flags;
        bool append_late;  // another writer appends before the connection's first write-out
        bool moved;        // the owner moves the descriptor to the end after lending it
    } rows[] = {
        {"appending descriptor", O_WRONLY | O_APPEND, false, false},
        {"appending descriptor, another writer first", O_WRONLY | O_APPEND, true, false},
        {"descriptor moved by its owner", O_RDWR, false, true},
    };
    constexpr int count = 400;  // more than a buffer holds: the write-outs go on until the room ends
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        test_support::write_file(path_, old_log);
        const int fd = ::open(path_.c_str(), r.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        output_file f(fixedtext::lent_descriptor{fd}, throwing);
        std::string before = old_log;
        if (r.append_late) {
            const int other = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            ASSERT_EQ(::write(other, late.data(), late.size()), static_cast<ssize_t>(late.size()));
            ::close(other);
            before += late;
        }
        if (r.moved) {
            ASSERT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(old_log.size()));
        }
        room = 5000 + 11;
        const run_outcome out = write_records(f, count);
        room = no_limit;
        ::close(fd);
        ASSERT_TRUE(out.first.has_value());
        EXPECT_EQ(test_support::read_file(path_), before + records(1, 5000 / record_size));
        EXPECT_EQ(out.first->message(), std::strerror(ENOSPC) + lost_note(5000 / record_size + 1, out.completed));
    }
}

}  // namespace

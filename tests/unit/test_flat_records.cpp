// SPDX-License-Identifier: MIT
// Flat records, a plain list of real fields edited straight into the stream's buffer, against
// format control on the same formats and values (singles and doubles): the same files, written out in the same pieces;
// a failing statement keeps the records before it; buffers of other sizes than 8192 bytes.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/record.hpp"
#include "platform/system_calls.hpp"
#include "support/temporary_folder.hpp"

namespace {

using fixedtext::item;
using fixedtext::statement;
using fixedtext::platform::system_calls;

constexpr std::int32_t unit = 1;

// The sizes of the writes the library hands to the system, and a budget of bytes after which
// they are refused.
struct write_log {
    std::vector<std::size_t> sizes;
    std::size_t bytes_allowed = std::numeric_limits<std::size_t>::max();
};
write_log log_of_writes;

long logged_write(int fd, const void* data, std::size_t size, int* error) {
    if (log_of_writes.bytes_allowed == 0) {
        *error = ENOSPC;
        return -1;
    }
    const std::size_t taken = std::min(size, log_of_writes.bytes_allowed);
    if (log_of_writes.bytes_allowed != std::numeric_limits<std::size_t>::max()) log_of_writes.bytes_allowed -= taken;
    log_of_writes.sizes.push_back(taken);
    return fixedtext::platform::platform_system_calls.write(fd, data, taken, error);
}

class flat_records : public ::testing::Test {
protected:
    void SetUp() override {
        log_of_writes = write_log{};
        calls_ = fixedtext::platform::platform_system_calls;
        calls_.write = logged_write;
    }

    // The writes of one connection to path, written by write_records.
    template <typename Write>
    std::vector<std::size_t> writes_of(const std::string& path, Write write_records, std::size_t buffer_size = 0) {
        log_of_writes.sizes.clear();
        const fixedtext::platform::replaced_system_calls replaced(calls_);
        fixedtext::st_open({unit, "flat", 1, path, true, buffer_size});
        write_records(statement{unit, "flat", 2});
        fixedtext::st_close({unit, "flat", 3});
        return log_of_writes.sizes;
    }

    static std::string contents(const std::string& path) { return test_support::read_file(path).value_or("?"); }

    system_calls calls_{};
    test_support::temporary_folder dir_{"fixedtext-flat"};
};

template <typename Real = float>
std::vector<Real> values_of_record(int record, std::size_t count) {
    static const std::vector<float> singles = {
        0.0f,       -0.0f,      1.5f, -2.25f,      1e30f,       -1e-30f,    std::numeric_limits<float>::quiet_NaN(),
        INFINITY,   -INFINITY,  0.1f, -9.9765625f, 123456.789f, 9.9999995f, 5e-7f,
        -99999.99f, 4.9000006f, 1e7f, -0.000001f,  3.1415927f,
    };
    // Doubles that no single is, ties of the written digits and the ends of the range among them.
    static const std::vector<double> doubles = {
        0.1,   -0.0078125, 1e300, -5e-324, 2.5,    0.125, 9.9999999999999995e22, 1234.5678,
        -0.05, 999.9995,   1e-7,  0.0,     -1e100, 0.5,   123456789.123456789,   -3.0,
    };
    std::vector<Real> values;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(record) * 7 + k;
        if constexpr (std::is_same_v<Real, double>) {
            values.push_back(at % 3 == 0 ? static_cast<double>(singles[at % singles.size()])
                                         : doubles[at % doubles.size()]);
        } else {
            values.push_back(singles[at % singles.size()]);
        }
    }
    return values;
}

TEST_F(flat_records, write_the_files_and_write_outs_of_format_control) {
    constexpr int records = 400;  // beyond several write-outs of the 8192-byte buffer
    const struct {
        std::string_view format;
        std::size_t items;
        bool flat;
        bool doubles = false;
    } cases[] = {
        {"(3F12.6)", 3, true},
        {"(3F12.6)", 2, true},  // fewer items than fields: a shorter record
        {"(3F12.6)", 0, true},
        {"(3F12.6)", 4, false},  // reversion
        {"(F8.2,2F16.6)", 3, true},
        {"( f30.12 , F5.1 )", 2, true},  // fields that edit_fixed serves without an editor of their own
        {"(F8.0,F9.7,F25.7)", 3, true},
        {"(16F9.1)", 16, true},
        {"(17F9.1)", 17, false},  // more fields than a flat record holds
        {"(F0.3)", 1, false},     // as wide as the value needs
        {"(2(F8.3))", 2, false},
        {"(F8.3,1X,F8.3)", 2, false},
        {"(F8.3,:,F8.3)", 1, false},
        {"(F4000.3,F4000.3,F200.1)", 3, true},  // longer than half the buffer: through the usual frame
        // Every real form, singles and doubles; Gw.0 is Gw.
        {"(3F12.6)", 3, true, true},
        {"(F30.6,F16.6,F8.3)", 3, true, true},
        {"(3ES14.6)", 3, true},
        {"(3ES14.6)", 3, true, true},
        {"(E12.4,D12.4,EN15.6,E10.3E1)", 4, true},
        {"(E12.4,D12.4,EN15.6,E10.3E1)", 4, true, true},
        {"(G14.6,G10.3E2,G25.0,G12.4)", 4, true},
        {"(G14.6,G10.3E2,G25.0,G12.4)", 4, true, true},
        {"(G0.3)", 1, false, true},  // as wide as the value needs
        {"(3ES14.6)", 4, false, true},
    };
    // Stale content longer than a buffer: the first record of either file cuts it.
    const std::string stale(10000, 's');
    for (const auto& c : cases) {
        const std::string flat_path = dir_ / "flat.txt";
        const std::string general_path = dir_ / "general.txt";
        test_support::write_file(flat_path, stale);
        test_support::write_file(general_path, stale);
        const std::uint64_t before = fixedtext::test_seam::flat_statements_of_this_thread();
        const auto items_of_record = [&](int r) {
            if (c.doubles) {
                const std::vector<double> values = values_of_record<double>(r, c.items);
                return std::vector<item>(values.begin(), values.end());
            }
            const std::vector<float> values = values_of_record(r, c.items);
            return std::vector<item>(values.begin(), values.end());
        };
        const std::vector<std::size_t> flat_writes = writes_of(flat_path, [&](const statement& s) {
            for (int r = 0; r < records; ++r)
                fixedtext::format_record(s, c.format, std::span<const item>(items_of_record(r)));
        });
        const std::uint64_t flat_count = fixedtext::test_seam::flat_statements_of_this_thread() - before;
        // A range of reals is handed over item by item, through format control.
        const std::vector<std::size_t> general_writes = writes_of(general_path, [&](const statement& s) {
            for (int r = 0; r < records; ++r) {
                if (c.doubles) {
                    fixedtext::format_record(s, c.format, values_of_record<double>(r, c.items));
                } else {
                    fixedtext::format_record(s, c.format, values_of_record(r, c.items));
                }
            }
        });
        EXPECT_EQ(fixedtext::test_seam::flat_statements_of_this_thread() - before, flat_count) << c.format;
        EXPECT_EQ(flat_count, c.flat ? records : 0u) << c.format << " with " << c.items << " items";
        const std::string general = contents(general_path);
        // Every record has its terminator at least.
        EXPECT_GE(general.size(), static_cast<std::size_t>(records)) << c.format;
        EXPECT_EQ(contents(flat_path), general) << c.format << " with " << c.items << " items";
        EXPECT_EQ(flat_writes, general_writes) << c.format << " with " << c.items << " items";
    }
}

// A double among the singles is edited in place too, wherever it stands; the records are those of
// the same values as singles.
TEST_F(flat_records, a_double_among_the_singles_is_edited_in_place) {
    constexpr int records = 300;
    const std::string singles_path = dir_ / "singles.txt";
    writes_of(singles_path, [&](const statement& s) {
        for (int r = 0; r < records; ++r) fixedtext::format_record(s, "(3F12.6)", values_of_record(r, 3));
    });
    for (const std::size_t place : {0u, 1u, 2u}) {
        const std::string path = dir_ / "mixed.txt";
        const std::uint64_t before = fixedtext::test_seam::flat_statements_of_this_thread();
        writes_of(path, [&](const statement& s) {
            for (int r = 0; r < records; ++r) {
                const std::vector<float> v = values_of_record(r, 3);
                std::vector<item> items(v.begin(), v.end());
                items[place] = item(static_cast<double>(v[place]));
                fixedtext::format_record(s, "(3F12.6)", std::span<const item>(items));
            }
        });
        EXPECT_EQ(fixedtext::test_seam::flat_statements_of_this_thread() - before, static_cast<std::uint64_t>(records))
            << place;
        EXPECT_EQ(contents(path), contents(singles_path)) << place;
    }
}

TEST_F(flat_records, a_failing_statement_keeps_exactly_the_records_before_it) {
    const std::string path = dir_ / "failing.txt";
    const std::string expected_path = dir_ / "expected.txt";
    const fixedtext::scoped_failure_mode in_mode(fixedtext::failure_mode::throw_exception);
    const auto record = [](const statement& s, int r) {
        const std::vector<float> v = values_of_record(r, 3);
        fixedtext::format_record(s, "(3F12.6)", {v[0], v[1], v[2]});
    };
    writes_of(path, [&](const statement& s) {
        for (int r = 0; r < 5; ++r) record(s, r);
        // An item that F cannot take, after two fields of a record that would have been flat.
        EXPECT_THROW(fixedtext::format_record(s, "(3F12.6)", {1.0f, 2.0f, 3}), fixedtext::failure);
        record(s, 5);
    });
    writes_of(expected_path, [&](const statement& s) {
        for (int r = 0; r < 6; ++r) record(s, r);
    });
    EXPECT_EQ(contents(path), contents(expected_path));

    // A write-out refused part-way cuts the file back to the last whole record in it.
    constexpr std::size_t record_bytes = 37;
    constexpr std::size_t allowed = 1000;
    std::filesystem::remove(path);
    log_of_writes.bytes_allowed = allowed;
    writes_of(path, [&](const statement& s) {
        EXPECT_THROW(
            {
                for (int r = 0; r < 400; ++r) record(s, r);
            },
            fixedtext::failure);
    });
    log_of_writes.bytes_allowed = std::numeric_limits<std::size_t>::max();
    writes_of(expected_path, [&](const statement& s) {
        for (int r = 0; r < 400; ++r) record(s, r);
    });
    EXPECT_EQ(contents(path), contents(expected_path).substr(0, allowed / record_bytes * record_bytes));
}

TEST_F(flat_records, a_connection_buffers_as_many_bytes_as_it_asks_for) {
    constexpr std::size_t record_bytes = 37;
    constexpr int records = 3000;
    const struct {
        std::size_t asked;
        std::size_t records_per_write;
    } cases[] = {
        {0, 8192 / record_bytes},                 // the default
        {8192, 8192 / record_bytes},     {1, 1},  // 64 bytes at least
        {100, 128 / record_bytes},       {65536, 65536 / record_bytes},
        {100000, 100032 / record_bytes},
    };
    const std::string expected_path = dir_ / "expected.txt";
    const auto all_records = [](const statement& s) {
        for (int r = 0; r < records; ++r) fixedtext::format_record(s, "(3F12.6)", values_of_record(r, 3));
    };
    writes_of(expected_path, all_records);
    const std::string expected = contents(expected_path);
    ASSERT_EQ(expected.size(), records * record_bytes);
    for (const auto& c : cases) {
        const std::string path = dir_ / "sized.txt";
        std::filesystem::remove(path);  // a new file: no first record cuts stale content
        const std::vector<std::size_t> writes = writes_of(path, all_records, c.asked);
        ASSERT_FALSE(writes.empty());
        const std::size_t whole = c.records_per_write * record_bytes;
        EXPECT_EQ(writes.size(), (records + c.records_per_write - 1) / c.records_per_write) << c.asked;
        for (std::size_t k = 0; k + 1 < writes.size(); ++k) EXPECT_EQ(writes[k], whole) << c.asked << ", write " << k;
        EXPECT_EQ(contents(path), expected) << c.asked;
    }

    // The same through an output_file.
    const std::string path = dir_ / "output_file.txt";
    log_of_writes.sizes.clear();
    {
        const fixedtext::platform::replaced_system_calls replaced(calls_);
        fixedtext::output_file file(path, {.buffer_size = 65536});
        for (int r = 0; r < records; ++r) {
            const std::vector<float> v = values_of_record(r, 3);
            file.write("(3F12.6)", v[0], v[1], v[2]);
        }
    }
    EXPECT_EQ(log_of_writes.sizes.size(), 2u);
    EXPECT_EQ(contents(path), expected);
}

}  // namespace

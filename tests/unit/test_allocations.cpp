// SPDX-License-Identifier: MIT
// Records after the first allocate nothing: the record buffer, the parsed format and the stream
// buffer are made once per connection. This executable replaces the global allocation functions
// to count every allocation the library makes.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <new>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/input_file.hpp"
#include "fixedtext/record.hpp"
#include "fixedtext/scan.hpp"
#include "reading/decimal_to_real.hpp"
#include "support/temporary_folder.hpp"

namespace {
std::atomic<std::int64_t> allocations{0};
std::atomic<std::size_t> largest_allocation{0};

void* counted_allocation(std::size_t size, std::size_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t largest = largest_allocation.load(std::memory_order_relaxed);
    while (size > largest && !largest_allocation.compare_exchange_weak(largest, size)) {}
    if (size == 0) size = 1;
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

// Every form is replaced, so that a sanitizer's own allocator never frees what these allocated.
void* operator new(std::size_t size) { return counted_allocation(size, 0); }
void* operator new[](std::size_t size) { return counted_allocation(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return counted_allocation(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return counted_allocation(size, static_cast<std::size_t>(alignment));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    return operator new(size, alignment, tag);
}
// Every allocation above comes from malloc, so free is its match; inlined into a new-expression,
// g++ would take the replaced operator new for its own and call that a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using fixedtext::statement;

constexpr std::int32_t file_unit = 1;
constexpr std::int32_t console_unit = 6;
constexpr int records_counted = 500;

// Standard output goes to /dev/null while the console records are written, so that they do not
// fill the test log; the console channel writes to the descriptor, which is swapped underneath,
// and is flushed before it is given back.
class quiet_standard_output {
public:
    quiet_standard_output() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~quiet_standard_output() {
        fixedtext::flush_all_channels();
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    quiet_standard_output(const quiet_standard_output&) = delete;
    quiet_standard_output& operator=(const quiet_standard_output&) = delete;

private:
    int saved_ = -1;
};

struct counts {
    std::int64_t first;  // the first record, which may set things up
    std::int64_t rest;   // the `records_counted` records after it
};

counts allocations_of_records(const std::function<void(int)>& write_record) {
    const std::int64_t start = allocations.load();
    write_record(0);
    const std::int64_t after_first = allocations.load();
    for (int i = 1; i <= records_counted; ++i) write_record(i);
    return {after_first - start, allocations.load() - after_first};
}

TEST(allocations, none_per_record_after_the_first) {
    const test_support::temporary_folder folder;
    const std::string path = folder / "records.dat";
    const statement write{file_unit, "allocations", 2};

    const auto flat_record = [&](int i) {
        const float x = static_cast<float>(i) * 0.25f;
        fixedtext::format_record(write, "(3F12.6)", {x, -x, x / 3.0f});
    };
    const std::uint64_t flat_before = fixedtext::test_seam::flat_statements_of_this_thread();
    fixedtext::st_open({file_unit, "allocations", 1, path});
    const counts file = allocations_of_records(flat_record);
    fixedtext::st_close(write);
    // The first record parses the format into storage of its own: the counter sees the library.
    EXPECT_GT(file.first, 0);
    EXPECT_EQ(file.rest, 0) << "\"(3F12.6)\" on a file channel";
    EXPECT_EQ(fixedtext::test_seam::flat_statements_of_this_thread() - flat_before, records_counted + 1u);

    // A buffer of another size is made at the open, once.
    const std::string wide_path = folder / "wide.dat";
    fixedtext::st_open({file_unit, "allocations", 1, wide_path, true, 65536});
    const counts wide = allocations_of_records(flat_record);
    fixedtext::st_close(write);
    EXPECT_EQ(wide.rest, 0) << "\"(3F12.6)\" on a file channel with a 64 KiB buffer";
    const counts general = [&] {
        fixedtext::st_open({file_unit, "allocations", 1, wide_path, true, 65536});
        const counts made = allocations_of_records([&](int i) {
            fixedtext::format_record(write, "(F8.3,1X,I5,A)", {static_cast<float>(i), i, "."});
        });
        fixedtext::st_close(write);
        return made;
    }();
    EXPECT_EQ(general.rest, 0) << "\"(F8.3,1X,I5,A)\" on a file channel";

    counts console{};
    {
        const quiet_standard_output quiet;
        console = allocations_of_records([](int i) {
            fixedtext::format_record({console_unit, "allocations", 3}, "(A,I8)", {"fifteen letters", i});
        });
    }
    EXPECT_EQ(console.rest, 0) << "\"(A,I8)\" on the console";

    // Every record reached the file.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    EXPECT_EQ(std::ftell(f), (records_counted + 1) * 37L);
    std::fclose(f);
}

// A field of width 0 is edited in room for the most its numbers allow, which their limits keep
// to a few tens of kilobytes: formats at every limit, into a buffer of 40 characters, whether
// their field fits or fails there. Beyond the limits a format fails before it asks for anything
// (one exponent width or scale factor above them once asked for 2 GB).
TEST(allocations, fields_of_width_0_at_the_limits_ask_for_little) {
    const fixedtext::failure_mode mode = fixedtext::set_failure_mode(fixedtext::failure_mode::throw_exception);
    const statement into_buffer{fixedtext::internal_unit, "allocations", 4};
    const struct {
        const char* format;
        fixedtext::item value;
        bool fits;
    } statements[] = {
        {"(G0.0E9999)", 1.5, true},      {"(-9999P,F0.3)", 1.5, true},      {"(-9999P,G0.9999E9999)", 1.5, false},
        {"(9999P,F0.9999)", 1.5, false}, {"(G0.9999E9999)", 1e300, false},  {"(I0.9999)", 1, false},
        {"(B0.9999)", 1, false},         {"(G0.0E2147483647)", 1.5, false}, {"(2147483647P,F0.3)", 1.5, false},
        {"(F0.2147483647)", 1.5, false},
    };
    for (const auto& s : statements) {
        SCOPED_TRACE(s.format);
        char buffer[40];
        largest_allocation.store(0);
        bool fitted = true;
        try {
            fixedtext::format_record(std::span<char>(buffer), into_buffer, s.format, {s.value});
        } catch (const fixedtext::failure&) {
            fitted = false;
        }
        EXPECT_EQ(fitted, s.fits);
        EXPECT_LE(largest_allocation.load(), std::size_t{64} << 10);
    }
    fixedtext::set_failure_mode(mode);
}

// Reading a real allocates nothing, the exact comparison of a long field with a rounding boundary
// included: its whole numbers live in fixed room.
TEST(allocations, none_when_reading_reals) {
    using fixedtext::detail::decimal_to_real;
    using fixedtext::detail::decimal_value;
    using fixedtext::detail::read_rounding;
    // 1 + 2^-53, halfway above 1, and a 1 at the 3000th digit after it; 1 + 10^-2999.
    std::string above_tie = "100000000000000011102230246251565404236316680908203125";
    above_tie.resize(3000, '0');
    above_tie.back() = '1';
    std::string above_one(3000, '0');
    above_one.front() = '1';
    above_one.back() = '1';
    const decimal_value fields[] = {{"5", -1, false}, {above_tie, -2999, false}, {above_one, -2999, true}};
    double read[std::size(fields)] = {};
    const std::int64_t start = allocations.load();
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        ASSERT_TRUE(decimal_to_real(fields[i], read_rounding::up, read[i]));
    }
    double nearest = 0;
    ASSERT_TRUE(decimal_to_real(fields[1], read_rounding::nearest_even, nearest));
    EXPECT_EQ(allocations.load() - start, 0);
    EXPECT_EQ(read[0], 0.5);
    EXPECT_EQ(read[1], std::nextafter(1.0, 2.0));
    EXPECT_EQ(read[2], -1.0);
    EXPECT_EQ(nearest, std::nextafter(1.0, 2.0));
}

// A file's records read through input_file and a text's through scan: the format's parse and the
// file's buffer come with the first, nothing with the records after it.
TEST(allocations, none_per_record_read_after_the_first) {
    const test_support::temporary_folder folder;
    std::string text;
    for (int i = 0; i <= records_counted; ++i) {
        text += fixedtext::format("(I5,3F12.6,A4,L2)", i, 0.5f * static_cast<float>(i), -1e-7f, 12345.678f, "ab",
                                  i % 2 == 0);
        text += "\n";
    }
    test_support::write_file(folder / "rows.txt", text);
    fixedtext::input_file in{folder.path() / "rows.txt"};
    int n = 0;
    double x = 0;
    float y = 0, z = 0;
    std::string word;
    bool flag = false;
    const counts file = allocations_of_records([&](int) { in.read("(I5,3F12.6,A4,L2)", n, x, y, z, word, flag); });
    EXPECT_EQ(file.rest, 0);
    EXPECT_EQ(n, records_counted);
    std::size_t at = 0;
    const counts scanned = allocations_of_records([&](int) {
        at += fixedtext::scan(std::string_view(text).substr(at), "(I5,3F12.6,A4,L2)", n, x, y, z, word, flag);
    });
    EXPECT_EQ(scanned.rest, 0);
    EXPECT_EQ(at, text.size());
}

}  // namespace

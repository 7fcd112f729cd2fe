// SPDX-License-Identifier: MIT
// trim_text, join_text and compare_text, and the report when their storage cannot be had.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/failure.hpp"
#include "fixedtext/text_operations.hpp"
#include "support/captured_failures.hpp"

namespace {
// Armed by a test: the next allocation of the whole program fails.
std::atomic<bool> refuse_next_allocation{false};
}  // namespace

// Every form of new and delete is replaced, so that storage always goes back the way it came.
// Kept out of line: inlined, GCC pairs the malloc and free below with new and delete and warns.
namespace {
// The exchange reads and clears the flag in one atomic step, so an armed test gets exactly one
// refused allocation. Later ones, such as those that build a report or a test message, succeed
// again.
void* allocate(std::size_t size) noexcept {
    if (refuse_next_allocation.exchange(false)) return nullptr;
    // malloc(0) may return null, which the callers would take for a refusal, so a request for 0
    // bytes asks for 1.
    return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms hand the null back to the caller instead of throwing, so the flag refuses
// these as well.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
// free needs no size, so the sized forms ignore it and release exactly as the plain ones do.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace fixedtext {
namespace {

using captured_failures::exit_status_of;

class text_operations : public captured_failures::fixture {
protected:
    // A test that never allocates after arming leaves the flag set, and the refusal would then hit
    // some unrelated allocation. It is cleared before the base class runs its own teardown.
    void TearDown() override {
        refuse_next_allocation = false;
        fixture::TearDown();
    }
};

TEST_F(text_operations, trim_drops_trailing_blanks_only) {
    // Only the blank is trimmed: in "x \t " the tab ends the trimming, so the blank before it
    // stays. The last case passes lengths because a view made from a bare literal would end at the
    // NUL.
    const std::vector<std::pair<std::string_view, std::string_view>> cases = {
        {"    0.000000", "    0.000000"},
        {"00000001    ", "00000001"},
        {"", ""},
        {"            ", ""},
        {" a b  ", " a b"},
        {"tab\t", "tab\t"},
        {"x \t ", "x \t"},
        {"\t\t", "\t\t"},
        {std::string_view("nul\0 ", 5), std::string_view("nul\0", 4)},
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(trim_text(text), trimmed);
    }
}

TEST_F(text_operations, join_puts_the_texts_one_after_another) {
    EXPECT_EQ(join_text({"set output '30_", "00000001", ".png'"}), "set output '30_00000001.png'");
    const std::string title = join_text({"set title 'Wykres y = f(x,t) dla t = ", "    0.000000", "'"});
    EXPECT_EQ(title, "set title 'Wykres y = f(x,t) dla t =     0.000000'");
    // 37 characters, 12 and 1, the leading blanks of the number kept.
    EXPECT_EQ(title.size(), 50u);
    EXPECT_EQ(join_text({}), "");
    EXPECT_EQ(join_text({"", "", ""}), "");
    EXPECT_EQ(join_text({" ", "", "\t ", " "}), " \t  ");
    EXPECT_EQ(join_text({std::string_view("a\0", 2), "b"}), std::string_view("a\0b", 3));
}

TEST_F(text_operations, compare_extends_the_shorter_text_with_blanks) {
    struct compare_case {
        std::string_view a, b;
        int sign;
    };
    // With the blank at 0x20, "" against "/" compares 0x20 with 0x2F and is less, while "abc\t"
    // against "abc" compares 0x09 with 0x20 and is less too. As signed chars, "\xff" would be -1
    // and sort below "a".
    const std::vector<compare_case> cases = {
        {"/", "/", 0},       {"/", "/ ", 0},       {"/    ", "/", 0}, {"", "", 0},
        {"", "   ", 0},      {"", "/", -1},         // one blank against "/"
        {"/", "", 1},        {"abc\t", "abc", -1},  // the tab is below the blank
        {"abc", "abc\t", 1}, {"a\x01", "a", -1},   {"ab", "a", 1},    {"a", "b", -1},
        {"b", "a", 1},       {"abd", "abc ", 1},   {"\xff", "a", 1},  // bytes compare unsigned
        {"a", "\x80", -1},
    };
    for (const compare_case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "|" + std::string(c.b));
        const int result = compare_text(c.a, c.b);
        // Only the sign is checked: a result of 7 folds to 1 and one of -7 to -1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

// Checks the head and the tail of the report; what stands between them is left open. Searching
// with rfind from position 0 can match only there, which makes it a prefix test.
void expect_storage_report(int status) {
    EXPECT_EQ(status, exit_os_failure);
    const std::string report = captured_failures::report();
    EXPECT_EQ(report.rfind("Operating system error: ", 0), 0u) << report;
    const std::string_view tail = "\nMemory allocation failed\n";
    // With a shorter report the subtraction below would wrap around and substr would throw, so
    // this check ends the function first.
    ASSERT_GE(report.size(), tail.size());
    EXPECT_EQ(report.substr(report.size() - tail.size()), tail) << report;
}

TEST_F(text_operations, trim_without_storage_reports_memory_allocation_failed) {
    // Built before the flag is armed, or this string would use up the refusal itself. The trimmed
    // result has 41 characters, more than the inline buffer of the common standard libraries
    // holds, so it must allocate.
    const std::string text = "a text too long for any small-string room        ";
    refuse_next_allocation = true;
    expect_storage_report(exit_status_of([&] { (void)trim_text(text); }));
}

TEST_F(text_operations, join_without_storage_reports_memory_allocation_failed) {
    refuse_next_allocation = true;
    // The pieces are views of literals and take no storage, so the refusal is left for the
    // 50-character result.
    expect_storage_report(exit_status_of([] {
        (void)join_text({"set title 'Wykres y = f(x,t) dla t = ", "    0.000000", "'"});
    }));
}

TEST_F(text_operations, empty_results_need_no_storage) {
    // One arming covers both calls: if either allocated, the flag would be spent.
    refuse_next_allocation = true;
    const std::string trimmed = trim_text("                                                  ");
    const std::string joined = join_text({"", ""});
    // Read and disarmed before the expectations, which may allocate and would otherwise take the
    // refusal.
    const bool nothing_allocated = refuse_next_allocation.exchange(false);
    EXPECT_TRUE(nothing_allocated);
    EXPECT_EQ(trimmed, "");
    EXPECT_EQ(joined, "");
    EXPECT_TRUE(captured_failures::pieces.empty());
}

}  // namespace
}  // namespace fixedtext

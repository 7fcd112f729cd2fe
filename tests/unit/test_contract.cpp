// SPDX-License-Identifier: MIT
// A call outside an editor's contract ends with the internal failure: "Internal Error: ..." on
// standard error, no locus line, status 3, and nothing written into the field.
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "editing/real/decimal_conversion.hpp"
#include "failure/contract.hpp"
#include "fixedtext/field_editing.hpp"
#include "support/captured_failures.hpp"

namespace {

using captured_failures::exit_status_of;
using captured_failures::report;

// Each test hands a breaking call to exit_status_of, which yields the status the call ended with,
// then reads the text sent to standard error through report(). That text gathers in state shared
// by the cases of a test, so start_over comes before each further case. The tests move from the
// two failure functions to the editors and on to the exact conversion.
class contract : public captured_failures::fixture {};

TEST_F(contract, a_breach_reports_what_was_needed_and_ends_with_status_3) {
    EXPECT_EQ(exit_status_of([] { fixedtext::detail::expects(false, "a caller that keeps the rules"); }), 3);
    EXPECT_EQ(report(), "Internal Error: a caller that keeps the rules\n");
    captured_failures::start_over();
    EXPECT_EQ(exit_status_of([] { fixedtext::detail::unreachable("a kind nobody names"); }), 3);
    EXPECT_EQ(report(), "Internal Error: a kind nobody names\n");
    captured_failures::start_over();
    // A kept condition returns, so this call runs directly, not under exit_status_of; pieces was
    // cleared just above and must still be empty.
    fixedtext::detail::expects(true, "kept");
    EXPECT_TRUE(captured_failures::pieces.empty());
}

TEST_F(contract, editors_refuse_fields_the_notation_cannot_describe) {
    struct breach_case {
        const char* call;
        // A plain function pointer, so the lambdas below cannot capture: the buffer reaches them
        // as out.
        void (*edit)(char* out);
        std::string_view needs;
    };
    const breach_case cases[] = {
        {"F0.0", [](char* out) { fixedtext::edit_fixed(out, 1.0f, 0, 0); }, "F editing needs"},
        {"F-3.1", [](char* out) { fixedtext::edit_fixed(out, 1.0f, -3, 1); }, "F editing needs"},
        {"F12.-1", [](char* out) { fixedtext::edit_fixed(out, 1.0f, 12, -1); }, "F editing needs"},
        {"I0", [](char* out) { fixedtext::edit_integer(out, 1, 0, -1); }, "I editing needs"},
        {"I4.5", [](char* out) { fixedtext::edit_integer(out, 1, 4, 5); }, "I editing needs"},
        {"I4.-2", [](char* out) { fixedtext::edit_integer(out, 1, 4, -2); }, "I editing needs"},
        {"A0", [](char* out) { fixedtext::edit_text(out, "abc", 0); }, "A editing needs"},
        {"A-2", [](char* out) { fixedtext::edit_text(out, "abc", -2); }, "A editing needs"},
        {"width of A0", [](char*) { (void)fixedtext::text_field_width("abc", 0); }, "A editing needs"},
    };
    for (const breach_case& c : cases) {
        captured_failures::start_over();
        // Wider than the widest field asked for (12), so a field written before the refusal would
        // show as lost '#' characters.
        std::string room(16, '#');
        EXPECT_EQ(exit_status_of([&] { c.edit(room.data()); }), 3) << c.call;
        const std::string text = report();
        // rfind from position 0 matches only at the very start, so any line ahead of the message
        // fails here.
        EXPECT_EQ(text.rfind("Internal Error: ", 0), 0u) << c.call << ": " << text;
        EXPECT_NE(text.find(c.needs), std::string::npos) << c.call << ": " << text;
        EXPECT_EQ(room, std::string(16, '#')) << c.call;
    }
}

TEST_F(contract, the_exact_conversion_takes_only_a_finite_single) {
    struct scaled_case {
        // The number meant is significand * 2^binary_exponent. The largest single is (2^24 - 1) *
        // 2^104 and the smallest subnormal 2^-149, so exponents 105 and -150 are one step outside.
        // 2^24 and 2^105 are singles themselves: their form is refused, not their value.
        std::uint32_t significand;
        std::int32_t binary_exponent;
    };
    // A significand of 25 bits, and scales below the subnormals and above the largest single.
    for (const scaled_case c : {scaled_case{1u << 24, 0}, scaled_case{1, -150}, scaled_case{1, 105}}) {
        captured_failures::start_over();
        const auto convert = [c] {
            (void)fixedtext::detail::round_to_significant_digits(c.significand, c.binary_exponent);
        };
        EXPECT_EQ(exit_status_of(convert), 3) << c.significand << " * 2^" << c.binary_exponent;
        EXPECT_EQ(report().rfind("Internal Error: round_to_significant_digits", 0), 0u) << report();
    }
}

}  // namespace

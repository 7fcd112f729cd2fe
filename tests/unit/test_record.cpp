// SPDX-License-Identifier: MIT
// format_record: format control over the tree, text-buffer statements, channel statements into a
// file, and the reports of statements that fail.
#include <cstdlib>
#include <filesystem>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/channel.hpp"
#include "fixedtext/detail/format_control.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/record.hpp"
#include "notation/format_notation.hpp"
#include "support/captured_failures.hpp"
#include "support/temporary_folder.hpp"
#include "support/views.hpp"

namespace fixedtext {
namespace {

// Texts put together by appending (GCC 12 warns falsely on chains of "+" around a std::string).
std::string cat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

// ---------------------------------------------------------------------------------------------
// Format control alone: which node serves each item ("/" before a node: a reversion came first).

std::string walk(std::string_view text, int items) {
    const detail::parse_outcome parsed = detail::parse_record_format(text);
    if (!parsed.ok) return cat({"parse failed: ", parsed.failure.message});
    detail::format_control control(parsed.format);
    std::string path;
    bool reverted = false;
    for (int served = 0; served < items;) {
        const detail::control_step step = control.next(true);
        switch (step.outcome) {
            case detail::control_outcome::reversion: reverted = true; continue;
            case detail::control_outcome::control: continue;
            case detail::control_outcome::descriptor:
                if (!path.empty()) path += ' ';
                if (reverted) path += '/';
                reverted = false;
                path += std::to_string(step.node - parsed.format.nodes.data());
                ++served;
                continue;
            case detail::control_outcome::statement_end: return path + " ended with an item left";
            case detail::control_outcome::insufficient_descriptors:
                EXPECT_EQ(control.failure().message, "Insufficient data descriptors in format after reversion");
                return cat({path, path.empty() ? "" : " ", reverted ? "/" : "", "insufficient@",
                            std::to_string(control.failure().caret)});
            case detail::control_outcome::exhausted_descriptors:
                EXPECT_EQ(control.failure().message, "Exhausted data descriptors in format");
                return cat({path, path.empty() ? "" : " ", reverted ? "/" : "", "exhausted@",
                            std::to_string(control.failure().caret)});
        }
    }
    return path;
}

TEST(format_control, repeat_counts_group_passes_and_reversion) {
    struct walk_case {
        std::string_view text;
        int items;
        std::string_view path;
    };
    const std::vector<walk_case> cases = {
        {"(2F16.6)", 1, "1"},
        {"(2F16.6)", 2, "1 1"},
        {"(2F16.6)", 3, "1 1 /1"},
        {"(2F16.6)", 5, "1 1 /1 1 /1"},
        {"(A,I8)", 2, "1 2"},
        {"(A,I8)", 3, "1 2 /1"},
        {"(3I1)", 7, "1 1 1 /1 1 1 /1"},
        // Reversion resumes at the last top-level group, with its repeat count, then goes on
        // with what follows the group.
        {"(I1,2(I2,I3),I4)", 12, "1 3 4 3 4 5 /3 4 3 4 5 /3"},
        {"(I1,(I2),I3)", 6, "1 3 4 /3 4 /3"},
        {"(I1,2(I2),3(I3),I4)", 12, "1 3 3 5 5 5 6 /5 5 5 6 /5"},
        {"(I1,2(I2,3(I3)))", 18, "1 3 5 5 5 3 5 5 5 /3 5 5 5 3 5 5 5 /3"},
        {"(I1,2(I2,(I3)))", 8, "1 3 5 3 5 /3 5 3"},
        // Groups without data descriptors are passed over, however many their passes.
        {"(1000000000(1000000000(1000000000())),I1)", 1, "4"},
        {"(I1,2(),I2)", 2, "1 3"},
        // Nothing to resume with. A reversion that resumes at a group without data descriptors
        // ends its record first ("/"); the failure comes after.
        {"()", 1, "insufficient@0"},
        {" ( ( ) )", 1, "insufficient@1"},
        {"(I2,())", 2, "1 /exhausted@4"},
        {"((),I2)", 2, "2 /exhausted@1"},
        {"(I1,2(),I2)", 3, "1 3 /exhausted@5"},
        {"(1000000000(1000000000(1000000000())),I1)", 2, "4 /exhausted@11"},
        // Control descriptors are passed on the way and serve no item.
        {"('a',I1,2X,/,I2)", 3, "2 5 /2"},
        {"(I1,('x'))", 2, "1 /exhausted@4"},
        {"(('x'))", 1, "insufficient@0"},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.items) + " items");
        EXPECT_EQ(walk(c.text, c.items), c.path);
    }
}

TEST(format_control, deep_nesting_counts_every_pass) {
    // Ten nested groups of two passes around one descriptor serve it 2^10 times per record.
    std::string text = "(";
    for (int i = 0; i < 10; ++i) text += "2(";
    text += "I1";
    text += std::string(10, ')');
    text += ")";
    std::string expected;
    for (int i = 0; i < 1024; ++i) expected += "11 ";
    expected += "/11 11";
    EXPECT_EQ(walk(text, 1026), expected);

    // Twenty groups deep, one pass each: reversion resumes at the outermost one.
    const std::string deep = cat({"(", std::string(20, '('), "I1", std::string(21, ')')});
    EXPECT_EQ(walk(deep, 3), "21 /21 /21");
}

// Every step of format control for items: cN a control step at node N, dN a descriptor, "/" a
// reversion, "end" the statement's end with no item left, or the failure.
std::string steps(std::string_view text, int items) {
    const detail::parse_outcome parsed = detail::parse_record_format(text);
    if (!parsed.ok) return cat({"parse failed: ", parsed.failure.message});
    detail::format_control control(parsed.format);
    std::string path;
    const auto add = [&](std::string_view step, const detail::format_node* node) {
        if (!path.empty()) path += ' ';
        path += step;
        if (node != nullptr) path += std::to_string(node - parsed.format.nodes.data());
    };
    for (;;) {
        const detail::control_step step = control.next(items > 0);
        switch (step.outcome) {
            case detail::control_outcome::descriptor:
                add("d", step.node);
                --items;
                break;
            case detail::control_outcome::control: add("c", step.node); break;
            case detail::control_outcome::reversion: add("/", nullptr); break;
            case detail::control_outcome::statement_end: add("end", nullptr); return path;
            case detail::control_outcome::insufficient_descriptors: add("insufficient", nullptr); return path;
            case detail::control_outcome::exhausted_descriptors: add("exhausted", nullptr); return path;
        }
    }
}

TEST(format_control, a_group_that_writes_nothing_is_one_step_whatever_its_passes) {
    struct steps_case {
        std::string_view text;
        int items;
        std::string_view steps;
    };
    const std::vector<steps_case> cases = {
        {"(I1,2147483647(2147483647(1X)),I2)", 2, "d1 c2 d5 end"},
        {"(I1,2147483647(2147483647(1X,SP,T5)),'x')", 1, "d1 c2 c7 end"},
        {"(2147483647(2147483647('',TL3)),I1)", 1, "c1 d5 end"},
        // Where no item remains, a ":" among the passes ends the statement.
        {"(I1,2147483647(2147483647(:,1X)),'x')", 1, "d1 end"},
        {"(I1,2147483647(2147483647(:,1X)),I1)", 2, "d1 c2 d6 end"},
        // A group that writes is walked pass by pass; one that writes nothing inside it is one
        // step of each pass.
        {"(2(1X,I1))", 3, "c2 d3 c2 d3 / c2 d3 c2 end"},
        {"(2(2147483647(1X),I1))", 2, "c2 d4 c2 d4 end"},
        {"(2('a'),I1)", 1, "c2 c2 d3 end"},
        {"(I1,2(/))", 1, "d1 c3 c3 end"},
        // Reversion to a group that writes nothing has no data descriptor to resume with.
        {"(I1,(1X))", 2, "d1 c2 / exhausted"},
    };
    for (const steps_case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.items) + " items");
        EXPECT_EQ(steps(c.text, c.items), c.steps);
    }
}

// Format control costs in proportion to the format, however deep its groups: a million groups
// around the data descriptor, half a million of 2147483647 passes each around a position. The
// test times nothing: its CTest timeout (tests/unit/cost_timeouts.cmake) stops a cost that grows
// with the square of the depth, which takes minutes here.
TEST(format_control_cost, deep_nesting_is_walked_in_linear_time) {
    constexpr std::size_t depth = 1000000;
    constexpr std::size_t moves = 500000;
    std::string text = std::string(depth + 1, '(');
    text += "I1,";
    for (std::size_t i = 0; i < moves; ++i) text += "2147483647(";
    text += "TR1";
    text += std::string(moves, ')');
    text += std::string(depth + 1, ')');
    const std::string served = std::to_string(depth + 1);
    EXPECT_EQ(walk(text, 3), cat({served, " /", served, " /", served}));
    EXPECT_EQ(steps(text, 1), cat({"d", served, " c", std::to_string(depth + 2), " end"}));
}

TEST(format_control, counts_items_from_one) {
    const detail::parse_outcome parsed = detail::parse_record_format("(I1)");
    ASSERT_TRUE(parsed.ok);
    detail::format_control control(parsed.format);
    EXPECT_EQ(control.item_number(), 0);
    control.next(true);
    EXPECT_EQ(control.item_number(), 1);
    EXPECT_EQ(control.next(true).outcome, detail::control_outcome::reversion);
    control.next(true);
    control.next(true);
    control.next(true);
    EXPECT_EQ(control.item_number(), 3);
}

// ---------------------------------------------------------------------------------------------
// Failures observed through the test seam.

using captured_failures::exit_status_of;
using captured_failures::report;
using Statements = captured_failures::fixture;

// ---------------------------------------------------------------------------------------------
// Text buffers.

using text_buffer = Statements;

const statement buffer_statement{internal_unit, "30", 40};

std::string into_buffer(std::size_t length, std::string_view format, std::initializer_list<item> items) {
    std::string buffer(length, 'x');
    format_record(std::span<char>(buffer), buffer_statement, format, items);
    return buffer;
}

TEST_F(text_buffer, fields_from_the_left_then_blanks_to_the_end) {
    EXPECT_EQ(into_buffer(12, "(I8.8)", {1}), "00000001    ");
    EXPECT_EQ(into_buffer(12, "(I8.8)", {50}), "00000050    ");
    EXPECT_EQ(into_buffer(12, "(F12.6)", {0.0f}), "    0.000000");
    EXPECT_EQ(into_buffer(12, "(F12.6)", {-0.0f}), "   -0.000000");
    EXPECT_EQ(into_buffer(12, "(A,I2)", {"ab", 7}), "ab 7        ");
    EXPECT_EQ(into_buffer(5, "(A)", {""}), "     ");
    EXPECT_EQ(into_buffer(5, "(2F16.6)", {}), "     ");
    // An empty buffer takes nothing, not even the blanks.
    std::string room = "<>";
    format_record(std::span<char>(room.data() + 1, 0), buffer_statement, "()", {});
    EXPECT_EQ(room, "<>");
}

TEST_F(text_buffer, each_statement_rewrites_the_whole_buffer) {
    std::string buffer(12, 'x');
    format_record(std::span<char>(buffer), buffer_statement, "(F12.6)", {4.9000006f});
    EXPECT_EQ(buffer, "    4.900001");
    format_record(std::span<char>(buffer), buffer_statement, "(I8.8)", {1});
    EXPECT_EQ(buffer, "00000001    ");
}

TEST_F(text_buffer, field_past_the_end_fails_and_keeps_the_fields_before) {
    std::string buffer(12, 'x');
    EXPECT_EQ(exit_status_of([&] {
                  format_record(std::span<char>(buffer), buffer_statement, "(I8,I8)", {1, 2});
              }),
              exit_runtime_failure);
    EXPECT_EQ(buffer, "       1xxxx");
    EXPECT_EQ(report(), "At line 40 of file 30\nTabrix runtime error: End of record\n");

    captured_failures::start_over();
    std::string small(12, 'x');
    EXPECT_EQ(
        exit_status_of([&] { format_record(std::span<char>(small), buffer_statement, "(A)", {"thirteen char"}); }),
        exit_runtime_failure);
    EXPECT_EQ(small, std::string(12, 'x'));
    EXPECT_EQ(report(), "At line 40 of file 30\nTabrix runtime error: End of record\n");
}

TEST_F(text_buffer, reversion_fails_without_writing_outside_the_buffer) {
    std::string room = cat({"<<<<", std::string(12, 'x'), ">>>>"});
    const std::span<char> buffer(room.data() + 4, 12);
    EXPECT_EQ(exit_status_of([&] { format_record(buffer, buffer_statement, "(I2)", {1, 2}); }), exit_runtime_failure);
    EXPECT_EQ(room, "<<<< 1xxxxxxxxxx>>>>");
    EXPECT_EQ(report(), "At line 40 of file 30\nTabrix runtime error: End of record\n");
}

TEST_F(text_buffer, field_that_fits_exactly_is_placed) {
    std::string room = cat({"<", std::string(12, 'x'), ">"});
    format_record(std::span<char>(room.data() + 1, 12), buffer_statement, "(F12.6,A)", {-1234.5f, ""});
    EXPECT_EQ(room, "<-1234.500000>");
}

#if FIXEDTEXT_TEST_VIEWS
TEST_F(text_buffer, texts_made_by_a_range_live_until_their_fields_are_edited) {
    // Each element is a std::string made afresh by the view, too long to keep its characters in
    // place: a text referred to after its element died would show freed storage.
    const std::vector<char> letters = {'a', 'b', 'c'};
    const auto texts = letters | std::views::transform([](char c) { return std::string(24, c); });
    std::string buffer(3 * 24 + 4, 'x');
    format_record(std::span<char>(buffer), buffer_statement, "(3A)", texts);
    EXPECT_EQ(buffer, cat({std::string(24, 'a'), std::string(24, 'b'), std::string(24, 'c'), "    "}));
}
#endif

struct format_failure_case {
    std::string_view format;
    std::vector<item> items;
    std::string_view text;                   // the three lines of the failure
    std::string_view kept = "xxxxxxxxxxxx";  // the buffer afterwards
};

TEST_F(text_buffer, format_failures_report_three_lines_and_leave_the_buffer_alone) {
    const std::vector<format_failure_case> cases = {
        {"(I8)", {2.5f}, "Expected INTEGER for item 1 in formatted transfer, got REAL\n(I8)\n ^"},
        {"(A,I8)", {"x", "y"}, "Expected INTEGER for item 2 in formatted transfer, got CHARACTER\n(A,I8)\n   ^"},
        {"(F12.6)", {1}, "Expected REAL for item 1 in formatted transfer, got INTEGER\n(F12.6)\n ^"},
        {"( 2 f12.6 )",
         {1.0f, "t"},
         "Expected REAL for item 2 in formatted transfer, got CHARACTER\n( 2 f12.6 )\n    ^",
         "    1.000000"},
        {"(A)", {7}, "Expected CHARACTER for item 1 in formatted transfer, got INTEGER\n(A)\n ^"},
        {"()", {1}, "Insufficient data descriptors in format after reversion\n()\n^"},
        {"(F8)", {1.0f}, "Period required in format\n(F8)\n   ^"},
        {"(I8,Q)", {1}, "Unexpected element 'Q' in format\n\n(I8,Q)\n    ^"},
        // A null pointer is no text: it fails under whatever descriptor takes it.
        {"(I2,A)",
         {1, static_cast<const char*>(nullptr)},
         "Null pointer for item 2 in formatted transfer\n(I2,A)\n    ^",
         " 1xxxxxxxxxx"},
        {"(G5)", {static_cast<char*>(nullptr)}, "Null pointer for item 1 in formatted transfer\n(G5)\n ^"},
        {"(I5)", {static_cast<const char*>(nullptr)}, "Null pointer for item 1 in formatted transfer\n(I5)\n ^"},
    };
    for (const format_failure_case& c : cases) {
        SCOPED_TRACE(std::string(c.format));
        captured_failures::start_over();
        std::string buffer(12, 'x');
        const int status = exit_status_of([&] {
            // The items are handed over as one list, the way programs write them.
            switch (c.items.size()) {
                case 1: format_record(std::span<char>(buffer), buffer_statement, c.format, {c.items[0]}); break;
                case 2:
                    format_record(std::span<char>(buffer), buffer_statement, c.format, {c.items[0], c.items[1]});
                    break;
                default: FAIL() << "no call for " << c.items.size() << " items";
            }
        });
        EXPECT_EQ(status, exit_runtime_failure);
        EXPECT_EQ(report(), cat({"At line 40 of file 30\nTabrix runtime error: ", c.text, "\n"}));
        // A format failure stops the statement before anything further is placed.
        EXPECT_EQ(buffer, c.kept);
    }
}

TEST_F(text_buffer, no_locus_line_without_source_label) {
    std::string buffer(4, 'x');
    EXPECT_EQ(exit_status_of([&] { format_record(std::span<char>(buffer), statement{}, "(I5)", {1}); }),
              exit_runtime_failure);
    EXPECT_EQ(report(), "Tabrix runtime error: End of record\n");
}

// ---------------------------------------------------------------------------------------------
// Channel statements, written to a file on channel 1.

class channel_records : public Statements {
protected:
    void SetUp() override {
        Statements::SetUp();
        path_ = directory_ / "records.txt";
        file_statement_ = statement{1, "formats", 12, path_};
        st_open(file_statement_);
    }
    void TearDown() override {
        st_close(file_statement_);
        Statements::TearDown();
    }

    std::string contents() {
        st_close(file_statement_);
        return test_support::read_file(path_).value_or("");
    }

    static std::string lines(std::initializer_list<std::string_view> records) {
        std::string text;
        for (std::string_view r : records) {
            text += r;
            text += line_terminator;
        }
        return text;
    }

    test_support::temporary_folder directory_{"fixedtext-record"};
    std::string path_;
    statement file_statement_;
};

TEST_F(channel_records, one_record_per_statement) {
    format_record(file_statement_, "(2F16.6)", {0.2f, -0.958924f});
    format_record(file_statement_, "(2F16.6)", {10.0f});
    format_record(file_statement_, "(A,I8)", {"Iteracja numer ", 1});
    format_record(file_statement_, "(3F12.6)", {0.0f, 4.9000006f, -1234.5f});
    format_record(file_statement_, "(I8.8,I8)", {-1, -1});
    format_record(file_statement_, "()", {});
    EXPECT_EQ(contents(), lines({
                              "        0.200000       -0.958924",
                              "       10.000000",
                              "Iteracja numer        1",
                              "    0.000000    4.900001-1234.500000",
                              "********      -1",
                              "",
                          }));
}

TEST_F(channel_records, blanks_and_lower_case_edit_like_the_compact_format) {
    format_record(file_statement_, "( 2f16.6 )", {0.2f, -0.958924f});
    format_record(file_statement_, "(\t2 F 16 . 6)", {0.2f, -0.958924f});
    format_record(file_statement_, "(2F16.6)", {0.2f, -0.958924f});
    const std::string record = "        0.200000       -0.958924";
    EXPECT_EQ(contents(), lines({record, record, record}));
}

TEST_F(channel_records, reversion_starts_further_records) {
    format_record(file_statement_, "(2F16.6)", {0.2f, -0.958924f, 10.0f});
    format_record(file_statement_, "(A,I2)", {"x", 1, "y", 2});
    format_record(file_statement_, "(I1,2(I2))", {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(contents(), lines({
                              "        0.200000       -0.958924",
                              "       10.000000",
                              "x 1",
                              "y 2",
                              "1 2 3",
                              " 4 5",
                              " 6",
                          }));
}

TEST_F(channel_records, format_failure_reports_the_channel_and_keeps_completed_records) {
    format_record(file_statement_, "(I2)", {1});
    const int status = exit_status_of([&] { format_record(file_statement_, "(I2)", {2, 3, 4.0f}); });
    EXPECT_EQ(status, exit_runtime_failure);
    EXPECT_EQ(report(), cat({"At line 12 of file formats (unit = 1, file = '", path_,
                             "')\n"
                             "Tabrix runtime error: Expected INTEGER for item 3 in formatted transfer, got REAL\n"
                             "(I2)\n"
                             " ^\n"}));
    // The records the reversions completed stay; the one being built is dropped.
    EXPECT_EQ(contents(), lines({" 1", " 2", " 3"}));
}

TEST_F(channel_records, parse_failure_stops_before_any_field) {
    format_record(file_statement_, "(I2)", {1});
    EXPECT_EQ(exit_status_of([&] { format_record(file_statement_, "(I2,F8)", {2, 3.0f}); }), exit_runtime_failure);
    EXPECT_EQ(report(), cat({"At line 12 of file formats (unit = 1, file = '", path_,
                             "')\n"
                             "Tabrix runtime error: Period required in format\n"
                             "(I2,F8)\n"
                             "      ^\n"}));
    EXPECT_EQ(contents(), lines({" 1"}));
}

TEST_F(channel_records, cached_formats_start_every_statement_afresh) {
    // A cached tree must not carry the counts of the statement before.
    format_record(file_statement_, "(3I2)", {1});
    format_record(file_statement_, "(3I2)", {2, 3});
    format_record(file_statement_, "(3I2)", {4, 5, 6, 7});
    // Same slot, other text: each edits by its own list.
    format_record(file_statement_, "(I2)  ", {8});
    format_record(file_statement_, "(I2)", {9});
    EXPECT_EQ(contents(), lines({" 1", " 2 3", " 4 5 6", " 7", " 8", " 9"}));
}

}  // namespace
}  // namespace fixedtext

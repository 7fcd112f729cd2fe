// SPDX-License-Identifier: MIT
// The program's own code running inside a statement: a range's conversions and iterator in
// format_record, the output iterator of format_to. An exception it throws passes through the
// statement, which drops its record and lets go of every lock; a statement it begins either runs
// on a channel of its own (format, format_to, text buffers) or fails clearly, and the statement it
// interrupts keeps its channel and its record whole.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ranges>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/channel.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/record.hpp"
#include "support/temporary_folder.hpp"
#include "support/views.hpp"

#if FIXEDTEXT_TEST_VIEWS
namespace {

using fixedtext::statement;

struct thrown_by_program : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file on a unit of its own for one test, read back once closed.
class file_unit {
public:
    explicit file_unit(std::int32_t unit) : unit_(unit) { fixedtext::st_open(statement{unit_, "nested", 1, path_}); }
    statement at(std::int32_t line) const { return statement{unit_, "nested", line}; }
    std::string closed_content() {
        fixedtext::st_close(statement{unit_, "nested", 2});
        return test_support::read_file(path_).value_or("(missing)");
    }

private:
    test_support::temporary_folder dir_;
    std::int32_t unit_;
    std::string path_ = dir_ / "records.txt";
};

// A thread other than the caller's writes a record on s's unit and flushes every channel: both
// wait for ever when the caller's statement left a lock held.
void write_from_another_thread(const statement& s, int value) {
    std::thread other([&] {
        fixedtext::format_record(s, "(I3)", {value});
        fixedtext::flush_all_channels();
    });
    other.join();
}

// Values 1, 2, 3, ... whose conversion to an item throws at the value throw_at.
struct convertible {
    int value;
    int throw_at;
    operator fixedtext::item() const {
        if (value == throw_at) throw thrown_by_program("conversion");
        return fixedtext::item(value);
    }
};

TEST(program_exceptions, leave_no_lock_held_and_drop_the_record_under_way) {
    struct row {
        const char* shape;
        int throw_at;
        std::string kept;  // the records completed before the exception, then the other thread's
    };
    const row rows[] = {
        {"on the first item", 1, " 99\n"},
        {"inside the first record", 2, " 99\n"},
        // The item after a record's last is made before that record ends.
        {"after a completed record", 4, "  1  2\n 99\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.shape);
        const fixedtext::scoped_failure_mode mode(fixedtext::failure_mode::throw_exception);
        file_unit file(41);
        const std::vector<int> values = {1, 2, 3, 4};
        auto items = values | std::views::transform([&](int v) { return convertible{v, r.throw_at}; });
        EXPECT_THROW(fixedtext::format_record(file.at(10), "(2I3)", items), thrown_by_program);
        write_from_another_thread(file.at(11), 99);
        EXPECT_EQ(file.closed_content(), r.kept);
    }
}

// An iterator whose increment throws, in either failure mode.
TEST(program_exceptions, from_an_iterator_leave_no_lock_held_in_either_mode) {
    for (const fixedtext::failure_mode m :
         {fixedtext::failure_mode::end_process, fixedtext::failure_mode::throw_exception}) {
        const fixedtext::scoped_failure_mode mode(m);
        file_unit file(42);
        int stepped = 0;
        auto items = std::views::iota(1, 10) | std::views::filter([&](int) {
                         if (++stepped == 4) throw thrown_by_program("increment");
                         return true;
                     });
        EXPECT_THROW(fixedtext::format_record(file.at(10), "(I3/I3)", items), thrown_by_program);
        write_from_another_thread(file.at(11), 7);
        // The fourth step comes as the second record's item is taken: that record is dropped.
        EXPECT_EQ(file.closed_content(), "  1\n  7\n");
    }
}

// An output iterator that hands each character to put (assignable, as format_to needs).
struct calling_output {
    using difference_type = std::ptrdiff_t;
    std::function<void(char)> put;
    calling_output& operator*() { return *this; }
    calling_output& operator=(char c) {
        put(c);
        return *this;
    }
    calling_output& operator++() { return *this; }
    calling_output operator++(int) { return *this; }
};

// Appends to text, and throws once text holds limit characters.
calling_output throwing_output(std::string* text, std::size_t limit) {
    return {[text, limit](char c) {
        if (text->size() == limit) throw thrown_by_program("output");
        text->push_back(c);
    }};
}

TEST(program_exceptions, from_format_to_output_leave_no_lock_held) {
    std::string text;
    EXPECT_THROW(fixedtext::format_to(throwing_output(&text, 8), "(2I3)", 1, 2, 3, 4), thrown_by_program);
    EXPECT_EQ(text, "  1  2\n ");
    // Every channel can be flushed from another thread, and this thread's next record is whole.
    std::thread other([] { fixedtext::flush_all_channels(); });
    other.join();
    EXPECT_EQ(fixedtext::format("(2I3)", 5, 6), "  5  6");
}

// Values whose every step also formats a text of its own, and edits a text buffer.
struct formatting_steps {
    std::vector<std::string> formatted;
    std::vector<std::string> buffered;

    auto over(const std::vector<int>& values) {
        return values | std::views::transform([this](int v) {
                   formatted.push_back(fixedtext::format("(I5)", v * v));
                   char room[4];
                   fixedtext::format_record(room, statement{}, "(I4)", {v * 10});
                   buffered.emplace_back(room, sizeof room);
                   return v;
               });
    }
};

// Appends to text; at each record separator, while depth > 0, formats through an output of the same
// kind one level down and keeps that text in inner: every level's text is whole.
calling_output formatting_output(std::string* text, std::vector<std::string>* inner, int depth) {
    return {[=](char c) {
        if (c == '\n' && depth > 0) {
            std::string nested;
            fixedtext::format_to(formatting_output(&nested, inner, depth - 1), "(I2/I2)", depth, depth);
            inner->push_back(nested);
        }
        text->push_back(c);
    }};
}

TEST(nested_statements, format_to_inside_format_to_runs_on_a_channel_of_its_own) {
    std::string text;
    std::vector<std::string> inner;
    fixedtext::format_to(formatting_output(&text, &inner, 7), "(2I3)", 1, 2, 3);
    EXPECT_EQ(text, "  1  2\n  3");
    // Each level's record separator makes the level below; the deepest first.
    EXPECT_EQ(inner, (std::vector<std::string>{" 1\n 1", " 2\n 2", " 3\n 3", " 4\n 4", " 5\n 5", " 6\n 6", " 7\n 7"}));
}

// A row of format whose elements format too, or throw: the text is whole, or the exception passes
// and nothing stays locked.
TEST(nested_statements, rows_of_format_may_format_and_throw) {
    const std::vector<int> values = {1, 2, 3, 4};
    std::vector<std::string> inner;
    const auto squaring = values | std::views::transform([&](int v) {
                              inner.push_back(fixedtext::format("(I3)", v * v));
                              return v;
                          });
    EXPECT_EQ(fixedtext::format("(I3/I3)", squaring), "  1\n  2\n  3\n  4");
    EXPECT_EQ(inner, (std::vector<std::string>{"  1", "  4", "  9", " 16"}));
    const auto throwing = values | std::views::transform([](int v) {
                              if (v == 3) throw thrown_by_program("row");
                              return v;
                          });
    EXPECT_THROW((void)fixedtext::format("(2I3)", throwing), thrown_by_program);
    std::thread other([] { fixedtext::flush_all_channels(); });
    other.join();
    EXPECT_EQ(fixedtext::format("(2I3)", 5, 6), "  5  6");
}

TEST(nested_statements, format_nested_too_deep_fails_clearly) {
    const fixedtext::scoped_failure_mode mode(fixedtext::failure_mode::throw_exception);
    std::string text;
    std::vector<std::string> inner;
    try {
        fixedtext::format_to(formatting_output(&text, &inner, 8), "(2I3)", 1, 2, 3);
        ADD_FAILURE() << "no failure";
    } catch (const fixedtext::failure& failed) {
        EXPECT_EQ(failed.message(), "format statements nested more than 8 deep on one thread");
    }
    EXPECT_EQ(fixedtext::format("(I2)", 1), " 1");
}

// A statement on a unit, or an operation on the channel table, begun inside a record of another:
// it fails, and when the program catches that failure the outer record goes on whole; uncaught,
// it drops the outer record as any exception does.
TEST(nested_statements, a_statement_on_a_unit_inside_a_record_fails_and_spares_it) {
    const fixedtext::scoped_failure_mode mode(fixedtext::failure_mode::throw_exception);
    const std::string message =
        "Statement begun inside another statement of this thread; only format, format_to and text buffers may be "
        "nested";
    const test_support::temporary_folder dir;
    const std::string never_made = dir / "never.txt";
    // The locus names no unit: naming its file would wait for the table's lock.
    const std::string at_line_20 = "At line 20 of file nested\nTabrix runtime error: " + message + "\n";
    const std::string without_locus = "Tabrix runtime error: " + message + "\n";
    // output_file is the C++ interface's: its reports carry its own prefix.
    const std::string from_the_interface = "fixedtext: " + message + "\n";
    struct row {
        const char* shape;
        std::function<void(const file_unit& file, const file_unit& other)> begin;
        std::string report;
        bool catch_inside;
        std::string kept;
    };
    const row rows[] = {
        {"a record on the same unit",
         [](const file_unit& file, const file_unit&) { fixedtext::format_record(file.at(20), "(I3)", {3}); },
         at_line_20, true, "  1  2\n  3  4\n  5\n"},
        {"a record on another unit",
         [](const file_unit&, const file_unit& other) { fixedtext::format_record(other.at(20), "(I3)", {3}); },
         at_line_20, true, "  1  2\n  3  4\n  5\n"},
        {"a text record on the same unit",
         [](const file_unit& file, const file_unit&) { fixedtext::write_text_record(file.at(20), "inner"); },
         at_line_20, true, "  1  2\n  3  4\n  5\n"},
        {"an open",
         [&](const file_unit&, const file_unit&) {
             fixedtext::st_open(statement{47, "nested", 20, never_made});
         },
         without_locus, true, "  1  2\n  3  4\n  5\n"},
        {"an output_file", [&](const file_unit&, const file_unit&) { const fixedtext::output_file never(never_made); },
         from_the_interface, true, "  1  2\n  3  4\n  5\n"},
        {"a flush of every channel", [](const file_unit&, const file_unit&) { fixedtext::flush_all_channels(); },
         without_locus, true, "  1  2\n  3  4\n  5\n"},
        // The third item is made before the first record ends: that record is dropped.
        {"a record on the same unit, uncaught",
         [](const file_unit& file, const file_unit&) { fixedtext::format_record(file.at(20), "(I3)", {3}); },
         at_line_20, false, "  5\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.shape);
        file_unit file(44);
        file_unit other(45);
        std::vector<std::string> reports;
        auto items = std::views::iota(1, 5) | std::views::transform([&](int v) {
                         if (v != 3) return v;
                         try {
                             r.begin(file, other);
                         } catch (const fixedtext::failure& failed) {
                             reports.emplace_back(failed.what());
                             if (!r.catch_inside) throw;
                         }
                         return v;
                     });
        if (r.catch_inside) {
            fixedtext::format_record(file.at(10), "(2I3)", items);
        } else {
            EXPECT_THROW(fixedtext::format_record(file.at(10), "(2I3)", items), fixedtext::failure);
        }
        EXPECT_EQ(reports, std::vector<std::string>{r.report});
        write_from_another_thread(file.at(11), 5);
        EXPECT_EQ(other.closed_content(), "");
        EXPECT_EQ(file.closed_content(), r.kept);
        EXPECT_FALSE(std::filesystem::exists(never_made));
    }
}

// Two threads on one unit, one of them formatting and editing text buffers inside its records
// ("(I6/I6)", two records a statement): every record whole, each thread's in order, and every
// nested text right.
TEST(nested_statements, format_and_text_buffers_inside_records_leave_them_whole_under_threads) {
    constexpr int statements = 20000;
    file_unit file(46);
    std::thread plain([&] {
        for (int i = 0; i < statements; ++i) fixedtext::format_record(file.at(10), "(A,I6)", {"plain:", i});
    });
    formatting_steps steps;
    for (int i = 0; i < statements; ++i) {
        const std::vector<int> values = {i, i + 1};
        fixedtext::format_record(file.at(11), "(I6/I6)", steps.over(values));
    }
    plain.join();
    std::vector<std::string> expected_plain;
    std::vector<std::string> expected_nesting;
    std::vector<std::string> expected_formatted;
    std::vector<std::string> expected_buffered;
    for (int i = 0; i < statements; ++i) {
        expected_plain.push_back(fixedtext::format("(A,I6)", "plain:", i));
        for (const int v : {i, i + 1}) {
            expected_nesting.push_back(fixedtext::format("(I6)", v));
            expected_formatted.push_back(fixedtext::format("(I5)", v * v));
            expected_buffered.push_back(fixedtext::format("(I4)", v * 10));
        }
    }
    std::vector<std::string> plain_lines;
    std::vector<std::string> nesting_lines;
    const std::string content = file.closed_content();
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = content.find('\n', at);
        const std::string line = content.substr(at, end - at);
        (line.starts_with("plain:") ? plain_lines : nesting_lines).push_back(line);
        at = end == std::string::npos ? content.size() : end + 1;
    }
    EXPECT_TRUE(plain_lines == expected_plain) << "the plain writer's records are torn or out of order";
    EXPECT_TRUE(nesting_lines == expected_nesting) << "the nesting writer's records are torn or out of order";
    EXPECT_TRUE(steps.formatted == expected_formatted);
    EXPECT_TRUE(steps.buffered == expected_buffered);
}

}  // namespace
#endif  // FIXEDTEXT_TEST_VIEWS

// SPDX-License-Identifier: MIT
// read_statement: format control walked over records, each data descriptor reading one field of
// the current record into its target, control descriptors moving the read position, changing the
// settings or going on to the next record.
#include "reading/input_statement.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "failure/contract.hpp"
#include "failure/storage.hpp"
#include "fixedtext/detail/format_control.hpp"
#include "fixedtext/detail/item_descriptors.hpp"
#include "fixedtext/edit_settings.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/input_format.hpp"
#include "notation/flat_input.hpp"
#include "notation/format_cache.hpp"
#include "notation/format_notation.hpp"
#include "reading/field_reading.hpp"
#include "reading/real_value.hpp"

namespace fixedtext::detail {

namespace {

// Carries out one formatted read statement. read_statement looks up the parsed format, refuses one
// that cannot be read with, and takes the first record. An input_run then pairs fields with target
// elements: run_flat steps straight through a format of plain fields, while run asks format
// control for each step and also carries out moves, settings and record changes. Both end in read,
// which checks that descriptor and target suit each other, cuts the field at the current column
// and converts it under the settings in force. Failures leave through the fail functions, with the
// format or the record as the text shown.
[[noreturn]] void fail_format(const statement& s, std::string_view record_format, const format_failure& failure) {
    fail_statement(s, format_failure_code, format_failure_text(record_format, failure));
}

[[noreturn]] void fail_mismatch(const statement& s, std::string_view record_format, const format_node& node,
                                item_kind given, std::int32_t item_number) {
    fail_format(s, record_format, mismatch_failure(node, given, item_number));
}

// The rounding an input statement converts its reals with, from RN, RC, RU, RD, RZ, RP.
read_rounding rounding_of(const format_node& node) {
    // Two spellings share the compatible mode and are told apart by digits: 1 rounds ties to even,
    // anything else rounds them away from zero.
    const bool written_rp = node.digits == 1;
    switch (static_cast<rounding_mode>(node.width)) {
        case rounding_mode::compatible: return written_rp ? read_rounding::nearest_even : read_rounding::nearest_away;
        case rounding_mode::nearest: return read_rounding::nearest_even;
        case rounding_mode::up: return read_rounding::up;
        case rounding_mode::down: return read_rounding::down;
        case rounding_mode::zero: return read_rounding::zero;
    }
    // Reached only by a width that is none of the modes above.
    return read_rounding::nearest_even;
}

// Control descriptors change these as they are met, so a change affects the fields after it and
// none before.
struct input_settings {
    std::int32_t scale = 0;
    char decimal_symbol = '.';
    blank_rule blanks;
    read_rounding rounding = read_rounding::nearest_even;
};

// The elements of the statement's targets, one at a time.
class target_cursor {
public:
    // From here on the cursor is either at the end or on an element that exists; skipping empty
    // targets at once is what makes remains() a sufficient test. current, element and advance may
    // be used only while it is true.
    explicit target_cursor(std::span<const target> targets) : at_(targets.data()), end_(at_ + targets.size()) {
        skip_empty();
    }
    bool remains() const { return at_ != end_; }
    const target& current() const { return *at_; }
    // Counted in bytes, as the element type is known only by its size: element 2 of 4-byte
    // integers lies 8 bytes after the first.
    void* element() const { return static_cast<char*>(at_->first) + element_ * at_->size; }
    // With counts 2, 0 and 1, the second call leaves the first target, passes over the empty one
    // and stands on the third.
    void advance() {
        if (++element_ == at_->count) {
            ++at_;
            element_ = 0;
            skip_empty();
        }
    }

private:
    void skip_empty() {
        while (at_ != end_ && at_->count == 0) ++at_;
    }
    // Declared before end_, which is initialised from it.
    const target* at_;
    const target* end_;
    std::size_t element_ = 0;
};

// The default stands for hexadecimal; read_integer calls this for the three bit pattern kinds
// only.
unsigned bits_per_digit(descriptor_kind kind) {
    switch (kind) {
        case descriptor_kind::binary: return 1;
        case descriptor_kind::octal: return 3;
        default: return 4;
    }
}

// The state of one statement: current record, column and settings. first_record must succeed
// before run or run_flat, as both read from the record it leaves. The records, the format text and
// the source location are referred to, not copied, and must outlive the run.
class input_run {
public:
    input_run(record_input& records, std::string_view record_format, const source_location& where)
        : records_(records), record_format_(record_format), where_(where) {}

    // The one place where the end of the input may be an ordinary answer; next_record treats it as
    // a failure.
    bool first_record(at_first_record first) {
        if (records_.next_record(record_)) return true;
        if (first == at_first_record::return_false) return false;
        fail_statement(input_statement_at(where_), end_of_file_failure);
    }

    void run(const parsed_format& format, std::span<const target> targets) {
        // carry_out finds groups and their settings through this pointer.
        format_ = &format;
        target_cursor cursor(targets);
        format_control control(format);
        for (;;) {
            // Taken before the step, because format control needs to know whether a data
            // descriptor still has an element to serve.
            const bool target_remains = cursor.remains();
            // With no control descriptors nothing left in the format could have an effect. With
            // some, the walk goes on after the last element, so that a trailing "/" still takes
            // its record.
            if (!target_remains && !format.has_control) return;
            const control_step step = control.next(target_remains);
            switch (step.outcome) {
                case control_outcome::descriptor:
                    read(*step.node, cursor, control.item_number());
                    cursor.advance();
                    break;
                case control_outcome::control: carry_out(*step.node); break;
                // The format starts over for the remaining elements, and does so on a new record.
                case control_outcome::reversion: next_record(); break;
                case control_outcome::statement_end: return;
                case control_outcome::insufficient_descriptors:
                case control_outcome::exhausted_descriptors:
                    fail_format(input_statement_at(where_), record_format_, control.failure());
            }
        }
    }

    // A flat format: the fields in turn, each target element taking the next, a new record after
    // the last field, as format control would give them.
    void run_flat(const parsed_format& format, const flat_input& flat, std::span<const target> targets) {
        target_cursor cursor(targets);
        std::int32_t item_number = 0;
        std::uint32_t field_index = 0;
        while (cursor.remains()) {
            // Tested before a field is read, not after, so no record is taken that no element
            // needs: with 3 fields, 6 elements use two records and 7 use three.
            if (field_index == flat.fields) {
                next_record();
                field_index = 0;
            }
            // node_of turns the field's place in the order into its node in the format; the item
            // number runs on over records, for the mismatch report.
            read(format.nodes[flat.node_of[field_index++]], cursor, ++item_number);
            cursor.advance();
        }
    }

private:
    void next_record() {
        // The statement still has work to do here, so a missing record is a failure.
        if (!records_.next_record(record_)) fail_statement(input_statement_at(where_), end_of_file_failure);
        column_ = 0;
    }

    void carry_out(const format_node& node) {
        // A count of columns for the moves only; decimal, blank and rounding use width as a code
        // instead.
        const auto n = static_cast<std::size_t>(node.width);
        switch (node.kind) {
            case descriptor_kind::group: carry_out_group(format_->groups[node.group]); return;
            // May pass the record's end; field then supplies blanks.
            case descriptor_kind::move_right: column_ += n; return;
            // Stops at the first column: 5 to the left from column_ 3 gives 0, where a plain
            // subtraction would wrap.
            case descriptor_kind::move_left: column_ -= std::min(column_, n); return;
            // The format counts columns from 1, column_ from 0.
            case descriptor_kind::move_to: column_ = n - 1; return;
            case descriptor_kind::end_record:
                // Each pass takes a whole record, so a repeat of 3 leaves the third one current
                // and the two before it unread.
                for (std::int32_t i = 0; i < node.repeat; ++i) next_record();
                return;
            case descriptor_kind::scale: settings_.scale = node.digits; return;
            case descriptor_kind::decimal:
                settings_.decimal_symbol = static_cast<decimal_symbol>(node.width) == decimal_symbol::comma ? ',' : '.';
                return;
            case descriptor_kind::blank: settings_.blanks.blanks_are_zeros = node.width == 1; return;
            case descriptor_kind::rounding: settings_.rounding = rounding_of(node); return;
            case descriptor_kind::sign: return;  // no effect on input
            default: unreachable("read_statement: a descriptor that is no control descriptor");
        }
    }

    // All the passes of a group of positions and settings, as format control hands it over: its
    // moves as one, its last setting of each kind.
    void carry_out_group(const group_summary& group) {
        // Held to beyond before it becomes signed, so that a huge column cannot turn negative.
        const auto from = static_cast<std::int64_t>(std::min<std::uint64_t>(column_, column_move::beyond));
        // Where size_t is 32 bits wide a column past it is past every record too.
        column_ = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(group.move.apply(from)),
                                                                   std::numeric_limits<std::size_t>::max()));
        // The entries are node indexes, with 0 for a kind the group does not set. Each kind has
        // one entry at most, so their order does not matter.
        for (const std::uint32_t setting : group.last_setting) {
            if (setting != 0) carry_out(format_->nodes[setting]);
        }
    }

    // The w characters from the read position; those beyond the record's end read as blanks.
    std::string_view field(std::size_t w) {
        const std::size_t from = column_;
        // Moves by the full width even past the record's end, which keeps later fields and moves
        // at the columns the format gives them.
        column_ += w;
        // Compared by subtraction, which cannot wrap once from is below the size; from + w could.
        // A field that lies wholly inside is a view of the record, with no copy.
        if (from < record_.size() && w <= record_.size() - from) return record_.substr(from, w);
        // From column_ 3 of "12345" a width of 4 gives "45" and two blanks; from column_ 5 on it
        // gives blanks only. The view returned lasts until the next padded field.
        padded_.assign(w, ' ');
        if (from < record_.size()) padded_.replace(0, record_.size() - from, record_.substr(from));
        return padded_;
    }

    // first_column counts from 0, as the caret does, and only the column in the message is counted
    // from 1. The text shown with the caret is the record, not the format.
    [[noreturn]] void fail_field(std::size_t first_column, std::string_view message) {
        format_failure failure;
        failure.message = format_message(message);
        failure.message += " (record ";
        failure.message += std::to_string(records_.record_number);
        failure.message += ", column ";
        failure.message += std::to_string(first_column + 1);
        failure.message += ")";
        failure.caret = first_column;
        fail_statement(input_statement_at(where_), read_value_failure, format_failure_text(record_, failure));
    }

    // Returns only for ok, so what follows a call may rely on the value.
    void check(field_status status, std::size_t first_column, std::string_view bad, std::string_view overflow) {
        if (status == field_status::ok) [[likely]]
            return;
        fail_field(first_column, status == field_status::bad ? bad : overflow);
    }

    void read(const format_node& node, const target_cursor& cursor, std::int32_t item_number) {
        const target& t = cursor.current();
        // Must come before any conversion: the casts below trust the target's kind, and the
        // descriptor must be one that can fill it.
        if (!suits(node.kind, t.kind))
            fail_mismatch(input_statement_at(where_), record_format_, node, t.kind, item_number);
        // A negative width, the A without w, becomes 0 here; read_text looks at the node's own
        // width instead.
        const std::size_t w = static_cast<std::size_t>(std::max(node.width, 0));
        // Kept before field moves the column on, so that a report points at the field's start.
        const std::size_t first_column = column_;
        switch (t.kind) {
            case item_kind::integer: read_integer(node, field(w), first_column, t, cursor.element()); return;
            case item_kind::logical: {
                // Read into a local first, so a bad field leaves the target as it was.
                bool value = false;
                check(read_logical(field(w), value), first_column, "Bad logical value", "Bad logical value");
                *static_cast<bool*>(cursor.element()) = value;
                return;
            }
            case item_kind::text: read_text(node, *static_cast<std::string*>(cursor.element())); return;
            case item_kind::real:
            case item_kind::double_real: read_real(node, field(w), first_column, t, cursor.element()); return;
        }
    }

    void read_integer(const format_node& node, std::string_view chars, std::size_t first_column, const target& t,
                      void* at) {
        // These fields give bits, not a number: FFFFFFFF fills a signed 4-byte integer with 32
        // ones, which is -1, while 4294967295 in a decimal field overflows it.
        if (node.kind == descriptor_kind::binary || node.kind == descriptor_kind::octal ||
            node.kind == descriptor_kind::hexadecimal) {
            std::uint64_t pattern = 0;
            // The target's size in bits is the limit, so the store below loses no set bit.
            check(read_bit_pattern(chars, settings_.blanks, bits_per_digit(node.kind), t.size * 8u, pattern),
                  first_column, "Bad value during integer read", "Value overflowed during integer read");
            store_bit_pattern(pattern, at, t.size);
            return;
        }
        // The value is stored by the call itself, before check looks at the status; an overflow
        // stores nothing.
        check(read_integer_value(chars, settings_.blanks, at, t.size, t.is_signed), first_column,
              "Bad value during integer read", "Value overflowed during integer read");
    }

    // Aw: exactly w characters, blanks kept; A without w: the rest of the record.
    void read_text(const format_node& node, std::string& out) {
        if (node.width < 0) {
            // A column past the end gives an empty text, since substr would throw for a start
            // beyond the size.
            const std::size_t from = std::min(column_, record_.size());
            with_storage([&] { out.assign(record_.substr(from)); });
            // Never moves back: a column already past the end stays where it is.
            column_ = std::max(column_, record_.size());
            return;
        }
        // The text has w characters even at the end of a short record: "abc" read with a width of
        // 5 gets two blanks after it.
        const std::string_view chars = field(static_cast<std::size_t>(node.width));
        with_storage([&] { out.assign(chars); });
    }

    void read_real(const format_node& node, std::string_view chars, std::size_t first_column, const target& t,
                   void* at) {
        // The digits and the scale matter only where the field leaves them open. With 2 fraction
        // digits "12345" is 123.45, and 12.345 under a scale of 1; "1.5E2" is 150 under either.
        const real_reading reading{.fraction_digits = node.digits,
                                   .scale = settings_.scale,
                                   .decimal_symbol = settings_.decimal_symbol,
                                   .blanks = settings_.blanks};
        // The target's kind picks float or double, so the value is converted straight to the type
        // stored, under the rounding in force.
        const field_status status =
            t.kind == item_kind::real
                ? read_real_value(chars, reading, settings_.rounding, digits_, *static_cast<float*>(at))
                : read_real_value(chars, reading, settings_.rounding, digits_, *static_cast<double*>(at));
        check(status, first_column, "Bad value during floating-point read",
              "Value overflowed during floating-point read");
    }

    record_input& records_;
    std::string_view record_format_;
    const source_location& where_;  // the statement record is made only for a failure
    std::string_view record_;
    const parsed_format* format_ = nullptr;
    // Counted from 0, and allowed to lie past the record's end.
    std::size_t column_ = 0;
    input_settings settings_;  // afresh with each statement, held across "/" and reversion
    std::string padded_;       // a field that reaches past the record's end
    // Shared by the real fields of the statement, so the room a long one needed is used again.
    digit_room digits_;
};

}  // namespace

// The file name becomes a view only here: its length is not needed until a report.
statement input_statement_at(const source_location& where) {
    return statement{internal_unit, where.file_name(), static_cast<std::int32_t>(where.line())};
}

bool read_statement(record_input& records, format_cache& formats, std::string_view record_format,
                    const source_location& where, std::span<const target> targets, at_first_record first) {
    // The return type is spelled out because the lambda would otherwise return a copy of the
    // cached format instead of a reference to it.
    const cached_format& cached = with_storage([&]() -> const cached_format& { return formats.lookup(record_format); });
    // This and the test for unreadable descriptors come before the first record, so a format that
    // is refused uses up no input.
    if (!cached.parsed.ok) [[unlikely]]
        fail_format(input_statement_at(where), record_format, cached.parsed.failure);
    const bool flat = cached.flat_input.flat();  // a flat format has nothing unreadable
    if (!flat) {
        if (const format_node* node = unreadable_node(cached.parsed.format)) [[unlikely]]
            fail_format(input_statement_at(where), record_format, unreadable_failure(*node));
    }
    input_run run(records, record_format, where);
    // Taken even when there are no targets, so a read without any still passes over one record.
    if (!run.first_record(first)) return false;
    if (flat) [[likely]] {
        run.run_flat(cached.parsed.format, cached.flat_input, targets);
    } else {
        run.run(cached.parsed.format, targets);
    }
    return true;
}

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
// format_record: items matched to descriptors and edited straight into their record, control
// descriptors carried out on the way. One statement walks its format once over a destination: a
// channel's current record or a text buffer.
#include "fixedtext/record.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "channels/write_frame.hpp"
#include "editing/utf8_text_editing.hpp"
#include "failure/contract.hpp"
#include "failure/storage.hpp"
#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/detail/format_control.hpp"
#include "fixedtext/detail/item_descriptors.hpp"
#include "fixedtext/edit_settings.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/field_editing.hpp"
#include "fixedtext/integer_bases.hpp"
#include "fixedtext/real_editing.hpp"
#include "notation/format_cache.hpp"
#include "notation/format_notation.hpp"
#include "statements/flat_record.hpp"

namespace fixedtext {

namespace {

// ---------------------------------------------------------------------------------------------
// Destinations. Each holds the record being built and offers the same three operations:
// columns(from, n) gives room for n characters at column `from` (0-based) of the current record,
// with blanks in the columns between the record's end and `from`; the record then ends at its
// last written column, and what is written there replaces what the columns held. end_record()
// ends the current record and begins the next. finish() ends the statement.

// The current record of a channel, built in the channel's record buffer by write_block.
class channel_destination {
public:
    explicit channel_destination(const statement& s) : s_(s) {}

    char* columns(std::size_t from, std::size_t n) {
        if (from == length_) {  // the usual field, straight after the one before
            length_ += n;
            return write_block(s_, n);
        }
        const std::size_t end = from + n;
        if (end <= length_) return record_start() + from;
        // No record reaches a column past the longest record, not even the console's.
        if (from > length_ && end > static_cast<std::size_t>(detail::file_record_length)) {
            fail_statement(s_, end_of_record_failure);
        }
        char* start = write_block(s_, end - length_) - length_;
        if (from > length_) std::memset(start + length_, ' ', from - length_);
        length_ = end;
        return start + from;
    }
    void end_record() {
        st_next_record(s_);
        length_ = 0;
    }
    void finish() { st_write_done(s_); }

private:
    // The record is contiguous in the channel's buffer: its end less what it holds.
    char* record_start() { return write_block(s_, 0) - length_; }

    const statement& s_;
    std::size_t length_ = 0;
};

// A text buffer of length L: positions are its columns, a field that would end past column L and
// any end of record are the end-of-record failure; nothing is ever written outside the buffer.
class buffer_destination {
public:
    buffer_destination(std::span<char> buffer, const statement& s) : buffer_(buffer), s_(s) {}

    char* columns(std::size_t from, std::size_t n) {
        if (from > buffer_.size() || n > buffer_.size() - from) fail_statement(s_, end_of_record_failure);
        if (from > length_) std::memset(buffer_.data() + length_, ' ', from - length_);
        length_ = std::max(length_, from + n);
        return buffer_.data() + from;
    }
    [[noreturn]] void end_record() { fail_statement(s_, end_of_record_failure); }
    void finish() {
        if (length_ < buffer_.size()) std::memset(buffer_.data() + length_, ' ', buffer_.size() - length_);
    }

private:
    std::span<char> buffer_;
    const statement& s_;
    std::size_t length_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Items: the sources of the two kinds of call.

class span_items {
public:
    explicit span_items(std::span<const item> items) : at_(items.data()), end_(items.data() + items.size()) {}
    bool remains() const { return at_ != end_; }
    const item& current() const { return *at_; }
    void advance() { ++at_; }

private:
    const item* at_;
    const item* end_;
};

class source_items {
public:
    explicit source_items(item_source source) : source_(source) { remains_ = source_.next(current_); }
    bool remains() const { return remains_; }
    const item& current() const { return current_; }
    void advance() { remains_ = source_.next(current_); }

private:
    item_source source_;
    item current_{0};
    bool remains_;
};

// ---------------------------------------------------------------------------------------------
// Failures.

bool suits(detail::descriptor_kind kind, const item& value) { return detail::suits(kind, value.kind); }

[[noreturn]] void fail_format(const statement& s, std::string_view record_format,
                              const detail::format_failure& failure) {
    fail_statement(s, format_failure_code, detail::format_failure_text(record_format, failure));
}

[[noreturn]] void fail_mismatch(const statement& s, std::string_view record_format, const detail::format_node& node,
                                const item& value, std::int32_t item_number) {
    fail_format(s, record_format, detail::mismatch_failure(node, value.kind, item_number));
}

// A text item made from a null pointer has no characters to edit, under any descriptor.
[[noreturn]] void fail_null_pointer(const statement& s, std::string_view record_format, const detail::format_node& node,
                                    std::int32_t item_number) {
    detail::format_failure failure;
    failure.message = detail::format_message("Null pointer for item ");
    failure.message += std::to_string(item_number);
    failure.message += " in formatted transfer";
    failure.caret = node.source_position - 1;
    fail_format(s, record_format, failure);
}

// ---------------------------------------------------------------------------------------------
// One statement.

bool is_default(const edit_settings& settings) {
    return settings.scale == 0 && settings.sign == sign_mode::suppress && settings.decimal == decimal_symbol::point &&
           settings.rounding == rounding_mode::compatible;
}

real_form form_of(detail::descriptor_kind kind) {
    switch (kind) {
        case detail::descriptor_kind::fixed: return real_form::fixed;
        case detail::descriptor_kind::exponent: return real_form::exponent;
        case detail::descriptor_kind::exponent_d: return real_form::exponent_d;
        case detail::descriptor_kind::scientific: return real_form::scientific;
        case detail::descriptor_kind::engineering: return real_form::engineering;
        default: return real_form::general;
    }
}

integer_base base_of(detail::descriptor_kind kind) {
    switch (kind) {
        case detail::descriptor_kind::binary: return integer_base::binary;
        case detail::descriptor_kind::octal: return integer_base::octal;
        default: return integer_base::hexadecimal;
    }
}

// Fields of width 0 are as wide as their value needs, known only once edited: they are edited in
// scratch room first. The room a usual field needs lives on the stack.
constexpr std::size_t scratch_room = 512;

template <typename Destination, typename Items>
class statement_run {
public:
    statement_run(Destination& out, const statement& s, std::string_view record_format, Items& items)
        : out_(out), s_(s), record_format_(record_format), items_(items) {}

    void run(const detail::parsed_format& format) {
        format_ = &format;
        detail::format_control control(format);
        for (;;) {
            // Without control descriptors nothing is left to do once the items run out.
            const bool item_remains = items_.remains();
            if (!item_remains && !format.has_control) {
                out_.finish();
                return;
            }
            const detail::control_step step = control.next(item_remains);
            switch (step.outcome) {
                case detail::control_outcome::descriptor:
                    edit(*step.node, items_.current(), control.item_number());
                    items_.advance();
                    break;
                case detail::control_outcome::control: carry_out(*step.node); break;
                case detail::control_outcome::reversion: next_record(); break;
                case detail::control_outcome::statement_end: out_.finish(); return;
                case detail::control_outcome::insufficient_descriptors:
                case detail::control_outcome::exhausted_descriptors: fail_format(s_, record_format_, control.failure());
            }
        }
    }

private:
    void next_record() {
        out_.end_record();
        column_ = 0;
    }

    void carry_out(const detail::format_node& node) {
        switch (node.kind) {
            case detail::descriptor_kind::literal: write_literal(node); return;
            case detail::descriptor_kind::group: carry_out_group(format_->groups[node.group]); return;
            case detail::descriptor_kind::move_right: move(detail::column_move::right(node.width)); return;
            case detail::descriptor_kind::move_left: move(detail::column_move::left(node.width)); return;
            case detail::descriptor_kind::move_to: move(detail::column_move::to(node.width)); return;
            case detail::descriptor_kind::end_record:
                for (std::int32_t i = 0; i < node.repeat; ++i) next_record();
                return;
            case detail::descriptor_kind::scale: settings_.scale = node.digits; break;
            case detail::descriptor_kind::sign: settings_.sign = static_cast<sign_mode>(node.width); break;
            case detail::descriptor_kind::decimal: settings_.decimal = static_cast<decimal_symbol>(node.width); break;
            case detail::descriptor_kind::rounding: settings_.rounding = static_cast<rounding_mode>(node.width); break;
            case detail::descriptor_kind::blank: return;  // blanks matter to input only
            default: detail::unreachable("carry_out: a descriptor that is no control descriptor");
        }
        default_settings_ = is_default(settings_);
    }

    // Columns saturate past every record, so that no run of moves can overflow.
    void move(const detail::column_move& m) {
        const auto from = static_cast<std::int64_t>(std::min<std::uint64_t>(column_, detail::column_move::beyond));
        // Where size_t is 32 bits wide a column past it is past every record too.
        column_ = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(m.apply(from)),
                                                                   std::numeric_limits<std::size_t>::max()));
    }

    // All the passes of a group that writes nothing: its moves as one, its last settings.
    void carry_out_group(const detail::group_summary& group) {
        move(group.move);
        for (const std::uint32_t setting : group.last_setting) {
            if (setting != 0) carry_out(format_->nodes[setting]);
        }
    }

    // As written in the format; inside quotes a doubled quote stands for one.
    void write_literal(const detail::format_node& node) {
        if (node.width == 0) return;
        const auto start = static_cast<std::size_t>(node.digits);
        const std::string_view raw = record_format_.substr(start, static_cast<std::size_t>(node.exponent));
        const char quote = record_format_[start - 1];
        char* place = out_.columns(column_, static_cast<std::size_t>(node.width));
        column_ += static_cast<std::size_t>(node.width);
        if (quote != '\'' && quote != '"') {
            std::memcpy(place, raw.data(), raw.size());
            return;
        }
        for (std::size_t i = 0; i < raw.size(); ++i) {
            *place++ = raw[i];
            if (raw[i] == quote) ++i;
        }
    }

    // Fields of a known width go straight into the record; width 0 through scratch room.
    template <typename Edit>
    void place(std::int32_t w, std::size_t room, Edit edit) {
        if (w > 0) {
            edit(out_.columns(column_, static_cast<std::size_t>(w)));
            column_ += static_cast<std::size_t>(w);
            return;
        }
        std::array<char, scratch_room> scratch;
        std::unique_ptr<char[]> large;
        char* room_start = scratch.data();
        if (room > scratch.size()) {
            large = detail::with_storage([&] { return std::make_unique<char[]>(room); });
            room_start = large.get();
        }
        const std::size_t length = edit(room_start);
        if (length == 0) return;
        std::memcpy(out_.columns(column_, length), room_start, length);
        column_ += length;
    }

    void edit_text_field(const item& value, std::int32_t w) {
        const std::string_view text = value.as_text();
        const std::size_t width = value.is_utf8 ? detail::utf8_text_field_width(text, w) : text_field_width(text, w);
        if (width == 0) return;  // writes nothing, so a move before it adds nothing
        char* out = out_.columns(column_, width);
        if (value.is_utf8) {
            detail::edit_utf8_text(out, text, w);
        } else {
            edit_text(out, text, w);
        }
        column_ += width;
    }

    void edit_decimal_integer(const item& value, std::int32_t w, std::int32_t m) {
        if (w > 0 && !value.is_unsigned && value.integer_bits <= 32 && settings_.sign == sign_mode::suppress) {
            edit_integer(out_.columns(column_, static_cast<std::size_t>(w)), static_cast<std::int32_t>(value.integer),
                         w, m);
            column_ += static_cast<std::size_t>(w);
            return;
        }
        place(w, integer_field_room(w, m), [&](char* at) {
            return value.is_unsigned ? edit_unsigned_integer_field(at, value.unsigned_integer, w, m, settings_.sign)
                                     : edit_integer_field(at, value.integer, w, m, settings_.sign);
        });
    }

    void edit_real_field(const item& value, const real_descriptor& descriptor) {
        place(descriptor.w, real_field_room(descriptor, settings_), [&](char* at) {
            return value.kind == item_kind::real ? edit_real(at, value.real, descriptor, settings_)
                                                 : edit_real(at, value.double_real, descriptor, settings_);
        });
    }

    void edit(const detail::format_node& node, const item& value, std::int32_t item_number) {
        const std::int32_t w = node.width;
        if (node.kind == detail::descriptor_kind::fixed && value.kind == item_kind::real && w > 0 &&
            default_settings_) {
            // Exactly the F editing the system's formats have always had.
            edit_fixed(out_.columns(column_, static_cast<std::size_t>(w)), value.real, w, node.digits);
            column_ += static_cast<std::size_t>(w);
            return;
        }
        edit_any(node, value, item_number);
    }

    // Everything but the programs' F of a float, kept out of the statement's loop.
    [[gnu::noinline]] void edit_any(const detail::format_node& node, const item& value, std::int32_t item_number) {
        const std::int32_t w = node.width;
        if (value.is_null_pointer) fail_null_pointer(s_, record_format_, node, item_number);
        if (!suits(node.kind, value)) fail_mismatch(s_, record_format_, node, value, item_number);
        switch (node.kind) {
            case detail::descriptor_kind::text: edit_text_field(value, w); return;
            case detail::descriptor_kind::integer: edit_decimal_integer(value, w, node.digits); return;
            case detail::descriptor_kind::binary:
            case detail::descriptor_kind::octal:
            case detail::descriptor_kind::hexadecimal:
                place(w, base_field_room(w, node.digits), [&](char* at) {
                    // Taken as unsigned at 64 bits, the pattern shows the bits of the type's width.
                    return edit_integer_base(at, static_cast<std::int64_t>(value.bit_pattern()), base_of(node.kind), w,
                                             node.digits);
                });
                return;
            case detail::descriptor_kind::logical:
                place(w, 1, [&](char* at) { return edit_logical(at, value.logical, w); });
                return;
            case detail::descriptor_kind::general: edit_general(node, value); return;
            default: edit_real_field(value, {form_of(node.kind), w, node.digits, node.exponent}); return;
        }
    }

    // G takes every kind: an integer as Iw (G0 as I0), a logical as Lw (G0 as L1), a text as Aw
    // (G0 as A); d and Ee matter for reals only. Gw.0 of a real is Gw.
    void edit_general(const detail::format_node& node, const item& value) {
        const std::int32_t w = node.width;
        switch (value.kind) {
            case item_kind::integer: edit_decimal_integer(value, w, -1); return;
            case item_kind::logical:
                place(std::max(w, 1), 1, [&](char* at) { return edit_logical(at, value.logical, std::max(w, 1)); });
                return;
            case item_kind::text: edit_text_field(value, w == 0 ? -1 : w); return;
            case item_kind::real:
            case item_kind::double_real:
                edit_real_field(value, {real_form::general, w, node.digits == 0 ? -1 : node.digits, node.exponent});
                return;
        }
    }

    Destination& out_;
    const statement& s_;
    std::string_view record_format_;
    Items& items_;
    const detail::parsed_format* format_ = nullptr;
    std::size_t column_ = 0;
    edit_settings settings_;  // afresh with each statement, held across "/" and reversion
    bool default_settings_ = true;
};

const cached_format& cached_parse(const statement& s, format_cache& formats, std::string_view record_format) {
    const cached_format& cached =
        detail::with_storage([&]() -> const cached_format& { return formats.lookup(record_format); });
    if (!cached.parsed.ok) [[unlikely]]
        fail_format(s, record_format, cached.parsed.failure);
    return cached;
}

// Out of line, so that the flat path saves no registers for format control.
template <typename Items>
[[gnu::noinline]] void run_on_channel(const statement& s, std::string_view record_format,
                                      const detail::parsed_format& format, Items items) {
    channel_destination out(s);
    statement_run<channel_destination, Items>(out, s, record_format, items).run(format);
}

thread_local std::uint64_t flat_statements = 0;

bool all_reals(std::span<const item> items) {
    for (const item& value : items) {
        if (value.kind != item_kind::real && value.kind != item_kind::double_real) return false;
    }
    return true;
}

void edit_flat_item(const detail::flat_field& f, char* at, const item& value) {
    if (value.kind == item_kind::real) [[likely]] {
        detail::edit_flat_field(f, at, value.real);
    } else {
        detail::edit_flat_field(f, at, value.double_real);
    }
}

// Reals under a flat format, no more of them than it has fields: one record, edited where it
// lands. Anything else takes format control: false, with nothing written.
bool wrote_flat(const statement& s, detail::channel& c, const detail::flat_record& flat, std::span<const item> items) {
    if (items.size() > flat.fields) return false;
    const std::size_t length = flat.columns[items.size()];
    if (char* record = detail::whole_record_room(c, length)) [[likely]] {
        // The kinds are checked as the fields are edited: the room counts as written only once
        // the record is complete. The fields lie side by side, each starting where the one
        // before ends.
        const detail::flat_field* f = flat.field.data();
        for (const item& value : items) {
            if (value.kind != item_kind::real && value.kind != item_kind::double_real) [[unlikely]]
                return false;
            edit_flat_item(*f, record, value);
            record += f->width;
            ++f;
        }
        ++flat_statements;
        detail::complete_whole_record(c, length);
        return true;
    }
    // The first record of a connection, a full buffer, a record too long: the usual frame.
    if (!all_reals(items)) return false;
    ++flat_statements;
    if (length > 0) {
        char* record = write_block(s, length);
        for (std::size_t k = 0; k < items.size(); ++k)
            edit_flat_item(flat.field[k], record + flat.columns[k], items[k]);
    }
    st_write_done(s);
    return true;
}

template <typename Items>
void into_buffer(std::span<char> buffer, const statement& s, std::string_view record_format, Items items) {
    const detail::parse_outcome parsed =
        detail::with_storage([&] { return detail::parse_record_format(record_format); });
    if (!parsed.ok) fail_format(s, record_format, parsed.failure);
    buffer_destination out(buffer, s);
    statement_run<buffer_destination, Items>(out, s, record_format, items).run(parsed.format);
}

}  // namespace

std::uint64_t test_seam::flat_statements_of_this_thread() { return flat_statements; }

void format_record(const statement& s, std::string_view record_format, std::span<const item> items) {
    const detail::write_frame frame = detail::begin_write(s);
    const cached_format& cached = cached_parse(s, frame.formats, record_format);
    if (cached.flat.flat() && wrote_flat(s, frame.held, cached.flat, items)) return;
    run_on_channel(s, record_format, cached.parsed.format, span_items(items));
}

// The items are made while the channel is held: by the program's conversions and iterator, which
// may throw or begin statements of their own. A format's statement comes with its scope, and its
// record channel held, already.
void format_record(const statement& s, std::string_view record_format, item_source items) {
    const auto run = [&] {
        const detail::write_frame frame = detail::begin_write(s);
        run_on_channel(s, record_format, cached_parse(s, frame.formats, record_format).parsed.format,
                       source_items(items));
    };
    if (const detail::statement_scope* around = detail::statement_scope::innermost();
        around != nullptr && around->runs(s)) {
        run();
        return;
    }
    const detail::statement_scope scope(&s);
    if (scope.nested()) [[unlikely]]
        detail::fail_nested_statement(s);
    run();
}

void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                   std::span<const item> items) {
    into_buffer(buffer, s, record_format, span_items(items));
}

void format_record(std::span<char> buffer, const statement& s, std::string_view record_format, item_source items) {
    into_buffer(buffer, s, record_format, source_items(items));
}

}  // namespace fixedtext

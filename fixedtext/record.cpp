// format_record: items matched to descriptors and edited straight into their record.
#include "fixedtext/record.hpp"

#include <cstring>
#include <string>

#include "fixedtext/channel.hpp"
#include "fixedtext/detail/contract.hpp"
#include "fixedtext/detail/storage.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/field_editing.hpp"
#include "fixedtext/detail/format_cache.hpp"
#include "fixedtext/detail/format_control.hpp"
#include "fixedtext/format_notation.hpp"

namespace fixedtext {

namespace {

// The returned words go straight into the mismatch message, both for the kind expected and for the
// kind supplied.
const char* item_type_name(item_kind kind) {
    switch (kind) {
        case item_kind::integer: return "INTEGER";
        case item_kind::real: return "REAL";
        case item_kind::text: return "CHARACTER";
    }
    detail::unreachable("item_type_name: an item kind that item_kind does not name");
}

// Several descriptors could share an item kind, so matching goes through this mapping instead of
// comparing the two enums directly. A group has no kind of its own and falls through to the
// unreachable call.
item_kind kind_needed(descriptor_kind kind) {
    switch (kind) {
        case descriptor_kind::integer: return item_kind::integer;
        case descriptor_kind::fixed: return item_kind::real;
        case descriptor_kind::text: return item_kind::text;
        case descriptor_kind::group: break;  // format control serves data descriptors only
    }
    detail::unreachable("kind_needed: a descriptor that edits no item");
}

[[noreturn]] void fail_format(const statement& s, std::string_view record_format, const format_failure& failure) {
    fail_statement(s, format_failure_code, format_failure_text(record_format, failure));
}

// For a text item met first by a fixed descriptor the message reads "Expected REAL for item 1 in
// formatted transfer, got CHARACTER".
[[noreturn]] void fail_mismatch(const statement& s, std::string_view record_format, const format_node& node,
                                const item& value, std::int32_t item_number) {
    format_failure failure;
    failure.message = "Expected ";
    failure.message += item_type_name(kind_needed(node.kind));
    failure.message += " for item ";
    failure.message += std::to_string(item_number);
    failure.message += " in formatted transfer, got ";
    failure.message += item_type_name(value.kind);
    // The caret counts the characters before the marked one, so a descriptor at source position 1
    // gets caret 0.
    failure.caret = node.source_position - 1;
    fail_format(s, record_format, failure);
}

// The descriptor for the next item; control failures end the statement here.
control_step next_step(const statement& s, std::string_view record_format, format_control& control) {
    const control_step step = control.next_item();
    // Only the two descriptor outcomes get back to the caller, which is why both format_record
    // functions dereference step.node without testing it.
    switch (step.outcome) {
        case control_outcome::descriptor:
        case control_outcome::descriptor_after_reversion: return step;
        case control_outcome::insufficient_descriptors:
        case control_outcome::exhausted_descriptors: fail_format(s, record_format, step.failure);
    }
    detail::unreachable("next_step: an outcome that control_outcome does not name");
}

void check_kind(const statement& s, std::string_view record_format, const format_control& control,
                const format_node& node, const item& value) {
    // The kinds must be equal; nothing is converted, so an integer item under a fixed descriptor
    // fails too.
    if (kind_needed(node.kind) != value.kind) fail_mismatch(s, record_format, node, value, control.item_number());
}

// A text field's width depends on the item as well as the descriptor; a numeric field takes the
// descriptor's width as it stands. The result is the room the caller sets aside before edit_field
// writes.
std::size_t field_width(const format_node& node, const item& value) {
    if (node.kind == descriptor_kind::text) return text_field_width(value.as_text(), node.width);
    return static_cast<std::size_t>(node.width);
}

// Relies on check_kind having passed, since the descriptor's kind alone decides which member of
// the item is read, and on out having field_width characters of room.
void edit_field(char* out, const format_node& node, const item& value) {
    switch (node.kind) {
        case descriptor_kind::text: edit_text(out, value.as_text(), node.width); return;
        case descriptor_kind::integer: edit_integer(out, value.integer, node.width, node.digits); return;
        case descriptor_kind::fixed: edit_fixed(out, value.real, node.width, node.digits); return;
        case descriptor_kind::group: break;  // format control serves data descriptors only
    }
    detail::unreachable("edit_field: a descriptor that edits no item");
}

}  // namespace

void format_record(const statement& s, std::string_view record_format, std::initializer_list<item> items) {
    st_write(s);
    // The explicit reference return type keeps the lambda from returning a copy of the cached
    // outcome.
    const parse_outcome& parsed =
        detail::with_storage([&]() -> const parse_outcome& { return st_format_cache(s).lookup(record_format); });
    if (!parsed.ok) fail_format(s, record_format, parsed.failure);

    // One control object serves the whole statement, so its place in the format and its item count
    // carry over from item to item.
    format_control control(parsed.format);
    for (const item& value : items) {
        const control_step step = next_step(s, record_format, control);
        // The reversion has taken place before the item meets its descriptor: the record it ends
        // is complete even when the item then fails.
        if (step.outcome == control_outcome::descriptor_after_reversion) st_next_record(s);
        // This has to come before field_width, which already reads the item as the descriptor's
        // kind.
        check_kind(s, record_format, control, *step.node, value);
        const std::size_t width = field_width(*step.node, value);
        // A zero-width field asks for no block, though its item has still used up a descriptor and
        // been checked.
        if (width == 0) continue;
        edit_field(write_block(s, width), *step.node, value);
    }
    st_write_done(s);
}

void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                   std::initializer_list<item> items) {
    // Parsed anew on each call and held by value, so the nodes that control hands out live until
    // the function returns.
    const parse_outcome parsed = detail::with_storage([&] { return parse_record_format(record_format); });
    if (!parsed.ok) fail_format(s, record_format, parsed.failure);

    format_control control(parsed.format);
    std::size_t placed = 0;
    for (const item& value : items) {
        const control_step step = next_step(s, record_format, control);
        // The buffer holds a single record, so there is no next one for a reversion to begin.
        if (step.outcome == control_outcome::descriptor_after_reversion) fail_statement(s, end_of_record_failure);
        check_kind(s, record_format, control, *step.node, value);
        const std::size_t width = field_width(*step.node, value);
        // Since placed never exceeds the buffer size, the subtraction cannot wrap, whereas placed
        // + width might. With 10 characters and 6 placed, a width of 4 fits and 5 fails.
        if (width > buffer.size() - placed) fail_statement(s, end_of_record_failure);
        if (width == 0) continue;
        edit_field(buffer.data() + placed, *step.node, value);
        placed += width;
    }
    // Reached only when every item was placed, so a failed statement leaves the tail unblanked.
    // With no items the whole buffer becomes blanks.
    if (placed < buffer.size()) std::memset(buffer.data() + placed, ' ', buffer.size() - placed);
}

}  // namespace fixedtext

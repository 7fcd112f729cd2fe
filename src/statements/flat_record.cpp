// SPDX-License-Identifier: MIT
// Which parsed formats are flat, and the editors of their fields.
#include "statements/flat_record.hpp"

namespace fixedtext::detail {

namespace {

// The real form of a data descriptor; false for a descriptor that takes no real.
bool real_form_of(descriptor_kind kind, real_form& form) {
    switch (kind) {
        case descriptor_kind::fixed: form = real_form::fixed; return true;
        case descriptor_kind::exponent: form = real_form::exponent; return true;
        case descriptor_kind::exponent_d: form = real_form::exponent_d; return true;
        case descriptor_kind::scientific: form = real_form::scientific; return true;
        case descriptor_kind::engineering: form = real_form::engineering; return true;
        case descriptor_kind::general: form = real_form::general; return true;
        default: return false;
    }
}

flat_field field_of(const format_node& node, real_form form) {
    // As format control takes them: Gw.0 of a real is Gw.
    const std::int32_t digits = form == real_form::general && node.digits == 0 ? -1 : node.digits;
    // G12.0 reaches the editors with digits of -1, as edit_general passes it, so the flat path and
    // format control edit alike; F keeps its 0.
    const real_descriptor descriptor{form, node.width, digits, node.exponent};
    flat_field f{.width = node.width, .decimals = node.digits, .descriptor = descriptor};
    if (form == real_form::fixed) {
        // single_edit stays null here, and edit_flat_field relies on that: when edit is null too,
        // it falls back to edit_fixed.
        f.edit = fixed_editor_for(node.width, node.digits);
    } else {
        f.single_edit = real_editor_for(descriptor, flat_settings, float{});
    }
    f.double_edit = real_editor_for(descriptor, flat_settings, double{});
    return f;
}

}  // namespace

// Starting columns are running sums of the widths: (F8.2,2ES16.6) gives 0, 8, 24, 40 and three
// fields. Each refusal returns an empty record, whose zero fields sends the statement to format
// control.
flat_record flat_record_of(const parsed_format& format) {
    flat_record flat;
    const std::vector<format_node>& nodes = format.nodes;
    if (format.has_control || nodes.empty() || nodes[0].repeat != 1) return {};
    std::uint32_t fields = 0;
    std::uint32_t column = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const format_node& node = nodes[i];
        real_form form{};
        // A field of width 0 gets its width only from the edited value, so the columns after it
        // could not be fixed here.
        if (!real_form_of(node.kind, form) || node.width <= 0 || node.repeat < 1) return {};
        const auto width = static_cast<std::uint32_t>(node.width);
        // fields never passes flat_field_limit, so the subtraction cannot wrap; after 14 fields a
        // repeat of 3 is refused.
        if (width > flat_length_limit || static_cast<std::uint32_t>(node.repeat) > flat_field_limit - fields) return {};
        for (std::int32_t r = 0; r < node.repeat; ++r) {
            if (width > flat_length_limit - column) return {};
            flat.columns[fields] = column;
            flat.field[fields] = field_of(node, form);
            column += width;
            ++fields;
        }
    }
    // The entry past the last field closes the table: wrote_flat reads columns[n] as the length of
    // a record of n items.
    flat.columns[fields] = column;
    flat.fields = fields;
    return flat;
}

}  // namespace fixedtext::detail

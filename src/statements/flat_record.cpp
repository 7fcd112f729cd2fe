// SPDX-License-Identifier: MIT
// Which parsed formats are flat, and the editors of their fields.
#include "statements/flat_record.hpp"

namespace fixedtext::detail {

flat_record flat_record_of(const parsed_format& format) {
    flat_record flat;
    const std::vector<format_node>& nodes = format.nodes;
    if (format.has_control || nodes.empty() || nodes[0].repeat != 1) return {};
    std::uint32_t fields = 0;
    std::uint32_t column = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const format_node& node = nodes[i];
        if (node.kind != descriptor_kind::fixed || node.width <= 0 || node.repeat < 1) return {};
        const auto width = static_cast<std::uint32_t>(node.width);
        if (width > flat_length_limit || static_cast<std::uint32_t>(node.repeat) > flat_field_limit - fields) return {};
        for (std::int32_t r = 0; r < node.repeat; ++r) {
            if (width > flat_length_limit - column) return {};
            flat.columns[fields] = column;
            flat.field[fields] = {fixed_editor_for(node.width, node.digits), node.width, node.digits};
            column += width;
            ++fields;
        }
    }
    flat.columns[fields] = column;
    flat.fields = fields;
    return flat;
}

}  // namespace fixedtext::detail

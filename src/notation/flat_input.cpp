// SPDX-License-Identifier: MIT
// Which parsed formats an input statement takes field by field.
#include "notation/flat_input.hpp"

#include <limits>

namespace fixedtext::detail {

flat_input flat_input_of(const parsed_format& format) {
    const std::vector<format_node>& nodes = format.nodes;
    if (format.has_control || nodes.empty() || nodes[0].repeat != 1) return {};
    if (nodes.size() > std::numeric_limits<std::uint8_t>::max()) return {};
    flat_input flat;
    std::uint32_t fields = 0;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        const format_node& node = nodes[i];
        // A width of 0 and a literal are the statement's failures, which the general path reports.
        if (!is_data_descriptor(node.kind) || node.width == 0 || node.repeat < 1) return {};
        if (static_cast<std::uint32_t>(node.repeat) > flat_input_limit - fields) return {};
        for (std::int32_t r = 0; r < node.repeat; ++r) flat.node_of[fields++] = static_cast<std::uint8_t>(i);
    }
    flat.fields = fields;
    return flat;
}

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
// What the record-reading fuzzer leaves out: formats that only ask for much time or storage, huge
// fields and control descriptors that groups would carry out more than max_passes times.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "notation/format_notation.hpp"

namespace fuzz_limits {

// Wider fields only ask for storage, which the fuzzer would count as a leak of memory.
constexpr std::int32_t max_width = 1 << 16;
constexpr std::int64_t max_passes = 1 << 12;

inline bool too_costly(const fixedtext::detail::parsed_format& format) {
    using fixedtext::detail::descriptor_kind;
    struct open_group {
        std::uint32_t end;
        std::int64_t passes;
    };
    std::vector<open_group> open;
    for (std::uint32_t i = 0; i < format.nodes.size(); ++i) {
        const fixedtext::detail::format_node& node = format.nodes[i];
        while (!open.empty() && i >= open.back().end) open.pop_back();
        const std::int64_t passes = open.empty() ? 1 : open.back().passes;
        if (node.width > max_width || node.digits > max_width || node.digits < -max_width) return true;
        if (node.kind == descriptor_kind::group) {
            open.push_back({node.end, std::min<std::int64_t>(passes * node.repeat, max_passes + 1)});
        } else if (!fixedtext::detail::is_data_descriptor(node.kind) && passes * node.repeat > max_passes) {
            return true;
        }
    }
    return false;
}

}  // namespace fuzz_limits

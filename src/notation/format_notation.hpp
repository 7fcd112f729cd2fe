// SPDX-License-Identifier: MIT
// Record formats parsed at run time, and the texts of their failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fixedtext/detail/item_descriptors.hpp"
#include "fixedtext/detail/parse_tree.hpp"
#include "fixedtext/item.hpp"

namespace fixedtext::detail {

// Pure: never ends the process; the statement that meets a failure does.
parse_outcome parse_record_format(std::string_view text);

// The three lines of a format failure: message, excerpt of the format, caret line (no final LF).
std::string format_failure_text(std::string_view format_text, const format_failure& failure);

// "Expected REAL for item 2 in formatted transfer, got INTEGER", the caret at the descriptor.
inline format_failure mismatch_failure(const format_node& node, item_kind given, std::int32_t item_number) {
    format_failure failure;
    failure.message = format_message("Expected ");
    failure.message += type_needed(node.kind);
    failure.message += " for item ";
    failure.message += std::to_string(item_number);
    failure.message += " in formatted transfer, got ";
    failure.message += item_type_name(given);
    failure.caret = node.source_position - 1;
    return failure;
}

}  // namespace fixedtext::detail

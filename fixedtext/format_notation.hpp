/// @file
/// Record-format notation: the text "(2F16.6)" parsed once into a compact, flat tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fixedtext {

/// What a node of the tree is: a group or one of the data descriptors A, I, F.
enum class descriptor_kind : std::uint8_t { group, text, integer, fixed };

/// One node of the parsed tree. Nodes are stored in pre-order; nodes[0] is the group of the
/// top-level list.
struct format_node {
    descriptor_kind kind;          ///< group or data descriptor
    std::int32_t repeat;           ///< items served in a row (group: passes); 1 when not written
    std::int32_t width;            ///< w; A without a width: -1
    std::int32_t digits;           ///< F: d; I: m, -1 when not written
    std::uint32_t source_position; ///< index just after the descriptor's letter (group: after "(")
    std::uint32_t end;             ///< one past the node's last descendant (a descriptor: index + 1)
};

/// A parsed record format.
struct parsed_format {
    std::vector<format_node> nodes;  ///< the tree in pre-order
};

/// What went wrong in a record format, and where.
struct format_failure {
    std::string message;     ///< e.g. "Unexpected end of format string"
    std::size_t caret = 0;   ///< index of the last character read when it was found
};

/// The result of parse_record_format.
struct parse_outcome {
    bool ok = false;          ///< the text is a record format
    parsed_format format;     ///< valid when ok
    format_failure failure;   ///< valid when !ok
};

/// Parses a record format. Pure: never ends the process or throws a fixedtext::failure (the
/// statement that meets a malformed format fails); std::bad_alloc when storage cannot be had.
/// Safe from any thread.
parse_outcome parse_record_format(std::string_view text);

/// The three lines of a format failure: message, excerpt of the format, caret line (no final
/// LF). std::bad_alloc when storage cannot be had.
std::string format_failure_text(std::string_view format_text, const format_failure& failure);

}  // namespace fixedtext

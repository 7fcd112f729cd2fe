// Record-format notation: the text "(2F16.6)" parsed once into a compact, flat tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fixedtext {

enum class descriptor_kind : std::uint8_t { group, text, integer, fixed };

// Nodes are stored in pre-order; nodes[0] is the group of the top-level list.
struct format_node {
    descriptor_kind kind;
    std::int32_t repeat;           // items served in a row (group: passes); 1 when not written
    std::int32_t width;            // w; A without a width: -1
    std::int32_t digits;           // F: d; I: m, -1 when not written
    std::uint32_t source_position; // index just after the descriptor's letter (group: after "(")
    std::uint32_t end;             // one past the node's last descendant (a descriptor: index + 1)
};

struct parsed_format {
    std::vector<format_node> nodes;
};

// What went wrong and where: caret is the index of the last character read when it was found.
struct format_failure {
    std::string message;
    std::size_t caret = 0;
};

struct parse_outcome {
    bool ok = false;
    parsed_format format;     // valid when ok
    format_failure failure;   // valid when !ok
};

// Pure: never ends the process; the statement that meets a failure does.
parse_outcome parse_record_format(std::string_view text);

// The three lines of a format failure: message, excerpt of the format, caret line (no final LF).
std::string format_failure_text(std::string_view format_text, const format_failure& failure);

}  // namespace fixedtext

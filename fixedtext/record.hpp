// One output statement under a record format: to a channel, or into a text buffer.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "fixedtext/item.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

// Edits the items under record_format into one record on channel s.unit (more only by reversion).
void format_record(const statement& s, std::string_view record_format, std::initializer_list<item> items);

// The same into a text buffer: fields from the left, then blanks to the end of the buffer.
// s.unit should be internal_unit; s carries the locus for failure reports.
void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                   std::initializer_list<item> items);

}  // namespace fixedtext

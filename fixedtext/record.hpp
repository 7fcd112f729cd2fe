/// @file
/// One output statement under a record format: to a channel, or into a text buffer. Failures
/// follow the calling thread's fixedtext::failure_mode; when they throw, the records completed
/// before the failing one stay (basic guarantee) and nothing of the failing one is written.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "fixedtext/item.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

/// Edits the items under record_format into one record on channel s.unit (more only by
/// reversion). Fails on a malformed format, an item that does not suit its descriptor, and
/// every failure of the record frame (channel.hpp).
void format_record(const statement& s, std::string_view record_format, std::initializer_list<item> items);

/// The same into a text buffer: fields from the left, then blanks to the end of the buffer.
/// s.unit should be internal_unit; s carries the locus for failure reports. Fails also with
/// "End of record" when a field does not fit; the fields placed before it stay.
void format_record(std::span<char> buffer, const statement& s, std::string_view record_format,
                   std::initializer_list<item> items);

}  // namespace fixedtext

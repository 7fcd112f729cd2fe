// SPDX-License-Identifier: MIT
// format and format_to: a statement on the calling thread's own channel, whose records go to the
// caller's sink.
#include "fixedtext/format.hpp"

#include "channels/private_channels.hpp"

namespace fixedtext::detail {

void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                    std::initializer_list<item> items) {
    const auto line = static_cast<std::int32_t>(where.line());
    sink_channel channel(sink, statement{internal_unit, where.file_name(), line, {}});
    channel.write(statement{channel.unit(), where.file_name(), line, {}}, record_format,
                  std::span<const item>(items.begin(), items.size()));
}

}  // namespace fixedtext::detail

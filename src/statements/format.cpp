// SPDX-License-Identifier: MIT
// format and format_to: a statement on the calling thread's own channel, whose records go to the
// caller's sink.
#include "fixedtext/format.hpp"

#include "channels/private_channels.hpp"
#include "fixedtext/record.hpp"

namespace fixedtext::detail {

void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                    std::initializer_list<item> items) {
    const sink_channel channel(sink);
    format_record(statement{channel.unit(), where.file_name(), static_cast<std::int32_t>(where.line()), {}},
                  record_format, items);
}

}  // namespace fixedtext::detail

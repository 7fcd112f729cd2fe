// SPDX-License-Identifier: MIT
// format and format_to: a statement on the calling thread's own channel, whose records go to the
// caller's sink.
#include "fixedtext/format.hpp"

#include "channels/private_channels.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/record.hpp"

namespace fixedtext::detail {

namespace {

template <typename Items>
void format_into(const record_sink& sink, std::string_view record_format, const source_location& where, Items items) {
    // Declared first, so it is destroyed last and still covers the channel's construction and
    // destruction.
    const interface_scope in_interface(current_failure_mode());
    const auto line = static_cast<std::int32_t>(where.line());
    // The channel has no unit to name until it is built, so its constructor gets a statement on
    // internal_unit.
    sink_channel channel(sink, statement{internal_unit, where.file_name(), line, {}});
    const statement s{channel.unit(), where.file_name(), line, {}};
    // This comes before format_record, whose item_source overload opens a scope of its own unless
    // the innermost one already runs s.
    channel.hold_for(s);
    format_record(s, record_format, items);
}

}  // namespace

void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                    std::initializer_list<item> items) {
    // The span copies no items; the list's array outlives this call.
    format_into(sink, record_format, where, std::span<const item>(items.begin(), items.size()));
}

void format_to_sink(const record_sink& sink, std::string_view record_format, const source_location& where,
                    item_source items) {
    format_into(sink, record_format, where, items);
}

}  // namespace fixedtext::detail

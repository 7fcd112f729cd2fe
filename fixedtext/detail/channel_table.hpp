// What the failure reports need to know about the channels, kept apart from the public interface.
#pragma once

#include <cstdint>
#include <string_view>

namespace fixedtext::detail {

// The name of the channel connected as unit, without trailing blanks (empty while its open is
// under way); false when no channel is connected as unit.
bool connected_channel_name(std::int32_t unit, std::string_view& name);

// True once the process-end handler runs: an exit must then end the process at once, since
// exit() may not be called again from inside it.
bool process_ending();

}  // namespace fixedtext::detail

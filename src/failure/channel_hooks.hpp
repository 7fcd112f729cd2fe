// SPDX-License-Identifier: MIT
// What a failure report and the way out of the process need from the channels. The failure layer
// owns this interface and the channel layer registers itself at start-up, so that failure.cpp
// never calls channel code.
#pragma once

#include <cstdint>
#include <string_view>

#include "fixedtext/failure.hpp"

namespace fixedtext::detail {

struct channel_hooks {
    // The name of the channel connected as unit, without trailing blanks (empty while its open is
    // under way); false when no channel is connected as unit.
    bool (*connected_name)(std::int32_t unit, std::string_view& name);
    // Writes out and closes every channel without reporting anything; false, with the error number
    // of the first buffer that could not be written out and what that cost, when one failed.
    bool (*close_all)(int& error, write_loss& lost);
    // Releases the channel locks the calling thread holds, so that its failure can report and the
    // way out can close every channel, its own included.
    void (*release_held)();
    // Drops the record of the write statement under way, if any, then releases the locks as
    // release_held does: a failure thrown from a statement leaves its channel ready for the next
    // one with nothing of the record written.
    void (*abandon_statement)();
};

// Keeps hooks for the reports and has close_all run once when the process ends.
void register_channel_hooks(const channel_hooks& hooks);

}  // namespace fixedtext::detail

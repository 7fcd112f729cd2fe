// SPDX-License-Identifier: MIT
// The library's own faults: a state it never produces ends the process with status 3.
#pragma once

#include <string_view>

#include "fixedtext/statement.hpp"

namespace fixedtext::detail {

// Locus line (when the statement has a source label), then "Internal Error: <message>"; status 3.
[[noreturn]] void fail_internal(const statement& s, std::string_view message);

}  // namespace fixedtext::detail

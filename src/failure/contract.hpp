// SPDX-License-Identifier: MIT
// What a caller must guarantee and states the library never reaches, checked where a breach would
// otherwise go on quietly with a field or a record nobody asked for. A breach is a fault in the
// library or in its caller: it ends the process with the internal failure (status 3).
#pragma once

#include <string_view>

namespace fixedtext::detail {

// Reports "Internal Error: <what>" and ends the process.
[[noreturn]] void contract_breach(std::string_view what);

// `what` names the function and what it needs, for the report.
inline void expects(bool holds, std::string_view what) {
    if (!holds) [[unlikely]]
        contract_breach(what);
}

// After a switch that handles every enumerator: the value was none of them.
[[noreturn]] inline void unreachable(std::string_view what) { contract_breach(what); }

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
// The one place where a contract breach meets the failure reports.
#include "fixedtext/detail/contract.hpp"

#include "fixedtext/detail/internal_failure.hpp"

namespace fixedtext::detail {

void contract_breach(std::string_view what) { fail_internal(statement{}, what); }

}  // namespace fixedtext::detail

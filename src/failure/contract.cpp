// SPDX-License-Identifier: MIT
// The one place where a contract breach meets the failure reports.
#include "failure/contract.hpp"

#include "failure/internal_failure.hpp"

namespace fixedtext::detail {

void contract_breach(std::string_view what) { fail_internal(statement{}, what); }

}  // namespace fixedtext::detail

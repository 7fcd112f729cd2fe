// SPDX-License-Identifier: MIT
// The exact side of reading reals: a decimal value compared with a rounding boundary of a float or
// a double, in whole numbers of bounded size. Taken only for the few fields whose quick product
// lies too near a boundary to tell.
#pragma once

#include <cstdint>
#include <string_view>

namespace fixedtext::detail {

// The sign (-1, 0, 1) of digits * 10^exponent - multiple * 2^binary_exponent.
// `digits` is nonempty and neither starts nor ends with '0'; the value d * 10^(q-1) with
// 10^(q-1) <= value < 10^q has -323 <= q <= 309 (the caller settles the rest without this);
// 0 < multiple < 2^55 and binary_exponent >= -1075, as every boundary of a float or double is.
// Beyond the first 800 digits only whether more follow counts (see the definition); no storage
// is allocated.
int compare_with_boundary(std::string_view digits, std::int64_t exponent, std::uint64_t multiple,
                          std::int32_t binary_exponent);

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
// A record format that an input statement can take without format control: a plain list of data
// descriptors, "(I5,3F12.6)", with no control descriptor, no group, no literal and no width of 0.
// Its targets take the fields in turn, and a new record after the last field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "notation/format_notation.hpp"

namespace fixedtext::detail {

inline constexpr std::size_t flat_input_limit = 16;

struct flat_input {
    std::uint32_t fields = 0;                              // 0: the format is not flat for input
    std::array<std::uint8_t, flat_input_limit> node_of{};  // field k is the node node_of[k] of the parse

    bool flat() const { return fields != 0; }
};

// The flat input form of a successful parse; fields == 0 when the format is anything more than a
// plain list of at most flat_input_limit readable data descriptors.
flat_input flat_input_of(const parsed_format& format);

}  // namespace fixedtext::detail

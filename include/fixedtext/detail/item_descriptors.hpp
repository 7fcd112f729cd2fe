// SPDX-License-Identifier: MIT
/// @file
/// Internal: which item kinds each data descriptor takes, and the type names a mismatch reports.
/// One definition serves the statement at run time and the check of a literal format at compile
/// time.
#pragma once

#include <cstdint>

#include "fixedtext/detail/parse_tree.hpp"
#include "fixedtext/item.hpp"

namespace fixedtext::detail {

/// The type name of an item kind in a mismatch report.
constexpr const char* item_type_name(item_kind kind) {
    switch (kind) {
        case item_kind::integer: return "INTEGER";
        case item_kind::real:
        case item_kind::double_real: return "REAL";
        case item_kind::logical: return "LOGICAL";
        case item_kind::text: return "CHARACTER";
    }
    return "";
}

/// One bit per item_kind.
constexpr unsigned kind_bit(item_kind kind) { return 1u << static_cast<unsigned>(kind); }

/// The item kinds a data descriptor takes (G takes every kind); 0 for a control descriptor.
constexpr unsigned kinds_taken(descriptor_kind kind) {
    switch (kind) {
        case descriptor_kind::integer:
        case descriptor_kind::binary:
        case descriptor_kind::octal:
        case descriptor_kind::hexadecimal: return kind_bit(item_kind::integer);
        case descriptor_kind::fixed:
        case descriptor_kind::exponent:
        case descriptor_kind::exponent_d:
        case descriptor_kind::scientific:
        case descriptor_kind::engineering: return kind_bit(item_kind::real) | kind_bit(item_kind::double_real);
        case descriptor_kind::logical: return kind_bit(item_kind::logical);
        case descriptor_kind::text: return kind_bit(item_kind::text);
        case descriptor_kind::general: return ~0u;
        default: return 0;
    }
}

constexpr bool suits(descriptor_kind descriptor, item_kind kind) {
    return (kinds_taken(descriptor) & kind_bit(kind)) != 0;
}

/// The item kind a descriptor stands for in a mismatch report: the first kind it takes. Not to be
/// asked of G, which takes every kind.
constexpr item_kind kind_needed(descriptor_kind descriptor) {
    const unsigned taken = kinds_taken(descriptor);
    unsigned k = 0;
    while (k < 8 && (taken & (1u << k)) == 0) ++k;
    return static_cast<item_kind>(k);
}

/// The type name a descriptor takes, or nullptr when it takes every kind (G).
constexpr const char* type_needed(descriptor_kind descriptor) {
    return kinds_taken(descriptor) == ~0u ? nullptr : item_type_name(kind_needed(descriptor));
}

}  // namespace fixedtext::detail

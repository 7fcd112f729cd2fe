// SPDX-License-Identifier: MIT
// Storage that cannot be had ends the process with the operating-system report, never with an
// exception escaping into the programs.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "fixedtext/failure.hpp"

namespace fixedtext::detail {

template <typename Make>
decltype(auto) with_storage(Make&& make) {
    try {
        return std::forward<Make>(make)();
    } catch (const std::bad_alloc&) {
        fail_os("Memory allocation failed");
    } catch (const std::length_error&) {
        fail_os("Memory allocation failed");
    }
}

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
// Storage for the channels and streams, from an allocator that returns failure and never throws,
// so that a real limit on the process ends it with the report and status 1: an exception cannot
// be relied on there, as its own object may find no storage either.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/system_calls.hpp"

namespace fixedtext::detail {

// Bytes from the allocator in use, or none; owned = false for room in static storage.
struct storage_release {
    bool owned = true;
    void operator()(char* bytes) const noexcept {
        if (owned) platform::system_calls_in_use().release(bytes);
    }
};
using byte_storage = std::unique_ptr<char[], storage_release>;

// Null when the storage cannot be had.
inline byte_storage allocate_bytes(std::size_t size) {
    return byte_storage(static_cast<char*>(platform::system_calls_in_use().allocate(size)));
}
// Room in static storage, handed out under the same type; never released.
inline byte_storage static_bytes(char* room) { return byte_storage(room, storage_release{false}); }

}  // namespace fixedtext::detail

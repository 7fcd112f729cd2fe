// SPDX-License-Identifier: MIT
// The parsed-format cache of one channel.
#include "notation/format_cache.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "failure/test_seam.hpp"

namespace fixedtext {

namespace {
std::atomic<std::uint64_t> parses{0};

}  // namespace

const cached_format& format_cache::look_further(std::string_view text) {
    const std::size_t set = format_cache_set(text);
    const std::size_t first = set * ways;
    for (std::size_t way = 0; way < ways; ++way) {
        slot& entry = slots_[first + way];
        if (entry.used && detail::same_text(entry.text, text)) {
            last_ = first + way;
            older_way_[set] = static_cast<std::uint8_t>(way ^ 1u);
            return entry.format;
        }
    }
    const std::size_t way = older_way_[set];
    last_ = first + way;
    older_way_[set] = static_cast<std::uint8_t>(way ^ 1u);
    return parse_into(slots_[last_], text);
}

// Out of line, so that a hit saves no registers for the parse.
[[gnu::noinline]] const cached_format& format_cache::parse_into(slot& entry, std::string_view text) {
    // Marked unused until text and tree agree again, in case storage runs out half-way.
    entry.used = false;
    parses.fetch_add(1, std::memory_order_relaxed);
    entry.format.parsed = detail::parse_record_format(text);
    entry.format.flat =
        entry.format.parsed.ok ? detail::flat_record_of(entry.format.parsed.format) : detail::flat_record{};
    entry.format.flat_input =
        entry.format.parsed.ok ? detail::flat_input_of(entry.format.parsed.format) : detail::flat_input{};
    entry.text.assign(text);
    entry.used = true;
    return entry.format;
}

void format_cache::clear() {
    for (slot& entry : slots_) {
        entry.used = false;
        entry.text.clear();
        entry.format = cached_format{};
    }
    older_way_.fill(0);
    last_ = 0;
}

std::uint64_t test_seam::format_parses() { return parses.load(std::memory_order_relaxed); }

}  // namespace fixedtext

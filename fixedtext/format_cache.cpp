// The parsed-format cache of one channel.
#include "fixedtext/detail/format_cache.hpp"

#include <atomic>
#include <utility>

#include "fixedtext/test_seam.hpp"

namespace fixedtext {

namespace {
std::atomic<std::uint64_t> parses{0};
}  // namespace

const parse_outcome& format_cache::lookup(std::string_view text) {
    slot& entry = slots_[format_cache_slot(text)];
    if (entry.used && entry.text == text) return entry.parsed;

    // Marked unused until text and tree agree again, in case storage runs out half-way.
    entry.used = false;
    parses.fetch_add(1, std::memory_order_relaxed);
    entry.parsed = parse_record_format(text);
    entry.text.assign(text);
    entry.used = true;
    return entry.parsed;
}

void format_cache::clear() {
    for (slot& entry : slots_) {
        entry.used = false;
        entry.text.clear();
        entry.parsed = parse_outcome{};
    }
}

std::uint64_t test_seam::format_parses() { return parses.load(std::memory_order_relaxed); }

}  // namespace fixedtext

// The parsed-format cache of one channel.
#include "fixedtext/format_cache.hpp"

#include <utility>

namespace fixedtext {

const parse_outcome& format_cache::lookup(std::string_view text) {
    slot& entry = slots_[format_cache_slot(text)];
    if (entry.used && entry.text == text) return entry.parsed;

    // Marked unused until text and tree agree again, in case storage runs out half-way.
    entry.used = false;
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

}  // namespace fixedtext

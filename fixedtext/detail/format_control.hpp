// Format control: the cursor of one statement over a parsed record format. It decides which data
// descriptor serves each item and when a format reversion starts a new record; it never fails the
// statement itself, it says why an item cannot be served.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixedtext/format_notation.hpp"

namespace fixedtext {

enum class control_outcome : std::uint8_t {
    descriptor,                 // node serves the item in the current record
    descriptor_after_reversion, // the current record ends first; node serves the item in the next
    insufficient_descriptors,   // no data descriptor used since the start or the last reversion
    exhausted_descriptors,      // reversion would resume at a group without data descriptors
};

struct control_step {
    control_outcome outcome;
    const format_node* node = nullptr;  // the descriptor, for the first two outcomes
    format_failure failure;             // message and caret, for the last two
};

class format_control {
public:
    // format must outlive the control and must be a successful parse.
    explicit format_control(const parsed_format& format);

    // Takes the next item of the statement and finds its descriptor.
    control_step next_item();

    // Number of the item last given to next_item, counted from 1.
    std::int32_t item_number() const { return item_number_; }

private:
    struct open_group {
        std::uint32_t node;
        std::int32_t passes;  // passes begun, the current one included
    };

    // Groups open from the top-level list inward; the usual shallow nesting needs no allocation.
    class group_stack {
    public:
        void push(open_group g);
        void pop();
        open_group& top();
        std::size_t size() const { return size_; }

    private:
        static constexpr std::size_t inline_depth = 8;
        std::array<open_group, inline_depth> inline_{};
        std::vector<open_group> deeper_;
        std::size_t size_ = 0;
    };

    bool holds_data_descriptor(std::uint32_t group) const;
    control_step serve(std::uint32_t node, bool reverted);

    const std::vector<format_node>& nodes_;
    group_stack open_;
    std::uint32_t next_node_ = 1;      // next node to visit within the innermost open group
    std::uint32_t current_ = 0;        // descriptor now serving items; 0 for none
    std::int32_t served_ = 0;          // items it has served in its current run
    bool used_since_reversion_ = false;
    std::int32_t item_number_ = 0;
};

}  // namespace fixedtext

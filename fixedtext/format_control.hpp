/// @file
/// Format control: the cursor of one statement over a parsed record format. It decides which data
/// descriptor serves each item and when a format reversion starts a new record; it never fails the
/// statement itself, it says why an item cannot be served. Defined in the header so that constant
/// evaluation can run it over a string-literal format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixedtext/format_notation.hpp"

namespace fixedtext {

/// What format control found for an item.
enum class control_outcome : std::uint8_t {
    descriptor,                 ///< node serves the item in the current record
    descriptor_after_reversion, ///< the current record ends first; node serves the item in the next
    insufficient_descriptors,   ///< no data descriptor used since the start or the last reversion
    exhausted_descriptors,      ///< reversion would resume at a group without data descriptors
};

/// The descriptor of one item, or why there is none.
struct control_step {
    control_outcome outcome;            ///< what was found
    const format_node* node = nullptr;  ///< the descriptor, for the first two outcomes
    format_failure failure;             ///< message and caret, for the last two
};

/// The cursor of one statement. Never fails and never throws except std::bad_alloc for groups
/// nested deeper than eight.
class format_control {
public:
    /// format must outlive the control and must be a successful parse.
    explicit constexpr format_control(const parsed_format& format);

    /// Takes the next item of the statement and finds its descriptor.
    constexpr control_step next_item();

    /// Number of the item last given to next_item, counted from 1.
    constexpr std::int32_t item_number() const { return item_number_; }

private:
    struct open_group {
        std::uint32_t node;
        std::int32_t passes;  // passes begun, the current one included
    };

    // Groups open from the top-level list inward; the usual shallow nesting needs no allocation.
    class group_stack {
    public:
        constexpr void push(open_group g);
        constexpr void pop();
        constexpr open_group& top();
        constexpr std::size_t size() const { return size_; }

    private:
        static constexpr std::size_t inline_depth = 8;
        std::array<open_group, inline_depth> inline_{};
        std::vector<open_group> deeper_;
        std::size_t size_ = 0;
    };

    constexpr bool holds_data_descriptor(std::uint32_t group) const;
    constexpr control_step serve(std::uint32_t node, bool reverted);

    const std::vector<format_node>& nodes_;
    group_stack open_;
    std::uint32_t next_node_ = 1;      // next node to visit within the innermost open group
    std::uint32_t current_ = 0;        // descriptor now serving items; 0 for none
    std::int32_t served_ = 0;          // items it has served in its current run
    bool used_since_reversion_ = false;
    std::int32_t item_number_ = 0;
};

constexpr void format_control::group_stack::push(open_group g) {
    if (size_ < inline_depth) {
        inline_[size_] = g;
    } else {
        deeper_.push_back(g);
    }
    ++size_;
}

constexpr void format_control::group_stack::pop() {
    --size_;
    if (size_ >= inline_depth) deeper_.pop_back();
}

constexpr format_control::open_group& format_control::group_stack::top() {
    return size_ <= inline_depth ? inline_[size_ - 1] : deeper_.back();
}

constexpr format_control::format_control(const parsed_format& format) : nodes_(format.nodes) {
    open_.push({0, 1});
}

constexpr bool format_control::holds_data_descriptor(std::uint32_t group) const {
    for (std::uint32_t i = group + 1; i < nodes_[group].end; ++i) {
        if (nodes_[i].kind != descriptor_kind::group) return true;
    }
    return false;
}

constexpr control_step format_control::serve(std::uint32_t node, bool reverted) {
    current_ = node;
    served_ = 1;
    used_since_reversion_ = true;
    return {reverted ? control_outcome::descriptor_after_reversion : control_outcome::descriptor,
            &nodes_[node], {}};
}

constexpr control_step format_control::next_item() {
    ++item_number_;
    if (current_ != 0 && served_ < nodes_[current_].repeat) {
        ++served_;
        return {control_outcome::descriptor, &nodes_[current_], {}};
    }
    current_ = 0;

    bool reverted = false;
    for (;;) {
        open_group& group = open_.top();
        const format_node& group_node = nodes_[group.node];

        if (next_node_ < group_node.end) {
            const std::uint32_t index = next_node_;
            const format_node& node = nodes_[index];
            if (node.kind != descriptor_kind::group) {
                next_node_ = index + 1;
                return serve(index, reverted);
            }
            // A group without data descriptors would turn its passes without serving anything.
            if (!holds_data_descriptor(index)) {
                next_node_ = node.end;
            } else {
                open_.push({index, 1});
                next_node_ = index + 1;
            }
            continue;
        }

        if (open_.size() > 1) {
            if (group.passes < group_node.repeat) {
                ++group.passes;
                next_node_ = group.node + 1;
            } else {
                next_node_ = group_node.end;
                open_.pop();
            }
            continue;
        }

        // The final ")" of the list: reversion, which must have something to resume with.
        if (!used_since_reversion_) {
            return {control_outcome::insufficient_descriptors, nullptr,
                    {"Insufficient data descriptors in format after reversion",
                     nodes_[0].source_position - 1}};
        }
        std::uint32_t last_group = 0;
        for (std::uint32_t i = 1; i < nodes_[0].end; i = nodes_[i].end) {
            if (nodes_[i].kind == descriptor_kind::group) last_group = i;
        }
        if (last_group == 0) {
            next_node_ = 1;
        } else {
            if (!holds_data_descriptor(last_group)) {
                return {control_outcome::exhausted_descriptors, nullptr,
                        {"Exhausted data descriptors in format", nodes_[last_group].source_position - 1}};
            }
            open_.push({last_group, 1});
            next_node_ = last_group + 1;
        }
        used_since_reversion_ = false;
        reverted = true;
    }
}

}  // namespace fixedtext

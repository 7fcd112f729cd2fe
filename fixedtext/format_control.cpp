// The walk of one statement over the flat tree: repeat counts, group passes and reversion.
#include "fixedtext/detail/format_control.hpp"

namespace fixedtext {

// Moves a cursor over the pre-order nodes and reports one step at a time. A stack of open groups
// tells how deep the cursor is nested, with the top-level list at the bottom, while next_node_ is
// its place inside the innermost group. Repeat counts are answered in next(); walk() does the
// rest, entering, repeating and leaving groups silently until it has something to report.
// failure() reads the state a failing walk() left behind, so it belongs directly after that step.
void format_control::group_stack::push(open_group g) {
    if (size_ < inline_depth) {
        inline_[size_] = g;
    } else {
        deeper_.push_back(g);
    }
    ++size_;
}

// The size is lowered first, so it is then the index of the group removed: going from 9 to 8 drops
// an element of deeper_, going from 8 to 7 only frees an inline slot.
void format_control::group_stack::pop() {
    --size_;
    if (size_ >= inline_depth) deeper_.pop_back();
}

format_control::open_group& format_control::group_stack::top() {
    return size_ <= inline_depth ? inline_[size_ - 1] : deeper_.back();
}

format_control::format_control(const parsed_format& format) : nodes_(format.nodes) {
    open_.push({0, 1});
}

// Descendants lie contiguously up to end, so one scan covers nested groups too.
bool format_control::holds_data_descriptor(std::uint32_t group) const {
    for (std::uint32_t i = group + 1; i < nodes_[group].end; ++i) {
        if (is_data_descriptor(nodes_[i].kind)) return true;
    }
    return false;
}

bool format_control::holds_descriptor(std::uint32_t group) const {
    for (std::uint32_t i = group + 1; i < nodes_[group].end; ++i) {
        if (nodes_[i].kind != descriptor_kind::group) return true;
    }
    return false;
}

// Starts a run: for 3I4 this serves the first item, and next() serves two more from current_ and
// served_ before walking on.
control_step format_control::serve(std::uint32_t node) {
    current_ = node;
    served_ = 1;
    used_since_reversion_ = true;
    ++item_number_;
    return {control_outcome::descriptor, &nodes_[node]};
}

format_failure format_control::failure() const {
    if (last_ == control_outcome::exhausted_descriptors) {
        return {"Exhausted data descriptors in format", nodes_[open_.top().node].source_position - 1};
    }
    return {"Insufficient data descriptors in format after reversion", nodes_[0].source_position - 1};
}

control_step format_control::walk(bool item_remains) {
    if (exhausted_) {
        last_ = control_outcome::exhausted_descriptors;
        return {last_, nullptr};
    }
    current_ = 0;

    for (;;) {
        open_group& group = open_.top();
        const format_node& group_node = nodes_[group.node];

        if (next_node_ < group_node.end) {
            const std::uint32_t index = next_node_;
            const format_node& node = nodes_[index];
            if (node.kind == descriptor_kind::group) {
                // A group of nothing but groups would turn its passes without doing anything.
                if (!holds_descriptor(index)) {
                    next_node_ = node.end;
                } else {
                    open_.push({index, 1});
                    next_node_ = index + 1;
                }
                continue;
            }
            if (is_data_descriptor(node.kind)) {
                // next_node_ stays on this descriptor, so nothing is consumed when the items run
                // out.
                if (!item_remains) return {control_outcome::statement_end, nullptr};
                next_node_ = index + 1;
                return serve(index);
            }
            next_node_ = index + 1;
            if (node.kind == descriptor_kind::colon) {
                if (!item_remains) return {control_outcome::statement_end, nullptr};
                continue;
            }
            return {control_outcome::control, &node};
        }

        if (open_.size() > 1) {
            // A group is pushed with passes at 1, so 2(I4) is rewound once and left when passes
            // reaches 2.
            if (group.passes < group_node.repeat) {
                ++group.passes;
                next_node_ = group.node + 1;
            } else {
                next_node_ = group_node.end;
                open_.pop();
            }
            continue;
        }

        // The final ")" of the list: the statement ends here, or reversion, which must have
        // something to resume with.
        if (!item_remains) return {control_outcome::statement_end, nullptr};
        // Without this test a list such as ('abc') would revert for ever while an item waits.
        if (!used_since_reversion_) {
            last_ = control_outcome::insufficient_descriptors;
            return {last_, nullptr};
        }
        std::uint32_t last_group = 0;
        // Stepping by end skips nested groups, so the last group directly in the list wins; 0 can
        // mean none because it is the list itself.
        for (std::uint32_t i = 1; i < nodes_[0].end; i = nodes_[i].end) {
            if (nodes_[i].kind == descriptor_kind::group) last_group = i;
        }
        if (last_group == 0) {
            next_node_ = 1;
        } else {
            open_.push({last_group, 1});
            next_node_ = last_group + 1;
            // The record ends all the same; the failure comes with the next step.
            exhausted_ = !holds_data_descriptor(last_group);
        }
        used_since_reversion_ = false;
        return {control_outcome::reversion, nullptr};
    }
}

}  // namespace fixedtext

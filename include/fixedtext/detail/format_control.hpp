// SPDX-License-Identifier: MIT
/// @file
/// Internal: format control, the cursor of one statement over a parsed record format. It decides
/// which data descriptor serves each item, which control descriptors come on the way, and when a
/// format reversion starts a new record; it never fails the statement itself, it says why an item
/// cannot be served. Installed only because the compile-time check of literal formats
/// (detail/format_check.hpp) walks it in constant evaluation; no part of the interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixedtext/detail/parse_tree.hpp"

namespace fixedtext::detail {

/// What format control asks of the statement next.
enum class control_outcome : std::uint8_t {
    descriptor,                ///< node is the data descriptor that serves the next item
    control,                   ///< node is a control descriptor to carry out (literal, position, /, setting),
                               /// or a group that writes nothing, to carry out whole (its summary says how)
    reversion,                 ///< the current record ends and a new one begins; then control goes on
    statement_end,             ///< no item remains and control stopped before a data descriptor, at a
                               /// ":" or at the final ")"
    insufficient_descriptors,  ///< no data descriptor used since the start or the last reversion
    exhausted_descriptors,     ///< reversion resumed at a group without data descriptors
};

/// One step of format control.
struct control_step {
    control_outcome outcome;            ///< what to do
    const format_node* node = nullptr;  ///< for descriptor and control
};

/// The cursor of one statement over a parsed record format.
class format_control {
public:
    /// format must outlive the control and must be a successful parse.
    FIXEDTEXT_CONSTEXPR_PARSE explicit format_control(const parsed_format& format)
        : format_(format), nodes_(format.nodes) {
        open_.push({0, 1});
    }

    /// The next thing to do. item_remains: the statement still has an item to edit; without one,
    /// control goes on only through control descriptors, up to the next data descriptor, a ":" or
    /// the final ")".
    FIXEDTEXT_CONSTEXPR_PARSE control_step next(bool item_remains) {
        /// A repeat count under way is the common step (a reversion leaves none).
        if (current_ != 0 && served_ < nodes_[current_].repeat) {
            if (!item_remains) return {control_outcome::statement_end, nullptr};
            ++served_;
            ++item_number_;
            return {control_outcome::descriptor, &nodes_[current_]};
        }
        return walk(item_remains);
    }

    /// Message and caret of the last step, when it was one of the two failures.
    FIXEDTEXT_CONSTEXPR_PARSE format_failure failure() const;

    /// Number of the item last served, counted from 1.
    FIXEDTEXT_CONSTEXPR_PARSE std::int32_t item_number() const { return item_number_; }

private:
    struct open_group {
        std::uint32_t node;
        std::int32_t passes;  ///< passes begun, the current one included
    };

    /// Groups open from the top-level list inward; the usual shallow nesting needs no allocation.
    class group_stack {
    public:
        FIXEDTEXT_CONSTEXPR_PARSE void push(open_group g) {
            if (size_ < inline_depth) {
                inline_[size_] = g;
            } else {
                deeper_.push_back(g);
            }
            ++size_;
        }
        FIXEDTEXT_CONSTEXPR_PARSE void pop() {
            --size_;
            if (size_ >= inline_depth) deeper_.pop_back();
        }
        FIXEDTEXT_CONSTEXPR_PARSE open_group& top() {
            return size_ <= inline_depth ? inline_[size_ - 1] : deeper_.back();
        }
        FIXEDTEXT_CONSTEXPR_PARSE const open_group& top() const {
            return size_ <= inline_depth ? inline_[size_ - 1] : deeper_.back();
        }
        FIXEDTEXT_CONSTEXPR_PARSE std::size_t size() const { return size_; }

    private:
        static constexpr std::size_t inline_depth = 8;
        std::array<open_group, inline_depth> inline_{};
        std::vector<open_group> deeper_;
        std::size_t size_ = 0;
    };

    FIXEDTEXT_CONSTEXPR_PARSE control_step walk(bool item_remains);
    FIXEDTEXT_CONSTEXPR_PARSE const group_summary& summary(std::uint32_t group) const {
        return format_.groups[nodes_[group].group];
    }
    FIXEDTEXT_CONSTEXPR_PARSE control_step serve(std::uint32_t node);

    const parsed_format& format_;
    const std::vector<format_node>& nodes_;
    group_stack open_;
    std::uint32_t next_node_ = 1;  ///< next node to visit within the innermost open group
    std::uint32_t current_ = 0;    ///< descriptor now serving items; 0 for none
    std::int32_t served_ = 0;      ///< items it has served in its current run
    bool used_since_reversion_ = false;
    bool exhausted_ = false;  ///< the reversion just reported resumed at an empty group
    control_outcome last_ = control_outcome::descriptor;
    std::int32_t item_number_ = 0;
};

FIXEDTEXT_CONSTEXPR_PARSE control_step format_control::serve(std::uint32_t node) {
    current_ = node;
    served_ = 1;
    used_since_reversion_ = true;
    ++item_number_;
    return {control_outcome::descriptor, &nodes_[node]};
}

FIXEDTEXT_CONSTEXPR_PARSE format_failure format_control::failure() const {
    if (last_ == control_outcome::exhausted_descriptors) {
        return {"Exhausted data descriptors in format", nodes_[open_.top().node].source_position - 1};
    }
    return {"Insufficient data descriptors in format after reversion", nodes_[0].source_position - 1};
}

FIXEDTEXT_CONSTEXPR_PARSE control_step format_control::walk(bool item_remains) {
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
                const group_summary& inside = summary(index);
                /// A group of nothing but groups would turn its passes without doing anything.
                if (!inside.holds_descriptor) {
                    next_node_ = node.end;
                    continue;
                }
                /// Passes that write nothing are one step, however many: where no item remains,
                /// a ":" among them ends the statement and the rest changes nothing.
                if (inside.writes_nothing) {
                    if (!item_remains && inside.holds_colon) return {control_outcome::statement_end, nullptr};
                    next_node_ = node.end;
                    return {control_outcome::control, &node};
                }
                open_.push({index, 1});
                next_node_ = index + 1;
                continue;
            }
            if (is_data_descriptor(node.kind)) {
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
            if (group.passes < group_node.repeat) {
                ++group.passes;
                next_node_ = group.node + 1;
            } else {
                next_node_ = group_node.end;
                open_.pop();
            }
            continue;
        }

        /// The final ")" of the list: the statement ends here, or reversion, which must have
        /// something to resume with.
        if (!item_remains) return {control_outcome::statement_end, nullptr};
        if (!used_since_reversion_) {
            last_ = control_outcome::insufficient_descriptors;
            return {last_, nullptr};
        }
        const std::uint32_t last_group = format_.reversion_group;
        if (last_group == 0) {
            next_node_ = 1;
        } else {
            open_.push({last_group, 1});
            next_node_ = last_group + 1;
            /// The record ends all the same; the failure comes with the next step.
            exhausted_ = !summary(last_group).holds_data_descriptor;
        }
        used_since_reversion_ = false;
        return {control_outcome::reversion, nullptr};
    }
}

}  // namespace fixedtext::detail

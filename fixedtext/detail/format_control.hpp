// Format control: the cursor of one statement over a parsed record format. It decides which data
// descriptor serves each item, which control descriptors come on the way, and when a format
// reversion starts a new record; it never fails the statement itself, it says why an item cannot
// be served.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixedtext/format_notation.hpp"

namespace fixedtext {

enum class control_outcome : std::uint8_t {
    descriptor,                // node is the data descriptor that serves the next item
    control,                   // node is a control descriptor to carry out (literal, position, /, setting)
    reversion,                 // the current record ends and a new one begins; then control goes on
    statement_end,             // no item remains and control stopped before a data descriptor, at a
                               // ":" or at the final ")"
    insufficient_descriptors,  // no data descriptor used since the start or the last reversion
    exhausted_descriptors,     // reversion resumed at a group without data descriptors
};

struct control_step {
    control_outcome outcome;
    const format_node* node = nullptr;  // for descriptor and control
};

class format_control {
public:
    // format must outlive the control and must be a successful parse.
    explicit format_control(const parsed_format& format);

    // The next thing to do. item_remains: the statement still has an item to edit; without one,
    // control goes on only through control descriptors, up to the next data descriptor, a ":" or
    // the final ")".
    control_step next(bool item_remains) {
        // A repeat count under way is the common step (a reversion leaves none).
        if (current_ != 0 && served_ < nodes_[current_].repeat) {
            if (!item_remains) return {control_outcome::statement_end, nullptr};
            ++served_;
            ++item_number_;
            return {control_outcome::descriptor, &nodes_[current_]};
        }
        return walk(item_remains);
    }

    // Message and caret of the last step, when it was one of the two failures.
    format_failure failure() const;

    // Number of the item last served, counted from 1.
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
        const open_group& top() const { return const_cast<group_stack*>(this)->top(); }
        std::size_t size() const { return size_; }

    private:
        static constexpr std::size_t inline_depth = 8;
        std::array<open_group, inline_depth> inline_{};
        std::vector<open_group> deeper_;
        std::size_t size_ = 0;
    };

    control_step walk(bool item_remains);
    bool holds_data_descriptor(std::uint32_t group) const;
    bool holds_descriptor(std::uint32_t group) const;
    control_step serve(std::uint32_t node);

    const std::vector<format_node>& nodes_;
    group_stack open_;
    std::uint32_t next_node_ = 1;      // next node to visit within the innermost open group
    std::uint32_t current_ = 0;        // descriptor now serving items; 0 for none
    std::int32_t served_ = 0;          // items it has served in its current run
    bool used_since_reversion_ = false;
    bool exhausted_ = false;           // the reversion just reported resumed at an empty group
    control_outcome last_ = control_outcome::descriptor;
    std::int32_t item_number_ = 0;
};

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
/// @file
/// Internal: the parser of record formats, defined in a header so that it runs in constant
/// evaluation as well as at run time, for the compile-time check of literal formats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixedtext/detail/parse_tree.hpp"
#include "fixedtext/edit_settings.hpp"

namespace fixedtext::detail {

// Turns the text of a record format such as "(2F16.6)" into a flat pre-order list of nodes, or
// into a message with a caret. format_parser walks the text once, left to right: run() handles
// parentheses and commas, element() recognises one item, and the readers below it take its numbers
// and append nodes. Blanks are skipped and letters raised to upper case on the way, except inside
// literals. A failing step records the failure and returns false, which its callers pass straight
// up to run(). Once the outermost group is closed, a second pass over the nodes fills in the group
// summaries.
FIXEDTEXT_CONSTEXPR_PARSE bool format_blank(char c) { return c == ' ' || c == '\t'; }
FIXEDTEXT_CONSTEXPR_PARSE bool format_digit(char c) { return c >= '0' && c <= '9'; }
FIXEDTEXT_CONSTEXPR_PARSE char format_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// An instance serves one parse: run() moves outcome_ out and does not rewind pos_. Nesting is kept
// in a vector of open groups instead of recursion, so deep parentheses do not use up the call
// stack.
class format_parser {
public:
    // Only a view is kept, so the characters must stay alive until run() returns.
    FIXEDTEXT_CONSTEXPR_PARSE explicit format_parser(std::string_view text) : text_(text) {}

    // Example: "(2F16.6)" gives node 0, the group, with end 2, and node 1, kind fixed, with repeat
    // 2, width 16 and digits 6. Parsing stops at the parenthesis that closes the top-level list,
    // and what follows it is not looked at.
    FIXEDTEXT_CONSTEXPR_PARSE parse_outcome run() {
        char c = 0;
        if (!peek(c) || c != '(') {
            // When the text holds nothing but blanks there is no character to point at, so the
            // caret falls back to the last blank read, or to 0 for an empty text.
            fail("Missing initial left parenthesis in format", pos_ < text_.size() ? pos_ : last_read_);
            return std::move(outcome_);
        }
        take();
        // Indexes of the groups not yet closed, innermost last. The 0 stands for the top-level
        // group, which the next statement appends as the first node.
        std::vector<std::uint32_t> open_groups{0};
        add(descriptor_kind::group, 1, -1, -1, -1, pos_);

        // What may come next: after "(" an item or ")"; after an item "," ")" or another item (a
        // missing comma is accepted); after "," an item only.
        enum class after { open, item, comma } state = after::open;
        for (;;) {
            if (!peek(c)) {
                fail_at_end();
                break;
            }
            // A ")" straight after a comma is not taken here. It falls through to element(), which
            // reports it as unexpected; a "," after "(" or after another comma goes the same way.
            if (c == ')' && state != after::comma) {
                take();
                auto& nodes = outcome_.format.nodes;
                // add() gave the group an end just past itself. Only now are its descendants
                // known, so the end moves past the last one, and walks over siblings depend on
                // that.
                nodes[open_groups.back()].end = static_cast<std::uint32_t>(nodes.size());
                open_groups.pop_back();
                if (open_groups.empty()) {
                    outcome_.ok = true;
                    break;
                }
                state = after::item;
                continue;
            }
            if (c == ',' && state == after::item) {
                take();
                state = after::comma;
                continue;
            }
            if (c == '(') {
                take();
                // The index is taken before add() appends the node, while the size of the list is
                // still the index the group will get.
                open_groups.push_back(static_cast<std::uint32_t>(outcome_.format.nodes.size()));
                add(descriptor_kind::group, 1, -1, -1, -1, pos_);
                state = after::open;
                continue;
            }
            bool opened = false;
            // element() has already filled in the failure, so leaving the loop with ok still false
            // is enough.
            if (!element(opened, open_groups)) break;
            state = opened ? after::open : after::item;
        }
        // The summaries need the end of every group, and those are complete only when the last
        // parenthesis has matched.
        if (outcome_.ok) {
            summarize_groups();
        } else {
            // A failed parse hands out no half-built tree, in which open groups would still have a
            // provisional end.
            outcome_.format.nodes.clear();
        }
        return std::move(outcome_);
    }

private:
    // A number as written, with the place of its last digit kept so that a later range failure can
    // still put its caret there. When too_large is set, value is only the part read before the
    // overflow.
    struct number {
        bool present = false;
        bool too_large = false;  // above 2147483647
        std::int32_t value = 0;
        std::size_t last_digit = 0;
    };

    // The largest value of a number in its place, and the failure beyond it.
    struct limit {
        std::int32_t most;
        const char* message;
    };
    // For the three limits equal to the largest 32-bit integer, the comparison with most can never
    // fail; only too_large reports a number beyond them.
    static constexpr const char* value_too_large = "Value too large in format";
    static constexpr limit count_limit{most_count, value_too_large};
    static constexpr limit width_limit{most_width, value_too_large};
    static constexpr limit position_limit{most_position, value_too_large};
    // The texts below spell out 9999, so a changed constant stops the build until its message is
    // changed with it.
    static_assert(most_digits == 9999 && most_exponent_digits == 9999 && most_scale == 9999,
                  "the messages below name the limits");
    static constexpr limit digits_limit{most_digits, "Digits above 9999 in format"};
    static constexpr limit exponent_limit{most_exponent_digits, "Exponent digits above 9999 in format"};
    static constexpr limit scale_limit{most_scale, "Scale factor above 9999 in format"};

    // The next significant character, upper case; false at the end of the text. Blanks and tabs
    // that are skipped count as read, so that an unexpected end points at the very last one.
    FIXEDTEXT_CONSTEXPR_PARSE bool peek(char& c) {
        while (pos_ < text_.size() && format_blank(text_[pos_])) last_read_ = pos_++;
        if (pos_ == text_.size()) return false;
        c = format_upper(text_[pos_]);
        return true;
    }
    // Moves past one character and remembers it as the last one read. Call it only after a
    // successful peek or a bounds check, since it does not test for the end itself.
    FIXEDTEXT_CONSTEXPR_PARSE void take() { last_read_ = pos_++; }
    // The next significant character is `wanted`: taken, else left.
    FIXEDTEXT_CONSTEXPR_PARSE bool take_if(char wanted) {
        char c = 0;
        if (!peek(c) || c != wanted) return false;
        take();
        return true;
    }

    // Blanks between digits are skipped by peek, so "1 2" reads as 12. With no digit at all,
    // present stays false and the character found is left for the caller.
    FIXEDTEXT_CONSTEXPR_PARSE number read_number() {
        number n;
        char c = 0;
        while (peek(c) && format_digit(c)) {
            take();
            n.present = true;
            n.last_digit = last_read_;
            // The remaining digits of an oversized number are still consumed, so that the caret
            // lands under its last digit.
            if (n.too_large) continue;
            // The step is computed in 64 bits, where it cannot overflow. For 2147483648 the value
            // is 214748364 before the last digit, next becomes 2147483648, and the number is
            // marked too large.
            const std::int64_t next = std::int64_t{n.value} * 10 + (c - '0');
            if (next > std::numeric_limits<std::int32_t>::max()) {
                n.too_large = true;
            } else {
                n.value = static_cast<std::int32_t>(next);
            }
        }
        return n;
    }

    // Returns false so that a caller can record the failure and give up in one return statement.
    FIXEDTEXT_CONSTEXPR_PARSE bool fail(std::string_view message, std::size_t caret) {
        outcome_.ok = false;
        outcome_.failure.message = format_message(message);
        outcome_.failure.caret = caret;
        return false;
    }
    FIXEDTEXT_CONSTEXPR_PARSE bool fail_at_end() { return fail("Unexpected end of format string", last_read_); }
    // The character shown is the one peek delivered, so a lower-case letter in the text appears in
    // upper case.
    FIXEDTEXT_CONSTEXPR_PARSE bool fail_unexpected(char c, std::size_t caret) {
        format_message message("Unexpected element '");
        message += c;
        message += "' in format\n";
        outcome_.ok = false;
        outcome_.failure.message = message;
        outcome_.failure.caret = caret;
        return false;
    }
    // A number beyond the limit of its place fails under its last digit.
    FIXEDTEXT_CONSTEXPR_PARSE bool within(const number& n, const limit& l) {
        return (!n.too_large && n.value <= l.most) || fail(l.message, n.last_digit);
    }

    // A number that must be written: its absence is reported at the character found instead.
    FIXEDTEXT_CONSTEXPR_PARSE bool read_required(number& n, std::string_view missing, const limit& l) {
        n = read_number();
        char c = 0;
        if (!n.present) return peek(c) ? fail(missing, pos_) : fail_at_end();
        return within(n, l);
    }
    // A width of at least 1.
    FIXEDTEXT_CONSTEXPR_PARSE bool read_positive(number& n, std::string_view message, const limit& l) {
        if (!read_required(n, message, l)) return false;
        return n.value > 0 || fail(message, n.last_digit);
    }

    // Appends a node whose end is its own index plus one, which is final for a descriptor and
    // provisional for a group. The meaning of width, digits and exponent depends on the kind; -1
    // marks a value that was not written or does not apply.
    FIXEDTEXT_CONSTEXPR_PARSE void add(descriptor_kind kind, std::int32_t repeat, std::int32_t width,
                                       std::int32_t digits, std::int32_t exponent, std::size_t source_position) {
        const auto index = static_cast<std::uint32_t>(outcome_.format.nodes.size());
        // Groups do not count as control descriptors here, so "(2(I5))" leaves has_control false.
        if (kind != descriptor_kind::group && !is_data_descriptor(kind)) outcome_.format.has_control = true;
        outcome_.format.nodes.push_back(
            {kind, repeat, width, digits, exponent, static_cast<std::uint32_t>(source_position), index + 1, 0});
    }

    // The summaries of the groups, each from those of its children, innermost first: linear in the
    // number of nodes however deep the nesting. A group that writes nothing gets the effect of
    // all its passes.
    FIXEDTEXT_CONSTEXPR_PARSE void summarize_groups() {
        parsed_format& format = outcome_.format;
        std::vector<format_node>& nodes = format.nodes;
        std::uint32_t groups = 0;
        // Groups are numbered in node order, which makes nodes[0] own groups[0].
        for (format_node& node : nodes) {
            if (node.kind == descriptor_kind::group) node.group = groups++;
        }
        format.groups.resize(groups);
        // In pre-order a nested group has a higher index than the one around it, so going
        // backwards finishes each inner summary before an outer one reads it.
        for (auto i = static_cast<std::uint32_t>(nodes.size()); i-- > 0;) {
            if (nodes[i].kind != descriptor_kind::group) continue;
            group_summary& summary = format.groups[nodes[i].group];
            // Jumping to a child's end skips its descendants, so only direct children are visited;
            // theirs are already folded into the child's own summary.
            for (std::uint32_t child = i + 1; child < nodes[i].end; child = nodes[child].end) {
                take_in(summary, child);
            }
            // The repeat is at least 1, as repeated() requires, because element() rejects a count
            // of 0. For 3(2X,TL1) one pass shifts by 1 and the group by 3.
            if (summary.writes_nothing) summary.move = summary.move.repeated(nodes[i].repeat);
        }
        // The last group directly in the top-level list wins. In "(I5,2(F8.2,(A)),I3)" the nodes
        // 1, 2 and 6 are visited and reversion_group becomes 2; the nested group at 4 is passed
        // over. Without such a group it stays 0.
        for (std::uint32_t child = 1; child < nodes[0].end; child = nodes[child].end) {
            if (nodes[child].kind == descriptor_kind::group) format.reversion_group = child;
        }
    }

    // Folds one child into its group's summary. Children must come in source order, because moves
    // compose in that order and a later setting replaces an earlier one.
    FIXEDTEXT_CONSTEXPR_PARSE void take_in(group_summary& summary, std::uint32_t child) {
        const parsed_format& format = outcome_.format;
        const format_node& node = format.nodes[child];
        if (node.kind == descriptor_kind::group) {
            const group_summary& inner = format.groups[node.group];
            summary.holds_descriptor = summary.holds_descriptor || inner.holds_descriptor;
            summary.holds_data_descriptor = summary.holds_data_descriptor || inner.holds_data_descriptor;
            summary.holds_colon = summary.holds_colon || inner.holds_colon;
            summary.writes_nothing = summary.writes_nothing && inner.writes_nothing;
            // The flags above hold for any group, but move and last_setting have a meaning only
            // while nothing is written, so they are left alone from here on.
            if (!summary.writes_nothing) return;
            // The inner move already covers all passes of the inner group, so its repeat must not
            // be applied again.
            summary.move = summary.move.then(inner.move);
            for (std::size_t k = 0; k < std::size(summary.last_setting); ++k) {
                // 0 can mean "none" because node 0 is the top-level group and never a setting.
                if (inner.last_setting[k] != 0) summary.last_setting[k] = inner.last_setting[k];
            }
            return;
        }
        summary.holds_descriptor = true;
        switch (node.kind) {
            case descriptor_kind::move_right: summary.move = summary.move.then(column_move::right(node.width)); break;
            case descriptor_kind::move_left: summary.move = summary.move.then(column_move::left(node.width)); break;
            case descriptor_kind::move_to: summary.move = summary.move.then(column_move::to(node.width)); break;
            case descriptor_kind::colon: summary.holds_colon = true; break;
            // The five slots follow the order documented for last_setting; code that reads them
            // depends on the same numbering.
            case descriptor_kind::scale: summary.last_setting[0] = child; break;
            case descriptor_kind::sign: summary.last_setting[1] = child; break;
            case descriptor_kind::decimal: summary.last_setting[2] = child; break;
            case descriptor_kind::rounding: summary.last_setting[3] = child; break;
            case descriptor_kind::blank: summary.last_setting[4] = child; break;
            case descriptor_kind::literal:
                // An empty literal such as '' puts no character in the record, so a group holding
                // it can still count as writing nothing.
                if (node.width > 0) summary.writes_nothing = false;
                break;
            default:  // a data descriptor, "/"
                summary.writes_nothing = false;
                summary.holds_data_descriptor = summary.holds_data_descriptor || is_data_descriptor(node.kind);
                break;
        }
    }

    static constexpr const char* nonnegative_width = "Nonnegative width required in format";
    static constexpr const char* positive_width = "Positive width required in format";
    static constexpr const char* positive_position = "Positive position required in format";
    static constexpr const char* unterminated = "Unterminated character constant in format";

    // "." and d: required for F, E, D, ES, EN; for G only when a "." follows.
    FIXEDTEXT_CONSTEXPR_PARSE bool read_decimals(number& d, bool required) {
        char c = 0;
        if (!peek(c)) return fail_at_end();
        if (c != '.') return required ? fail("Period required in format", pos_) : true;
        take();
        return read_required(d, nonnegative_width, digits_limit);
    }

    // Ee after Ew.d, ESw.d, ENw.d and Gw.d; -1 when none.
    FIXEDTEXT_CONSTEXPR_PARSE bool read_exponent_width(std::int32_t& e) {
        e = -1;
        if (!take_if('E')) return true;
        number n;
        if (!read_positive(n, "Positive exponent width required in format", exponent_limit)) return false;
        e = n.value;
        return true;
    }

    // A, I, B, O, Z, L, F, E, D, ES, EN, G: letter is the first letter, already peeked.
    FIXEDTEXT_CONSTEXPR_PARSE bool data_descriptor(std::int32_t repeat, char letter) {
        take();
        descriptor_kind kind = descriptor_kind::text;
        switch (letter) {
            case 'A': kind = descriptor_kind::text; break;
            case 'I': kind = descriptor_kind::integer; break;
            case 'B': kind = descriptor_kind::binary; break;
            case 'O': kind = descriptor_kind::octal; break;
            case 'Z': kind = descriptor_kind::hexadecimal; break;
            case 'L': kind = descriptor_kind::logical; break;
            case 'F': kind = descriptor_kind::fixed; break;
            case 'D': kind = descriptor_kind::exponent_d; break;
            case 'G': kind = descriptor_kind::general; break;
            default: break;  // 'E', below
        }
        // A failure that names the descriptor points at its first letter.
        const std::size_t after_letter = pos_;
        if (letter == 'E') {
            // take_if consumes only on a match, so for plain E the character after the letter
            // stays in place for the width.
            kind = take_if('S')   ? descriptor_kind::scientific
                   : take_if('N') ? descriptor_kind::engineering
                                  : descriptor_kind::exponent;
        }

        number w;
        number d;
        std::int32_t e = -1;
        switch (kind) {
            case descriptor_kind::text:
                w = read_number();
                if (w.present && !within(w, width_limit)) return false;
                // A may stand without a width, stored as -1, but a written width of 0 is refused.
                if (w.present && w.value == 0) return fail("Zero width in format descriptor", w.last_digit);
                add(kind, repeat, w.present ? w.value : -1, -1, -1, after_letter);
                return true;
            case descriptor_kind::integer:
            case descriptor_kind::binary:
            case descriptor_kind::octal:
            case descriptor_kind::hexadecimal:
                if (!read_required(w, nonnegative_width, width_limit)) return false;
                if (take_if('.')) {
                    if (!read_required(d, nonnegative_width, digits_limit)) return false;
                    // A width of 0 is exempt from this comparison: I5.6 fails under the 6, while
                    // I0.6 is accepted.
                    if (w.value > 0 && d.value > w.value) {
                        return fail("Minimum digits exceeds field width", d.last_digit);
                    }
                    add(kind, repeat, w.value, d.value, -1, after_letter);
                } else {
                    add(kind, repeat, w.value, -1, -1, after_letter);
                }
                return true;
            case descriptor_kind::logical:
                if (!read_positive(w, positive_width, width_limit)) return false;
                add(kind, repeat, w.value, -1, -1, after_letter);
                return true;
            case descriptor_kind::fixed:
                if (!read_required(w, nonnegative_width, width_limit) || !read_decimals(d, true)) return false;
                add(kind, repeat, w.value, d.value, -1, after_letter);
                return true;
            case descriptor_kind::general:
                if (!read_required(w, nonnegative_width, width_limit) || !read_decimals(d, false)) return false;
                // Without a "." there can be no exponent part, so in "(G10E12.4)" the E starts a
                // descriptor of its own.
                if (d.present && !read_exponent_width(e)) return false;
                add(kind, repeat, w.value, d.present ? d.value : -1, e, after_letter);
                return true;
            default:  // E, D, ES, EN
                if (!read_positive(w, positive_width, width_limit) || !read_decimals(d, true)) return false;
                // D takes no exponent width: in "(D10.2E10.2)" the E begins the next descriptor.
                if (kind != descriptor_kind::exponent_d && !read_exponent_width(e)) return false;
                add(kind, repeat, w.value, d.value, e, after_letter);
                return true;
        }
    }

    // A quoted literal; the opening quote is peeked. A doubled quote inside stands for one.
    FIXEDTEXT_CONSTEXPR_PARSE bool quoted_literal(char quote) {
        take();
        const std::size_t start = pos_;
        std::int32_t written = 0;
        while (pos_ < text_.size()) {
            if (text_[pos_] == quote) {
                // The bounds test comes first, since the quote may be the last character of the
                // text.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == quote) {
                    pos_ += 2;
                    last_read_ = pos_ - 1;
                    ++written;
                    continue;
                }
                // Measured before take() steps over the closing quote, which is not part of the
                // literal.
                const std::size_t raw = pos_ - start;
                take();
                add(descriptor_kind::literal, 1, written, static_cast<std::int32_t>(start),
                    static_cast<std::int32_t>(raw), start);
                return true;
            }
            take();
            ++written;
        }
        return fail(unterminated, text_.empty() ? 0 : text_.size() - 1);
    }

    // nH: the n characters after the H, whatever they are.
    FIXEDTEXT_CONSTEXPR_PARSE bool hollerith(const number& n) {
        take();
        const std::size_t start = pos_;
        // Comparing with what is left of the text avoids adding a count of up to 2147483647 to an
        // index.
        if (text_.size() - start < static_cast<std::size_t>(n.value)) {
            return fail(unterminated, text_.size() - 1);
        }
        // The characters are skipped without being examined, so quotes, commas and parentheses
        // among them have no effect on the parse.
        pos_ = start + static_cast<std::size_t>(n.value);
        last_read_ = pos_ - 1;
        add(descriptor_kind::literal, 1, n.value, static_cast<std::int32_t>(start), n.value, start);
        return true;
    }

    // Called once the letters T, TL or TR are consumed. The index after them is saved before the
    // number is read, because that is what the node records.
    FIXEDTEXT_CONSTEXPR_PARSE bool position(descriptor_kind kind) {
        const std::size_t after = pos_;
        number n;
        if (!read_positive(n, positive_position, position_limit)) return false;
        add(kind, 1, n.value, -1, -1, after);
        return true;
    }

    // Consumes the character that completes the descriptor, so for a two-letter one the caller
    // must have taken the first letter already.
    FIXEDTEXT_CONSTEXPR_PARSE bool setting(descriptor_kind kind, std::int32_t value) {
        take();
        add(kind, 1, value, -1, -1, pos_);
        return true;
    }

    // Everything but a group opened without a count and the list's punctuation. opened: a group
    // began, so what follows is the start of its list.
    FIXEDTEXT_CONSTEXPR_PARSE bool element(bool& opened, std::vector<std::uint32_t>& open_groups) {
        char c = 0;
        peek(c);
        // A signed number can only be a scale factor.
        bool negative = false;
        const bool signed_number = c == '+' || c == '-';
        if (signed_number) {
            negative = c == '-';
            take();
        }
        // What the number is, and so its limit, shows only with the character after it.
        const number r = read_number();
        if (signed_number && !r.present) {
            return peek(c) ? fail(nonnegative_width, pos_) : fail_at_end();
        }
        // 10000P fails against the scale limit, while 10000X is within the count limit.
        const bool scale_factor = r.present && peek(c) && c == 'P';
        if (r.present && !within(r, scale_factor ? scale_limit : count_limit)) return false;
        // This also refreshes c, which until now may still hold the sign or the first digit.
        if (!peek(c)) return fail_at_end();
        if (scale_factor) {
            take();
            // Negating is free of overflow because the value is at most 9999. With the comma
            // optional, 1PE12.4 becomes this node followed by an ordinary E descriptor.
            add(descriptor_kind::scale, 1, -1, negative ? -r.value : r.value, -1, pos_);
            return true;
        }
        // Zero is meaningful only as 0P. As a repeat count it is refused, so every node gets a
        // repeat of at least 1.
        if (signed_number || (r.present && r.value == 0)) {
            return fail("Expected P edit descriptor in format", r.last_digit);
        }
        const std::int32_t repeat = r.present ? r.value : 1;
        switch (c) {
            case '(':
                take();
                open_groups.push_back(static_cast<std::uint32_t>(outcome_.format.nodes.size()));
                add(descriptor_kind::group, repeat, -1, -1, -1, pos_);
                // Tells run() that a list has just begun, so that ")" may follow at once but ","
                // may not.
                opened = true;
                return true;
            // setting() appends the node with a repeat of 1, and set_repeat then changes that last
            // node, so the order of the two calls matters.
            case '/': return setting(descriptor_kind::end_record, 0) && set_repeat(repeat);
            case 'X':
                if (!r.present) return fail("Count required before X in format", pos_);
                take();
                add(descriptor_kind::move_right, 1, r.value, -1, -1, pos_);
                return true;
            case 'H':
                if (!r.present) return fail_unexpected(c, pos_);
                return hollerith(r);
            case 'A':
            case 'I':
            case 'F':
            case 'E':
            case 'G':
            case 'O':
            case 'Z':
            case 'L': return data_descriptor(repeat, c);
            default: break;
        }
        // Letters that begin both a data descriptor and a control one.
        const std::size_t letter = pos_;
        // One character of lookahead decides: BN, BZ, DC and DP are settings, while B8 and D12.4
        // edit items.
        if (c == 'B' || c == 'D') {
            take();
            char next = 0;
            const bool more = peek(next);
            if (c == 'B' && more && (next == 'N' || next == 'Z')) {
                if (r.present) return fail_unexpected(c, letter);
                return setting(descriptor_kind::blank, next == 'Z' ? 1 : 0);
            }
            if (c == 'D' && more && (next == 'C' || next == 'P')) {
                if (r.present) return fail_unexpected(c, letter);
                const auto symbol = next == 'C' ? decimal_symbol::comma : decimal_symbol::point;
                return setting(descriptor_kind::decimal, static_cast<std::int32_t>(symbol));
            }
            // Steps back to the letter, because data_descriptor() takes it itself. last_read_
            // needs no reset, as that take() sets it again.
            pos_ = letter;
            return data_descriptor(repeat, c);
        }
        // The descriptors left below accept no count, so 3'ab' is reported at the quote.
        if (r.present) return fail_unexpected(c, pos_);
        switch (c) {
            case '\'':
            case '"': return quoted_literal(text_[pos_]);
            case ':': return setting(descriptor_kind::colon, 0);
            case 'T':
                take();
                if (take_if('L')) return position(descriptor_kind::move_left);
                if (take_if('R')) return position(descriptor_kind::move_right);
                return position(descriptor_kind::move_to);
            case 'S': {
                take();
                sign_mode mode = sign_mode::suppress;
                if (take_if('P')) {
                    mode = sign_mode::plus;
                } else {
                    // The result is ignored on purpose: S and SS select the same mode, and a
                    // second S only has to be consumed.
                    take_if('S');
                }
                add(descriptor_kind::sign, 1, static_cast<std::int32_t>(mode), -1, -1, pos_);
                return true;
            }
            case 'R': {
                take();
                char m = 0;
                if (!peek(m)) return fail_at_end();
                rounding_mode mode = rounding_mode::compatible;
                switch (m) {
                    case 'C':
                    case 'P': mode = rounding_mode::compatible; break;
                    case 'N': mode = rounding_mode::nearest; break;
                    case 'U': mode = rounding_mode::up; break;
                    case 'D': mode = rounding_mode::down; break;
                    case 'Z': mode = rounding_mode::zero; break;
                    default: return fail_unexpected(m, pos_);
                }
                // Output rounds RP as RC; input tells them apart (RP is its default).
                if (!setting(descriptor_kind::rounding, static_cast<std::int32_t>(mode))) return false;
                // setting() has just appended this node, so back() is the rounding node.
                outcome_.format.nodes.back().digits = m == 'P' ? 1 : 0;
                return true;
            }
            default: return fail_unexpected(c, pos_);
        }
    }

    FIXEDTEXT_CONSTEXPR_PARSE bool set_repeat(std::int32_t repeat) {
        outcome_.format.nodes.back().repeat = repeat;
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    // Index of the last character consumed, skipped blanks included. It supplies the caret when
    // the text ends too early.
    std::size_t last_read_ = 0;
    parse_outcome outcome_;
};

// The result holds indexes into text, not a view of it, but reading the characters of a literal
// node still requires the same text.
FIXEDTEXT_CONSTEXPR_PARSE parse_outcome parse_record_format_constexpr(std::string_view text) {
    return format_parser(text).run();
}

}  // namespace fixedtext::detail

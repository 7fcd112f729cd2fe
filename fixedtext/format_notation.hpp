/// @file
/// Record-format notation: the text "(2F16.6)" parsed once into a compact, flat tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace fixedtext {

/// What a node of the tree is: a group or one of the data descriptors A, I, F.
enum class descriptor_kind : std::uint8_t { group, text, integer, fixed };

/// One node of the parsed tree. Nodes are stored in pre-order; nodes[0] is the group of the
/// top-level list.
struct format_node {
    descriptor_kind kind;          ///< group or data descriptor
    std::int32_t repeat;           ///< items served in a row (group: passes); 1 when not written
    std::int32_t width;            ///< w; A without a width: -1
    std::int32_t digits;           ///< F: d; I: m, -1 when not written
    std::uint32_t source_position; ///< index just after the descriptor's letter (group: after "(")
    std::uint32_t end;             ///< one past the node's last descendant (a descriptor: index + 1)
};

/// A parsed record format.
struct parsed_format {
    std::vector<format_node> nodes;  ///< the tree in pre-order
};

/// The message of a format failure, in room of its own so that constant evaluation can build
/// it (a std::string cannot leave it). Holds up to 127 characters; more are cut.
class failure_message {
public:
    constexpr failure_message() {}
    /// Copies the characters held, not the room.
    constexpr failure_message(const failure_message& other) { *this = other; }
    /// Copies the characters held, not the room.
    constexpr failure_message& operator=(const failure_message& other) {
        length_ = other.length_;
        for (std::size_t k = 0; k < length_; ++k) text_[k] = other.text_[k];
        return *this;
    }
    /// The text, cut to the room.
    constexpr failure_message(std::string_view text) { *this += text; }
    /// The text of a string literal, cut to the room.
    constexpr failure_message(const char* text) : failure_message(std::string_view(text)) {}

    /// Appends text, as much as there is room for.
    constexpr failure_message& operator+=(std::string_view text) {
        for (const char c : text) *this += c;
        return *this;
    }
    /// Appends one character when there is room.
    constexpr failure_message& operator+=(char c) {
        if (length_ < sizeof text_) text_[length_++] = c;
        return *this;
    }

    /// The characters held.
    constexpr std::string_view view() const { return {text_, length_}; }
    /// The same, where a text is expected.
    constexpr operator std::string_view() const { return view(); }
    /// The number of characters held.
    constexpr std::size_t size() const { return length_; }
    /// Compares the characters.
    friend constexpr bool operator==(const failure_message& a, std::string_view b) { return a.view() == b; }

private:
    // Only the first length_ characters are ever written or read: a statement makes one of these
    // for every item, so the room is left as it is.
    char text_[127];
    std::size_t length_ = 0;
};

/// What went wrong in a record format, and where.
struct format_failure {
    failure_message message; ///< e.g. "Unexpected end of format string"
    std::size_t caret = 0;   ///< index of the last character read when it was found
};

/// The result of parse_record_format.
struct parse_outcome {
    bool ok = false;          ///< the text is a record format
    parsed_format format;     ///< valid when ok
    format_failure failure;   ///< valid when !ok
};

/// Parses a record format. Pure: never ends the process or throws a fixedtext::failure (the
/// statement that meets a malformed format fails); std::bad_alloc when storage cannot be had.
/// Safe from any thread. Usable in constant evaluation, where string-literal formats are checked.
constexpr parse_outcome parse_record_format(std::string_view text);

/// The three lines of a format failure: message, excerpt of the format, caret line (no final
/// LF). std::bad_alloc when storage cannot be had.
std::string format_failure_text(std::string_view format_text, const format_failure& failure);

// The parser is defined here, not in a source file, so that constant evaluation can run it.
namespace detail::notation {

constexpr bool is_ignored(char c) { return c == ' ' || c == '\t'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct number {
    bool present = false;
    bool too_large = false;
    std::int32_t value = 0;
    std::size_t last_digit = 0;
};

class parser {
public:
    explicit constexpr parser(std::string_view text) : text_(text) {}

    constexpr parse_outcome run();

private:
    // The next significant character, upper case; false at the end of the text. Blanks and tabs
    // that are skipped count as read, so that an unexpected end points at the very last one.
    constexpr bool peek(char& c) {
        while (pos_ < text_.size() && is_ignored(text_[pos_])) last_read_ = pos_++;
        if (pos_ == text_.size()) return false;
        c = to_upper(text_[pos_]);
        return true;
    }
    constexpr void take() { last_read_ = pos_++; }

    constexpr number read_number() {
        number n;
        char c = 0;
        while (peek(c) && is_digit(c)) {
            take();
            n.present = true;
            n.last_digit = last_read_;
            if (n.too_large) continue;
            const std::int64_t next = std::int64_t{n.value} * 10 + (c - '0');
            if (next > std::numeric_limits<std::int32_t>::max()) {
                n.too_large = true;
            } else {
                n.value = static_cast<std::int32_t>(next);
            }
        }
        return n;
    }

    constexpr bool fail(failure_message message, std::size_t caret) {
        outcome_.ok = false;
        outcome_.failure.message = message;
        outcome_.failure.caret = caret;
        return false;
    }
    constexpr bool fail_at_end() { return fail("Unexpected end of format string", last_read_); }
    constexpr bool fail_unexpected(char c) {
        failure_message message = "Unexpected element '";
        message += c;
        message += "' in format\n";
        return fail(message, pos_);
    }
    constexpr bool fail_too_large(const number& n) { return fail("Value too large in format", n.last_digit); }

    // A width, m or d that must be written: its absence is reported at the character found instead.
    constexpr bool read_required(number& n) {
        n = read_number();
        char c = 0;
        if (!n.present) return peek(c) ? fail("Nonnegative width required in format", pos_) : fail_at_end();
        if (n.too_large) return fail_too_large(n);
        return true;
    }

    constexpr bool descriptor(std::int32_t repeat, char letter);
    constexpr void add(descriptor_kind kind, std::int32_t repeat, std::int32_t width, std::int32_t digits,
             std::size_t source_position) {
        const auto index = static_cast<std::uint32_t>(outcome_.format.nodes.size());
        outcome_.format.nodes.push_back({kind, repeat, width, digits,
                                         static_cast<std::uint32_t>(source_position), index + 1});
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t last_read_ = 0;
    parse_outcome outcome_;
};

constexpr bool parser::descriptor(std::int32_t repeat, char letter) {
    take();
    const std::size_t after_letter = pos_;
    char c = 0;
    if (letter == 'A') {
        const number w = read_number();
        if (w.too_large) return fail_too_large(w);
        if (w.present && w.value == 0) return fail("Zero width in format descriptor", w.last_digit);
        add(descriptor_kind::text, repeat, w.present ? w.value : -1, -1, after_letter);
        return true;
    }

    number w;
    if (!read_required(w)) return false;
    if (w.value == 0) return fail("Zero width in format descriptor", w.last_digit);

    if (letter == 'I') {
        std::int32_t m = -1;
        if (peek(c) && c == '.') {
            take();
            number digits;
            if (!read_required(digits)) return false;
            if (digits.value > w.value) return fail("Minimum digits exceeds field width", digits.last_digit);
            m = digits.value;
        }
        add(descriptor_kind::integer, repeat, w.value, m, after_letter);
        return true;
    }

    if (!peek(c)) return fail_at_end();
    if (c != '.') return fail("Period required in format", pos_);
    take();
    number d;
    if (!read_required(d)) return false;
    add(descriptor_kind::fixed, repeat, w.value, d.value, after_letter);
    return true;
}

constexpr parse_outcome parser::run() {
    char c = 0;
    if (!peek(c) || c != '(') {
        fail("Missing initial left parenthesis in format", pos_ < text_.size() ? pos_ : last_read_);
        return std::move(outcome_);
    }
    take();
    std::vector<std::uint32_t> open_groups{0};
    add(descriptor_kind::group, 1, -1, -1, pos_);

    // What may come next: after "(" an item or ")"; after an item "," ")" or another item (a
    // missing comma is accepted); after "," an item only.
    enum class after { open, item, comma } state = after::open;
    for (;;) {
        if (!peek(c)) {
            fail_at_end();
            break;
        }
        if (c == ')' && state != after::comma) {
            take();
            auto& nodes = outcome_.format.nodes;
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

        std::int32_t repeat = 1;
        const number r = read_number();
        if (r.present) {
            if (r.too_large) {
                fail_too_large(r);
                break;
            }
            if (!peek(c)) {
                fail_at_end();
                break;
            }
            // A zero count could only begin a scale factor, which this notation does not have.
            if (r.value == 0) {
                fail("Expected P edit descriptor in format", r.last_digit);
                break;
            }
            repeat = r.value;
        }

        if (c == '(') {
            take();
            open_groups.push_back(static_cast<std::uint32_t>(outcome_.format.nodes.size()));
            add(descriptor_kind::group, repeat, -1, -1, pos_);
            state = after::open;
            continue;
        }
        if (c == 'A' || c == 'I' || c == 'F') {
            if (!descriptor(repeat, c)) break;
            state = after::item;
            continue;
        }
        fail_unexpected(c);
        break;
    }
    if (!outcome_.ok) outcome_.format.nodes.clear();
    return std::move(outcome_);
}

}  // namespace detail::notation

constexpr parse_outcome parse_record_format(std::string_view text) { return detail::notation::parser(text).run(); }

inline std::string format_failure_text(std::string_view format_text, const format_failure& failure) {
    constexpr std::size_t excerpt_length = 80;
    constexpr std::size_t caret_column = 40;
    std::size_t start = 0;
    if (failure.caret >= 60) start = failure.caret - (caret_column - 1);
    const std::string_view excerpt =
        start < format_text.size() ? format_text.substr(start, excerpt_length) : std::string_view{};

    std::string text;
    text.reserve(failure.message.size() + excerpt.size() + (failure.caret - start) + 3);
    text += failure.message.view();
    text += '\n';
    text += excerpt;
    text += '\n';
    text.append(failure.caret - start, ' ');
    text += '^';
    return text;
}

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
/// @file
/// Internal: the flat tree that "(2F16.6)" is parsed into. Installed only because the compile-time
/// check of literal formats (detail/format_check.hpp) builds it; no part of the interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>
#include <version>

// The parser and format control run while compiling only where the standard library's vector
// can be used in constant evaluation (libc++ 14 cannot); elsewhere they run at run time alone and
// literal formats are checked when their statement runs.
#if defined(__cpp_lib_constexpr_vector) && __cpp_lib_constexpr_vector >= 201907L
/// `constexpr` where the parser and format control can run while compiling, else `inline`.
#define FIXEDTEXT_CONSTEXPR_PARSE constexpr
/// 1 when literal record formats are checked while compiling, 0 when only at run time.
#define FIXEDTEXT_COMPILE_TIME_CHECKS 1
#else
/// `constexpr` where the parser and format control can run while compiling, else `inline`.
#define FIXEDTEXT_CONSTEXPR_PARSE inline
/// 1 when literal record formats are checked while compiling, 0 when only at run time.
#define FIXEDTEXT_COMPILE_TIME_CHECKS 0
#endif

namespace fixedtext::detail {

/// The kind of a node of a parsed record format.
enum class descriptor_kind : std::uint8_t {
    group,
    /// Data descriptors: each edits one item.
    text,         ///< A[w]
    integer,      ///< Iw[.m]
    fixed,        ///< Fw.d
    exponent,     ///< Ew.d[Ee]
    exponent_d,   ///< Dw.d
    scientific,   ///< ESw.d[Ee]
    engineering,  ///< ENw.d[Ee]
    general,      ///< Gw[.d[Ee]]
    binary,       ///< Bw[.m]
    octal,        ///< Ow[.m]
    hexadecimal,  ///< Zw[.m]
    logical,      ///< Lw
    /// Control descriptors: carried out as control passes them.
    literal,     ///< '...', "...", nH...: width characters written (see format_node)
    move_right,  ///< nX, TRn: width = n
    move_left,   ///< TLn: width = n
    move_to,     ///< Tn: width = n, the column counted from 1
    end_record,  ///< r/: repeat = r
    colon,       ///< ':' ends the statement there when no item remains
    scale,       ///< kP: digits = k
    sign,        ///< S, SS, SP: width = the sign_mode
    decimal,     ///< DP, DC: width = the decimal_symbol
    rounding,    ///< RC, RN, RU, RD, RZ, RP: width = the rounding_mode; digits = 1 for RP, else 0
    blank,       ///< BN, BZ: width = 1 for BZ (blanks read as zeros), 0 for BN; no effect on output
};

/// A data descriptor edits one item; the others are control descriptors.
constexpr bool is_data_descriptor(descriptor_kind kind) {
    return kind >= descriptor_kind::text && kind <= descriptor_kind::logical;
}

/// The largest numbers the notation takes, each checked where it is parsed. Counts, widths and
/// positions reach the longest record of a file channel; the numbers of digits and the scale
/// factor stop where every field they shape is still short enough to build in a moment, far
/// beyond the 767 significant digits and 1074 decimals that the exact value of a double can have.
inline constexpr std::int32_t most_count = 2147483647;      ///< r: items, passes of a group, records of r/
inline constexpr std::int32_t most_width = 2147483647;      ///< w of every data descriptor
inline constexpr std::int32_t most_position = 2147483647;   ///< n of nX, Tn, TLn, TRn (and of nH)
inline constexpr std::int32_t most_digits = 9999;           ///< d, and m of Iw.m, Bw.m, Ow.m, Zw.m
inline constexpr std::int32_t most_exponent_digits = 9999;  ///< e of Ee
inline constexpr std::int32_t most_scale = 9999;            ///< |k| of kP

/// What positions do to the record's column (counted from 0): c becomes c + shift, kept within
/// [least, most]. Runs of positions compose, so that any number of passes of a group of positions
/// is one move. Columns saturate at `beyond`, which no record reaches: a field placed there fails.
struct column_move {
    static constexpr std::int64_t beyond = std::int64_t{1} << 60;  ///< past every record
    std::int64_t shift = 0;                                        ///< added to the column
    std::int64_t least = 0;                                        ///< the column is at least this afterwards
    std::int64_t most = beyond;                                    ///< and at most this

    /// nX and TRn.
    static constexpr column_move right(std::int64_t n) { return {n, 0, beyond}; }
    /// TLn: not before the record's first column.
    static constexpr column_move left(std::int64_t n) { return {-n, 0, beyond}; }
    /// Tn, 1-based.
    static constexpr column_move to(std::int64_t n) { return {0, n - 1, n - 1}; }

    /// Where a column ends up (column in [0, beyond]).
    constexpr std::int64_t apply(std::int64_t column) const {
        const std::int64_t moved = column + shift;
        return moved < least ? least : moved > most ? most : moved;
    }
    /// This move, then next: the bounds of this one moved by next, the shifts added.
    constexpr column_move then(const column_move& next) const {
        return {saturated(shift + next.shift), next.apply(least), next.apply(most)};
    }
    /// This move made times times in a row (times >= 1), by squaring: as cheap for 2147483647 as for 2.
    constexpr column_move repeated(std::int32_t times) const {
        column_move result{};
        column_move power = *this;
        for (std::uint32_t left_over = static_cast<std::uint32_t>(times); left_over != 0; left_over >>= 1) {
            if ((left_over & 1u) != 0) result = result.then(power);
            power = power.then(power);
        }
        return result;
    }

private:
    // Shifts stay within [-beyond, beyond]: a larger one moves every column to a bound all the same.
    static constexpr std::int64_t saturated(std::int64_t v) { return v > beyond ? beyond : v < -beyond ? -beyond : v; }
};

/// What a group holds, and, for a group that writes nothing (positions, settings, ":" and empty
/// literals only), what all its passes together do: format control carries such a group out as one
/// step, whatever its repeat counts.
struct group_summary {
    bool holds_descriptor = false;       ///< some node below it is not a group
    bool holds_data_descriptor = false;  ///< some node below it edits an item
    bool writes_nothing = true;          ///< no data descriptor, no literal with characters, no "/"
    bool holds_colon = false;            ///< a ":" below it
    column_move move;                    ///< writes_nothing: its positions, all passes together
    /// writes_nothing: the last kP, S, DC, R and BN/BZ node below it (0 for none), in that order.
    std::uint32_t last_setting[5] = {0, 0, 0, 0, 0};
};

/// Nodes are stored in pre-order; nodes[0] is the group of the top-level list.
struct format_node {
    descriptor_kind kind;           ///< what the node is
    std::int32_t repeat;            ///< items served in a row (group: passes; /: records); 1 when not written
    std::int32_t width;             ///< w (0 for I0, F0.d, G0, B0 ...); A and G without a width: -1
    std::int32_t digits;            ///< F, E, D, ES, EN, G: d (G: -1 when none); I, B, O, Z: m, -1 when none;
                                    /// literal: index of its first character in the format text
    std::int32_t exponent;          ///< E, ES, EN, G: e, -1 when none; literal: its characters in the
                                    /// format text (a doubled quote counts twice)
    std::uint32_t source_position;  ///< index just after the descriptor's letter (group: after "(")
    std::uint32_t end;              ///< one past the node's last descendant (a descriptor: index + 1)
    std::uint32_t group = 0;        ///< a group: the index of its summary in parsed_format::groups
};

/// A record format parsed once, in pre-order.
struct parsed_format {
    std::vector<format_node> nodes;  ///< nodes[0] is the top-level group
    /// Some node is a control descriptor: when the items run out, control has to go on.
    bool has_control = false;
    /// What each group holds, in the order of the groups' nodes.
    std::vector<group_summary> groups;
    /// Where reversion resumes: the last group of the top-level list, 0 for the list itself.
    std::uint32_t reversion_group = 0;
};

/// The text of a format failure, held in place so that a parse stays a constant expression on
/// every compiler (the longest message, a mismatch, has under 90 characters).
class format_message {
public:
    static constexpr std::size_t capacity = 128;  ///< characters kept; more are dropped

    /// An empty message.
    constexpr format_message() = default;
    /// A message of text.
    constexpr format_message(std::string_view text) { *this += text; }
    /// A message of a terminated string.
    constexpr format_message(const char* text) : format_message(std::string_view(text)) {}

    /// Appends text (as much as there is room for).
    constexpr format_message& operator+=(std::string_view text) {
        for (char c : text) *this += c;
        return *this;
    }
    /// Appends one character when there is room.
    constexpr format_message& operator+=(char c) {
        if (size_ < capacity) data_[size_++] = c;
        return *this;
    }
    /// The characters of the message.
    constexpr std::string_view view() const { return {data_, size_}; }
    /// The characters of the message.
    constexpr operator std::string_view() const { return view(); }
    /// The number of characters.
    constexpr std::size_t size() const { return size_; }
    /// Compares the characters.
    friend constexpr bool operator==(const format_message& a, std::string_view b) { return a.view() == b; }

private:
    char data_[capacity]{};
    std::size_t size_ = 0;
};

/// What went wrong and where: caret is the index of the last character read when it was found.
struct format_failure {
    format_message message;  ///< what went wrong
    std::size_t caret = 0;   ///< index of the last character read
};

/// The result of a parse: a format or a failure.
struct parse_outcome {
    bool ok = false;         ///< the text is a well-formed format
    parsed_format format;    ///< valid when ok
    format_failure failure;  ///< valid when !ok
};

}  // namespace fixedtext::detail

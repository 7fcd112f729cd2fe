// SPDX-License-Identifier: MIT
// Input fields read character by character, blanks by the statement's blank rule.
#include "reading/field_reading.hpp"

#include <cstring>
#include <limits>

namespace fixedtext::detail {

namespace {

// Turns one input field's characters into an integer, a bit pattern, a logical or a real's decimal
// digits and exponent, and stores integers and patterns in memory. The integer and real readers
// try a one-pass reader for plain fields first; when it declines, they reset the result and start
// again from the field's first character through numeric_characters, which applies the blank rule.
// Syntax and range are separate for integers: reading only flags a magnitude past 64 bits, and
// store_integer reports the overflow. A real is not rounded here; it leaves as a decimal_value
// whose digits are a view from the caller's digit_room, which must therefore outlive it.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Walks a numeric field's characters with its blanks resolved: under BN a blank is skipped, under
// BZ one after the first non-blank is a '0'. Gives 0 at the end.
class numeric_characters {
public:
    numeric_characters(std::string_view field, blank_rule blanks) : at_(field.data()), end_(at_ + field.size()) {
        blanks_are_zeros_ = blanks.blanks_are_zeros;
    }
    char next() {
        while (at_ != end_) {
            const char c = *at_++;
            if (c != ' ') {
                seen_non_blank_ = true;
                return c;
            }
            // Leading blanks are dropped under both rules. The field "  1 2 " gives 1, 0, 2, 0
            // under BZ, so 1020, and 1, 2 under BN, so 12.
            if (blanks_are_zeros_ && seen_non_blank_) return '0';
        }
        // This is the character of code 0, not the digit '0'; the callers' loops stop on it, and
        // further calls give it again.
        return 0;
    }
    bool seen_non_blank() const { return seen_non_blank_; }

private:
    const char* at_;
    const char* end_;
    bool blanks_are_zeros_ = false;
    bool seen_non_blank_ = false;
};

std::string_view trimmed(std::string_view field) {
    const std::size_t first = field.find_first_not_of(' ');
    // Must come before the subtraction below; past this test a non-blank exists, so
    // find_last_not_of finds one too.
    if (first == std::string_view::npos) return {};
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// Only text is folded to capitals, so upper_word must already be in capitals.
bool same_letters(std::string_view text, std::string_view upper_word) {
    if (text.size() != upper_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upper_word[i]) return false;
    }
    return true;
}

// Inf, Infinity, NaN between blanks; a sign before the infinities only. False when the field is
// none of them.
bool read_special(std::string_view field, real_field& out) {
    // Blanks are removed at the ends only, whatever the blank rule, so "I NF" matches no word.
    std::string_view word = trimmed(field);
    bool negative = false;
    const bool signed_word = !word.empty() && (word[0] == '+' || word[0] == '-');
    if (signed_word) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    if (same_letters(word, "INF") || same_letters(word, "INFINITY")) {
        out.what = real_field::kind::infinity;
        out.value.negative = negative;
        return true;
    }
    if (!signed_word && same_letters(word, "NAN")) {
        out.what = real_field::kind::not_a_number;
        return true;
    }
    return false;
}

constexpr std::int64_t exponent_limit = std::int64_t{1} << 40;

// The usual real field, read in one pass: blanks, a sign, digits with a decimal symbol, an
// exponent, blanks, and nothing else (no blank inside, not under BZ). False when the field is
// anything more, which the full reader then takes whole.
bool read_plain_real(std::string_view field, const real_reading& settings, digit_room& digits, real_field& out) {
    // The size test is what keeps the writes to room in bounds: each digit stored consumes one
    // character of the field, so count cannot pass inline_size.
    if (settings.blanks.blanks_are_zeros || field.size() > digit_room::inline_size) return false;
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    if (p == end) return false;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    char* const room = digits.inline_room();
    std::size_t count = 0;
    while (p != end && is_digit(*p)) room[count++] = *p++;
    // Without a decimal symbol the last fraction_digits digits are the fraction: "12345" with 2 is
    // 12345 * 10^-2. A symbol in the field overrides this with the count of digits after it.
    std::int64_t fraction = settings.fraction_digits > 0 ? settings.fraction_digits : 0;
    if (p != end && *p == settings.decimal_symbol) {
        const char* const fraction_start = ++p;
        while (p != end && is_digit(*p)) room[count++] = *p++;
        fraction = p - fraction_start;
    }
    if (count == 0) return false;
    // A longer exponent is the full reader's, which saturates it.
    constexpr std::ptrdiff_t exponent_digits_at_most = 9;
    std::int64_t written = 0;
    bool has_exponent = false;
    if (!read_plain_field_end(p, end, exponent_digits_at_most, written, has_exponent)) return false;
    // The scale applies only when the field has no exponent. With scale 1, "1.5" becomes 15 *
    // 10^(-1 - 1), or 0.15, while "1.5E3" becomes 15 * 10^(3 - 1), or 1500.
    const std::int64_t exponent = has_exponent ? written : -settings.scale;
    // The digits were written straight into the room, so its size has to be set before view() is
    // taken.
    digits.set_size(count);
    out.what = real_field::kind::number;
    out.value = decimal_value{digits.view(), exponent - fraction, negative};
    return true;
}

// The usual integer field: blanks, a sign, at most 18 digits, blanks. False for anything more.
bool read_plain_integer(std::string_view field, decimal_integer& out) {
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    if (p == end) return false;
    // Written before the field is known to be plain, so a false return can leave out changed;
    // read_decimal_integer resets it before reading again.
    out.negative = *p == '-';
    if (out.negative || *p == '+') ++p;
    const char* const digits_start = p;
    std::uint64_t magnitude = 0;
    while (p != end && is_digit(*p)) {
        if (p - digits_start == 18) return false;  // a longer one may pass 2^64: the full reader's
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(*p++ - '0');
    }
    if (p == digits_start) return false;
    while (p != end && *p == ' ') ++p;
    if (p != end) return false;
    out.magnitude = magnitude;
    out.beyond_64_bits = false;
    return true;
}

}  // namespace

// Gives ok for a number too large for 64 bits as well, with beyond_64_bits set, so the caller must
// not use magnitude without looking at that flag. A field of blanks is zero, but a sign with
// nothing after it is bad.
field_status read_decimal_integer(std::string_view field, blank_rule blanks, decimal_integer& out) {
    if (!blanks.blanks_are_zeros && read_plain_integer(field, out)) return field_status::ok;
    out = decimal_integer{};
    numeric_characters chars(field, blanks);
    char c = chars.next();
    if (c == 0) return field_status::ok;  // blanks only
    if (c == '+' || c == '-') {
        out.negative = c == '-';
        c = chars.next();
        if (c == 0) return field_status::bad;
    }
    for (; c != 0; c = chars.next()) {
        if (!is_digit(c)) return field_status::bad;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests magnitude * 10 + digit against 2^64 - 1 without computing it, since the sum would
        // wrap. After 1844674407370955161 a 5 still fits, giving 18446744073709551615, and a 6
        // does not.
        if (out.magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            // Reading goes on after this, so a later character that is not a digit still makes the
            // field bad.
            out.beyond_64_bits = true;
        } else {
            out.magnitude = out.magnitude * 10 + digit;
        }
    }
    return field_status::ok;
}

// size is in bytes: 1, 2, 4 or 8. Nothing is written to the target on overflow.
field_status store_integer(const decimal_integer& value, void* at, unsigned size, bool is_signed) {
    if (value.beyond_64_bits) return field_status::overflow;
    const unsigned bits = size * 8;
    // Shifting a 64-bit word by 64 is undefined, hence the separate case for the full width.
    const std::uint64_t all = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    std::uint64_t pattern = 0;
    if (is_signed) {
        const std::uint64_t largest = all >> 1;
        // Two's complement reaches one further below zero: for one byte, largest is 127 and -128
        // is accepted. Its pattern is 2^64 - 128, whose low byte is 0x80.
        if (value.magnitude > largest + (value.negative ? 1 : 0)) return field_status::overflow;
        pattern = value.negative ? (~value.magnitude + 1) : value.magnitude;
    } else {
        // A minus sign before zero is allowed for an unsigned target.
        if (value.magnitude > all || (value.negative && value.magnitude != 0)) return field_status::overflow;
        pattern = value.magnitude;
    }
    store_bit_pattern(pattern, at, size);
    return field_status::ok;
}

field_status read_bit_pattern(std::string_view field, blank_rule blanks, unsigned bits_per_digit, unsigned target_bits,
                              std::uint64_t& out) {
    out = 0;
    numeric_characters chars(field, blanks);
    const unsigned base = 1u << bits_per_digit;
    bool too_wide = false;
    for (char c = chars.next(); c != 0; c = chars.next()) {
        // Starting at base makes any character that is neither a digit nor A to F fail the test
        // below, as do digits too large for the base, such as 8 in octal.
        unsigned digit = base;
        if (is_digit(c)) {
            digit = static_cast<unsigned>(c - '0');
        } else if (upper(c) >= 'A' && upper(c) <= 'F') {
            digit = static_cast<unsigned>(upper(c) - 'A' + 10);
        }
        if (digit >= base) return field_status::bad;
        // Looks at the bits the next shift would push past the target, which for 64 bits would be
        // lost from out. Leading zeros set none, so they never make a field too wide. target_bits
        // must be at least bits_per_digit.
        if ((out >> (target_bits - bits_per_digit)) != 0) too_wide = true;
        out = (out << bits_per_digit) | digit;
        if (target_bits < 64) too_wide = too_wide || (out >> target_bits) != 0;
    }
    return too_wide ? field_status::overflow : field_status::ok;
}

// The target's bytes are the low ones of the pattern, in the machine's own order.
void store_bit_pattern(std::uint64_t pattern, void* at, unsigned size) {
    // Narrowing to a variable of the target's size first picks the low bytes on either byte order;
    // copying from pattern directly would take the high ones on a big-endian machine. memcpy also
    // asks no alignment of at.
    switch (size) {
        case 1: {
            const auto v = static_cast<std::uint8_t>(pattern);
            std::memcpy(at, &v, 1);
            return;
        }
        case 2: {
            const auto v = static_cast<std::uint16_t>(pattern);
            std::memcpy(at, &v, 2);
            return;
        }
        case 4: {
            const auto v = static_cast<std::uint32_t>(pattern);
            std::memcpy(at, &v, 4);
            return;
        }
        default: std::memcpy(at, &pattern, 8); return;
    }
}

// Only the first letter after an optional point decides, so "T", ".TRUE." and "Txyz" are all true.
// Unlike the numeric readers, a blank field is bad here, and out is then left alone.
field_status read_logical(std::string_view field, bool& out) {
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return field_status::bad;
    if (field[i] == '.') ++i;
    if (i == field.size()) return field_status::bad;
    switch (field[i]) {
        case 'T':
        case 't': out = true; return field_status::ok;
        case 'F':
        case 'f': out = false; return field_status::ok;
        default: return field_status::bad;
    }
}

field_status read_real_field(std::string_view field, const real_reading& settings, digit_room& digits,
                             real_field& out) {
    if (read_plain_real(field, settings, digits, out)) return field_status::ok;
    // The paths below for a number and for blanks do not set out.what, so they rely on this reset.
    out = real_field{};
    digits.clear();
    numeric_characters chars(field, settings.blanks);
    char c = chars.next();
    if (c == 0) return field_status::ok;  // blanks only: zero
    if (c == 'I' || c == 'i' || c == 'N' || c == 'n' ||
        ((c == '+' || c == '-') && field.find_first_of("IiNn") != std::string_view::npos)) {
        return read_special(field, out) ? field_status::ok : field_status::bad;
    }

    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = chars.next();
    }
    // The mantissa: digits with at most one decimal symbol. Leading zeros are left out of the
    // digits; the fraction's count places them all the same.
    bool any_digit = false;
    bool has_symbol = false;
    std::int64_t fraction = 0;
    for (; c != 0; c = chars.next()) {
        if (is_digit(c)) {
            any_digit = true;
            // "0.0012" keeps the digits 12 with fraction 4, so 12 * 10^-4. A field of zeros keeps
            // no digits, which decimal_value takes as 0.
            if (c != '0' || !digits.view().empty()) digits.push(c);
            if (has_symbol) ++fraction;
        } else if (c == settings.decimal_symbol && !has_symbol) {
            has_symbol = true;
        } else {
            break;
        }
    }
    if (!any_digit) return field_status::bad;

    // The exponent: a letter with an optional sign, or a sign alone, then digits.
    bool has_exponent = false;
    std::int64_t exponent = 0;
    if (c != 0) {
        const char letter = upper(c);
        bool exponent_negative = false;
        if (letter == 'E' || letter == 'D') {
            c = chars.next();
            if (c == '+' || c == '-') {
                exponent_negative = c == '-';
                c = chars.next();
            }
        } else if (c == '+' || c == '-') {
            exponent_negative = c == '-';
            c = chars.next();
        } else {
            return field_status::bad;
        }
        if (c == 0) return field_status::bad;
        for (; c != 0; c = chars.next()) {
            if (!is_digit(c)) return field_status::bad;
            // Further digits are checked but no longer added once the limit is reached, so
            // exponent stays below 10 * 2^40 + 10 and cannot overflow however long it is written.
            if (exponent < exponent_limit) exponent = exponent * 10 + (c - '0');
        }
        if (exponent_negative) exponent = -exponent;
        has_exponent = true;
    }

    // An implied fraction counts even beside an exponent: "12E3" with fraction_digits 2 is 12 *
    // 10^1.
    if (!has_symbol) fraction = settings.fraction_digits > 0 ? settings.fraction_digits : 0;
    std::int64_t value_exponent = exponent - fraction;
    if (!has_exponent) value_exponent -= settings.scale;
    // Clamped last, because the accumulated exponent may exceed the limit and the fraction and
    // scale shift it again; decimal_value requires the final one within 2^40 either way.
    if (value_exponent > exponent_limit) value_exponent = exponent_limit;
    if (value_exponent < -exponent_limit) value_exponent = -exponent_limit;
    out.value = decimal_value{digits.view(), value_exponent, negative};
    return field_status::ok;
}

}  // namespace fixedtext::detail

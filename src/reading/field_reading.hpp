// SPDX-License-Identifier: MIT
// The characters of one input field turned into a value: integers of base 10, 2, 8 and 16,
// logicals, and the exact decimal value of a real field. Nothing here fails a statement: each
// reader says what it found, and the statement reports it with the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "reading/decimal_to_real.hpp"

namespace fixedtext::detail {

/// What a field held.
enum class field_status : std::uint8_t {
    ok,
    bad,       ///< a character the field's kind does not allow
    overflow,  ///< a value out of the target's range
};

/// How a numeric field reads its blanks: BN (ignored) or BZ (zeros after the first non-blank).
/// A field of blanks only is 0 either way.
struct blank_rule {
    bool blanks_are_zeros = false;
};

/// A decimal integer as written: its magnitude, its sign, and whether it passed 2^64 - 1.
struct decimal_integer {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool beyond_64_bits = false;
};

/// Iw: blanks, an optional sign, decimal digits; bad for anything else, and for a sign alone.
field_status read_decimal_integer(std::string_view field, blank_rule blanks, decimal_integer& out);

/// Stores value into an integer of size bytes (1, 2, 4 or 8), signed or not; overflow when it
/// does not fit, nothing stored then.
field_status store_integer(const decimal_integer& value, void* at, unsigned size, bool is_signed);

/// An Iw field stored into an integer of size bytes as an input statement reads it: the usual
/// field (blanks, a sign, at most 18 digits, blanks) in one pass stored at once, any other by
/// read_decimal_integer and store_integer.
[[gnu::always_inline]] inline field_status read_integer_value(std::string_view field, blank_rule blanks, void* at,
                                                              unsigned size, bool is_signed) {
    constexpr std::ptrdiff_t digits_at_most = 18;  // below 2^63 whatever they are
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    decimal_integer value;
    if (!blanks.blanks_are_zeros && p != end) [[likely]] {
        value.negative = *p == '-';
        if (value.negative || *p == '+') ++p;
        const char* const digits_start = p;
        std::uint64_t magnitude = 0;
        for (; p != end; ++p) {
            const auto digit = static_cast<unsigned char>(*p - '0');
            if (digit > 9) break;
            magnitude = magnitude * 10 + digit;
        }
        const std::ptrdiff_t count = p - digits_start;
        while (p != end && *p == ' ') ++p;
        if (p == end && count != 0 && count <= digits_at_most) [[likely]] {
            if (size == 4 && is_signed) {
                // The usual target, an int: in range when the magnitude is at most 2^31 - 1, or 2^31 negated.
                if (magnitude > std::uint64_t{0x7FFFFFFF} + (value.negative ? 1 : 0)) return field_status::overflow;
                const auto v = static_cast<std::uint32_t>(value.negative ? 0 - magnitude : magnitude);
                std::memcpy(at, &v, sizeof v);
                return field_status::ok;
            }
            value.magnitude = magnitude;
            return store_integer(value, at, size, is_signed);
        }
    }
    const field_status status = read_decimal_integer(field, blanks, value);
    return status == field_status::ok ? store_integer(value, at, size, is_signed) : status;
}

/// Bw, Ow, Zw: digits of base 2^bits_per_digit (1, 3 or 4; a-f and A-F), no sign; the bit
/// pattern, overflow when it needs more than target_bits bits.
field_status read_bit_pattern(std::string_view field, blank_rule blanks, unsigned bits_per_digit, unsigned target_bits,
                              std::uint64_t& out);

/// Stores the low size bytes of pattern into an integer of that size, signed or not.
void store_bit_pattern(std::uint64_t pattern, void* at, unsigned size);

/// Lw: blanks, an optional point, then T, t, F or f; whatever follows is ignored. Bad otherwise,
/// an all-blank field too.
field_status read_logical(std::string_view field, bool& out);

/// Room for the digits of a real field: on the stack for the usual field, in a string (which
/// keeps its room from field to field) for a longer one.
class digit_room {
public:
    void clear() { size_ = 0; }
    void push(char digit) {
        if (size_ < inline_size) {
            inline_[size_++] = digit;
            return;
        }
        if (size_ == inline_size) more_.assign(inline_, inline_size);
        more_.push_back(digit);
        ++size_;
    }
    std::string_view view() const { return size_ <= inline_size ? std::string_view(inline_, size_) : more_; }

    static constexpr std::size_t inline_size = 96;
    /// The room on the stack, for a reader that fills it at once and then sets the size.
    char* inline_room() { return inline_; }
    void set_size(std::size_t size) { size_ = size; }

private:
    char inline_[inline_size];
    std::size_t size_ = 0;
    std::string more_;
};

/// The settings under which a real field is read.
struct real_reading {
    std::int32_t fraction_digits = 0;  ///< d: the fraction, when the field has no decimal symbol
    std::int32_t scale = 0;            ///< k of kP: divides by 10^k when the field has no exponent
    char decimal_symbol = '.';         ///< '.' under DP, ',' under DC
    blank_rule blanks;
};

/// What a real field holds: a number, its exact value (the digits held in the room given, no
/// leading zero needed, the exponent within [-2^40, 2^40], beyond which every value is 0 or
/// infinite alike); an infinity of that sign; or a NaN. The value is handed to decimal_to_real
/// as it lies here.
struct real_field {
    enum class kind : std::uint8_t { number, infinity, not_a_number } what = kind::number;
    decimal_value value;
};

/// The decimal digits from at on appended to value, at left after them.
[[gnu::always_inline]] inline void take_decimal_digits(const char*& at, const char* end, std::uint64_t& value) {
    for (; at != end; ++at) {
        const auto digit = static_cast<unsigned char>(*at - '0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
}

/// The end of a plain real field from p on, after its digits: blanks only, or an exponent of at
/// most digits_at_most digits (a letter E, e, D or d with an optional sign, or a sign alone) and then
/// blanks. False for anything else; written is the exponent when has_exponent.
[[gnu::always_inline]] inline bool read_plain_field_end(const char* p, const char* end, std::ptrdiff_t digits_at_most,
                                                        std::int64_t& written, bool& has_exponent) {
    has_exponent = p != end && *p != ' ';
    if (has_exponent) {
        if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd') ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        const char* const digits_start = p;
        std::uint64_t value = 0;  // wraps only past digits_at_most, and is then refused
        take_decimal_digits(p, end, value);
        if (p == digits_start || p - digits_start > digits_at_most) return false;
        written = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    }
    while (p != end && *p == ' ') ++p;
    return p == end;
}

/// The usual real field: blanks, a sign, at most 19 digits with at most one decimal symbol, an
/// exponent of at most four digits, blanks; not under BZ. Its value is
/// significand * 10^exponent, negated if negative.
struct usual_real {
    std::uint64_t significand = 0;
    std::int64_t exponent = 0;
    bool negative = false;
};

/// Reads field as a usual real in one pass, the significand gathered as the digits go by. False
/// when the field is anything else (blanks only, more digits, a longer exponent, a bad character),
/// which read_real_field then takes whole.
[[gnu::always_inline]] inline bool read_usual_real(std::string_view field, const real_reading& settings,
                                                   usual_real& out) {
    constexpr std::ptrdiff_t digits_at_most = 19;  // 10^19 - 1 < 2^64
    constexpr std::ptrdiff_t exponent_digits_at_most = 4;
    if (settings.blanks.blanks_are_zeros) return false;
    const char* p = field.data();
    const char* const end = p + field.size();
    while (p != end && *p == ' ') ++p;
    if (p == end) return false;
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    std::uint64_t significand = 0;
    const char* const digits_start = p;
    take_decimal_digits(p, end, significand);
    std::ptrdiff_t count = p - digits_start;
    std::int64_t exponent = -static_cast<std::int64_t>(settings.fraction_digits > 0 ? settings.fraction_digits : 0);
    if (p != end && *p == settings.decimal_symbol) {
        const char* const fraction_start = ++p;
        take_decimal_digits(p, end, significand);
        count += p - fraction_start;
        exponent = fraction_start - p;
    }
    if (count == 0 || count > digits_at_most) return false;
    std::int64_t written = 0;
    bool has_exponent = false;
    if (!read_plain_field_end(p, end, exponent_digits_at_most, written, has_exponent)) return false;
    exponent += has_exponent ? written : -settings.scale;
    out = {significand, exponent, negative};
    return true;
}

/// Fw.d, Ew.d, Dw.d, ESw.d, ENw.d, Gw.d: an optional sign, digits with an optional decimal symbol,
/// an optional exponent (a letter E, e, D or d with an optional sign and digits, or a sign and
/// digits); Inf, Infinity (with an optional sign) and NaN in any case between blanks.
field_status read_real_field(std::string_view field, const real_reading& settings, digit_room& digits, real_field& out);

}  // namespace fixedtext::detail

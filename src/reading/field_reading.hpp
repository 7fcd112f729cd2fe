// SPDX-License-Identifier: MIT
// The characters of one input field turned into a value: integers of base 10, 2, 8 and 16,
// logicals, and the exact decimal value of a real field. Nothing here fails a statement: each
// reader says what it found, and the statement reports it with the record.
#pragma once

#include <cstdint>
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

/// Fw.d, Ew.d, Dw.d, ESw.d, ENw.d, Gw.d: an optional sign, digits with an optional decimal symbol,
/// an optional exponent (a letter E, e, D or d with an optional sign and digits, or a sign and
/// digits); Inf, Infinity (with an optional sign) and NaN in any case between blanks.
field_status read_real_field(std::string_view field, const real_reading& settings, digit_room& digits, real_field& out);

}  // namespace fixedtext::detail

#include "fixedtext/field_editing.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "fixedtext/decimal_conversion.hpp"

namespace fixedtext {
namespace {

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Every one of these is exact as a double, so a comparison with them is exact.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::int64_t largest_exact_power_of_ten = 22;

constexpr std::uint64_t integer_powers_of_ten[] = {
    1ull,          10ull,          100ull,          1000ull,          10000ull,         100000ull,
    1000000ull,    10000000ull,    100000000ull,    1000000000ull,    10000000000ull,   100000000000ull};
// m * 10^d stays below 2^61 for every significand m < 2^24 while d is at most this.
constexpr std::int32_t most_decimals_in_64_bits = 11;

void fill(char* out, std::int64_t count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
}

// Writes the digits of v so that they end just before `end`; zero writes none.
char* write_digits_backward(char* end, std::uint64_t v) {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, digit_pairs + (v % 100) * 2, 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, digit_pairs + v * 2, 2);
  } else if (v > 0) {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The rounded value times 10^d is an integer R whose digits are `significant` followed by
// `trailing_zeros` zeros (R = 0 has no digits). Copies R's digit places [from, to).
void copy_places(char* out, const char* significant, std::int64_t significant_count,
                 std::int64_t from, std::int64_t to) {
  if (from < significant_count) {
    const std::int64_t end = std::min(to, significant_count);
    std::memcpy(out, significant + from, static_cast<std::size_t>(end - from));
    out += end - from;
    from = end;
  }
  fill(out, to - from, '0');
}

void place_fixed_field(char* out, std::int32_t w, std::int32_t d, bool negative,
                       const char* significant, std::int64_t significant_count,
                       std::int64_t trailing_zeros) {
  const std::int64_t total = significant_count == 0 ? 0 : significant_count + trailing_zeros;
  const std::int64_t before = std::max<std::int64_t>(0, total - d);
  const std::int64_t needed = before + d + 1 + (negative ? 1 : 0);
  if (needed > w) {
    fill(out, w, '*');
    return;
  }
  std::int64_t blanks = w - needed;
  // The zero before the point is written only when a blank can make way for it.
  const bool zero_before_point = before == 0 && blanks > 0;
  if (zero_before_point) --blanks;

  char* p = out;
  fill(p, blanks, ' ');
  p += blanks;
  if (negative) *p++ = '-';
  if (zero_before_point) *p++ = '0';
  copy_places(p, significant, significant_count, 0, before);
  p += before;
  *p++ = '.';
  if (total >= d) {
    copy_places(p, significant, significant_count, before, total);
  } else {
    fill(p, d - total, '0');
    copy_places(p + (d - total), significant, significant_count, 0, total);
  }
}

void write_special_field(char* out, std::int32_t w, bool is_nan, bool negative) {
  if (w < 3) {
    fill(out, w, '*');
  } else if (is_nan) {
    fill(out, w - 3, ' ');
    std::memcpy(out + (w - 3), "NaN", 3);
  } else if (w == 3) {
    std::memcpy(out, negative ? "***" : "Inf", 3);
  } else if (w <= 8) {
    fill(out, w - 4, ' ');
    out[w - 4] = negative ? '-' : '+';
    std::memcpy(out + (w - 3), "Inf", 3);
  } else {
    fill(out, w - 9, ' ');
    out[w - 9] = negative ? '-' : '+';
    std::memcpy(out + (w - 8), "Infinity", 8);
  }
}

// The general route: the exact value rounded to 23 significant digits, then to d decimals with
// halfway going up.
void edit_fixed_from_significand(char* out, float magnitude, std::uint32_t significand,
                                 std::int32_t binary_exponent, std::int32_t w, std::int32_t d,
                                 bool negative) {
  if (d == 0 && magnitude < 1.0f) {
    significand = magnitude < 0.5f ? 0 : 1;
    binary_exponent = 0;
  }
  const detail::DecimalSignificand decimal =
      detail::round_to_significant_digits(significand, binary_exponent);

  // The value times 10^d has this many digits before its units point.
  const std::int64_t integer_places = std::int64_t{decimal.exponent} + d;
  char kept[detail::significant_digits];
  const char* significant = kept;
  std::int64_t significant_count = 0;
  std::int64_t trailing_zeros = 0;
  if (significand == 0 || integer_places < 0) {
    // Nothing reaches the last decimal place.
  } else if (integer_places >= detail::significant_digits) {
    significant = decimal.digits;
    significant_count = detail::significant_digits;
    trailing_zeros = integer_places - detail::significant_digits;
  } else if (integer_places == 0) {
    if (decimal.digits[0] >= '5') {
      kept[0] = '1';
      significant_count = 1;
    }
  } else {
    std::memcpy(kept, decimal.digits, static_cast<std::size_t>(integer_places));
    significant_count = integer_places;
    if (decimal.digits[integer_places] >= '5') {
      std::int64_t i = integer_places - 1;
      while (i >= 0 && kept[i] == '9') kept[i--] = '0';
      if (i >= 0) {
        ++kept[i];
      } else {
        kept[0] = '1';
        significant_count = 1;
        trailing_zeros = integer_places;
      }
    }
  }
  place_fixed_field(out, w, d, negative, significant, significant_count, trailing_zeros);
}

}  // namespace

std::size_t text_field_width(std::string_view text, std::int32_t w) {
  return w < 0 ? text.size() : static_cast<std::size_t>(w);
}

void edit_text(char* out, std::string_view text, std::int32_t w) {
  if (w < 0) {
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    return;
  }
  const std::size_t width = static_cast<std::size_t>(w);
  if (width >= text.size()) {
    const std::size_t blanks = width - text.size();
    fill(out, static_cast<std::int64_t>(blanks), ' ');
    if (!text.empty()) std::memcpy(out + blanks, text.data(), text.size());
  } else {
    std::memcpy(out, text.data(), width);
  }
}

void edit_integer(char* out, std::int32_t value, std::int32_t w, std::int32_t m) {
  if (w <= 0) return;
  if (m == 0 && value == 0) {
    fill(out, w, ' ');
    return;
  }
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? static_cast<std::uint64_t>(-std::int64_t{value}) : static_cast<std::uint64_t>(value);
  char digits[20];
  char* const digits_end = digits + sizeof digits;
  const char* first = magnitude == 0 ? digits_end - 1 : write_digits_backward(digits_end, magnitude);
  if (magnitude == 0) digits[sizeof digits - 1] = '0';
  const std::int64_t digit_count = digits_end - first;
  const std::int64_t zero_fill = std::max<std::int64_t>(0, std::int64_t{m} - digit_count);
  const std::int64_t blanks = std::int64_t{w} - (negative ? 1 : 0) - zero_fill - digit_count;
  if (blanks < 0) {
    fill(out, w, '*');
    return;
  }
  char* p = out;
  fill(p, blanks, ' ');
  p += blanks;
  if (negative) *p++ = '-';
  fill(p, zero_fill, '0');
  p += zero_fill;
  std::memcpy(p, first, static_cast<std::size_t>(digit_count));
}

void edit_fixed(char* out, float value, std::int32_t w, std::int32_t d) {
  if (w <= 0) return;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  if (biased_exponent == 0xFFu) {
    write_special_field(out, w, fraction != 0, negative);
    return;
  }

  // A magnitude of at least 10^k has k + 1 digits before the point or more, whatever the
  // rounding; so the field cannot hold it and the digits need not be computed.
  const std::int64_t room_before_point = std::int64_t{w} - d - 1 - (negative ? 1 : 0);
  const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFFu);
  if (room_before_point < 0 ||
      (room_before_point <= largest_exact_power_of_ten &&
       static_cast<double>(magnitude) >= exact_powers_of_ten[room_before_point])) {
    fill(out, w, '*');
    return;
  }

  const std::uint32_t significand = biased_exponent == 0 ? fraction : (fraction | 0x800000u);
  const std::int32_t binary_exponent =
      biased_exponent == 0 ? -149 : static_cast<std::int32_t>(biased_exponent) - 150;

  // Shortcut: R = floor(value * 10^d + 1/2) exactly in 64 bits. It equals rounding first to 23
  // significant digits because value * 10^d < 2^64 < 10^22 leaves a digit of those 23 below the
  // last decimal place, and the pre-rounding could only matter for a value within
  // 10^(e+d-23)/2 below a halfway point (e the decimal exponent); every nonzero distance to a
  // halfway point is a multiple of 2^binary_exponent, which exceeds that for d <= 15.
  if (d <= most_decimals_in_64_bits) {
    const std::uint64_t scaled = std::uint64_t{significand} * integer_powers_of_ten[d];
    bool exact = true;
    std::uint64_t rounded = 0;
    if (binary_exponent < 0) {
      const int shift = -binary_exponent;
      // scaled < 2^61 <= 2^(shift-1): below one half of the last place.
      if (shift < 62) rounded = (scaled >> shift) + ((scaled >> (shift - 1)) & 1u);
    } else if (binary_exponent <= std::countl_zero(scaled)) {
      rounded = scaled << binary_exponent;
    } else {
      exact = false;
    }
    if (exact) {
      char digits[20];
      char* const digits_end = digits + sizeof digits;
      const char* first = write_digits_backward(digits_end, rounded);
      place_fixed_field(out, w, d, negative, first, digits_end - first, 0);
      return;
    }
  }
  edit_fixed_from_significand(out, magnitude, significand, binary_exponent, w, d, negative);
}

}  // namespace fixedtext

#include "fixedtext/field_editing.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "fixedtext/detail/decimal_conversion.hpp"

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

constexpr std::uint64_t powers_of_ten[] = {1ull,
                                           10ull,
                                           100ull,
                                           1000ull,
                                           10000ull,
                                           100000ull,
                                           1000000ull,
                                           10000000ull,
                                           100000000ull,
                                           1000000000ull,
                                           10000000000ull,
                                           100000000000ull,
                                           1000000000000ull,
                                           10000000000000ull,
                                           100000000000000ull,
                                           1000000000000000ull,
                                           10000000000000000ull,
                                           100000000000000000ull,
                                           1000000000000000000ull,
                                           10000000000000000000ull};
// m * 10^d stays below 2^61 for every significand m < 2^24 while d is at most this.
constexpr std::int32_t most_decimals_in_64_bits = 11;

void fill(char* out, std::int64_t count, char c) {
  if (count > 0) std::memset(out, c, static_cast<std::size_t>(count));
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

// Digits of v > 0.
int decimal_digit_count(std::uint64_t v) {
  const int guess = (std::bit_width(v) * 1233) >> 12;  // floor or ceiling of log10
  return guess + (v >= powers_of_ten[guess] ? 1 : 0);
}

// Writes the last `count` digits of v, zeros in front, so that they end just before `end`.
template <typename Unsigned>
void write_digit_count_backward(char* end, Unsigned v, int count) {
  for (; count >= 2; count -= 2) {
    end -= 2;
    std::memcpy(end, digit_pairs + (v % 100) * 2, 2);
    v /= 100;
  }
  if (count > 0) *--end = static_cast<char>('0' + v % 10);
}

// 32-bit arithmetic is quicker where it suffices.
void write_digit_count_backward_narrowed(char* end, std::uint64_t v, int count) {
  if (v <= UINT32_MAX) {
    write_digit_count_backward(end, static_cast<std::uint32_t>(v), count);
  } else {
    write_digit_count_backward(end, v, count);
  }
}

// The eight decimal digits of n < 10^8, leading zeros included, as byte values 0..9 with the
// first digit in the lowest byte: the halves, quarters and single digits are split in parallel
// lanes of one word.
std::uint64_t eight_digit_lanes(std::uint32_t n) {
  const std::uint64_t halves = (n / 10000) | (std::uint64_t{n % 10000} << 32);
  const std::uint64_t quarters_high = ((halves * 10486) >> 20) & 0x0000007F0000007Full;  // lane / 100
  const std::uint64_t quarters = quarters_high | ((halves - quarters_high * 100) << 16);
  const std::uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000Full;  // lane / 10
  return tens | ((quarters - tens * 10) << 8);
}

constexpr std::uint64_t blank_lanes = 0x2020202020202020ull;
constexpr std::uint64_t zero_lanes = 0x3030303030303030ull;
constexpr std::uint64_t compact_limit = 100000000;  // eight digits in one word
constexpr std::int32_t compact_narrowest = 9;        // room for the word and one more character
constexpr std::int32_t compact_widest = 25;          // two words of blanks in front
constexpr std::int32_t compact_most_decimals = 7;    // at least one digit place before the point

// What stands directly in front of the digits, indexed by 2 * sign + zero before the point:
// "        ", "       0", "       -", "      -0", as words whose last character is the highest byte.
constexpr std::uint64_t prefix_words[4] = {blank_lanes, 0x3020202020202020ull, 0x2D20202020202020ull,
                                           0x302D202020202020ull};

// For each prefix and each count u of digit slots left unused in front of the digits: the
// prefix's last u characters in the word's lowest u bytes, and the eight characters in front of
// the word (the rest of the prefix ending in its highest byte, blanks beyond).
struct PrefixPlacement {
  std::uint64_t in_word[4][8];
  std::uint64_t in_front[4][8];
};

constexpr PrefixPlacement make_prefix_placement() {
  PrefixPlacement placement{};
  for (int kind = 0; kind < 4; ++kind) {
    for (int unused = 0; unused < 8; ++unused) {
      const std::uint64_t unused_lanes = (std::uint64_t{1} << (8 * unused)) - 1;
      placement.in_word[kind][unused] = unused == 0 ? 0 : prefix_words[kind] >> (64 - 8 * unused);
      placement.in_front[kind][unused] = (prefix_words[kind] << (8 * unused)) | (blank_lanes & unused_lanes);
    }
  }
  return placement;
}
constexpr PrefixPlacement prefix_placement = make_prefix_placement();

constexpr std::uint64_t lanes_below(int bytes) { return (std::uint64_t{1} << (8 * bytes)) - 1; }
// The digit slots before the point (8 - d of them), and the point in the slot after them.
constexpr std::uint64_t integer_slot_lanes[8] = {0,
                                                 lanes_below(7),
                                                 lanes_below(6),
                                                 lanes_below(5),
                                                 lanes_below(4),
                                                 lanes_below(3),
                                                 lanes_below(2),
                                                 lanes_below(1)};
constexpr std::uint64_t point_lanes[8] = {0,
                                          std::uint64_t{'.'} << 56,
                                          std::uint64_t{'.'} << 48,
                                          std::uint64_t{'.'} << 40,
                                          std::uint64_t{'.'} << 32,
                                          std::uint64_t{'.'} << 24,
                                          std::uint64_t{'.'} << 16,
                                          std::uint64_t{'.'} << 8};
constexpr std::uint64_t unused_slot_lanes[8] = {0,
                                                lanes_below(1),
                                                lanes_below(2),
                                                lanes_below(3),
                                                lanes_below(4),
                                                lanes_below(5),
                                                lanes_below(6),
                                                lanes_below(7)};

// The field of R / 10^d for R < 10^8, d from 1 to 7, w from 9 to 25, written straight into the
// field with word stores: the eight digits of R with the point let in before the last d. The
// sign and the digit count vary from value to value, so nothing branches on them.
void place_compact_fixed_field(char* out, std::int32_t w, std::int32_t d, std::uint32_t sign,
                               std::uint32_t rounded) {
  const std::uint64_t lanes = eight_digit_lanes(rounded);
  const unsigned slots_before_point = 8 - static_cast<unsigned>(d);  // 1 to 7
  // The leading zeros among the slots before the point are not written as digits. (The top bit
  // only keeps the count defined for R = 0.)
  const unsigned leading_zeros = static_cast<unsigned>(std::countr_zero(lanes | (std::uint64_t{1} << 63))) / 8;
  const unsigned unused = std::min(leading_zeros, slots_before_point);
  const unsigned before = slots_before_point - unused;
  const std::int32_t needed = static_cast<std::int32_t>(before + sign) + d + 1;
  if (needed > w) {
    fill(out, w, '*');
    return;
  }
  const unsigned zero_before_point = static_cast<unsigned>(before == 0) & static_cast<unsigned>(w > needed);
  const unsigned prefix_kind = 2 * sign + zero_before_point;

  // The last nine characters: the digit slots before the point, the point, the decimals; the
  // last decimal does not fit the word and is stored apart. The unused slots take the end of the
  // prefix.
  const std::uint64_t chars = lanes + zero_lanes;
  const std::uint64_t integer_slots = integer_slot_lanes[d];
  std::uint64_t word = (chars & integer_slots) | point_lanes[d] | ((chars & ~integer_slots) << 8);
  word = (word & ~unused_slot_lanes[unused]) | prefix_placement.in_word[prefix_kind][unused];
  const std::uint64_t in_front = prefix_placement.in_front[prefix_kind][unused];

  std::memcpy(out, &blank_lanes, 8);
  if (w >= 17) {
    std::memcpy(out + w - 17, &in_front, 8);
  } else if (w >= 11) {
    // At most two characters of the prefix reach in front of the word.
    const auto last_two = static_cast<std::uint16_t>(in_front >> 48);
    std::memcpy(out + w - 11, &last_two, 2);
  } else if (w == 10) {
    out[0] = static_cast<char>(in_front >> 56);
  }
  std::memcpy(out + w - 9, &word, 8);
  out[w - 1] = static_cast<char>(chars >> 56);
}

// The field of integer_part + decimals / 10^d, decimals < 10^d.
void place_fixed_parts(char* out, std::int32_t w, std::int32_t d, bool negative,
                       std::uint64_t integer_part, std::uint64_t decimals) {
  const int before = integer_part == 0 ? 0 : decimal_digit_count(integer_part);
  const std::int64_t needed = std::int64_t{before} + d + 1 + (negative ? 1 : 0);
  if (needed > w) {
    fill(out, w, '*');
    return;
  }
  std::int64_t blanks = w - needed;
  const bool zero_before_point = before == 0 && blanks > 0;
  char* p = out + w - d;
  write_digit_count_backward_narrowed(p + d, decimals, d);
  *--p = '.';
  write_digit_count_backward_narrowed(p, integer_part, before);
  p -= before;
  if (zero_before_point) *--p = '0';
  if (negative) *--p = '-';
  for (char* q = out; q < p; ++q) *q = ' ';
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
// halfway going up. (Without decimals, a magnitude below 1 thus gives 0 below one half and 1
// from one half on, as it must.)
void edit_fixed_from_significand(char* out, std::uint32_t significand, std::int32_t binary_exponent,
                                 std::int32_t w, std::int32_t d, bool negative) {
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

// Every finite value and field: the shortcut below where it is exact, else the general route.
[[gnu::noinline]] void edit_finite_fixed(char* out, std::uint32_t bits, std::int32_t w, std::int32_t d) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7FFFFFu;

  // A magnitude of at least 10^k has k + 1 digits before the point or more, whatever the
  // rounding; so the field cannot hold it and the digits need not be computed. (A negative d is
  // outside the contract; it gets asterisks rather than undefined behaviour.)
  const std::int64_t room_before_point = std::int64_t{w} - d - 1 - (negative ? 1 : 0);
  const float magnitude = std::bit_cast<float>(bits & 0x7FFFFFFFu);
  if (d < 0 || room_before_point < 0 ||
      (room_before_point <= largest_exact_power_of_ten &&
       static_cast<double>(magnitude) >= exact_powers_of_ten[room_before_point])) {
    fill(out, w, '*');
    return;
  }

  const std::uint32_t significand = biased_exponent == 0 ? fraction : (fraction | 0x800000u);
  const std::int32_t binary_exponent =
      biased_exponent == 0 ? -149 : static_cast<std::int32_t>(biased_exponent) - 150;

  // Shortcut for d <= 11 below 2^64: the integer part and the d decimals are rounded exactly in
  // 64-bit arithmetic, halfway going up. That equals rounding through 23 significant digits
  // first. An integral value has at most 20 digits, all among the 23. A value with a fraction is
  // below 2^24, so some of the 23 digits lie below the last decimal, and the pre-rounding could
  // only matter for a value less than 10^(e+d-23)/2 below a halfway point (a < 10^e); but a
  // nonzero distance to a halfway point is a multiple of 2^binary_exponent, which is the larger
  // for any d <= 15.
  if (d <= most_decimals_in_64_bits && binary_exponent <= 40) {
    std::uint64_t integer_part = 0;
    std::uint64_t decimals = 0;  // the d decimals as an integer below 10^d
    if (binary_exponent >= 0) {
      integer_part = std::uint64_t{significand} << binary_exponent;
    } else if (binary_exponent > -64) {
      const int shift = -binary_exponent;
      std::uint64_t fraction_bits = significand;
      if (shift < 24) {
        integer_part = fraction_bits >> shift;
        fraction_bits &= (std::uint64_t{1} << shift) - 1;
      }
      const std::uint64_t scaled = fraction_bits * powers_of_ten[d];  // < 2^61
      decimals = (scaled >> shift) + ((scaled >> (shift - 1)) & 1u);
      if (decimals == powers_of_ten[d]) {
        decimals = 0;
        ++integer_part;
      }
    }
    // else: below 2^-63, so scaled / 2^shift < 2^61 / 2^64 rounds to 0.
    place_fixed_parts(out, w, d, negative, integer_part, decimals);
    return;
  }
  edit_fixed_from_significand(out, significand, binary_exponent, w, d, negative);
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
  const std::int64_t digit_count = magnitude == 0 ? 1 : decimal_digit_count(magnitude);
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
  write_digit_count_backward_narrowed(p + digit_count, magnitude, static_cast<int>(digit_count));
}

void edit_fixed(char* out, float value, std::int32_t w, std::int32_t d) {
  if (w <= 0) return;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  if (biased_exponent == 0xFFu) {
    write_special_field(out, w, (bits & 0x7FFFFFu) != 0, (bits >> 31) != 0);
    return;
  }
  // The common fields: normal values from 2^-63 up to 2^24, a short field, few decimals. The
  // rounding is the shortcut's (see edit_finite_fixed), on the whole value at once.
  if constexpr (std::endian::native == std::endian::little) {
    if (biased_exponent >= 87 && biased_exponent < 150 && d >= 1 && d <= compact_most_decimals &&
        w >= compact_narrowest && w <= compact_widest) {
      const int shift = 150 - static_cast<int>(biased_exponent);
      const std::uint64_t significand = (bits & 0x7FFFFFu) | 0x800000u;
      const std::uint64_t scaled = significand * powers_of_ten[d];  // < 2^48
      const std::uint64_t rounded = (scaled >> shift) + ((scaled >> (shift - 1)) & 1u);
      if (rounded < compact_limit) {
        place_compact_fixed_field(out, w, d, bits >> 31, static_cast<std::uint32_t>(rounded));
        return;
      }
    }
  }
  edit_finite_fixed(out, bits, w, d);
}

}  // namespace fixedtext

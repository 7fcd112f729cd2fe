// SPDX-License-Identifier: MIT
// verify_real DESCRIPTOR... [--mode RC|RN|RU|RD|RZ|RP|all] [--scale K] [--plus] [--comma]
//             [--threads T] [--stride N] [--sample] [--doubles N] [--seed S]
//
// Edits reals with fixedtext::edit_real and with the literal reference model (exact big-number
// arithmetic) and reports every value where the two fields differ. DESCRIPTOR is Fw.d, Ew.d,
// Ew.dEe, Dw.d, ESw.d[Ee], ENw.d[Ee], Gw, Gw.d or Gw.dEe (w may be 0 for F and G); several
// descriptors and modes are checked on each value in one pass.
// Singles: every N-th of all 2^32 patterns (all by default), or with --sample a quick set: the
// special values, values exactly halfway at each descriptor's shown place with their neighbours,
// powers of ten with their neighbours and every 4099th pattern.
// Doubles (--doubles N): N random bit patterns, every power of two, and N/4 values exactly
// halfway at each descriptor's shown place, each with its neighbours and both signs.
// The last line per descriptor and mode gives the values checked and the mismatches; the exit
// status is 0 only when nothing differed.
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "checker_support.hpp"
#include "fixedtext/real_editing.hpp"
#include "reference_real.hpp"

namespace {

using fixedtext_tools::all_patterns;
using fixedtext_tools::details_shown;
using fixedtext_tools::guard_byte;
using fixedtext_tools::guard_bytes;

// Runs values through the library's editor and the reference model side by side and counts the
// fields that differ. main reads the arguments and builds one case for each pair of descriptor and
// mode, holding the same request in the types of both sides. The values come from random bits,
// from a list built beforehand or from a stride over the bit patterns, and run_parallel hands
// their indexes to check_value. The threads share the cases, which stay fixed during the run apart
// from their atomic mismatch counts. main adds these up for the exit status.
struct check_case {
    std::string text;
    fixedtext::real_descriptor descriptor;
    fixedtext::edit_settings settings;
    fixedtext_tools::reference_descriptor reference_descriptor;
    fixedtext_tools::reference_settings reference_settings;
    std::atomic<std::uint64_t> mismatches{0};
};

bool parse_number(const char*& p, long& out) {
    char* end = nullptr;
    out = std::strtol(p, &end, 10);
    // strtol would accept a sign, but -1 stands for a part that was not given, so a sign at p is
    // refused. p moves only on success.
    if (end == p || *p == '-' || *p == '+') return false;
    p = end;
    return true;
}

bool parse_descriptor(const char* text, fixedtext_tools::reference_descriptor& out) {
    // ES and EN have to come before E: the first prefix that matches is final, and ES12.4 read as
    // E would fail at the S.
    static const char* const forms[] = {"ES", "EN", "F", "E", "D", "G"};
    for (const char* form : forms) {
        const std::size_t length = std::strlen(form);
        if (std::strncmp(text, form, length) != 0) continue;
        out.form = form;
        const char* p = text + length;
        long w = 0;
        long d = -1;
        long e = -1;
        if (!parse_number(p, w)) return false;
        if (*p == '.') {
            ++p;
            if (!parse_number(p, d)) return false;
            if (*p == 'E') {
                ++p;
                if (!parse_number(p, e) || e < 1) return false;
            }
        }
        // strtol returns its largest value on overflow, so an overlong number is refused here too,
        // and the casts to 32 bits below lose nothing.
        if (*p != '\0' || w > 100000 || d > 100000 || e > 1000) return false;
        const bool general = out.form == "G";
        // Only G may leave out d, which then stays -1. ES12.4E3 ends with w = 12, d = 4 and e = 3.
        if (d < 0 && !general) return false;
        if (w == 0 && out.form != "F" && !general) return false;
        if (e >= 0 && (out.form == "F" || out.form == "D")) return false;
        out.w = static_cast<std::int32_t>(w);
        out.d = static_cast<std::int32_t>(d);
        out.e = static_cast<std::int32_t>(e);
        return true;
    }
    return false;
}

fixedtext::real_form library_form(const std::string& form) {
    if (form == "F") return fixedtext::real_form::fixed;
    if (form == "E") return fixedtext::real_form::exponent;
    if (form == "D") return fixedtext::real_form::exponent_d;
    if (form == "ES") return fixedtext::real_form::scientific;
    if (form == "EN") return fixedtext::real_form::engineering;
    // What is left is G, since parse_descriptor lets no other form through.
    return fixedtext::real_form::general;
}

struct mode_name {
    const char* name;
    fixedtext::rounding_mode library;
    fixedtext_tools::reference_rounding reference;
};
constexpr mode_name modes[] = {
    {"RC", fixedtext::rounding_mode::compatible, fixedtext_tools::reference_rounding::rc},
    {"RN", fixedtext::rounding_mode::nearest, fixedtext_tools::reference_rounding::rn},
    {"RU", fixedtext::rounding_mode::up, fixedtext_tools::reference_rounding::ru},
    {"RD", fixedtext::rounding_mode::down, fixedtext_tools::reference_rounding::rd},
    {"RZ", fixedtext::rounding_mode::zero, fixedtext_tools::reference_rounding::rz},
};

// Keeps the mismatch lines of different threads apart. The counts are atomic and do not need it.
std::mutex report_mutex;

template <typename Real>
void check_value(Real value, std::vector<check_case*>& cases, std::vector<char>& buffer) {
    // The costly exact expansion depends on the value alone, so it is done once and serves all the
    // cases.
    const fixedtext_tools::reference_value reference = fixedtext_tools::reference_value_of(value);
    for (check_case* c : cases) {
        const std::size_t room = fixedtext::real_field_room(c->descriptor, c->settings);
        if (buffer.size() < room + guard_bytes) buffer.resize(room + guard_bytes);
        // Filled afresh for each case, because the test below relies on characters that were not
        // written still holding the guard byte.
        std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(room + guard_bytes), guard_byte);
        const std::size_t length = fixedtext::edit_real(buffer.data(), value, c->descriptor, c->settings);
        const std::string expected =
            fixedtext_tools::reference_real_field(reference, c->reference_descriptor, c->reference_settings);
        // The length tests come before memcmp, so it never reads past the expected text or the
        // room.
        bool same =
            length == expected.size() && length <= room && std::memcmp(buffer.data(), expected.data(), length) == 0;
        // Everything behind the reported length must be untouched, inside the room as well as in
        // the guard after it. min keeps the start within the buffer when the length is too large.
        for (std::size_t i = std::min(length, room); i < room + guard_bytes; ++i)
            same = same && buffer[i] == guard_byte;
        if (same) continue;
        // fetch_add gives each mismatch of a case its own number, so at most details_shown of them
        // are printed however the threads interleave.
        const std::uint64_t number = c->mismatches.fetch_add(1) + 1;
        if (number > details_shown) continue;
        const std::lock_guard<std::mutex> lock(report_mutex);
        // Both branches are compiled for either type, so the casts are needed for bit_cast to see
        // matching sizes; only the one for Real is evaluated.
        const std::uint64_t bits = sizeof(Real) == 4 ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                                                     : std::bit_cast<std::uint64_t>(static_cast<double>(value));
        std::printf("mismatch %s: bits 0x%llx value %a (%.17g): expected |%s| got |%.*s|%s\n", c->text.c_str(),
                    static_cast<unsigned long long>(bits), static_cast<double>(value), static_cast<double>(value),
                    expected.c_str(), static_cast<int>(std::min(length, room)), buffer.data(),
                    length > room ? " longer than its room" : "");
    }
}

using fixedtext_tools::run_parallel;

// Mixes a 64-bit number into a well-spread one. Each step can be undone modulo 2^64, so different
// inputs give different outputs. It serves both as a hash of an index and, fed its own result, as
// a generator.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The significant digits each descriptor rounds to (EN: all three it may), or for F the count
// of decimals after scaling, as negative numbers - 1 - place, so one list holds both.
std::vector<std::int64_t> shown_places(const std::vector<check_case*>& cases, bool is_double) {
    std::vector<std::int64_t> places;
    for (const check_case* c : cases) {
        const auto& rd = c->reference_descriptor;
        const std::int64_t d = rd.d;
        const std::int64_t k = c->reference_settings.k;
        // The scale factor shifts where the value itself is rounded: F8.2 with k = 1 rounds at its
        // third decimal, place -4.
        if (rd.form == "F") places.push_back(-1 - (d + k));
        if (rd.form == "E" || rd.form == "D") places.push_back(k <= 0 ? d + k : d + 1);
        if (rd.form == "ES") places.push_back(d + 1);
        if (rd.form == "EN") {
            for (std::int64_t b = 1; b <= 3; ++b) places.push_back(b + d);
        }
        if (rd.form == "G") {
            const std::int64_t digits = d < 0 ? (is_double ? 17 : 9) : std::max<std::int64_t>(d, 1);
            places.push_back(digits);
            // The fixed form of G can show from 0 to all of its digits as decimals, depending on
            // the size of the value. G12.4 adds the places -5 to -1 to its 4 significant digits.
            for (std::int64_t s = 0; s <= digits; ++s) places.push_back(-1 - (digits - s));
        }
    }
    std::sort(places.begin(), places.end());
    // A place shared by several descriptors is kept once, so it does not take a larger part of the
    // draws.
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// A value exactly halfway at the place (see shown_places), drawn from r; 0 when none exists.
double halfway_value(std::int64_t place, std::uint64_t r, int mantissa_bits) {
    // An integer below this limit fits the significand exactly. A tie has to be exact, since any
    // rounding would turn it into an ordinary value beside the tie.
    const std::uint64_t limit = std::uint64_t{1} << mantissa_bits;
    if (place < 0) {
        const std::int64_t decimals = -1 - place;
        if (decimals >= 0) {
            // c * 2^-(decimals + 1), c odd, is halfway at the last decimal.
            const std::uint64_t c = ((r >> 11) % (limit / 2)) * 2 + 1;
            if (decimals + 1 > 1000) return 0.0;
            // For two decimals and c = 3 this is 3 / 8 = 0.375, halfway between 0.37 and 0.38.
            // ldexp changes only the exponent, so c keeps all its bits.
            return std::ldexp(static_cast<double>(c), static_cast<int>(-(decimals + 1)));
        }
        // Halfway at 10^u, u = -decimals: c * 5^u * 2^(u - 1).
        const std::int64_t u = -decimals;
        double five = 1.0;
        for (std::int64_t i = 0; i < u; ++i) five *= 5.0;
        if (five >= static_cast<double>(limit)) return 0.0;
        const auto range = static_cast<std::uint64_t>(static_cast<double>(limit) / five);
        if (range < 2) return 0.0;
        const std::uint64_t c = ((r >> 11) % (range / 2)) * 2 + 1;
        return std::ldexp(static_cast<double>(c) * five, static_cast<int>(u - 1));
    }
    // s significant digits: T * 10^v with T an odd multiple of 5 of s + 1 digits (an integer),
    // or c * 2^-i with c * 5^i of s + 1 digits ending in 5.
    const std::int64_t s = place;
    // An integer of more than 17 digits is far beyond 2^53, so no search is made for such places.
    if (s + 1 > 17) return 0.0;
    const double low = std::pow(10.0, static_cast<double>(s));
    if ((r & 1) == 0) {
        const auto t_low = static_cast<std::uint64_t>(low / 10.0);
        const auto t_count = static_cast<std::uint64_t>(low) - t_low;  // T = 10 t + 5, t of s digits
        if (t_count == 0) return 0.0;
        // For s = 3, t runs from 100 to 999; t = 123 gives T = 1235, halfway between 1230 and
        // 1240.
        const std::uint64_t t = t_low + (r >> 8) % t_count;
        double value = static_cast<double>(10 * t + 5);
        // Up to seven more zeros vary the size of the value. The loop stops before the limit, so
        // the product stays an exact integer.
        for (int v = static_cast<int>((r >> 1) % 8); v > 0; --v) {
            if (value * 10.0 >= static_cast<double>(limit)) break;
            value *= 10.0;
        }
        return value >= static_cast<double>(limit) ? 0.0 : value;
    }
    std::vector<int> exponents;
    double five = 5.0;
    // Powers with 5^i below 10^(s + 1). The list holds at least i = 1, so the remainder below
    // never divides by zero.
    for (int i = 1; five < 10.0 * low; ++i, five *= 5.0) exponents.push_back(i);
    const int i = exponents[(r >> 1) % exponents.size()];
    const double five_i = std::pow(5.0, i);
    // These bounds keep c * 5^i at s + 1 digits. For s = 2 and i = 2, c runs from 4 to 39; c = 5
    // gives 125, and 5 / 4 = 1.25 is a tie at two digits.
    const auto c_low = static_cast<std::uint64_t>(std::ceil(low / five_i));
    const auto c_high = static_cast<std::uint64_t>((10.0 * low - 1.0) / five_i);
    if (c_high < c_low || c_high >= limit) return 0.0;
    std::uint64_t c = c_low + (r >> 8) % (c_high - c_low + 1);
    // c must be odd for c * 5^i to end in 5. An even draw moves up by one, or down at the top of
    // the range; if that leaves the range, there is no tie for this i.
    if (c % 2 == 0) c = c + 1 <= c_high ? c + 1 : c - 1;
    if (c < c_low || c % 2 == 0) return 0.0;
    return std::ldexp(static_cast<double>(c), -i);
}

template <typename Real>
void add_with_neighbours(std::vector<Real>& values, Real value) {
    for (const Real v : {value, -value}) {
        values.push_back(v);
        // The nearest values on either side of a tie must round in different directions under the
        // nearest modes, which shows up an editor that misjudges the tie.
        values.push_back(std::nextafter(v, std::numeric_limits<Real>::infinity()));
        values.push_back(std::nextafter(v, -std::numeric_limits<Real>::infinity()));
    }
}

std::vector<float> float_sample(const std::vector<check_case*>& cases) {
    std::vector<float> values;
    const std::uint32_t edges[] = {0x00000000u, 0x00000001u, 0x007fffffu, 0x00800000u, 0x3f7fffffu,
                                   0x3f800000u, 0x7f7fffffu, 0x7f800000u, 0x7fc00000u, 0x7f800001u};
    for (const std::uint32_t bits : edges) {
        values.push_back(std::bit_cast<float>(bits));
        values.push_back(std::bit_cast<float>(bits | 0x80000000u));
    }
    // A fixed start makes the sample the same on each run with the same cases.
    std::uint64_t r = 12345;
    for (const std::int64_t place : shown_places(cases, false)) {
        for (int i = 0; i < 2000; ++i) {
            r = splitmix(r);
            const auto v = static_cast<float>(halfway_value(place, r, 24));
            // Drops the 0 that means no tie was found, and values outside the range of a single
            // after the cast.
            if (v != 0.0f && std::isfinite(v)) add_with_neighbours(values, v);
        }
    }
    for (int p = -45; p <= 38; ++p)
        add_with_neighbours(values, std::strtof(("1e" + std::to_string(p)).c_str(), nullptr));
    // The counter has 64 bits because a 32-bit one would wrap before it reached 2^32.
    for (std::uint64_t bits = 0; bits < all_patterns; bits += 4099)
        values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    return values;
}

std::vector<double> double_extras(const std::vector<check_case*>& cases, std::uint64_t halfway_count,
                                  std::uint64_t seed) {
    std::vector<double> values;
    // From the smallest subnormal to the largest power of two a double holds, each of them exact.
    for (int p = -1074; p <= 1023; ++p) {
        const double v = std::ldexp(1.0, p);
        values.push_back(v);
        values.push_back(-v);
    }
    const std::vector<std::int64_t> places = shown_places(cases, true);
    std::uint64_t r = seed ^ 0x5555555555555555ull;
    for (std::uint64_t i = 0; i < halfway_count; ++i) {
        r = splitmix(r);
        // Goes round the places in turn so that they share the draws evenly. places must not be
        // empty, which holds because each form adds at least one.
        const double v = halfway_value(places[i % places.size()], r, 53);
        if (v != 0.0 && std::isfinite(v)) add_with_neighbours(values, v);
    }
    return values;
}

int usage() {
    std::fprintf(stderr,
                 "usage: verify_real DESCRIPTOR... [--mode RC|RN|RU|RD|RZ|RP|all] [--scale K] [--plus] [--comma]\n"
                 "                   [--threads T] [--stride N] [--sample] [--doubles N] [--seed S]\n");
    // Sets a bad command line apart from 1, the status for mismatches.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fixedtext_tools::reference_descriptor> descriptors;
    std::vector<std::string> texts;
    std::vector<const mode_name*> chosen_modes;
    std::int32_t scale = 0;
    bool plus = false;
    bool comma = false;
    fixedtext_tools::sweep_options sweep;
    std::uint64_t doubles = 0;
    std::uint64_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const int taken = fixedtext_tools::read_sweep_option(argc, argv, i, sweep);
        if (taken < 0) return usage();
        if (taken > 0) continue;
        const std::string argument = argv[i];
        // An option that lacks its value fails this test and ends up as a descriptor, where
        // parsing refuses it and the usage is shown.
        if (argument == "--mode" && i + 1 < argc) {
            const std::string name = argv[++i];
            bool known = false;
            for (const mode_name& m : modes) {
                // Repeated --mode options add up. RP has no entry of its own and is checked as RC.
                if (name == "all" || name == m.name || (name == "RP" && std::string(m.name) == "RC")) {
                    chosen_modes.push_back(&m);
                    known = true;
                }
            }
            if (!known) return usage();
        } else if (argument == "--scale" && i + 1 < argc) {
            scale = static_cast<std::int32_t>(std::strtol(argv[++i], nullptr, 10));
        } else if (argument == "--plus") {
            plus = true;
        } else if (argument == "--comma") {
            comma = true;
        } else if (argument == "--doubles" && i + 1 < argc) {
            doubles = std::strtoull(argv[++i], nullptr, 10);
            // Zero is refused because it is the value that selects singles below.
            if (doubles == 0) return usage();
        } else if (argument == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            fixedtext_tools::reference_descriptor descriptor;
            if (!parse_descriptor(argv[i], descriptor)) return usage();
            descriptors.push_back(descriptor);
            texts.push_back(argument);
        }
    }
    if (descriptors.empty()) return usage();
    if (chosen_modes.empty()) chosen_modes.push_back(&modes[0]);

    // An atomic can be neither copied nor moved, so each case lives on the heap and keeps its
    // address while these lists grow.
    std::vector<std::unique_ptr<check_case>> owned;
    std::vector<check_case*> cases;
    // Built only after all arguments are read, so --scale, --plus and --comma apply to all
    // descriptors wherever they stand.
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        for (const mode_name* m : chosen_modes) {
            auto c = std::make_unique<check_case>();
            c->text = texts[i] + " " + m->name + (scale != 0 ? " k=" + std::to_string(scale) : "") +
                      (plus ? " SP" : "") + (comma ? " DC" : "");
            c->reference_descriptor = descriptors[i];
            c->descriptor = {library_form(descriptors[i].form), descriptors[i].w, descriptors[i].d, descriptors[i].e};
            c->settings = {scale, plus ? fixedtext::sign_mode::plus : fixedtext::sign_mode::suppress,
                           comma ? fixedtext::decimal_symbol::comma : fixedtext::decimal_symbol::point, m->library};
            // Filled by position as k, plus, comma, rounding. Swapping the two flags would still
            // compile.
            c->reference_settings = {scale, plus, comma, m->reference};
            // The pointer is taken before the move, which leaves c empty.
            cases.push_back(c.get());
            owned.push_back(std::move(c));
        }
    }

    const auto started = std::chrono::steady_clock::now();
    std::uint64_t checked = 0;
    const char* kind = "singles";
    // --doubles takes precedence, so --sample and --stride have no effect with it.
    if (doubles > 0) {
        kind = "doubles";
        const std::vector<double> extras = double_extras(cases, doubles / 4, seed);
        checked = doubles + extras.size();
        run_parallel(checked, sweep.threads, [&](std::uint64_t i) {
            thread_local std::vector<char> buffer;
            // The value depends only on seed and index, so a seed gives the same values with any
            // number of threads. Indexes from doubles upward read the prepared list.
            const double value =
                i < doubles ? std::bit_cast<double>(splitmix(seed * 0x100000000ull + i)) : extras[i - doubles];
            check_value(value, cases, buffer);
        });
    } else if (sweep.sample) {
        const std::vector<float> values = float_sample(cases);
        checked = values.size();
        run_parallel(checked, sweep.threads, [&](std::uint64_t i) {
            thread_local std::vector<char> buffer;
            check_value(values[i], cases, buffer);
        });
    } else {
        // Rounded up so that the last partial step counts: a stride of 1000 gives 4294968
        // patterns, the last being 4294967000, which still fits 32 bits.
        checked = (all_patterns + sweep.stride - 1) / sweep.stride;
        run_parallel(checked, sweep.threads, [&](std::uint64_t i) {
            thread_local std::vector<char> buffer;
            check_value(std::bit_cast<float>(static_cast<std::uint32_t>(i * sweep.stride)), cases, buffer);
        });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::uint64_t total = 0;
    // Each value passes through all the cases, so the same checked count holds for each line.
    for (const check_case* c : cases) {
        std::printf("%s: %llu %s checked, %llu mismatches\n", c->text.c_str(), static_cast<unsigned long long>(checked),
                    kind, static_cast<unsigned long long>(c->mismatches.load()));
        total += c->mismatches.load();
    }
    std::printf("%.1f seconds\n", seconds);
    return total == 0 ? 0 : 1;
}

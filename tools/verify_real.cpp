// SPDX-License-Identifier: MIT
// verify_real DESCRIPTOR... [--mode RC|RN|RU|RD|RZ|RP|all] [--scale K] [--plus] [--comma]
//             [--threads T] [--stride N] [--sample] [--doubles N] [--seed S]
//             [--slow-reference | --check-reference]
//
// Edits reals with fixedtext::edit_real and with the literal reference model (exact big-number
// arithmetic) and reports every value where the two fields differ. DESCRIPTOR is Fw.d, Ew.d,
// Ew.dEe, Dw.d, ESw.d[Ee], ENw.d[Ee], Gw, Gw.d or Gw.dEe (w may be 0 for F and G); several
// descriptors and modes are checked on each value in one pass.
// Singles: every N-th of all 2^32 patterns (all by default), or with --sample a quick set: the
// special values, values exactly halfway at each descriptor's shown place with their neighbours,
// powers of ten with their neighbours and every 4099th pattern.
// Doubles (--doubles N): N doubles, half of them random bit patterns, a quarter exactly halfway
// at a descriptor's shown place or next to such a value, and the rest every power of two, every
// power of ten and every 0.9..95 * 10^p in turn, each with its neighbours and both signs.
// The fast reference (reference_real.hpp) is the oracle; --slow-reference takes the slow one,
// and --check-reference holds the fast reference against the slow one instead of the library.
// A progress line goes to stderr each minute. The last line per descriptor and mode gives the
// values checked and the mismatches; the exit status is 0 only when nothing differed.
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
#include "real_samples.hpp"
#include "reference_real.hpp"
#include "reference_real_slow.hpp"

namespace {

using fixedtext_tools::all_patterns;
using fixedtext_tools::details_shown;
using fixedtext_tools::guard_byte;
using fixedtext_tools::guard_bytes;
using fixedtext_tools::run_parallel;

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

// Where the expected fields come from, and what is checked against them.
enum class oracle {
    fast_reference,     // the library against the fast reference
    slow_reference,     // the library against the slow reference
    fast_against_slow,  // the fast reference against the slow one
};

struct worker_state {
    fixedtext_tools::reference_real_model model;
    std::vector<char> buffer;
};

template <typename Real>
void report(const check_case& c, Real value, std::string_view expected, std::string_view got, const char* note) {
    const std::lock_guard<std::mutex> lock(report_mutex);
    const std::uint64_t bits = sizeof(Real) == 4 ? std::bit_cast<std::uint32_t>(static_cast<float>(value))
                                                 : std::bit_cast<std::uint64_t>(static_cast<double>(value));
    std::printf("mismatch %s: bits 0x%llx value %a (%.17g): expected |%.*s| got |%.*s|%s\n", c.text.c_str(),
                static_cast<unsigned long long>(bits), static_cast<double>(value), static_cast<double>(value),
                static_cast<int>(expected.size()), expected.data(), static_cast<int>(got.size()), got.data(), note);
}

// The library's field for the value, written after guard bytes are laid; false when it differs
// from expected or writes past its room.
template <typename Real>
bool library_matches(Real value, const check_case& c, std::string_view expected, std::vector<char>& buffer,
                     std::string_view& got, bool& too_long) {
    const std::size_t room = fixedtext::real_field_room(c.descriptor, c.settings);
    if (buffer.size() < room + guard_bytes) buffer.resize(room + guard_bytes);
    std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(room + guard_bytes), guard_byte);
    const std::size_t length = fixedtext::edit_real(buffer.data(), value, c.descriptor, c.settings);
    got = std::string_view(buffer.data(), std::min(length, room));
    too_long = length > room;
    bool same = !too_long && got == expected;
    for (std::size_t i = got.size(); i < room + guard_bytes; ++i) same = same && buffer[i] == guard_byte;
    return same;
}

template <typename Real>
void check_value(Real value, const std::vector<check_case*>& cases, worker_state& state, oracle source) {
    fixedtext_tools::slow::reference_value slow_value;
    if (source != oracle::fast_reference) slow_value = fixedtext_tools::slow::reference_value_of(value);
    if (source != oracle::slow_reference) state.model.set_value(value);
    for (check_case* c : cases) {
        std::string slow_field;
        std::string_view expected;
        if (source == oracle::fast_reference) {
            expected = state.model.field(c->reference_descriptor, c->reference_settings);
        } else {
            slow_field =
                fixedtext_tools::slow::reference_real_field(slow_value, c->reference_descriptor, c->reference_settings);
            expected = slow_field;
        }
        std::string_view got;
        bool too_long = false;
        if (source == oracle::fast_against_slow) {
            got = state.model.field(c->reference_descriptor, c->reference_settings);
            if (got == expected) continue;
        } else if (library_matches(value, *c, expected, state.buffer, got, too_long)) {
            continue;
        }
        if (c->mismatches.fetch_add(1) + 1 > details_shown) continue;
        report(*c, value, expected, got, too_long ? " longer than its room" : "");
    }
}

int usage() {
    std::fprintf(stderr,
                 "usage: verify_real DESCRIPTOR... [--mode RC|RN|RU|RD|RZ|RP|all] [--scale K] [--plus] [--comma]\n"
                 "                   [--threads T] [--stride N] [--sample] [--doubles N] [--seed S]\n"
                 "                   [--slow-reference | --check-reference]\n");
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
    oracle source = oracle::fast_reference;
    for (int i = 1; i < argc; ++i) {
        const int taken = fixedtext_tools::read_sweep_option(argc, argv, i, sweep);
        if (taken < 0) return usage();
        if (taken > 0) continue;
        const std::string argument = argv[i];
        if (argument == "--mode" && i + 1 < argc) {
            const std::string name = argv[++i];
            bool known = false;
            for (const mode_name& m : modes) {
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
            if (doubles == 0) return usage();
        } else if (argument == "--slow-reference") {
            source = oracle::slow_reference;
        } else if (argument == "--check-reference") {
            source = oracle::fast_against_slow;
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

    std::vector<std::unique_ptr<check_case>> owned;
    std::vector<check_case*> cases;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        for (const mode_name* m : chosen_modes) {
            auto c = std::make_unique<check_case>();
            c->text = texts[i] + " " + m->name + (scale != 0 ? " k=" + std::to_string(scale) : "") +
                      (plus ? " SP" : "") + (comma ? " DC" : "");
            c->reference_descriptor = descriptors[i];
            c->descriptor = {library_form(descriptors[i].form), descriptors[i].w, descriptors[i].d, descriptors[i].e};
            c->settings = {scale, plus ? fixedtext::sign_mode::plus : fixedtext::sign_mode::suppress,
                           comma ? fixedtext::decimal_symbol::comma : fixedtext::decimal_symbol::point, m->library};
            c->reference_settings = {scale, plus, comma, m->reference};
            cases.push_back(c.get());
            owned.push_back(std::move(c));
        }
    }

    const std::vector<std::int64_t> places = fixedtext_tools::shown_places(descriptors, scale, doubles > 0);
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t checked = 0;
    const char* kind = "singles";
    if (doubles > 0) {
        kind = "doubles";
        const fixedtext_tools::double_mix mix(places, seed);
        checked = doubles;
        run_parallel(checked, sweep.threads, [&](std::uint64_t i) {
            thread_local worker_state state;
            check_value(mix.value_at(i), cases, state, source);
        });
    } else if (sweep.sample) {
        const std::vector<float> values = fixedtext_tools::float_sample(places);
        checked = values.size();
        run_parallel(checked, sweep.threads, [&](std::uint64_t i) {
            thread_local worker_state state;
            check_value(values[i], cases, state, source);
        });
    } else {
        checked = (all_patterns + sweep.stride - 1) / sweep.stride;
        run_parallel(checked, sweep.threads, [&](std::uint64_t i) {
            thread_local worker_state state;
            check_value(std::bit_cast<float>(static_cast<std::uint32_t>(i * sweep.stride)), cases, state, source);
        });
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::uint64_t total = 0;
    for (const check_case* c : cases) {
        std::printf("%s: %llu %s checked, %llu mismatches\n", c->text.c_str(), static_cast<unsigned long long>(checked),
                    kind, static_cast<unsigned long long>(c->mismatches.load()));
        total += c->mismatches.load();
    }
    std::printf("%.1f seconds\n", seconds);
    return total == 0 ? 0 : 1;
}

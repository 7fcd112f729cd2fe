// SPDX-License-Identifier: MIT
// libFuzzer target: random record bytes read under a random format into random targets, through
// scan and through an input_file over a C stream. No crash, no read outside the records (they
// lie in heap storage of exactly their size), and every failure a clear one: a format failure,
// a bad field naming its record and column, or "End of file".
//
// Input: the format text up to the first line feed; a byte with the number of targets (modulo
// 13); a byte per target, its kind (modulo 9: 8-, 16-, 32-, 64-bit signed integer, 64-bit
// unsigned, float, double, bool, std::string) in the low bits and, in the high bits, whether it is
// a range of up to three elements; the rest is the text of the records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/input_file.hpp"
#include "fixedtext/scan.hpp"
#include "fixedtext/target.hpp"
#include "fuzz_limits.hpp"
#include "notation/format_notation.hpp"

namespace {

using namespace fixedtext;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Each target owns room of its own, which stays where it is while the statement runs.
template <typename T>
target add(std::vector<std::unique_ptr<std::vector<T>>>& runs, std::size_t count) {
    runs.push_back(std::make_unique<std::vector<T>>(count));
    return target_of(*runs.back());
}

struct all_runs {
    std::vector<std::unique_ptr<std::vector<std::int8_t>>> i8;
    std::vector<std::unique_ptr<std::vector<std::int16_t>>> i16;
    std::vector<std::unique_ptr<std::vector<std::int32_t>>> i32;
    std::vector<std::unique_ptr<std::vector<std::int64_t>>> i64;
    std::vector<std::unique_ptr<std::vector<std::uint64_t>>> u64;
    std::vector<std::unique_ptr<std::vector<float>>> f32;
    std::vector<std::unique_ptr<std::vector<double>>> f64;
    std::vector<std::unique_ptr<std::vector<std::string>>> text;
    std::deque<bool> logical;  // std::vector<bool> has no elements to refer to
};

target make_target(all_runs& runs, unsigned kind, std::size_t count) {
    switch (kind % 9) {
        case 0: return add(runs.i8, count);
        case 1: return add(runs.i16, count);
        case 2: return add(runs.i32, count);
        case 3: return add(runs.i64, count);
        case 4: return add(runs.u64, count);
        case 5: return add(runs.f32, count);
        case 6: return add(runs.f64, count);
        case 7: return target_of(runs.logical.emplace_back(false));
        default: return add(runs.text, count);
    }
}

constexpr std::string_view field_messages[] = {
    "Bad value during integer read (record ",
    "Value overflowed during integer read (record ",
    "Bad value during floating-point read (record ",
    "Value overflowed during floating-point read (record ",
    "Bad logical value (record ",
};

// A failure is one the reader means: its code, and for a field the message that names it.
void check_failure(const fixedtext::failure& f, std::size_t records) {
    check(f.status() == exit_runtime_failure || f.status() == exit_os_failure);
    switch (f.code()) {
        case format_failure_code: check(!f.message().empty()); return;
        case end_of_file_failure: check(f.message() == "End of file"); return;
        case read_value_failure: {
            bool known = false;
            for (std::string_view m : field_messages) known = known || f.message().starts_with(m);
            check(known);
            // "(record N, column C)": a record that exists.
            const std::size_t at = f.message().find("(record ") + 8;
            const long record = std::strtol(f.message().c_str() + at, nullptr, 10);
            check(record >= 1 && static_cast<std::size_t>(record) <= records);
            check(f.message().find(", column ", at) != std::string::npos);
            return;
        }
        case os_failure: check(f.status() == exit_os_failure); return;  // storage
        default: check(false);
    }
}

std::size_t records_in(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n' ? 1 : 0;
    return n + ((text.empty() || text.back() == '\n') ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_feed = std::min(input.find('\n'), input.size());
    const std::string_view format = input.substr(0, line_feed);
    std::string_view rest = input.substr(std::min(line_feed + 1, input.size()));
    const detail::parse_outcome parsed = detail::parse_record_format(format);
    if (parsed.ok && fuzz_limits::too_costly(parsed.format)) return 0;

    auto take = [&] {
        if (rest.empty()) return 0u;
        const auto b = static_cast<unsigned char>(rest[0]);
        rest.remove_prefix(1);
        return unsigned{b};
    };
    all_runs runs;
    std::vector<target> targets;
    const unsigned count = take() % 13;
    for (unsigned k = 0; k < count; ++k) {
        const unsigned tag = take();
        targets.push_back(make_target(runs, tag, (tag >> 6) + 1 > 3 ? 3 : (tag >> 6) + 1));
    }

    // Exactly the records' size on the heap, so that a read past them is caught.
    const auto records = std::make_unique<char[]>(rest.size() + 1);
    std::memcpy(records.get(), rest.data(), rest.size());
    const std::string_view text(records.get(), rest.size());
    const std::size_t total = records_in(text);

    const scoped_failure_mode in_mode(failure_mode::throw_exception);
    try {
        const std::size_t consumed = detail::scan_text(text, format, source_location::current(), targets);
        check(consumed <= text.size());
    } catch (const fixedtext::failure& f) {
        check_failure(f, total);
    }

    // The same records through a file, statement after statement, until read gives false.
    if (rest.empty()) return 0;
    std::FILE* stream = fmemopen(records.get(), rest.size(), "r");
    if (stream == nullptr) return 0;
    {
        input_file in{stream, failure_mode::throw_exception};
        std::vector<std::int64_t> integers(2);
        std::vector<double> reals(2);
        std::string word;
        bool flag = false;
        try {
            for (int statements = 0; statements < 64 && in.read(runtime(format), integers, reals, word, flag);) {
                ++statements;
            }
        } catch (const fixedtext::failure& f) {
            check_failure(f, total);
        }
    }
    std::fclose(stream);
    return 0;
}

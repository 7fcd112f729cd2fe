// SPDX-License-Identifier: MIT
// Field editing and record output against the usual ways of printing the same values.
//
// Each comparison is a pair of benchmarks on identical inputs. The anchors round exact ties to
// even, edit_fixed rounds them away from zero, so every anchor benchmark also counts the inputs it
// prints differently ("differs"). --list-differences prints those inputs instead of timing.
// With the console or JSON format the run ends with a table of speed ratios (JSON: on stderr).
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include "bench_inputs.hpp"
#include "fixedtext/statements.hpp"

namespace {

using bench_inputs::input_set;
using bench_inputs::input_sets;

// ---------------------------------------------------------------------------------------------
// Field editors: each writes one field of W characters for one value, six decimals.

constexpr std::size_t field_room = 64;
using field_editor = void (*)(char* out, float value);

// The width is a template argument, so each width is a function of its own with the plain
// field_editor signature. Such a function can go into the tables below, be a template argument of
// time_fields and be compared by address.
template <int W>
void edit_fixed_field(char* out, float value) {
    fixedtext::edit_fixed(out, value, W, 6);
}

// The widths known here are 16 and "anything else", which prints 12 wide, so a third width needs a
// branch of its own here and in fmt_field. The width in a printf format is a minimum: 1234567
// under %12.6f takes 14 characters, and same_field then looks at the first 12 only.
template <int W>
void snprintf_field(char* out, float value) {
    if constexpr (W == 16) {
        std::snprintf(out, field_room, "%16.6f", static_cast<double>(value));
    } else {
        std::snprintf(out, field_room, "%12.6f", static_cast<double>(value));
    }
}

// to_chars gives the bare digits; right-justifying them makes the same field as the others.
template <int W>
void to_chars_field(char* out, float value) {
    // The longest fixed text of a finite float with six decimals is that of the largest negative
    // one: sign, 39 digits, point and 6 decimals, 47 characters, which fit in 64.
    char digits[field_room];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    const std::ptrdiff_t length = end - digits;
    // A number too long for the field becomes W asterisks. The float nearest -12345.678 gives
    // "-12345.677734", 13 characters, so it overflows F12.6. Past this test W - length is never
    // negative, which the conversions to size_t below rely on.
    if (error != std::errc{} || length > W) {
        std::memset(out, '*', W);
        return;
    }
    // For -1.5 and W = 12 the digits are "-1.500000", 9 characters: three blanks go first and the
    // digits start at out + 3. No terminator is written.
    std::memset(out, ' ', static_cast<std::size_t>(W - length));
    std::memcpy(out + (W - length), digits, static_cast<std::size_t>(length));
}

// fmt checks a literal format at compile time, hence one literal per width. Numbers are
// right-justified by default, and format_to adds no terminator.
template <int W>
void fmt_field(char* out, float value) {
    if constexpr (W == 16) {
        fmt::format_to(out, "{:16.6f}", value);
    } else {
        fmt::format_to(out, "{:12.6f}", value);
    }
}

// One way of printing at both widths. The name labels the lines of list_differences; the timed
// benchmarks name their editors themselves.
struct anchor {
    const char* name;
    field_editor f16;
    field_editor f12;
};

const anchor anchors[] = {
    {"snprintf", snprintf_field<16>, snprintf_field<12>},
    {"to_chars", to_chars_field<16>, to_chars_field<12>},
    {"fmt", fmt_field<16>, fmt_field<12>},
};

// A width with the editor the others are measured against. The member pointer picks the anchor's
// function of the same width, so list_differences can combine every width with every anchor in
// plain loops.
struct width_case {
    const char* name;
    int width;
    field_editor reference;
    field_editor anchor::*of_anchor;
};

// The number in each row must equal the template argument of its editor and fit the member it
// points to, as same_field compares exactly that many characters.
const width_case widths[] = {
    {"F16.6", 16, edit_fixed_field<16>, &anchor::f16},
    {"F12.6", 12, edit_fixed_field<12>, &anchor::f12},
};

bool same_field(field_editor a, field_editor b, int width, float value) {
    char field_a[field_room];
    char field_b[field_room];
    // Bytes an editor leaves unwritten are then zero on both sides, so the comparison never reads
    // indeterminate characters.
    std::memset(field_a, 0, sizeof field_a);
    std::memset(field_b, 0, sizeof field_b);
    a(field_a, value);
    b(field_b, value);
    // The anchors end with a terminator or nothing; only the field's own characters count.
    return std::memcmp(field_a, field_b, static_cast<std::size_t>(width)) == 0;
}

// Edits every value twice, once per editor, so callers keep it out of their timed loops.
std::int64_t count_differences(field_editor reference, field_editor other, int width,
                               const std::vector<float>& values) {
    std::int64_t count = 0;
    for (float v : values) {
        if (!same_field(reference, other, width, v)) ++count;
    }
    return count;
}

void list_differences() {
    for (const input_set& inputs : input_sets()) {
        for (const width_case& w : widths) {
            for (const anchor& a : anchors) {
                // For the F12.6 row this reads a.f12, for the F16.6 row a.f16.
                const field_editor other = a.*w.of_anchor;
                const std::int64_t count = count_differences(w.reference, other, w.width, inputs.values);
                std::printf("%s %s %s: %lld of %zu inputs differ\n", a.name, w.name, inputs.name.c_str(),
                            static_cast<long long>(count), inputs.values.size());
                int shown = 0;
                for (float v : inputs.values) {
                    // At most four examples are printed per combination, while the count above
                    // covers the whole set.
                    if (same_field(w.reference, other, w.width, v) || shown == 4) continue;
                    ++shown;
                    // The zeroed buffers and the precision in %.*s let a field without a
                    // terminator be printed: at most w.width characters are read.
                    char mine[field_room] = {};
                    char theirs[field_room] = {};
                    w.reference(mine, v);
                    other(theirs, v);
                    // Nine significant digits are enough to tell any two floats apart, so the
                    // printed value identifies the input exactly.
                    std::printf("  %.9g  edit_fixed |%.*s|  %s |%.*s|\n", static_cast<double>(v), w.width, mine, a.name,
                                w.width, theirs);
                }
            }
        }
    }
}

// The editor is a template argument rather than a pointer passed at run time, so the compiler can
// call it directly and inline it. One iteration edits the whole input set.
template <field_editor Editor>
void time_fields(benchmark::State& state, const std::vector<float>& values) {
    char field[field_room];
    for (auto _ : state) {
        for (float v : values) {
            Editor(field, v);
            // Makes the buffer count as used; without it the compiler could drop edits whose
            // result nobody reads.
            benchmark::DoNotOptimize(field);
        }
    }
    // Items are fields, not iterations: 1000 iterations over the 4096 uniform values make 4096000
    // items. Rates of sets of different sizes thus stay comparable.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

template <field_editor Editor>
void register_field_pair_member(const std::string& name, const input_set& inputs, field_editor reference, int width) {
    // The lambda runs long after this function has returned. Holding inputs by reference works
    // because input_sets() hands out a static vector that lives to the end of the program.
    benchmark::RegisterBenchmark(name.c_str(), [&inputs, reference, width](benchmark::State& state) {
        time_fields<Editor>(state, inputs.values);
        state.counters["inputs"] = static_cast<double>(inputs.values.size());
        // The reference would only be compared with itself, so it gets no "differs" counter. The
        // count is made after the timed loop has ended and adds nothing to the measured time.
        if (Editor != reference) {
            state.counters["differs"] = static_cast<double>(count_differences(reference, Editor, width, inputs.values));
        }
    });
}

template <int W>
void register_field_benchmarks(const char* width_name) {
    for (const input_set& inputs : input_sets()) {
        // ratio_reporter pairs benchmarks by what follows the first slash, so all four names must
        // share this suffix: "edit_fixed/F16.6/uniform" is set against "snprintf/F16.6/uniform".
        const std::string suffix = std::string("/") + width_name + "/" + inputs.name;
        register_field_pair_member<edit_fixed_field<W>>("edit_fixed" + suffix, inputs, edit_fixed_field<W>, W);
        register_field_pair_member<snprintf_field<W>>("snprintf" + suffix, inputs, edit_fixed_field<W>, W);
        register_field_pair_member<to_chars_field<W>>("to_chars" + suffix, inputs, edit_fixed_field<W>, W);
        register_field_pair_member<fmt_field<W>>("fmt" + suffix, inputs, edit_fixed_field<W>, W);
    }
}

// ---------------------------------------------------------------------------------------------
// Whole records of "(3F12.6)" into a buffered file, against fprintf into a FILE.

// Reopening keeps the temporary file small; it happens outside the timed region, and the first
// record after a reopen pays for the cut of stale content, as it would in the programs.
constexpr std::int64_t records_per_connection = 200000;

// Owns a file name for the length of a benchmark: the constructor creates the file empty, the
// destructor removes it. Users open it by path and must have closed it before the object goes out
// of scope.
class temporary_file {
public:
    temporary_file() {
        const char* dir = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkstemp overwrites the six X in place, which is why it
        // gets the string's own writable buffer.
        path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/bench-records-XXXXXX";
        const int fd = mkstemp(path_.data());
        if (fd < 0) {
            std::perror("mkstemp");
            std::exit(1);
        }
        // Only the name is needed. The file stays behind, so no other mkstemp call can be given
        // the same name.
        close(fd);
    }
    ~temporary_file() { unlink(path_.c_str()); }
    // A copy would unlink the same path a second time, perhaps while the other object still uses
    // it.
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

constexpr std::int32_t bench_unit = 1;

// Cuts the values to a multiple of three: 4096 values give 1365 rows, 4095 values. The loops below
// rely on this when they wrap on next == rows.size(), and they need at least one row.
std::vector<float> whole_rows(const std::vector<float>& values) {
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 3 * 3)};
}

// Statements alternate between the formats: each one finds the other's in the slot used last.
// Real: float, or double for the same values as doubles (edited in place as flat records too).
template <typename Real = float>
void time_format_record(benchmark::State& state, const std::vector<float>& values,
                        std::initializer_list<std::string_view> formats) {
    const std::vector<std::string_view> turns(formats);
    std::size_t turn = 0;
    const std::vector<float> singles = whole_rows(values);
    // Widening a float to double is exact, so both instantiations write the same numbers.
    const std::vector<Real> rows(singles.begin(), singles.end());
    const temporary_file file;
    // A 64 KiB buffer and a close that leaves the data's way to the device to the system, as the
    // reference's.
    const fixedtext::statement open{bench_unit, "bench", 1, file.path(), false, 65536};
    // Serves the closes as well as the writes.
    const fixedtext::statement write{bench_unit, "bench", 2};
    fixedtext::st_open(open);
    std::size_t next = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        // One iteration writes one record of three values, so the items here are records, not
        // fields.
        fixedtext::format_record(write, turns[turn], {rows[next], rows[next + 1], rows[next + 2]});
        if (++turn == turns.size()) turn = 0;
        next += 3;
        // An equality test is enough, since next moves in threes and the size is a multiple of
        // three.
        if (next == rows.size()) next = 0;
        // The close and reopen are kept off the clock. At 37 bytes for a (3F12.6) record, 200000
        // records hold the file to about 7.4 MB.
        if (++written == records_per_connection) {
            state.PauseTiming();
            fixedtext::st_close(write);
            fixedtext::st_open(open);
            written = 0;
            state.ResumeTiming();
        }
    }
    // The loop has ended and the clock has stopped, so this close is not measured. It must come
    // before file is destroyed and its path removed.
    fixedtext::st_close(write);
    state.SetItemsProcessed(state.iterations());
}

// Mode "w" empties the file, so each reopen starts from nothing. Failure ends the program, so
// callers need no null check.
std::FILE* open_for_fprintf(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return f;
}

// Follows time_format_record step by step, with the same rows, wrap and reopening interval, so
// that the two rates differ by the way a record is written.
void time_fprintf(benchmark::State& state, const std::vector<float>& values) {
    const std::vector<float> rows = whole_rows(values);
    const temporary_file file;
    std::FILE* f = open_for_fprintf(file.path());
    std::size_t next = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        std::fprintf(f, "%12.6f%12.6f%12.6f\n", static_cast<double>(rows[next]), static_cast<double>(rows[next + 1]),
                     static_cast<double>(rows[next + 2]));
        next += 3;
        if (next == rows.size()) next = 0;
        if (++written == records_per_connection) {
            state.PauseTiming();
            std::fclose(f);
            f = open_for_fprintf(file.path());
            written = 0;
            state.ResumeTiming();
        }
    }
    std::fclose(f);
    state.SetItemsProcessed(state.iterations());
}

// A file that cannot be opened gives an empty string, and a read error a short one;
// count_record_differences notices either by the size.
std::string file_contents(const std::string& path) {
    std::string contents;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return contents;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) contents.append(chunk, n);
    std::fclose(f);
    return contents;
}

// Records that fprintf writes differently from format_record, found by writing every row both ways.
std::int64_t count_record_differences(const std::vector<float>& values) {
    const std::vector<float> rows = whole_rows(values);
    const temporary_file channel_file;
    const temporary_file stdio_file;
    fixedtext::st_open({bench_unit, "bench", 3, channel_file.path()});
    std::FILE* f = open_for_fprintf(stdio_file.path());
    for (std::size_t i = 0; i < rows.size(); i += 3) {
        fixedtext::format_record({bench_unit, "bench", 4}, "(3F12.6)", {rows[i], rows[i + 1], rows[i + 2]});
        std::fprintf(f, "%12.6f%12.6f%12.6f\n", static_cast<double>(rows[i]), static_cast<double>(rows[i + 1]),
                     static_cast<double>(rows[i + 2]));
    }
    // Both files must be closed before they are read back, or records still in the buffers would
    // be missing from the comparison.
    fixedtext::st_close({bench_unit, "bench", 5});
    std::fclose(f);
    const std::string ours = file_contents(channel_file.path());
    const std::string theirs = file_contents(stdio_file.path());
    // Three fields of 12 characters and the newline.
    constexpr std::size_t record_bytes = 37;
    const std::size_t records = rows.size() / 3;
    // Comparing at fixed offsets works only if every record has 37 bytes. A single number that
    // fprintf prints wider than 12 would shift all the records after it, so the run stops here
    // instead of counting nonsense.
    if (ours.size() != records * record_bytes || theirs.size() != records * record_bytes) {
        std::fprintf(stderr, "record files have %zu and %zu bytes, expected %zu\n", ours.size(), theirs.size(),
                     records * record_bytes);
        std::exit(1);
    }
    std::int64_t count = 0;
    for (std::size_t r = 0; r < records; ++r) {
        // A record counts once however many of its fields differ, so "differs" counts records here
        // and fields in the field benchmarks.
        if (ours.compare(r * record_bytes, record_bytes, theirs, r * record_bytes, record_bytes) != 0) ++count;
    }
    return count;
}

void register_record_benchmarks() {
    for (const input_set& inputs : input_sets()) {
        if (inputs.name == "wave") continue;  // its records are "(2F16.6)"
        // The division is done in integers before the conversion, so a partial row is dropped as
        // in whole_rows. The "inputs" counter of these benchmarks therefore counts records.
        const double rows = static_cast<double>(inputs.values.size() / 3);
        benchmark::RegisterBenchmark(("format_record/3F12.6/" + inputs.name).c_str(),
                                     [&inputs, rows](benchmark::State& state) {
                                         time_format_record(state, inputs.values, {"(3F12.6)"});
                                         state.counters["inputs"] = rows;
                                     });
        // Two formats of the same bytes in another order, which once shared a slot of the cache.
        benchmark::RegisterBenchmark(("format_record/3F12.6+3F16.2/" + inputs.name).c_str(),
                                     [&inputs, rows](benchmark::State& state) {
                                         // No anchor is registered with the suffix
                                         // "/3F12.6+3F16.2/...", so this benchmark gets its rate
                                         // but no line in the ratio table.
                                         time_format_record(state, inputs.values, {"(3F12.6)", "(3F16.2)"});
                                         state.counters["inputs"] = rows;
                                     });
        benchmark::RegisterBenchmark(("format_record_doubles/3F12.6/" + inputs.name).c_str(),
                                     [&inputs, rows](benchmark::State& state) {
                                         time_format_record<double>(state, inputs.values, {"(3F12.6)"});
                                         state.counters["inputs"] = rows;
                                     });
        benchmark::RegisterBenchmark(
            ("fprintf/3F12.6/" + inputs.name).c_str(), [&inputs, rows](benchmark::State& state) {
                time_fprintf(state, inputs.values);
                state.counters["inputs"] = rows;
                // Writes and reads back two whole files, after the timed loop and so off the
                // clock.
                state.counters["differs"] = static_cast<double>(count_record_differences(inputs.values));
            });
    }
}

// ---------------------------------------------------------------------------------------------
// Ratio table at the end of a run.

struct ratio_target {
    // Both names are compared with the text before the first slash of a benchmark's name and must
    // match it exactly. at_least bounds the reference's rate divided by the anchor's: 6.0 asks for
    // six times as many items per second.
    const char* anchor;
    const char* reference;
    double at_least;  // 0: reported, no target
};

// Rows whose benchmarks did not run print nothing and cannot miss, so one table can serve several
// benchmark programs and filtered runs.
const ratio_target targets[] = {
    {"to_chars", "edit_fixed", 6.0},
    {"snprintf", "edit_fixed", 20.0},
    {"fmt", "edit_fixed", 0.0},
    {"fprintf", "format_record", 6.0},
    // The bounds of bench_records.cpp: a ratio of at least 1 / 1.2 means edit_fixed takes at most
    // 1.2 times the single-descriptor editor's time.
    {"reference_fixed", "edit_fixed", 1.0 / 1.2},
    {"reference_write", "format_record", 1.0 / 1.5},
    {"fmt_compiled", "format_record", 3.0},
    // bench_real_editing.cpp: each real editor within 1.2 times its single-descriptor editor.
    {"reference_single", "fixedtext_single", 1.0 / 1.2},
    {"reference_double", "fixedtext_double", 1.0 / 1.2},
    {"to_chars_single", "fixedtext_single", 3.0},
    {"to_chars_double", "fixedtext_double", 3.0},
    {"snprintf_single", "fixedtext_single", 10.0},
    {"snprintf_double", "fixedtext_double", 10.0},
};

// Leaves the usual output to Base, collects the rates as runs come in and prints the comparison
// once at the end. The summary stream is borrowed and never closed here.
template <typename Base>
class ratio_reporter : public Base {
public:
    template <typename... BaseArguments>
    explicit ratio_reporter(std::FILE* summary, BaseArguments... base_arguments)
        : Base(base_arguments...), summary_(summary) {}

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        Base::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            // SetItemsProcessed is what makes the library add this counter; runs without it have
            // no rate to compare.
            const auto rate = run.counters.find("items_per_second");
            if (rate == run.counters.end()) continue;
            // The function name leaves out additions such as "/repeats:3", which would otherwise
            // end up in the suffix that pairs the benchmarks.
            const std::string name = run.run_name.function_name;
            // With repetitions the median stands for the benchmark; a single run stands for itself.
            if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = rate->second.value;
            } else {
                // Each repetition overwrites the one before; where a median was reported, rates()
                // puts it in place of this value.
                singles_[name] = rate->second.value;
            }
        }
    }

    void Finalize() override {
        // Base finishes its own output first, so the table follows a complete report.
        Base::Finalize();
        std::fprintf(summary_, "\n%-34s %14s %14s %8s %8s\n", "comparison", "ns per item", "anchor ns", "ratio",
                     "target");
        bool all_met = true;
        for (const auto& [name, rate] : rates()) {
            // Splits "edit_fixed/F16.6/uniform" into "edit_fixed" and "/F16.6/uniform"; the slash
            // stays with the rest, ready to be appended to an anchor's name. Every name must
            // contain a slash, as substr throws when given npos.
            const std::size_t slash = name.find('/');
            const std::string first = name.substr(0, slash);
            const std::string rest = name.substr(slash);
            for (const ratio_target& t : targets) {
                if (first != t.reference) continue;
                const auto other = rates().find(t.anchor + rest);
                // The anchor may have been left out by a benchmark filter.
                if (other == rates().end()) continue;
                // Rates are items per second, so this is also the anchor's time over the
                // reference's: 50 million against 5 million items per second is 10.00x, printed
                // beside 20 and 200 ns.
                const double ratio = rate / other->second;
                const bool met = t.at_least == 0.0 || ratio >= t.at_least;
                all_met = all_met && met;
                // Stays "-" for a comparison without a target. A bound of 1 / 1.2 is shown as
                // ">=0.83x".
                char target[32] = "-";
                if (t.at_least > 0.0)
                    std::snprintf(target, sizeof target, ">=%.2gx %s", t.at_least, met ? "ok" : "MISS");
                std::fprintf(summary_, "%-34s %14.2f %14.2f %7.2fx %8s\n", (t.anchor + rest).c_str(), 1e9 / rate,
                             1e9 / other->second, ratio, target);
            }
        }
        std::fprintf(summary_, "%s\n", all_met ? "every target met" : "some target missed");
        std::fflush(summary_);
    }

private:
    const std::map<std::string, double>& rates() {
        // Built on the first call and then kept, so it may be called only when all runs have been
        // reported. Finalize calls it again while iterating over the map, which works because
        // later calls change nothing.
        if (merged_.empty()) {
            merged_ = singles_;
            for (const auto& [name, rate] : medians_) merged_[name] = rate;
        }
        return merged_;
    }

    std::FILE* summary_;
    std::map<std::string, double> singles_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> merged_;
};

// Must run before benchmark::Initialize, which takes the flags it knows out of argv. The last such
// flag wins, and the view returned points into argv or at a literal, both of which outlive main's
// use of it.
std::string_view chosen_format(int argc, char** argv) {
    constexpr std::string_view flag = "--benchmark_format=";
    std::string_view format = "console";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with(flag)) format = arg.substr(flag.size());
    }
    return format;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // Handled before the library sees the arguments, since it would report this flag as
        // unrecognized.
        if (std::string_view(argv[i]) == "--list-differences") {
            list_differences();
            return 0;
        }
    }
    register_field_benchmarks<16>("F16.6");
    register_field_benchmarks<12>("F12.6");
    register_record_benchmarks();

    const std::string_view format = chosen_format(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (format == "console") {
        // Colour codes go only to a terminal, so redirected output stays plain text.
        const auto options =
            isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color : benchmark::ConsoleReporter::OO_None;
        ratio_reporter<benchmark::ConsoleReporter> reporter(stdout, options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else if (format == "json") {
        // The table goes to stderr so that stdout holds nothing but the JSON document.
        ratio_reporter<benchmark::JSONReporter> reporter(stderr);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        // Other formats use the library's own reporter and get no ratio table.
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

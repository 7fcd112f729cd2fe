// SPDX-License-Identifier: MIT
// The bounds that fixedtext is measured against: the single-descriptor editor per field, and per
// record the same editor writing three fields and a terminator into a 64 KiB buffer emptied with
// write(2); beside them {fmt} with a compiled format into a buffer and fwrite. The ratio table of
// bench_fixedtext.cpp pairs them with edit_fixed and format_record on the same inputs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <unistd.h>

#include "bench_inputs.hpp"
#include "reference_editor.hpp"

namespace {

using bench_inputs::input_set;

// Has the same loop and the same item count as time_fields in bench_fixedtext.cpp, so the two
// rates can be divided by each other.
template <int W>
void time_reference_fields(benchmark::State& state, const std::vector<float>& values) {
    char field[64];
    for (auto _ : state) {
        for (float v : values) {
            reference_editor::edit_f6<W>(field, v);
            benchmark::DoNotOptimize(field);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

constexpr std::size_t record_bytes = 37;
// Room for 1771 whole records, 65527 bytes; the last 9 bytes stay unused because records are not
// split.
constexpr std::size_t buffer_bytes = 65536;
// As the record benchmarks of bench_fixedtext.cpp: the file starts over now and then, untimed.
constexpr std::int64_t records_per_connection = 200000;

std::vector<float> whole_rows(const std::vector<float>& values) {
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 3 * 3)};
}

// Creates the file and returns only its name, so each caller has to unlink it when done.
std::string temporary_path() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/bench-bounds-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        std::perror("mkstemp");
        std::exit(1);
    }
    close(fd);
    return path;
}

// write may accept only part of the data, so the loop goes on from where it stopped. A result of
// zero also counts as failure, since it would otherwise repeat forever. Size zero returns at once,
// which lets callers flush an empty buffer.
void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put <= 0) {
            std::perror("write");
            std::exit(1);
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void time_reference_records(benchmark::State& state, const std::vector<float>& values) {
    const std::vector<float> rows = whole_rows(values);
    const std::string path = temporary_path();
    // No O_CREAT is needed, as temporary_path has already created the file.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    std::vector<char> buffer(buffer_bytes);
    std::size_t used = 0;
    std::size_t next = 0;
    std::int64_t written = 0;
    for (auto _ : state) {
        // The check comes before the edit, so a whole record always fits behind used.
        if (buffer_bytes - used < record_bytes) {
            write_all(fd, buffer.data(), used);
            used = 0;
        }
        char* p = buffer.data() + used;
        // The three fields start at offsets 0, 12 and 24, and the newline takes offset 36, which
        // makes up the 37 bytes.
        reference_editor::edit_f6<12>(p, rows[next]);
        reference_editor::edit_f6<12>(p + 12, rows[next + 1]);
        reference_editor::edit_f6<12>(p + 24, rows[next + 2]);
        p[36] = '\n';
        used += record_bytes;
        next += 3;
        if (next == rows.size()) next = 0;
        if (++written == records_per_connection) {
            state.PauseTiming();
            write_all(fd, buffer.data(), used);
            used = 0;
            // ftruncate does not move the file offset. Without the seek the next write would land
            // at the old position and leave a hole before it.
            if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::perror("ftruncate");
            written = 0;
            state.ResumeTiming();
        }
    }
    // The last, partly filled buffer goes out after the loop and is not timed.
    write_all(fd, buffer.data(), used);
    close(fd);
    unlink(path.c_str());
    state.SetItemsProcessed(state.iterations());
}

void time_fmt_compiled_records(benchmark::State& state, const std::vector<float>& values) {
    const std::vector<float> rows = whole_rows(values);
    const std::string path = temporary_path();
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::size_t next = 0;
    std::int64_t written = 0;
    char record[64];
    for (auto _ : state) {
        // FMT_COMPILE handles the format string at compile time, so no parsing is left for the
        // loop. The returned end pointer gives the length, so a value wider than its field would
        // still be written whole.
        char* end = fmt::format_to(record, FMT_COMPILE("{:12.6f}{:12.6f}{:12.6f}\n"), rows[next], rows[next + 1],
                                   rows[next + 2]);
        std::fwrite(record, 1, static_cast<std::size_t>(end - record), f);
        next += 3;
        if (next == rows.size()) next = 0;
        if (++written == records_per_connection) {
            state.PauseTiming();
            // Opening with "w" again empties the file, and the same stream goes on from its start.
            f = std::freopen(path.c_str(), "w", f);
            written = 0;
            state.ResumeTiming();
        }
    }
    std::fclose(f);
    unlink(path.c_str());
    state.SetItemsProcessed(state.iterations());
}

// The part after "reference_fixed" must equal that of the edit_fixed benchmarks, for example
// "/F16.6/uniform", or the ratio table finds no partner.
template <int W>
void register_reference_fields(const char* width_name) {
    for (const input_set& inputs : bench_inputs::input_sets()) {
        benchmark::RegisterBenchmark(("reference_fixed/" + std::string(width_name) + "/" + inputs.name).c_str(),
                                     [&inputs](benchmark::State& state) {
                                         time_reference_fields<W>(state, inputs.values);
                                         state.counters["inputs"] = static_cast<double>(inputs.values.size());
                                     });
    }
}

// Returns a value only so that it can initialize a constant below.
bool register_bounds() {
    register_reference_fields<16>("F16.6");
    register_reference_fields<12>("F12.6");
    for (const input_set& inputs : bench_inputs::input_sets()) {
        if (inputs.name == "wave") continue;  // its records are "(2F16.6)"
        benchmark::RegisterBenchmark(
            ("reference_write/3F12.6/" + inputs.name).c_str(),
            [&inputs](benchmark::State& state) { time_reference_records(state, inputs.values); });
        benchmark::RegisterBenchmark(
            ("fmt_compiled/3F12.6/" + inputs.name).c_str(),
            [&inputs](benchmark::State& state) { time_fmt_compiled_records(state, inputs.values); });
    }
    return true;
}

// Initializing this constant registers the benchmarks before main runs them, without any call from
// there. The input sets are built on first use, so they are ready even this early.
const bool bounds_registered = register_bounds();

}  // namespace

// SPDX-License-Identifier: MIT
// file_throughput [--records N] [--repetitions R] [--memory-records M] [--inputs NAME] [--dir D]
//                 [--before PROGRAM]
//
// Writes N records of "(3F12.6)" (the rows of one input set of bench_inputs.hpp, over and over) to a
// new file in D, once per writer and repetition, the writers interleaved within each repetition:
// fixedtext's format_record on a file channel (with the default 8 KiB buffer, with a 64 KiB one,
// and with that and no sync at close, as the other writers close), the same writer of another build of this program
// (--before, for the ratio to an earlier version), the single-descriptor editor into a 64 KiB buffer emptied with
// write(2), {fmt} compiled and at run time (format_to a record, fwrite), fprintf and std::ofstream. Each run is a child
// process of its own, so that its peak resident size (from wait4) is its own; one more run per writer with M records
// shows whether that peak grows with the count. Prints MB/s and ns per record (median, min, max, spread), the ratio to
// fixedtext and the peaks. Every fixedtext file must equal the reference's byte for byte.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../bench_inputs.hpp"
#include "../reference_editor.hpp"
#include "fixedtext/statements.hpp"

extern char** environ;

namespace {

// Three fields of 12 characters and a newline: 3 * 12 + 1 = 37. The flush test in write_reference,
// the size check after the first repetition and the MB/s figures all rest on it.
constexpr std::size_t record_bytes = 37;

// Hands out rows without end: with six values, take() gives the rows at 0, 3, 0, 3 and so on. The
// wrap tests for equality, so the length must be a non-zero multiple of three, or next would run
// past the end.
struct rows {
    std::vector<float> values;  // a whole number of rows of three
    std::size_t next = 0;
    const float* take() {
        const float* row = values.data() + next;
        next += 3;
        if (next == values.size()) next = 0;
        return row;
    }
};

rows rows_of(std::string_view input_name) {
    for (const bench_inputs::input_set& set : bench_inputs::input_sets()) {
        if (set.name == input_name) {
            // The integer division drops an incomplete last row: of 1000 values 999 are kept.
            return {{set.values.begin(), set.values.begin() + static_cast<std::ptrdiff_t>(set.values.size() / 3 * 3)}};
        }
    }
    std::fprintf(stderr, "no input set named %.*s\n", static_cast<int>(input_name.size()), input_name.data());
    std::exit(2);
}

// Call it right after the call that failed, while errno still holds the reason. In a child, the
// exit status of 1 also makes spawn_run in the parent end the whole benchmark.
[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(1);
}

// Both statements name channel 1; only the open carries the path and the buffer size, where 0
// leaves the size to the library. The close happens in here, so its sync, when asked for, falls
// within the time that run_child measures.
void write_fixedtext_buffered(const std::string& path, std::int64_t records, rows& r, std::size_t buffer_size,
                              bool sync_at_close = true) {
    const fixedtext::statement open{1, "file_throughput", 1, path, sync_at_close, buffer_size};
    const fixedtext::statement write{1, "file_throughput", 2};
    fixedtext::st_open(open);
    for (std::int64_t i = 0; i < records; ++i) {
        const float* row = r.take();
        fixedtext::format_record(write, "(3F12.6)", {row[0], row[1], row[2]});
    }
    fixedtext::st_close(write);
}

// Fixes the buffer size so that the signature fits writer::write; sync_at_close keeps its default
// of true.
void write_fixedtext(const std::string& path, std::int64_t records, rows& r) {
    write_fixedtext_buffered(path, records, r, 0);
}

void write_fixedtext_64k(const std::string& path, std::int64_t records, rows& r) {
    write_fixedtext_buffered(path, records, r, 65536);
}

// As the others here do: the close leaves the data's way to the device to the system.
void write_fixedtext_unsynced(const std::string& path, std::int64_t records, rows& r) {
    write_fixedtext_buffered(path, records, r, 0, false);
}

void write_fixedtext_64k_unsynced(const std::string& path, std::int64_t records, rows& r) {
    write_fixedtext_buffered(path, records, r, 65536, false);
}

// write(2) may take only a part of the data, so pointer and size move on by what it took until
// nothing is left. A result of 0 counts as a failure too, since the loop could otherwise spin
// forever.
void write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put <= 0) fail("write");
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void write_reference(const std::string& path, std::int64_t records, rows& r) {
    constexpr std::size_t buffer_bytes = 65536;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) fail(path.c_str());
    std::vector<char> buffer(buffer_bytes);
    std::size_t used = 0;
    for (std::int64_t i = 0; i < records; ++i) {
        // Only whole records go into the buffer: 1771 of them fill 65527 bytes, and the 9 bytes
        // left are too few for another 37, so the 1772nd record first empties the buffer.
        if (buffer_bytes - used < record_bytes) {
            write_all(fd, buffer.data(), used);
            used = 0;
        }
        const float* row = r.take();
        char* p = buffer.data() + used;
        reference_editor::edit_f6<12>(p, row[0]);
        reference_editor::edit_f6<12>(p + 12, row[1]);
        reference_editor::edit_f6<12>(p + 24, row[2]);
        // The three fields take the offsets 0 to 35, so the newline lands on 36.
        p[36] = '\n';
        used += record_bytes;
    }
    // Writes the records gathered since the last flush, which would otherwise be missing from the
    // file.
    write_all(fd, buffer.data(), used);
    if (::close(fd) != 0) fail("close");
}

std::FILE* open_stdio(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) fail(path.c_str());
    return f;
}

// fclose writes out what stdio still buffers, so an error such as a full disk may show only here.
void close_stdio(std::FILE* f) {
    if (std::fclose(f) != 0) fail("fclose");
}

void write_fmt_compiled(const std::string& path, std::int64_t records, rows& r) {
    std::FILE* f = open_stdio(path);
    char record[64];
    for (std::int64_t i = 0; i < records; ++i) {
        const float* row = r.take();
        // FMT_COMPILE has the format parsed at compile time. format_to adds no terminating null,
        // so the length has to come from end - record.
        char* end = fmt::format_to(record, FMT_COMPILE("{:12.6f}{:12.6f}{:12.6f}\n"), row[0], row[1], row[2]);
        std::fwrite(record, 1, static_cast<std::size_t>(end - record), f);
    }
    close_stdio(f);
}

void write_fmt_runtime(const std::string& path, std::int64_t records, rows& r) {
    std::FILE* f = open_stdio(path);
    char record[64];
    const std::string format = "{:12.6f}{:12.6f}{:12.6f}\n";
    for (std::int64_t i = 0; i < records; ++i) {
        const float* row = r.take();
        // fmt::runtime leaves the format an ordinary string that is parsed again for each record,
        // which is what sets this writer apart from write_fmt_compiled.
        char* end = fmt::format_to(record, fmt::runtime(format), row[0], row[1], row[2]);
        std::fwrite(record, 1, static_cast<std::size_t>(end - record), f);
    }
    close_stdio(f);
}

void write_fprintf(const std::string& path, std::int64_t records, rows& r) {
    std::FILE* f = open_stdio(path);
    for (std::int64_t i = 0; i < records; ++i) {
        const float* row = r.take();
        std::fprintf(f, "%12.6f%12.6f%12.6f\n", static_cast<double>(row[0]), static_cast<double>(row[1]),
                     static_cast<double>(row[2]));
    }
    close_stdio(f);
}

void write_ofstream(const std::string& path, std::int64_t records, rows& r) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fail(path.c_str());
    // std::fixed and the precision stay set on the stream, whereas setw holds for one output only
    // and so is repeated before each value.
    out << std::fixed << std::setprecision(6);
    for (std::int64_t i = 0; i < records; ++i) {
        const float* row = r.take();
        out << std::setw(12) << row[0] << std::setw(12) << row[1] << std::setw(12) << row[2] << '\n';
    }
    // Closed by hand because the destructor would swallow a failed final flush; close() records it
    // in the stream state, which the test below sees.
    out.close();
    if (!out) fail("ofstream");
}

// One line of the report. name is the key passed on the child's command line, while label is only
// printed.
struct writer {
    const char* name;
    const char* label;
    // Called only in a child, on the entry that writer_named found there, so before_writer can
    // leave it null.
    void (*write)(const std::string& path, std::int64_t records, rows& r);
    const char* program = nullptr;  // another build's program that runs the writer; null: this one
};

// The writer that --before runs in the other build: the one it has under the same name.
const writer before_writer = {"fixedtext", "fixedtext format_record, 8 KiB, --before", nullptr};

// The order counts: main takes the median of entry 0 as the base of the ratio column. A name that
// begins with "fixedtext" also puts the writer into the byte comparison.
const writer writers[] = {
    {"fixedtext", "fixedtext format_record, 8 KiB buffer", write_fixedtext},
    {"fixedtext_unsynced", "fixedtext, 8 KiB, no sync at close", write_fixedtext_unsynced},
    {"fixedtext_64k", "fixedtext format_record, 64 KiB buffer", write_fixedtext_64k},
    {"fixedtext_64k_unsynced", "fixedtext, 64 KiB, no sync at close", write_fixedtext_64k_unsynced},
    {"reference", "reference editor, 64 KiB buffer + write", write_reference},
    {"fmt_compiled", "{fmt} FMT_COMPILE format_to + fwrite", write_fmt_compiled},
    {"fmt_runtime", "{fmt} runtime format_to + fwrite", write_fmt_runtime},
    {"fprintf", "fprintf", write_fprintf},
    {"ofstream", "std::ofstream <<", write_ofstream},
};

// Gives null for an unknown name, as can happen when two builds have different tables; the child
// then exits with the usage status and the parent reports a failed run.
const writer* writer_named(std::string_view name) {
    for (const writer& w : writers) {
        if (name == w.name) return &w;
    }
    return nullptr;
}

// Called in the parent, so the process id is the same for all files of one benchmark, and the
// index keeps apart the files that exist side by side in the first repetition.
std::string file_path(const std::string& dir, std::size_t writer_index) {
    return dir + "/file_throughput_" + std::to_string(getpid()) + "_" + std::to_string(writer_index) + ".txt";
}

// The child: writes the file and prints the seconds it took.
int run_child(const writer& w, const std::string& path, std::int64_t records, std::string_view input_name) {
    // The inputs are loaded and an old file is removed before the clock starts. The removal
    // matters to the fixedtext writers, since st_open does not empty an existing file.
    rows r = rows_of(input_name);
    unlink(path.c_str());
    const auto started = std::chrono::steady_clock::now();
    w.write(path, records, r);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("%.9f\n", seconds);
    return 0;
}

struct run_result {
    double seconds;
    long peak_kib;
};

// The child's stdout is a pipe that brings its seconds back, and its peak comes with its exit
// status. A run that cannot be started or fails ends the whole benchmark, so callers need not
// check the result.
run_result spawn_run(const char* self, const writer& w, const std::string& path, std::int64_t records,
                     const std::string& input_name) {
    int out[2];
    if (pipe(out) != 0) fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string records_text = std::to_string(records);
    const char* program = w.program != nullptr ? w.program : self;
    // This command line and the seconds printed in reply are the contract with a --before program;
    // a change to either shuts out builds that have the old form.
    std::vector<std::string> args{program, "--child", w.name, path, records_text, input_name};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until posix_spawn has
    // returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so --before needs a path to the program.
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) != 0) fail("posix_spawn");
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or the loop below would never see the end of the
    // pipe after the child exits.
    close(out[1]);
    char text[64] = {};
    std::size_t got = 0;
    // One read may bring only a part of the line, so reading goes on until the pipe ends or 63
    // characters are in. The last byte stays zero and ends the text for strtod.
    for (ssize_t n; got + 1 < sizeof text && (n = read(out[0], text + got, sizeof text - 1 - got)) > 0;) {
        got += static_cast<std::size_t>(n);
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    // got == 0 catches a child that exits with 0 but prints nothing, which strtod would turn into
    // a time of 0 seconds.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got == 0) {
        std::fprintf(stderr, "the %s run failed\n", w.name);
        std::exit(1);
    }
    return {std::strtod(text, nullptr), usage.ru_maxrss};
}

// A file that cannot be opened counts as different. fread fills a whole chunk unless the file
// ends, so unequal lengths show as na != nb, and memcmp runs only on equal counts.
bool same_contents(const std::string& a, const std::string& b) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa != nullptr && fb != nullptr;
    std::vector<char> ca(1 << 16), cb(1 << 16);
    while (same) {
        const std::size_t na = std::fread(ca.data(), 1, ca.size(), fa);
        const std::size_t nb = std::fread(cb.data(), 1, cb.size(), fb);
        same = na == nb && std::memcmp(ca.data(), cb.data(), na) == 0;
        if (na == 0) break;
    }
    if (fa != nullptr) std::fclose(fa);
    if (fb != nullptr) std::fclose(fb);
    return same;
}

// Gives -1 for a file that cannot be opened; no expected size equals that, so main's check reports
// a missing file as well.
long file_size(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// Sorts a copy, so the caller's order stays. v must not be empty, which main ensures by refusing
// repetitions below 1. {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int usage() {
    std::fprintf(stderr,
                 "usage: file_throughput [--records N] [--repetitions R] [--memory-records M] [--inputs NAME] "
                 "[--dir D] [--before PROGRAM]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The six arguments that spawn_run builds. This has to come before the flag loop, which would
    // refuse --child as unknown.
    if (argc == 6 && std::string_view(argv[1]) == "--child") {
        const writer* w = writer_named(argv[2]);
        if (w == nullptr) return usage();
        return run_child(*w, argv[3], std::strtoll(argv[4], nullptr, 10), argv[5]);
    }
    std::int64_t records = 10000000;
    std::int64_t memory_records = 1000000;
    int repetitions = 5;
    std::string input_name = "uniform";
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the paths would begin with "/" and the files
    // would go to the root directory.
    std::string dir = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
    const char* before = nullptr;
    // Flags come in pairs. A last flag without its value is not reached here but makes argc even,
    // which the check after the loop refuses. A count that is not a number parses as 0 and is
    // refused there too.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--records") {
            records = std::strtoll(argv[i + 1], nullptr, 10);
        } else if (flag == "--repetitions") {
            repetitions = std::atoi(argv[i + 1]);
        } else if (flag == "--memory-records") {
            memory_records = std::strtoll(argv[i + 1], nullptr, 10);
        } else if (flag == "--inputs") {
            input_name = argv[i + 1];
        } else if (flag == "--dir") {
            dir = argv[i + 1];
        } else if (flag == "--before") {
            before = argv[i + 1];
        } else {
            return usage();
        }
    }
    if (argc % 2 != 1 || records < 1 || memory_records < 1 || repetitions < 1) return usage();
    rows_of(input_name);  // fails early on an unknown name
    const char* self = "/proc/self/exe";

    std::vector<writer> runs(std::begin(writers), std::end(writers));
    // The other build's writer goes last, so the indexes of the table stay as they are and count -
    // 1 finds it later.
    if (before != nullptr) {
        runs.push_back(before_writer);
        runs.back().program = before;
    }
    const std::size_t count = runs.size();
    std::vector<std::vector<double>> seconds(count);
    std::vector<std::vector<double>> peaks(count);
    std::vector<long> peak_at_memory_records(count);
    // These runs serve the memory column only, so their times are dropped.
    for (std::size_t k = 0; k < count; ++k) {
        const std::string path = file_path(dir, k);
        peak_at_memory_records[k] = spawn_run(self, runs[k], path, memory_records, input_name).peak_kib;
        unlink(path.c_str());
    }
    const std::size_t reference_index = 3;  // the fixedtext writers come first, then the reference
    for (int rep = 0; rep < repetitions; ++rep) {
        // Interleaved, and each repetition starts with another writer, so that no writer always
        // follows the same one.
        for (std::size_t j = 0; j < count; ++j) {
            // With nine writers, repetition 0 runs 0 to 8, and repetition 1 runs 1 to 8 and then
            // 0.
            const std::size_t k = (j + static_cast<std::size_t>(rep)) % count;
            const std::string path = file_path(dir, k);
            const run_result result = spawn_run(self, runs[k], path, records, input_name);
            seconds[k].push_back(result.seconds);
            peaks[k].push_back(static_cast<double>(result.peak_kib));
            // In repetition 0 all files exist at once: at the default of 10000000 records, nine
            // files of 370 MB take about 3.3 GB in dir.
            if (rep > 0) unlink(path.c_str());
        }
        if (rep == 0) {
            // The first repetition keeps its files for the checks.
            for (std::size_t k = 0; k < count; ++k) {
                const long size = file_size(file_path(dir, k));
                if (size != static_cast<long>(static_cast<std::size_t>(records) * record_bytes)) {
                    std::fprintf(stderr, "%s wrote %ld bytes, not %lld\n", runs[k].label, size,
                                 static_cast<long long>(static_cast<std::size_t>(records) * record_bytes));
                    return 1;
                }
            }
            for (std::size_t k = 0; k < count; ++k) {
                if (std::string_view(runs[k].name).starts_with("fixedtext") &&
                    !same_contents(file_path(dir, k), file_path(dir, reference_index))) {
                    std::fprintf(stderr, "the files of %s and of the reference differ\n", runs[k].label);
                    return 1;
                }
            }
            for (std::size_t k = 0; k < count; ++k) unlink(file_path(dir, k).c_str());
        }
    }

    const double bytes = static_cast<double>(records) * record_bytes;
    const double fixedtext_median = median(seconds[0]);
    std::printf("%lld records of (3F12.6), %s inputs, %d interleaved repetitions, %.1f MB per file\n",
                static_cast<long long>(records), input_name.c_str(), repetitions, bytes / 1e6);
    std::printf("%-42s %9s %9s %9s %7s %10s %14s %11s %11s\n", "writer", "MB/s", "min MB/s", "max MB/s", "spread",
                "ns/record", "vs fixedtext", "peak KiB", "peak KiB");
    std::printf("%-42s %9s %9s %9s %7s %10s %14s %11s %11s\n", "", "median", "", "", "", "median", "(its speed /)",
                ("@" + std::to_string(memory_records)).c_str(), ("@" + std::to_string(records)).c_str());
    for (std::size_t k = 0; k < count; ++k) {
        const double m = median(seconds[k]);
        // The longest time is the lowest speed, so min MB/s comes from *slowest. With the default
        // count, a median of 2 s gives 370 / 2 = 185 MB/s and 200 ns per record; against a
        // fixedtext median of 1 s the ratio is 0.50x.
        const auto [fastest, slowest] = std::minmax_element(seconds[k].begin(), seconds[k].end());
        std::printf("%-42s %9.1f %9.1f %9.1f %6.1f%% %10.1f %13.2fx %11ld %11.0f\n", runs[k].label, bytes / m / 1e6,
                    bytes / *slowest / 1e6, bytes / *fastest / 1e6, 100.0 * (*slowest - *fastest) / m,
                    m / static_cast<double>(records) * 1e9, fixedtext_median / m, peak_at_memory_records[k],
                    median(peaks[k]));
    }
    if (before != nullptr) {
        const double before_median = median(seconds[count - 1]);
        std::printf("throughput over --before: %.2fx with the 8 KiB buffer, %.2fx with the 64 KiB buffer\n",
                    before_median / fixedtext_median, before_median / median(seconds[1]));
    }
    return 0;
}

// SPDX-License-Identifier: MIT
// file_reading [--records N] [--repetitions R] [--dir D]
//
// Writes N records of "(I5,3F12.6)" with the library (default 10^7), then reads the whole file R
// times (default 5) through input_file into an int and three doubles, and prints MB/s and ns per
// record (median, min, max, spread) and the storage allocations made while reading: the format
// cache and the file's buffer once per file, none per record. Every pass must read back the same
// values, and the first records the very values written.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "fixedtext/fixedtext.hpp"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr const char* row_format = "(I5,3F12.6)";
constexpr std::size_t record_bytes = 5 + 3 * 12 + 1;

struct options {
    std::uint64_t records = 10'000'000;
    int repetitions = 5;
    std::string dir = "/tmp";
};

options parse(int argc, char** argv) {
    options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--records") o.records = std::strtoull(argv[i + 1], nullptr, 10);
        if (name == "--repetitions") o.repetitions = std::atoi(argv[i + 1]);
        if (name == "--dir") o.dir = argv[i + 1];
    }
    return o;
}

struct row {
    int n;
    double x, y, z;
};

row row_at(std::mt19937_64& draw, std::uint64_t i) {
    std::uniform_real_distribution<double> value(-1000, 1000);
    const double x = value(draw);
    const double y = value(draw);
    const double z = value(draw);
    return {static_cast<int>(i % 100000), x, y, z};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const options o = parse(argc, argv);
    const std::string path = o.dir + "/fixedtext-file-reading-" + std::to_string(::getpid()) + ".txt";
    std::mt19937_64 draw(25);
    {
        fixedtext::output_file out{path, fixedtext::file_options{.sync_at_close = false, .buffer_size = 1 << 16}};
        for (std::uint64_t i = 0; i < o.records; ++i) {
            const row r = row_at(draw, i);
            out.write(row_format, r.n, r.x, r.y, r.z);
        }
    }
    const double megabytes = static_cast<double>(o.records * record_bytes) / 1e6;

    std::vector<double> seconds;
    std::uint64_t first_sum = 0;
    std::uint64_t read_allocations = 0;
    bool same = true;
    for (int k = 0; k < o.repetitions; ++k) {
        const std::uint64_t before = allocations.load();
        const auto start = std::chrono::steady_clock::now();
        fixedtext::input_file in{path};
        int n = 0;
        double x = 0, y = 0, z = 0;
        std::uint64_t sum = 0;
        std::uint64_t count = 0;
        while (in.read(row_format, n, x, y, z)) {
            std::uint64_t bits[3];
            std::memcpy(&bits[0], &x, 8);
            std::memcpy(&bits[1], &y, 8);
            std::memcpy(&bits[2], &z, 8);
            sum += static_cast<std::uint64_t>(n) ^ bits[0] ^ (bits[1] << 1) ^ (bits[2] << 2);
            ++count;
        }
        const auto end = std::chrono::steady_clock::now();
        read_allocations = allocations.load() - before;
        seconds.push_back(std::chrono::duration<double>(end - start).count());
        if (count != o.records) same = false;
        if (k == 0) first_sum = sum;
        if (sum != first_sum) same = false;
    }
    // The first records are what was written, to the digits the format keeps.
    std::mt19937_64 again(25);
    fixedtext::input_file check{path};
    for (int i = 0; i < 1000 && static_cast<std::uint64_t>(i) < o.records; ++i) {
        const row written = row_at(again, static_cast<std::uint64_t>(i));
        row back{};
        check.read(row_format, back.n, back.x, back.y, back.z);
        if (fixedtext::format(row_format, back.n, back.x, back.y, back.z) !=
            fixedtext::format(row_format, written.n, written.x, written.y, written.z)) {
            same = false;
        }
    }
    std::remove(path.c_str());

    const double mid = median(seconds);
    const auto [least, most] = std::minmax_element(seconds.begin(), seconds.end());
    std::printf("file_reading: %llu records of %s (%.1f MB), %d passes\n", static_cast<unsigned long long>(o.records),
                row_format, megabytes, o.repetitions);
    std::printf("  MB/s median %.0f (min %.0f, max %.0f; spread %.1f%%)\n", megabytes / mid, megabytes / *most,
                megabytes / *least, 100.0 * (*most - *least) / mid);
    std::printf("  ns per record median %.1f\n", 1e9 * mid / static_cast<double>(o.records));
    std::printf("  allocations while reading a whole file: %llu\n", static_cast<unsigned long long>(read_allocations));
    std::printf("  values read back: %s\n", same ? "identical in every pass" : "DIFFERENT");
    return same ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// Threads writing through the library at once, run as a child process by tests/test_threads.cpp.
//
//   thread_probe stress RECORDS DIR  8 threads, each writing RECORDS records to the console, to
//                                    DIR/shared.txt (one channel for all) and to a file of its
//                                    own, closed and opened anew every 1000 records
//   thread_probe fail FAILING DIR    8 threads writing; the first FAILING of them (1 or 2) make a
//                                    failing statement at the same moment, after 2000 records
//
// A record of thread t, number i: "T" t " R" i and 30 letters of thread t, under one of two
// formats that edit it alike, so that the channels' format caches change hands too.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fixedtext/statements.hpp"

namespace {

using fixedtext::statement;

constexpr int thread_count = 8;
constexpr std::int32_t shared_unit = 10;
constexpr std::int32_t own_unit_base = 20;
constexpr int records_per_own_file = 1000;
constexpr int records_before_failure = 2000;

std::string payload(int t) { return std::string(30, static_cast<char>('a' + t)); }

void record(std::int32_t unit, int t, int i, const std::string& letters) {
    const statement s{.unit = unit, .source_label = "thread_probe", .line = 1000 + t};
    if (i % 2 == 0) {
        fixedtext::format_record(s, "(A,I2,A,I8,A,A)", {"T", t, " R", i, " ", std::string_view(letters)});
    } else {
        fixedtext::format_record(s, "(A,I2,A,I8,2A)", {"T", t, " R", i, " ", std::string_view(letters)});
    }
}

std::string own_file(const std::string& dir, int t, int generation) {
    return dir + "/t" + std::to_string(t) + "_" + std::to_string(generation) + ".txt";
}

void open_unit(std::int32_t unit, const std::string& name) {
    fixedtext::st_open({.unit = unit, .source_label = "thread_probe", .line = 1, .file_name = name});
}

void close_unit(std::int32_t unit) { fixedtext::st_close({.unit = unit, .source_label = "thread_probe", .line = 2}); }

void stress(int t, int records, const std::string& dir) {
    const std::string letters = payload(t);
    const std::int32_t own = own_unit_base + t;
    for (int i = 0; i < records; ++i) {
        if (i % records_per_own_file == 0) {
            if (i > 0) close_unit(own);
            open_unit(own, own_file(dir, t, i / records_per_own_file));
        }
        record(fixedtext::console_unit, t, i, letters);
        record(shared_unit, t, i, letters);
        record(own, t, i, letters);
    }
    close_unit(own);
}

int failing = 0;
std::atomic<int> ready{0};

// Writes until the process ends; a failing thread makes its failing statement (an integer
// descriptor given a text) once the other failing thread is there too.
void write_then_fail(int t, const std::string& dir) {
    const std::string letters = payload(t);
    const std::int32_t own = own_unit_base + t;
    open_unit(own, own_file(dir, t, 0));
    for (int i = 0;; ++i) {
        if (i == records_before_failure && t < failing) {
            ready.fetch_add(1);
            while (ready.load() < failing) std::this_thread::yield();
            fixedtext::format_record({.unit = own, .source_label = "thread_probe", .line = 2000 + t}, "(I8)",
                                     {std::string_view(letters)});
        }
        record(fixedtext::console_unit, t, i, letters);
        record(own, t, i, letters);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: thread_probe stress|fail COUNT DIR\n");
        return 100;
    }
    const std::string mode = argv[1];
    const int count = std::atoi(argv[2]);
    const std::string dir = argv[3];
    std::vector<std::thread> threads;
    if (mode == "stress") {
        open_unit(shared_unit, dir + "/shared.txt");
        for (int t = 0; t < thread_count; ++t) threads.emplace_back(stress, t, count, dir);
        for (std::thread& thread : threads) thread.join();
        close_unit(shared_unit);
        return 0;
    }
    if (mode == "fail") {
        failing = count;
        for (int t = 0; t < thread_count; ++t) threads.emplace_back(write_then_fail, t, dir);
        for (std::thread& thread : threads) thread.join();
        return 0;
    }
    std::fprintf(stderr, "thread_probe: unknown mode\n");
    return 100;
}

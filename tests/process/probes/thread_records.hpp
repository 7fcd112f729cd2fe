// SPDX-License-Identifier: MIT
// The records that tests/probes/thread_probe.cpp writes, and the checks of what came back.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/temporary_folder.hpp"

namespace thread_records {

inline constexpr int thread_count = 8;
inline constexpr int records_per_own_file = 1000;

inline const std::string thread_probe = std::string(FIXEDTEXT_BIN_DIR) + "/thread_probe";

// "T" t " R" i, then 30 letters of thread t: what "(A,I2,A,I8,A,A)" makes of the probe's items.
inline std::string record(int t, int i) {
    char head[32];
    std::snprintf(head, sizeof head, "T%2d R%8d ", t, i);
    std::string line(head);
    line.append(30, static_cast<char>('a' + t));
    line.push_back('\n');
    return line;
}

inline std::string records(int t, int first, int end) {
    std::string text;
    for (int i = first; i < end; ++i) text += record(t, i);
    return text;
}

// Splits content into the records of each thread, checking that every line is a whole record of
// one thread; in order of appearance. Adds a test failure for the first line that is not.
inline std::vector<std::vector<int>> numbers_by_thread(const std::string& content) {
    std::vector<std::vector<int>> numbers(thread_count);
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find('\n', start);
        const std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        int t = -1;
        int i = -1;
        if (std::sscanf(line.c_str(), "T%2d R%8d", &t, &i) != 2 || t < 0 || t >= thread_count || i < 0 ||
            line != record(t, i)) {
            ADD_FAILURE() << "not a whole record at byte " << start << ": '" << line.substr(0, 80) << "'";
            return numbers;
        }
        numbers[static_cast<std::size_t>(t)].push_back(i);
        start += line.size();
    }
    return numbers;
}

// The same of the file at path; a file that cannot be read is a failure.
inline std::vector<std::vector<int>> numbers_in_file(const std::string& path) {
    const std::optional<std::string> content = test_support::read_file(path);
    if (!content) {
        ADD_FAILURE() << "cannot read " << path;
        return std::vector<std::vector<int>>(thread_count);
    }
    return numbers_by_thread(*content);
}

// Every thread's records 0 .. count - 1, each once and in order.
inline void expect_all_in_order(const std::vector<int>& numbers, int count, const char* where, int t) {
    ASSERT_EQ(numbers.size(), static_cast<std::size_t>(count)) << where << ", thread " << t;
    for (int i = 0; i < count; ++i) {
        if (numbers[static_cast<std::size_t>(i)] != i) {
            ADD_FAILURE() << where << ", thread " << t << ": record " << i << " is "
                          << numbers[static_cast<std::size_t>(i)];
            return;
        }
    }
}

}  // namespace thread_records

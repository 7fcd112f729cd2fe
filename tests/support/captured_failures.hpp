// SPDX-License-Identifier: MIT
// Library failures caught inside the test process: every exit of the library comes back as a
// process_exit exception, and every report piece is kept as the library handed it over.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "failure/test_seam.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/source_location.hpp"

namespace captured_failures {

// The caller's file and line (the compiler's builtins where std::source_location is missing).
using call_site = fixedtext::source_location;

// Thrown by the exit hook in place of ending the process.
struct process_exit {
    int status;
};

// The report pieces since the seam was installed or the last start_over, one entry a piece.
inline std::vector<std::string> pieces;

// The pieces as one text, the way they would have reached standard error.
inline std::string report() {
    std::string text;
    for (const std::string& piece : pieces) text += piece;
    return text;
}

inline void keep_piece(std::string_view piece) { pieces.emplace_back(piece); }
[[noreturn]] inline void throw_exit(int status) { throw process_exit{status}; }

// Reports go to pieces and exits come back as process_exit, with no failure seen yet.
inline void install() {
    pieces.clear();
    fixedtext::test_seam::set_report_sink(keep_piece);
    fixedtext::test_seam::set_exit_hook(throw_exit);
    fixedtext::test_seam::reset_recursion_guard();
}

// Reports and exits go back to the process; the pieces stay for a last look.
inline void uninstall() {
    fixedtext::test_seam::set_exit_hook(nullptr);
    fixedtext::test_seam::set_report_sink(nullptr);
    fixedtext::test_seam::reset_recursion_guard();
}

// Forgets the pieces and clears the recursion mark, so that the next failure counts as a first.
inline void start_over() {
    pieces.clear();
    fixedtext::test_seam::reset_recursion_guard();
}

// Runs a call that must end in a library exit and gives back its exit status; -1, with a test
// failure at the caller's line, when the call returns.
template <typename Call>
int exit_status_of(Call&& call, call_site where = call_site::current()) {
    try {
        std::forward<Call>(call)();
    } catch (const process_exit& exit) {
        return exit.status;
    }
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << "the call returned instead of failing";
    return -1;
}

// A fixture whose tests run with the seam installed.
class fixture : public ::testing::Test {
protected:
    void SetUp() override { install(); }
    void TearDown() override { uninstall(); }
};

}  // namespace captured_failures

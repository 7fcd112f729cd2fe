// SPDX-License-Identifier: MIT
// Seam for tests and fuzzers only, not installed: library exits and failure reports caught inside
// the process, and what the channels' format caches did. It lives with the failure layer, which
// every layer may reach.
#pragma once

#include <cstdint>
#include <string_view>

namespace fixedtext::test_seam {

// When a hook is set, every exit of the library calls it instead of ending the process. The hook
// must not return (it may throw); if it does, the process ends.
using exit_hook = void (*)(int status);
void set_exit_hook(exit_hook hook);

// When set, report pieces go to the sink instead of standard error.
using report_sink = void (*)(std::string_view piece);
void set_report_sink(report_sink sink);

// Clears the recursion mark so that the next failure reports again.
void reset_recursion_guard();

// Record formats parsed by the channels' caches since the process began; a statement whose
// format a cache still holds parses nothing.
std::uint64_t format_parses();

// File channels connected from now on take records of at most longest characters (at least 1,
// at most and by default 2147483647), so that a fuzzer's records stay small.
void limit_file_records(std::int64_t longest);

// Statements of this thread that format_record served as a flat record (a plain list of F fields
// and singles, edited without format control).
std::uint64_t flat_statements_of_this_thread();

}  // namespace fixedtext::test_seam

// SPDX-License-Identifier: MIT
// A failure in the throwing mode: the report lines the process would have printed, collected into
// the exception instead of standard error.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fixedtext/failure_mode.hpp"

namespace fixedtext::detail {

// The mode a failing statement takes: the thread's own, or, outside the C++ interface, ending
// the process.
failure_mode statement_failure_mode() noexcept;

// Inside an interface_scope: the statement is the C++ interface's, and its report takes the
// prefix set_report_prefix set.
bool inside_interface() noexcept;
// The prefix, copied into room (cut to its size) so that a report needs no storage of its own.
std::string_view interface_report_prefix(std::span<char> room) noexcept;

// While set, report pieces are appended here instead of being sent; null otherwise.
std::string* report_collector() noexcept;
void set_report_collector(std::string* collected) noexcept;

// Runs print with its pieces collected and makes the exception of them. Storage that cannot be
// had for it escapes as std::bad_alloc.
template <typename Print>
failure make_failure(std::int32_t code, int status, std::string_view message, Print& print) {
    std::string report;
    struct collecting {
        explicit collecting(std::string* to) noexcept { set_report_collector(to); }
        ~collecting() { set_report_collector(nullptr); }
    } guard(&report);
    print();
    return failure(code, status, message, report);
}

}  // namespace fixedtext::detail

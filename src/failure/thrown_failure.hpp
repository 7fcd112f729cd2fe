// SPDX-License-Identifier: MIT
// A failure in the throwing mode: the report lines the process would have printed, collected into
// the exception instead of standard error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fixedtext/failure_mode.hpp"

namespace fixedtext::detail {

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

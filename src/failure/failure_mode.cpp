// SPDX-License-Identifier: MIT
// The failure mode of each thread and the exception that the throwing mode raises.
#include "fixedtext/failure_mode.hpp"

#include "failure/thrown_failure.hpp"

namespace fixedtext {

namespace {

thread_local failure_mode mode_of_thread = failure_mode::end_process;
thread_local std::string* collector_of_thread = nullptr;

// The failure's own text is its first line; a format failure's excerpt and caret follow it.
std::string_view first_line(std::string_view text) { return text.substr(0, text.find('\n')); }

}  // namespace

failure_mode set_failure_mode(failure_mode mode) noexcept {
    const failure_mode before = mode_of_thread;
    mode_of_thread = mode;
    return before;
}

failure_mode current_failure_mode() noexcept { return mode_of_thread; }

failure::failure(std::int32_t code, int status, std::string_view message, const std::string& report)
    : std::runtime_error(report),
      code_(code),
      status_(status),
      message_(std::make_shared<const std::string>(first_line(message))) {}

namespace detail {
std::string* report_collector() noexcept { return collector_of_thread; }
void set_report_collector(std::string* collected) noexcept { collector_of_thread = collected; }
}  // namespace detail

}  // namespace fixedtext

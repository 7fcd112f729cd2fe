// SPDX-License-Identifier: MIT
// The failure mode of each thread, the process-wide default of the C++ interface, its report
// prefix, and the exception that the throwing mode raises.
#include "fixedtext/failure_mode.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "failure/thrown_failure.hpp"

namespace fixedtext {

namespace {

// Kept as an int8_t and not a failure_mode, so that it can also hold no_thread_mode, which says
// the thread has chosen nothing.
thread_local std::int8_t mode_of_thread = detail::no_thread_mode;
thread_local bool inside_interface_of_thread = false;
thread_local std::string* collector_of_thread = nullptr;
std::atomic<failure_mode> default_mode{failure_mode::throw_exception};

// The prefix is read only while a failure is reported, so a lock costs no statement anything.
std::mutex prefix_lock;
// Both callers hold prefix_lock for as long as they use the reference. The string is built on the
// first call, so static initialisation order does not matter.
std::string& prefix_of_interface() {
    static std::string prefix = "fixedtext: ";
    return prefix;
}

}  // namespace

failure_mode set_failure_mode(failure_mode mode) noexcept {
    // This is the mode in effect, not the raw thread value: a thread without its own mode gets the
    // default back, and setting that again makes it the thread's own.
    const failure_mode before = current_failure_mode();
    mode_of_thread = static_cast<std::int8_t>(mode);
    return before;
}

failure_mode set_default_failure_mode(failure_mode mode) noexcept { return default_mode.exchange(mode); }

failure_mode current_failure_mode() noexcept {
    return mode_of_thread == detail::no_thread_mode ? default_mode.load(std::memory_order_relaxed)
                                                    : static_cast<failure_mode>(mode_of_thread);
}

std::string set_report_prefix(std::string_view prefix) {
    const std::lock_guard<std::mutex> held(prefix_lock);
    std::string before = std::move(prefix_of_interface());
    prefix_of_interface() = prefix;
    return before;
}

failure::failure(std::int32_t code, int status, std::string_view message, const std::string& report)
    : std::runtime_error(report),
      code_(code),
      status_(status),
      message_(std::make_shared<const std::string>(message)) {}

namespace detail {

// Unlike set_failure_mode, this takes and returns the raw value, so no_thread_mode survives a save
// and restore.
std::int8_t exchange_thread_mode(std::int8_t mode) noexcept {
    const std::int8_t before = mode_of_thread;
    mode_of_thread = mode;
    return before;
}

failure_mode statement_failure_mode() noexcept {
    // default_mode is not consulted here: a thread with no mode ends the process even while the
    // default is throw_exception.
    return mode_of_thread == no_thread_mode ? failure_mode::end_process : static_cast<failure_mode>(mode_of_thread);
}

// Scopes nest, since each keeps the values it found: an inner scope saves true for the flag, and
// its end leaves the outer one still marked.
interface_scope::interface_scope(failure_mode mode) noexcept
    : mode_before_(exchange_thread_mode(static_cast<std::int8_t>(mode))),
      inside_before_(std::exchange(inside_interface_of_thread, true)) {}

interface_scope::~interface_scope() {
    // Both values are thread-local, so a scope must end on the thread that began it.
    mode_of_thread = mode_before_;
    inside_interface_of_thread = inside_before_;
}

bool inside_interface() noexcept { return inside_interface_of_thread; }

std::string_view interface_report_prefix(std::span<char> room) noexcept {
    const std::lock_guard<std::mutex> held(prefix_lock);
    const std::string& prefix = prefix_of_interface();
    // A prefix longer than room is cut, not refused: "fixedtext: " in 8 bytes gives "fixedtex". No
    // terminator is written; the returned view carries the length.
    const std::size_t length = std::min(prefix.size(), room.size());
    std::memcpy(room.data(), prefix.data(), length);
    return {room.data(), length};
}

std::string* report_collector() noexcept { return collector_of_thread; }
// The string is not owned. make_failure points this at a local string and sets null before that
// string is gone.
void set_report_collector(std::string* collected) noexcept { collector_of_thread = collected; }
}  // namespace detail

}  // namespace fixedtext

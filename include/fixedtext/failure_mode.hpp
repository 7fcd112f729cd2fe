// SPDX-License-Identifier: MIT
/// @file
/// What a failing statement does: end the process (the default) or throw fixedtext::failure.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fixedtext {

/// How a failing statement ends.
enum class failure_mode : std::uint8_t {
    /// The report goes to standard error and the process ends with the status of the failure,
    /// after every channel is written out and closed. The default, and what the programs use.
    end_process,
    /// fixedtext::failure is thrown instead. Nothing is printed and the process goes on; the
    /// record that failed is dropped whole, records completed before it stay. An internal failure
    /// of the library (status 3) and the failures on the way out of the process still end it.
    throw_exception,
};

/// Sets the failure mode of the calling thread for every statement that has no mode of its own
/// (format_record, format, format_to, the channel operations) and gives back the one it replaces.
/// Each thread starts in failure_mode::end_process. Thread-safe: the setting is per thread.
failure_mode set_failure_mode(failure_mode mode) noexcept;

/// The failure mode of the calling thread.
failure_mode current_failure_mode() noexcept;

/// Sets the calling thread's failure mode for the lifetime of the object and restores the one
/// before it at the end of the scope, also when the scope is left by an exception.
class scoped_failure_mode {
public:
    /// Switches the calling thread to mode.
    explicit scoped_failure_mode(failure_mode mode) noexcept : before_(set_failure_mode(mode)) {}
    /// Restores the mode that was set before the constructor ran.
    ~scoped_failure_mode() { set_failure_mode(before_); }
    scoped_failure_mode(const scoped_failure_mode&) = delete;
    scoped_failure_mode& operator=(const scoped_failure_mode&) = delete;

private:
    failure_mode before_;
};

/// A failing statement under failure_mode::throw_exception.
///
/// what() holds the report lines that end_process would have printed on standard error, each
/// ended by LF (the locus line when the statement has one, then "Tabrix runtime error: ..."), so
/// that a program can print them itself. Copying never throws.
class failure : public std::runtime_error {
public:
    /// code: the failure code (fixedtext::failure_code, 0 for a failure without a statement);
    /// status: the exit status end_process would have given; message: the failure's text;
    /// report: the report lines.
    failure(std::int32_t code, int status, std::string_view message, const std::string& report);

    /// The failure code: end_of_record_failure, os_failure, bad_option_failure,
    /// already_open_failure, format_failure_code or action_failure; 0 for a failure that has no
    /// statement (a negative storage size).
    std::int32_t code() const noexcept { return code_; }
    /// The exit status the process would have ended with: 2 for a failing statement, 1 when
    /// storage could not be had.
    int status() const noexcept { return status_; }
    /// The text of the failure without locus or prefix, e.g. "Unexpected end of format string";
    /// a format failure carries its excerpt and caret lines after the message.
    const std::string& message() const noexcept { return *message_; }

private:
    std::int32_t code_;
    int status_;
    std::shared_ptr<const std::string> message_;  // shared, so that a copy cannot fail
};

}  // namespace fixedtext

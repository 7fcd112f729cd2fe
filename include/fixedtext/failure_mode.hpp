// SPDX-License-Identifier: MIT
/// @file
/// What a failing statement does, and the fixedtext::failure it throws.
///
/// It throws fixedtext::failure (the default of the C++ interface: format, format_to, print,
/// output_file) or ends the process (the default of the statement interface, st_open,
/// format_record and st_close, that the programs use).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fixedtext/export.hpp"

namespace fixedtext {

/// The failure codes of a failing statement.
enum failure_code : std::int32_t {
    end_of_record_failure = -2,   ///< a record or a text buffer too small: "End of record"
    end_of_file_failure = -1,     ///< an input statement asked for a record beyond the last
    os_failure = 5000,            ///< the system refused: its description of the error
    bad_option_failure = 5002,    ///< a bad unit number, or a unit not connected
    already_open_failure = 5004,  ///< the file is connected to another channel
    format_failure_code = 5006,   ///< a record format or an item that does not suit it
    action_failure = 5007,        ///< a write to a channel connected for reading
    read_value_failure = 5010,    ///< an input field that holds no value of its target's type
    /// A run-time failure without a statement (fail_runtime) carries no code of its own.
    no_statement_failure = 0,
};

/// The exit statuses of the process.
enum exit_status : int {
    exit_success = 0,            ///< the main sequence returned
    exit_os_failure = 1,         ///< storage could not be had
    exit_runtime_failure = 2,    ///< a failing statement
    exit_internal_failure = 3,   ///< a state the library never produces
    exit_recursive_failure = 4,  ///< a second failure while a failure was being reported
};

/// How a failing statement ends.
enum class failure_mode : std::uint8_t {
    /// The report goes to standard error and the process ends with the failure's status. Every
    /// channel is written out and closed first. What the statement interface does unless
    /// the thread sets a mode of its own.
    end_process,
    /// fixedtext::failure is thrown instead. Nothing is printed and the process goes on; the
    /// record that failed is dropped whole, records completed before it stay. An internal failure
    /// of the library (status 3) and the failures on the way out of the process still end it.
    /// What the C++ interface does unless the thread or the process sets another mode.
    throw_exception,
};

/// Sets the failure mode of the calling thread. It holds for every statement that has no mode of
/// its own (format, format_to, print, format_record, the channel operations), the statement
/// interface's among them; gives back the mode the C++ interface had on this thread before.
/// Thread-safe: the setting is per thread.
FIXEDTEXT_API failure_mode set_failure_mode(failure_mode mode) noexcept;

/// Sets the process-wide failure mode of the C++ interface. It holds on threads that set none of
/// their own (failure_mode::throw_exception until then); gives back the one it replaces. The
/// statement interface keeps ending the process on those threads. Thread-safe.
FIXEDTEXT_API failure_mode set_default_failure_mode(failure_mode mode) noexcept;

/// The failure mode of the C++ interface on the calling thread.
///
/// It is the thread's own, or the process-wide default.
FIXEDTEXT_API failure_mode current_failure_mode() noexcept;

namespace detail {
// The thread's own setting, or no_thread_mode; what scoped_failure_mode saves and restores.
inline constexpr std::int8_t no_thread_mode = -1;
FIXEDTEXT_API std::int8_t exchange_thread_mode(std::int8_t mode) noexcept;
}  // namespace detail

/// Sets the calling thread's failure mode for the lifetime of the object. The setting before it
/// comes back at the end of the scope, also when the scope is left by an exception.
class scoped_failure_mode {
public:
    /// Switches the calling thread to mode.
    explicit scoped_failure_mode(failure_mode mode) noexcept
        : before_(detail::exchange_thread_mode(static_cast<std::int8_t>(mode))) {}
    /// Restores the setting that was in force before the constructor ran.
    ~scoped_failure_mode() { detail::exchange_thread_mode(before_); }
    /// Not copyable: one object restores one setting.
    scoped_failure_mode(const scoped_failure_mode&) = delete;
    /// Not assignable, as it is not copyable.
    scoped_failure_mode& operator=(const scoped_failure_mode&) = delete;

private:
    std::int8_t before_;
};

namespace detail {
// For its lifetime, the calling thread's statements are the C++ interface's, in mode: their
// reports and failures take the report prefix.
class FIXEDTEXT_API interface_scope {
public:
    explicit interface_scope(failure_mode mode) noexcept;
    ~interface_scope();
    interface_scope(const interface_scope&) = delete;
    interface_scope& operator=(const interface_scope&) = delete;

private:
    std::int8_t mode_before_;
    bool inside_before_;
};
}  // namespace detail

/// Sets the text before a failure's message in the C++ interface's reports. It also starts the
/// what() of its failures ("fixedtext: " until then), e.g. "my_tool: "; gives back the one it
/// replaces. Reports show its first 80 bytes. The statement interface's reports keep their own
/// prefix. Thread-safe.
FIXEDTEXT_API std::string set_report_prefix(std::string_view prefix);

/// A failing statement under failure_mode::throw_exception.
///
/// what() holds the report lines that end_process would have printed on standard error, each
/// ended by LF (the locus line when the statement has one, then the report prefix and the
/// message: "fixedtext: ..." from the C++ interface), so that a program can print them itself.
/// Copying never throws.
class FIXEDTEXT_API failure : public std::runtime_error {
public:
    /// A failure of its code, status, message and report lines. code is the failure code
    /// (fixedtext::failure_code, 0 for a failure without a statement); status the exit status
    /// end_process would have given; message the failure's text; report the report lines.
    failure(std::int32_t code, int status, std::string_view message, const std::string& report);

    /// The failure code. It is end_of_record_failure, end_of_file_failure, os_failure,
    /// bad_option_failure, already_open_failure, format_failure_code, action_failure or
    /// read_value_failure; 0 for a failure that has no statement (a negative storage size).
    std::int32_t code() const noexcept { return code_; }
    /// The exit status the process would have ended with.
    ///
    /// It is 2 for a failing statement, 1 when storage could not be had.
    int status() const noexcept { return status_; }
    /// The text of the failure without locus or prefix, e.g. "File 'x' does not exist". A format
    /// failure is three lines, as its report shows them: the message ("Unexpected end of format
    /// string"), the excerpt of the format ("(I5"), and a caret under the place that failed
    /// ("   ^"), separated by LF, with no LF after the caret.
    const std::string& message() const noexcept { return *message_; }

private:
    std::int32_t code_;
    int status_;
    std::shared_ptr<const std::string> message_;  // shared, so that a copy cannot fail
};

}  // namespace fixedtext

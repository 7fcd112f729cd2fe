// SPDX-License-Identifier: MIT
/// @file
/// Failure reports on standard error and the exit statuses of the process. None of the entries
/// returns: under the calling thread's failure_mode::end_process (the default) they report and
/// end the process; under failure_mode::throw_exception they throw fixedtext::failure carrying
/// the same report lines, and nothing is printed.
#pragma once

#include <cstdint>
#include <string_view>

#include "fixedtext/statement.hpp"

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

/// A failing statement: locus line (when the statement has a source label), then
/// "Tabrix runtime error: <text>", exit status 2. The text is the code's standard text; for
/// os_failure, the system's description of errno. Storage that ran out (os_failure with errno
/// ENOMEM) is reported as fail_os("Memory allocation failed") does, here and in the two below.
[[noreturn]] void fail_statement(const statement& s, std::int32_t code);
/// The same with a message of its own as the text.
[[noreturn]] void fail_statement(const statement& s, std::int32_t code, std::string_view message);
/// As above, with the system's description of error_number as the message (code os_failure).
[[noreturn]] void fail_statement_errno(const statement& s, int error_number);

/// What a write-out that the system refused cost the connection.
struct write_loss {
    /// The first completed record that never reached the file. Records are numbered from 1 at
    /// the connection's first record; 0 when none was lost.
    std::uint64_t first_record = 0;
    std::uint64_t last_record = 0;  ///< the last record that never reached the file; 0 when none
    /// The file ends in part of a record that could not be cut away.
    bool partial_record_left = false;
    /// The write-out failed before this statement, which the connection refuses for that reason.
    bool refused_earlier = false;
};

/// A write-out the system refused: as fail_statement_errno, with notes on the failure line that
/// name the records lost, a file left ending in part of a record, or a refusal for an earlier
/// failure ("No space left on device (records 590 to 623 were not written)").
[[noreturn]] void fail_refused_write(const statement& s, int error_number, const write_loss& lost);

/// Storage that could not be obtained: "Operating system error: ..." and the message; status 1.
[[noreturn]] void fail_os(std::string_view message);

/// A run-time failure without a statement: printf-style message; status 2.
[[noreturn]] void fail_runtime(const char* message_format, ...);

/// Ends the process with status; close_all_channels runs on the way out. A failure in a second
/// thread while a first one is ending the process reports nothing and waits; the process then ends
/// with status 4 once the first report is whole and every channel is closed. Whatever the failure
/// mode: this is the way out itself.
[[noreturn]] void exit_process(int status);

/// The standard text of a failure code ("Unknown error code" for any other). Never fails.
std::string_view failure_code_text(std::int32_t code);

}  // namespace fixedtext

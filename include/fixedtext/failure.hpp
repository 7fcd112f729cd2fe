// SPDX-License-Identifier: MIT
/// @file
/// The statement interface's failures: reports on standard error and the end of the process. None
/// of the entries returns: under the calling thread's failure_mode::end_process (the default of
/// the statement interface) they report and end the process; under failure_mode::throw_exception
/// they throw fixedtext::failure carrying the same report lines, and nothing is printed. The codes
/// and exit statuses are in failure_mode.hpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "fixedtext/export.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

/// Reports a failing statement and ends the process with status 2.
///
/// The report is a locus line (when the statement has a source label), then
/// "Tabrix runtime error: <text>". The text is the code's standard text; for
/// os_failure, the system's description of errno. Storage that ran out (os_failure with errno
/// ENOMEM) is reported as fail_os("Memory allocation failed") does, here and in the two below.
[[noreturn]] FIXEDTEXT_API void fail_statement(const statement& s, std::int32_t code);
/// The same with a message of its own as the text.
[[noreturn]] FIXEDTEXT_API void fail_statement(const statement& s, std::int32_t code, std::string_view message);
/// As above, with the system's description of error_number as the message (code os_failure).
[[noreturn]] FIXEDTEXT_API void fail_statement_errno(const statement& s, int error_number);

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

/// Reports a write-out the system refused, as fail_statement_errno does, with notes.
///
/// The notes on the failure line name the records lost, a file left ending in part of a record, or a refusal for an
/// earlier failure ("No space left on device (records 590 to 623 were not written)").
[[noreturn]] FIXEDTEXT_API void fail_refused_write(const statement& s, int error_number, const write_loss& lost);

/// Storage that could not be obtained: "Operating system error: ..." and the message; status 1.
[[noreturn]] FIXEDTEXT_API void fail_os(std::string_view message);

/// A run-time failure without a statement: printf-style message; status 2.
[[noreturn]] FIXEDTEXT_API void fail_runtime(const char* message_format, ...);

/// Ends the process with status; close_all_channels runs on the way out. A failure in a second
/// thread while a first one is ending the process reports nothing and waits; the process then ends
/// with status 4 once the first report is whole and every channel is closed. Whatever the failure
/// mode: this is the way out itself.
[[noreturn]] FIXEDTEXT_API void exit_process(int status);

/// The standard text of a failure code ("Unknown error code" for any other). Never fails.
FIXEDTEXT_API std::string_view failure_code_text(std::int32_t code);

}  // namespace fixedtext

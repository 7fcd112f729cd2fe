// Failure reports on standard error and the exit statuses of the process. None of these returns.
#pragma once

#include <cstdint>
#include <string_view>

#include "fixedtext/statement.hpp"

namespace fixedtext {

enum failure_code : std::int32_t {
    end_of_record_failure = -2,
    os_failure = 5000,
    bad_option_failure = 5002,
    already_open_failure = 5004,
    format_failure_code = 5006,
    action_failure = 5007,
    // A run-time failure without a statement (fail_runtime) carries no code of its own.
    no_statement_failure = 0,
};

enum exit_status : int {
    exit_success = 0,
    exit_os_failure = 1,
    exit_runtime_failure = 2,
    exit_internal_failure = 3,
    exit_recursive_failure = 4,
};

// A failing statement: locus line (when the statement has a source label), then
// "Tabrix runtime error: <text>", exit status 2. The text is the code's standard text; for
// os_failure, the system's description of errno.
[[noreturn]] void fail_statement(const statement& s, std::int32_t code);
// The same with a message of its own as the text.
[[noreturn]] void fail_statement(const statement& s, std::int32_t code, std::string_view message);
// As above, with the system's description of error_number as the message.
[[noreturn]] void fail_statement_errno(const statement& s, int error_number);

// Storage that could not be obtained: "Operating system error: ..." and the message; status 1.
[[noreturn]] void fail_os(std::string_view message);

// A run-time failure without a statement: printf-style message; status 2.
[[noreturn]] void fail_runtime(const char* message_format, ...);

// Ends the process with status; close_all_channels runs on the way out.
[[noreturn]] void exit_process(int status);

// The standard text of a failure code ("Unknown error code" for any other).
std::string_view failure_code_text(std::int32_t code);

}  // namespace fixedtext

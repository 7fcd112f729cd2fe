// SPDX-License-Identifier: MIT
// One input statement: a parsed record format walked over records, each field read into its
// target. The records come from a record_input: a text for scan, a file for input_file.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fixedtext/source_location.hpp"
#include "fixedtext/statement.hpp"
#include "fixedtext/target.hpp"

namespace fixedtext {

class format_cache;

namespace detail {

/// The records an input statement reads, one at a time.
class record_input {
public:
    /// The next record without its LF (nor a CR before the LF); false when none is left. The
    /// record stays valid until the next call.
    virtual bool next_record(std::string_view& record) = 0;
    /// The number of the record last given, counted from 1.
    std::int64_t record_number = 0;

protected:
    record_input() = default;
    ~record_input() = default;
    record_input(const record_input&) = default;
    record_input& operator=(const record_input&) = default;
};

/// When no record is left at the start of the statement.
enum class at_first_record : std::uint8_t {
    end_of_file,   ///< the "End of file" failure (scan)
    return_false,  ///< nothing read, false given back (input_file::read)
};

/// The statement record of an input statement written at where, for its failure report.
statement input_statement_at(const source_location& where);

/// Reads targets under record_format from records (the format's parse taken from formats).
/// Returns false only when no record is left at the start and first says so. Fails the
/// statement written at where (failures of the format, of a field, "End of file") under the
/// calling thread's failure mode.
bool read_statement(record_input& records, format_cache& formats, std::string_view record_format,
                    const source_location& where, std::span<const target> targets, at_first_record first);

}  // namespace detail

}  // namespace fixedtext

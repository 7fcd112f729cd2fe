// SPDX-License-Identifier: MIT
// scan: an input statement over the records of a text, its parsed formats kept per thread.
#include "fixedtext/scan.hpp"

#include "fixedtext/failure_mode.hpp"
#include "notation/format_cache.hpp"
#include "reading/input_statement.hpp"
#include "reading/text_records.hpp"

namespace fixedtext::detail {

std::size_t scan_text(std::string_view text, std::string_view record_format, const source_location& where,
                      std::span<const target> targets) {
    const interface_scope in_interface(current_failure_mode());
    thread_local format_cache formats;
    text_records records(text);
    read_statement(records, formats, record_format, where, targets, at_first_record::end_of_file);
    return records.consumed();
}

}  // namespace fixedtext::detail

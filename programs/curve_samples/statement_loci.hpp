// SPDX-License-Identifier: MIT
// Where each statement of curve_samples stands in the program, as its failure reports name it
// ("At line 12 of file 06 (unit = 1, file = '06.dat')"): the source label and the line of every
// statement that opens, writes or closes a table.
#pragma once

#include <cstdint>
#include <string_view>

#include "fixedtext/statements.hpp"
#include "shared/program_basics.hpp"

namespace curve_samples {

struct statement_loci {
    std::string_view source_label;
    // The reference table "06.dat".
    std::int32_t open_reference;
    std::int32_t reference_record;
    std::int32_t close_reference;
    // The scaled table "06.exp".
    std::int32_t open_scaled;
    std::int32_t scaled_record;
    std::int32_t close_scaled;
};

inline constexpr statement_loci loci{
    .source_label = "06",
    .open_reference = 8,
    .reference_record = 12,
    .close_reference = 14,
    .open_scaled = 16,
    .scaled_record = 21,
    .close_scaled = 23,
};

// The statement record of a statement on the file channel; file_name only for an open.
constexpr fixedtext::statement on_file(std::int32_t line, std::string_view file_name = {}) {
    return {.unit = shared::file_unit, .source_label = loci.source_label, .line = line, .file_name = file_name};
}

}  // namespace curve_samples

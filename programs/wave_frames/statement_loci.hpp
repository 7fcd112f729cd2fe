// SPDX-License-Identifier: MIT
// Where each statement of wave_frames stands in the program, as its failure reports name it
// ("At line 33 of file 30 (unit = 1, file = '30.dat')"): the source label and the line of every
// statement that writes, opens or closes.
#pragma once

#include <cstdint>
#include <string_view>

#include "fixedtext/statements.hpp"
#include "shared/program_basics.hpp"

namespace wave_frames {

struct statement_loci {
    std::string_view source_label;
    // The frame loop and "30.dat".
    std::int32_t progress_record;
    std::int32_t open_samples;
    std::int32_t sample_record;
    std::int32_t close_samples;
    // The plot script "30.plt": its eight records and the two texts put into the text buffer.
    std::int32_t open_script;
    std::int32_t terminal_record;
    std::int32_t frame_number_into_buffer;
    std::int32_t output_record;
    std::int32_t time_into_buffer;
    std::int32_t title_record;
    std::int32_t xlabel_record;
    std::int32_t ylabel_record;
    std::int32_t grid_record;
    std::int32_t plot_record;
    std::int32_t exit_record;
    std::int32_t close_script;
};

inline constexpr statement_loci loci{
    .source_label = "30",
    .progress_record = 26,
    .open_samples = 29,
    .sample_record = 33,
    .close_samples = 35,
    .open_script = 38,
    .terminal_record = 39,
    .frame_number_into_buffer = 40,
    .output_record = 41,
    .time_into_buffer = 42,
    .title_record = 43,
    .xlabel_record = 44,
    .ylabel_record = 45,
    .grid_record = 46,
    .plot_record = 47,
    .exit_record = 48,
    .close_script = 49,
};

// The statement records of the three destinations; file_name only for an open.
constexpr fixedtext::statement on_console(std::int32_t line) {
    return {.unit = fixedtext::console_unit, .source_label = loci.source_label, .line = line};
}
constexpr fixedtext::statement on_file(std::int32_t line, std::string_view file_name = {}) {
    return {.unit = shared::file_unit, .source_label = loci.source_label, .line = line, .file_name = file_name};
}
constexpr fixedtext::statement on_text_buffer(std::int32_t line) {
    return {.unit = fixedtext::internal_unit, .source_label = loci.source_label, .line = line};
}

}  // namespace wave_frames

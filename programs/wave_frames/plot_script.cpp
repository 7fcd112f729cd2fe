// SPDX-License-Identifier: MIT
#include "plot_script.hpp"

#include <array>
#include <string>
#include <string_view>

#include "fixedtext/statements.hpp"
#include "statement_loci.hpp"

namespace wave_frames {

// Writes the script record by record between one open and one close of the file channel. The frame
// number and then the time are edited into one small text buffer, trimmed and joined into their
// lines, so each must be used before the next edit overwrites it.
void write_plot_script(std::int32_t k, float t) {
    std::array<char, 12> text_buffer{};
    // A view, not a copy: it shows whatever the latest edit left in text_buffer.
    const std::string_view buffer_text(text_buffer.data(), text_buffer.size());

    fixedtext::st_open(on_file(loci.open_script, "30.plt"));
    fixedtext::write_text_record(on_file(loci.terminal_record), "set terminal png enhanced font 'Arial' 12");

    fixedtext::format_record(text_buffer, on_text_buffer(loci.frame_number_into_buffer), "(I8.8)", {k});
    {
        // Eight digits leave four of the twelve characters over; trimming them turns k = 7 into
        // 00000007 and the image name into 30_00000007.png.
        const std::string frame_digits = fixedtext::trim_text(buffer_text);
        const std::string output_line = fixedtext::join_text({"set output '30_", frame_digits, ".png'"});
        fixedtext::write_text_record(on_file(loci.output_record), output_line);
    }

    // Only trailing blanks go: the four leading blanks of the time field stay in the title.
    fixedtext::format_record(text_buffer, on_text_buffer(loci.time_into_buffer), "(F12.6)", {t});
    {
        const std::string time_field = fixedtext::trim_text(buffer_text);
        const std::string title_line = fixedtext::join_text({"set title 'Wykres y = f(x,t) dla t = ", time_field, "'"});
        fixedtext::write_text_record(on_file(loci.title_record), title_line);
    }

    fixedtext::write_text_record(on_file(loci.xlabel_record), "set xlabel 'os x [-]'");
    fixedtext::write_text_record(on_file(loci.ylabel_record), "set ylabel 'os y [-]'");
    fixedtext::write_text_record(on_file(loci.grid_record), "set grid");
    fixedtext::write_text_record(on_file(loci.plot_record), "plot '30.dat' notitle with lines lt 1");
    fixedtext::write_text_record(on_file(loci.exit_record), "exit gnuplot");
    // Closed before the caller launches gnuplot, which reads this file, and before the next frame
    // opens "30.dat" on the same channel.
    fixedtext::st_close(on_file(loci.close_script));
}

}  // namespace wave_frames

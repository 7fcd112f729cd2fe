/*
 * Builds the gnuplot commands for one frame as text records on unit 1, opened and closed within a
 * single call. The frame number and the time pass in turn through one character buffer, then are
 * trimmed and spliced into the output and title commands. The settings come before plot because
 * gnuplot draws with those in force at that moment.
 */
#include "plot_script.hpp"

#include <array>
#include <string>
#include <string_view>

#include "fixedtext/fixedtext.hpp"

namespace wave_frames {
namespace {

constexpr std::int32_t file_unit = 1;
constexpr std::string_view source_label = "30";

fixedtext::statement on_file(std::int32_t line) {
    return {.unit = file_unit, .source_label = source_label, .line = line};
}

fixedtext::statement on_text_buffer(std::int32_t line) {
    return {.unit = fixedtext::internal_unit, .source_label = source_label, .line = line};
}

}  // namespace

void write_plot_script(std::int32_t k, float t) {
    std::array<char, 12> text_buffer{};
    // Refers to the buffer without copying it, so it shows whatever the latest format_record call
    // left there.
    const std::string_view buffer_text(text_buffer.data(), text_buffer.size());

    fixedtext::st_open({.unit = file_unit, .source_label = source_label, .line = 38, .file_name = "30.plt"});
    fixedtext::write_text_record(on_file(39), "set terminal png enhanced font 'Arial' 12");

    // Zero-filled to eight digits: k = 7 gives 00000007 and the image 30_00000007.png, so names
    // sort in frame order.
    fixedtext::format_record(text_buffer, on_text_buffer(40), "(I8.8)", {k});
    {
        const std::string frame_digits = fixedtext::trim_text(buffer_text);
        const std::string output_line = fixedtext::join_text({"set output '30_", frame_digits, ".png'"});
        fixedtext::write_text_record(on_file(41), output_line);
    }

    // Only trailing blanks go: the four leading blanks of the time field stay in the title.
    fixedtext::format_record(text_buffer, on_text_buffer(42), "(F12.6)", {t});
    {
        const std::string time_field = fixedtext::trim_text(buffer_text);
        const std::string title_line =
            fixedtext::join_text({"set title 'Wykres y = f(x,t) dla t = ", time_field, "'"});
        fixedtext::write_text_record(on_file(43), title_line);
    }

    fixedtext::write_text_record(on_file(44), "set xlabel 'os x [-]'");
    fixedtext::write_text_record(on_file(45), "set ylabel 'os y [-]'");
    fixedtext::write_text_record(on_file(46), "set grid");
    fixedtext::write_text_record(on_file(47), "plot '30.dat' notitle with lines lt 1");
    fixedtext::write_text_record(on_file(48), "exit gnuplot");
    // The sample writer in main uses unit 1 too, so it is released here before the next frame.
    fixedtext::st_close(on_file(49));
}

}  // namespace wave_frames

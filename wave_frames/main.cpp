// wave_frames: 50 frames of the travelling wave y = sin(x + t), each sampled into "30.dat",
// scripted into "30.plt" and rendered by gnuplot into a PNG image.
#include <array>
#include <cmath>
#include <cstdint>

#include "fixedtext/fixedtext.hpp"
#include "plot_script.hpp"
#include "renderer.hpp"

namespace {

constexpr std::int32_t file_unit = 1;
constexpr std::int32_t sample_count = 50;

std::int32_t n_iter = 50;
float dx = 0.2f;
float dt = 0.1f;
float t = 0.0f;
std::array<float, sample_count> x;
std::array<float, sample_count> y;

// Every quantity is rounded to single precision exactly once. The operands are exact in double, and
// the volatile store keeps an x87 build from carrying extended precision past the rounding.
float to_single(double exact) {
    volatile float rounded = static_cast<float>(exact);
    return rounded;
}

fixedtext::statement on_file(std::int32_t line) {
    return {.unit = file_unit, .source_label = "30", .line = line};
}

void write_samples() {
    fixedtext::st_open({.unit = file_unit, .source_label = "30", .line = 29, .file_name = "30.dat"});
    for (std::int32_t i = 1; i <= sample_count; ++i) {
        float& x_i = x[static_cast<std::size_t>(i - 1)];
        float& y_i = y[static_cast<std::size_t>(i - 1)];
        x_i = to_single(static_cast<double>(i) * static_cast<double>(dx));
        const float s = to_single(static_cast<double>(x_i) + static_cast<double>(t));
        y_i = to_single(std::sin(static_cast<double>(s)));
        fixedtext::format_record(on_file(33), "(2F16.6)", {x_i, y_i});
    }
    fixedtext::st_close(on_file(35));
}

}  // namespace

int main() {
    const wave_frames::cwd_field cwd = wave_frames::read_cwd_field();

    const std::int32_t frame_count = n_iter;
    for (std::int32_t k = 1; k <= frame_count; ++k) {
        fixedtext::format_record({.unit = fixedtext::console_unit, .source_label = "30", .line = 26}, "(A,I8)",
                                 {"Iteracja numer ", k});
        write_samples();
        wave_frames::write_plot_script(k, t);
        wave_frames::launch_renderer(cwd);
        // Accumulated, never recomputed from k: the drift shows in the titles from frame 29 on.
        t = to_single(static_cast<double>(t) + static_cast<double>(dt));
    }
    return 0;
}

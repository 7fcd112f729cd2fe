// SPDX-License-Identifier: MIT
// wave_frames: 50 frames of the travelling wave y = sin(x + t), each sampled into "30.dat",
// scripted into "30.plt" and rendered by gnuplot into a PNG image.
#include <array>
#include <cmath>
#include <cstdint>

#include "fixedtext/statements.hpp"
#include "plot_script.hpp"
#include "renderer.hpp"
#include "shared/program_basics.hpp"
#include "statement_loci.hpp"

namespace {

// Every quantity is rounded to single precision exactly once; the operands are exact in double.
using shared::to_single;
using wave_frames::loci;
using wave_frames::on_console;
using wave_frames::on_file;

constexpr std::int32_t sample_count = 50;

std::int32_t n_iter = 50;
float dx = 0.2f;
float dt = 0.1f;
float t = 0.0f;
std::array<float, sample_count> x;
std::array<float, sample_count> y;

void write_samples() {
    fixedtext::st_open(on_file(loci.open_samples, "30.dat"));
    for (std::int32_t i = 1; i <= sample_count; ++i) {
        float& x_i = x[static_cast<std::size_t>(i - 1)];
        float& y_i = y[static_cast<std::size_t>(i - 1)];
        x_i = to_single(static_cast<double>(i) * static_cast<double>(dx));
        const float s = to_single(static_cast<double>(x_i) + static_cast<double>(t));
        y_i = to_single(std::sin(static_cast<double>(s)));
        fixedtext::format_record(on_file(loci.sample_record), "(2F16.6)", {x_i, y_i});
    }
    fixedtext::st_close(on_file(loci.close_samples));
}

}  // namespace

int main() {
    const wave_frames::cwd_field cwd = wave_frames::read_cwd_field();

    const std::int32_t frame_count = n_iter;
    for (std::int32_t k = 1; k <= frame_count; ++k) {
        fixedtext::format_record(on_console(loci.progress_record), "(A,I8)", {"Iteracja numer ", k});
        write_samples();
        wave_frames::write_plot_script(k, t);
        wave_frames::launch_renderer(cwd);
        // Accumulated, never recomputed from k: the drift shows in the titles from frame 29 on.
        t = to_single(static_cast<double>(t) + static_cast<double>(dt));
    }
    return 0;
}

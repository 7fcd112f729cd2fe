// SPDX-License-Identifier: MIT
#include "curve_samples/scaled_table.hpp"

#include "curve_samples/curve_rows.hpp"
#include "curve_samples/statement_loci.hpp"
#include "curve_samples/uniform_source.hpp"
#include "fixedtext/statements.hpp"

namespace curve_samples {

float scaled_sample(double curve_value, float factor) {
    // Rounding the curve to single before the product would be off by one unit in some rows.
    return to_single(curve_value * static_cast<double>(factor));
}

void write_scaled_table() {
    fixedtext::st_open(on_file(loci.open_scaled, "06.exp"));
    const std::int32_t n = row_count;
    for (std::int32_t i = 1; i <= n; ++i) {
        const curve_arguments arguments = curve_arguments_of_row(i);
        const float factor = next_uniform();
        const float x = abscissa_of_row(i);
        const float first = scaled_sample(first_curve(arguments.root), factor);
        const float second = scaled_sample(second_curve(arguments.power), factor);
        fixedtext::format_record(on_file(loci.scaled_record), row_format, {x, first, second});
    }
    fixedtext::st_close(on_file(loci.close_scaled));
}

}  // namespace curve_samples

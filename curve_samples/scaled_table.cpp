/*
 * Writes one record for each row from 1 to row_count: the abscissa and two curve values scaled by
 * the same factor, all as floats. Each row draws one factor from next_uniform, so the order of the
 * rows decides which factor a row gets. The records go to file_unit, between its open and its
 * close.
 */
#include "curve_samples/scaled_table.hpp"

#include "curve_samples/curve_rows.hpp"
#include "curve_samples/uniform_source.hpp"
#include "fixedtext/fixedtext.hpp"

namespace curve_samples {

float scaled_sample(double curve_value, float factor) {
    // Rounding the curve to single before the product would be off by one unit in some rows.
    return to_single(curve_value * static_cast<double>(factor));
}

void write_scaled_table() {
    using fixedtext::statement;
    fixedtext::st_open(statement{file_unit, source_label, 16, "06.exp"});
    const std::int32_t n = row_count;
    for (std::int32_t i = 1; i <= n; ++i) {
        const curve_arguments arguments = curve_arguments_of_row(i);
        const float factor = next_uniform();
        const float x = abscissa_of_row(i);
        const float first = scaled_sample(first_curve(arguments.root), factor);
        const float second = scaled_sample(second_curve(arguments.power), factor);
        fixedtext::format_record(statement{file_unit, source_label, 21}, row_format, {x, first, second});
    }
    fixedtext::st_close(statement{file_unit, source_label, 23});
}

}  // namespace curve_samples

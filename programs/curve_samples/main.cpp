// SPDX-License-Identifier: MIT
// curve_samples: the reference table "06.dat" (x, sin sqrt(i), cos i^0.8) and the scaled table
// "06.exp" with both curves of a row times one uniform draw. Failures end the process in fixedtext.
#include <cstdint>

#include "curve_samples/curve_rows.hpp"
#include "curve_samples/scaled_table.hpp"
#include "curve_samples/statement_loci.hpp"
#include "fixedtext/statements.hpp"

namespace {

using namespace curve_samples;

void write_reference_table() {
    fixedtext::st_open(on_file(loci.open_reference, "06.dat"));
    const std::int32_t n = row_count;
    for (std::int32_t i = 1; i <= n; ++i) {
        const curve_arguments arguments = curve_arguments_of_row(i);
        const float x = abscissa_of_row(i);
        const float first = to_single(first_curve(arguments.root));
        const float second = to_single(second_curve(arguments.power));
        fixedtext::format_record(on_file(loci.reference_record), row_format, {x, first, second});
    }
    fixedtext::st_close(on_file(loci.close_reference));
}

}  // namespace

int main() {
    write_reference_table();
    write_scaled_table();
    return 0;
}

// SPDX-License-Identifier: MIT
// Writes a table of three columns under "(3F12.6)" to table.txt in the working directory.
#include <fixedtext/statements.hpp>

int main() {
    using fixedtext::statement;
    constexpr std::int32_t table_unit = 1;
    // Each value is edited from its exact single-precision value.
    const float rows[][3] = {
        {0.2f, -0.958924f, 10.0f},             //     0.200000   -0.958924   10.000000
        {0.0f, -0.0f, 4.9000006f},             //     0.000000   -0.000000    4.900001
        {0.9009005f, 0.9999996f, 0.0078125f},  //     0.900900    1.000000    0.007813
        {-0.0078125f, 6e-7f, 5e-7f},           //    -0.007813    0.000001    0.000000
        {-1e-7f, 12345.678f, -1234.5f},        //    -0.00000012345.677734-1234.500000
        {123456.7f, 42 * 0.2f, 47 * 0.2f},     // ************    8.400001    9.400001
    };

    fixedtext::st_open(
        statement{.unit = table_unit, .source_label = "main.cpp", .line = __LINE__, .file_name = "table.txt"});
    for (const auto& row : rows) {
        fixedtext::format_record(statement{.unit = table_unit, .source_label = "main.cpp", .line = __LINE__},
                                 "(3F12.6)", {row[0], row[1], row[2]});
    }
    fixedtext::st_close(statement{.unit = table_unit, .source_label = "main.cpp", .line = __LINE__});
    return 0;
}

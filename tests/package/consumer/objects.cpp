// SPDX-License-Identifier: MIT
// Writes objects.txt through the C++ interface: output_file, format and a failure caught with the
// caller's place, which crosses into the library as a fixedtext::source_location.
#include <string>

#include <fixedtext/fixedtext.hpp>

int main() {
    using fixedtext::failure_mode;
    fixedtext::output_file table{"objects.txt", failure_mode::throw_exception};
    table.write("(A,I5)", "rows", 2);
    table.write_text(fixedtext::format("(2F8.3)", 0.5f, -1.25f));
    const std::string locus = "At line " + std::to_string(__LINE__ + 2) + " of file " + __FILE__ + "\n";
    try {
        table.write(fixedtext::runtime("(I5"), 1);
        return 1;
    } catch (const fixedtext::failure& failure) {
        // The report names this file and line: the caller's place arrived whole.
        if (std::string(failure.what()).rfind(locus, 0) != 0) return 2;
    }
    table.write("(F8.3)", 2.0f);
    table.close();
    return 0;
}

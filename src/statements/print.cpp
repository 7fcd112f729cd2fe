// SPDX-License-Identifier: MIT
// print: records handed to a C stream's own buffer, so that they keep their place among the
// stream's other output.
#include "fixedtext/print.hpp"

#include <cerrno>

#include "fixedtext/failure.hpp"

namespace fixedtext::detail {

void print_to(std::FILE* file, const std::string& text, const source_location& where) {
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return;
    const int error = errno != 0 ? errno : EIO;
    const interface_scope in_interface(current_failure_mode());
    fail_statement_errno(statement{internal_unit, where.file_name(), static_cast<std::int32_t>(where.line()), {}},
                         error);
}

}  // namespace fixedtext::detail

// SPDX-License-Identifier: MIT
/// @file
/// The C++ interface: fixed-form records written, read back, and one field edited at a time.
///
/// Records are formatted into texts, files and streams and read back from texts and files. The
/// chief header of the C++ interface;
/// the statement interface of numbered channels is fixedtext/statements.hpp.
///
///     fixedtext::output_file table{"table.txt"};
///     table.write("(I5,3F12.6)", 1, 0.2, -0.958924, 10.0);
///     std::string line = fixedtext::format("(A,I4)", "n =", 12);  // "n =  12"
#pragma once

#include "fixedtext/edit_settings.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/field_editing.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/format_string.hpp"
#include "fixedtext/input_file.hpp"
#include "fixedtext/input_format.hpp"
#include "fixedtext/integer_bases.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/item_rows.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/print.hpp"
#include "fixedtext/real_editing.hpp"
#include "fixedtext/real_editor.hpp"
#include "fixedtext/scan.hpp"
#include "fixedtext/source_location.hpp"
#include "fixedtext/target.hpp"

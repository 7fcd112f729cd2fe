// SPDX-License-Identifier: MIT
/// @file
/// Fixed-form text output and input: record formats, exact field editing and reading, text
/// channels, input files and failures. The chief header: everything of the interface.
#pragma once

#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/field_editing.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/format_notation.hpp"
#include "fixedtext/input_file.hpp"
#include "fixedtext/input_format.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/print.hpp"
#include "fixedtext/real_editing.hpp"
#include "fixedtext/real_editor.hpp"
#include "fixedtext/record.hpp"
#include "fixedtext/scan.hpp"
#include "fixedtext/statement.hpp"
#include "fixedtext/target.hpp"
#include "fixedtext/text_operations.hpp"

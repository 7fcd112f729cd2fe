// SPDX-License-Identifier: MIT
/// @file
/// Fixed-form text output: record formats, exact field editing, text channels and failures.
/// The chief header: everything of the text-output interface.
#pragma once

#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/field_editing.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/format_notation.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/real_editing.hpp"
#include "fixedtext/real_editor.hpp"
#include "fixedtext/record.hpp"
#include "fixedtext/statement.hpp"
#include "fixedtext/text_operations.hpp"

// SPDX-License-Identifier: MIT
/// @file
/// The statement interface: numbered channels, their records and failures that end the process.
///
/// Channels are opened and closed by st_open and st_close, records written by format_record; the
/// operations on texts that programs build their lines with come along. What the two programs
/// use; it keeps its behaviour byte for byte. The C++ interface (fixedtext/fixedtext.hpp) is
/// included with it.
///
///     fixedtext::st_open(fixedtext::statement{.unit = 30, .file_name = "30.dat"});
///     fixedtext::format_record(fixedtext::statement{.unit = 30}, "(2F10.4)", {x, y});
///     fixedtext::st_close(fixedtext::statement{.unit = 30});
#pragma once

#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/fixedtext.hpp"
#include "fixedtext/record.hpp"
#include "fixedtext/statement.hpp"
#include "fixedtext/text_operations.hpp"

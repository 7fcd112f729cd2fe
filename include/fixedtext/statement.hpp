// SPDX-License-Identifier: MIT
/// @file
/// The statement record that every statement carries for the duration of one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fixedtext {

/// Unit number of a statement that targets a text buffer; failure reports then show no unit.
/// The library numbers its own channels (output_file, format) below it.
inline constexpr std::int32_t internal_unit = -1;

/// What one statement carries: its unit, its locus and, for st_open, the file name.
struct statement {
    std::int32_t unit = internal_unit;  ///< the channel number
    /// Where the statement stands in the program's own source; shown only in failure reports.
    /// An empty source label means no locus line is printed.
    std::string_view source_label = {};
    std::int32_t line = 0;  ///< the line of the locus
    /// st_open only: the file name as the program gives it (trailing blanks are dropped).
    std::string_view file_name = {};
    /// st_open only: whether st_close forces the data of a regular file to its device.
    ///
    /// When true, st_close of a regular file that received writes forces its data to the device (fdatasync; _commit on
    /// Windows) before it returns, and a refusal fails like a refused write. False leaves the moment to the system, for
    /// files whose loss a crash may cost.
    bool sync_at_close = true;
    /// st_open only: the bytes the connection buffers before it hands them to the system.
    ///
    /// They are rounded up to a multiple of 64 (at most 2^30); 0 means 8192. Larger buffers mean fewer writes.
    std::size_t buffer_size = 0;
};

}  // namespace fixedtext

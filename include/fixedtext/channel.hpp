// SPDX-License-Identifier: MIT
/// @file
/// Numbered text channels: the console (6), the file channels, and their record frame.
///
/// Every operation here fails in the calling thread's fixedtext::failure_mode: by default it
/// reports on standard error and ends the process (it never returns); under
/// failure_mode::throw_exception it throws fixedtext::failure, and the channel takes the next
/// statement with nothing of the failing record written.
///
/// Threads: any of these may run in several threads at once; a statement owns its channel from
/// its first call to its last (st_write to st_write_done, the whole of st_open or st_close), so
/// records never mix. The calls of one record frame come from one thread. fork() may be called
/// from any thread at any time: every channel is written out just before it, so the child starts
/// with nothing buffered (no record is written twice), and no lock that another thread held is
/// left held in the child.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixedtext/export.hpp"
#include "fixedtext/statement.hpp"

namespace fixedtext {

/// The standard error channel. The library's reports never go through it: they go straight to
/// descriptor 2.
inline constexpr std::int32_t stderr_unit = 0;
/// The standard input channel, connected for reading.
inline constexpr std::int32_t stdin_unit = 5;
/// The console channel, on standard output.
inline constexpr std::int32_t console_unit = 6;

/// Every record of a console or file channel ends with this: CR LF on Windows, LF elsewhere.
inline constexpr std::string_view line_terminator =
#ifdef _WIN32
    "\r\n";
#else
    "\n";
#endif

/// Connects s.unit to the file named s.file_name, trailing blanks dropped.
///
/// The file is created if missing and never emptied at open; the first completed record cuts
/// whatever followed it. Fails on a
/// negative unit, a file connected to another non-standard channel, and an open the system
/// refuses. Exception guarantee: basic (the unit is left with an entry of an empty name).
FIXEDTEXT_API void st_open(const statement& s);
/// Writes out and disconnects s.unit; nothing happens when it is not connected. Fails when the
/// buffered bytes cannot be written out or the close is refused; the stream is released anyway.
FIXEDTEXT_API void st_close(const statement& s);

/// Begins a write statement on s.unit: st_write, any number of write_block, one st_write_done.
/// Fails on a unit that is not connected or is connected for reading, and at once on a unit whose
/// write-out the system refused before (a later record would leave a hole where the lost ones
/// belong) until it is closed.
FIXEDTEXT_API void st_write(const statement& s);
/// Reserves n characters at the end of the current record and gives back where they go. Fails
/// with "End of record" past the record length of a file channel, or when storage for the record
/// cannot be had.
FIXEDTEXT_API char* write_block(const statement& s, std::size_t n);
/// Ends the current record and begins the next, for "/" and format reversion.
///
/// The record ends with its terminator; the first completed record of a connection cuts stale
/// content. Fails when the system refuses
/// the write.
FIXEDTEXT_API void st_next_record(const statement& s);
/// Completes the record with its line terminator and ends the statement.
///
/// After the first record of a connection, stale file content is cut. Fails when the system refuses the write or the
/// cut.
FIXEDTEXT_API void st_write_done(const statement& s);

/// A list-directed text record: one blank, then the text in full. Fails as the record frame does.
FIXEDTEXT_API void write_text_record(const statement& s, std::string_view text);

/// Writes out the stream buffer of every connected channel.
///
/// The files go in ascending unit number, then the standard channels, so that a console on a closed pipe (whose SIGPIPE
/// ends the process) keeps no file from its records. Fails, without a locus line, when a buffer cannot be written out
/// (after visiting every channel).
FIXEDTEXT_API void flush_all_channels();
/// Disconnects every channel, in the order of flush_all_channels.
///
/// The standard ones are disconnected too (their descriptors stay open); the channels of fixedtext::format and
/// format_to belong to their threads and stay. Runs at every process end. Fails as flush_all_channels does.
FIXEDTEXT_API void close_all_channels();

}  // namespace fixedtext

// Numbered text channels: the console (6), the file channel, and their record frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fixedtext/statement.hpp"

namespace fixedtext {

inline constexpr std::int32_t stderr_unit = 0;
inline constexpr std::int32_t stdin_unit = 5;
inline constexpr std::int32_t console_unit = 6;

// Every record ends with this.
inline constexpr std::string_view line_terminator =
#ifdef _WIN32
    "\r\n";
#else
    "\n";
#endif

// Threads: any of these may run in several threads at once; a statement owns its channel from its
// first call to its last (st_write .. st_write_done, the whole of st_open or st_close), so records
// never mix. The calls of one record frame come from one thread.

// Connects s.unit to the file named s.file_name (created if missing, never emptied at open).
void st_open(const statement& s);
// Disconnects s.unit; nothing happens when it is not connected.
void st_close(const statement& s);

// Record frame of a write statement: one st_write, any number of write_block, one st_write_done.
void st_write(const statement& s);
// Reserves n characters at the end of the current record and gives back where they go.
char* write_block(const statement& s, std::size_t n);
// "/" and format reversion: ends the current record with its terminator (the first completed
// record of a connection cuts stale content) and begins the next.
void st_next_record(const statement& s);
// Completes the record with its line terminator, cuts stale file content, ends the statement.
void st_write_done(const statement& s);

// A list-directed text record: one blank, then the text in full.
void write_text_record(const statement& s, std::string_view text);

void flush_all_channels();
void close_all_channels();

}  // namespace fixedtext

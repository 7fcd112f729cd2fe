// SPDX-License-Identifier: MIT
/// @file
/// A file as an object, written with record formats. It is opened by name (or over a descriptor
/// the program keeps) and closed by its destructor. It numbers its channel itself, from a range that no
/// program's own unit numbers can meet.
///
///     fixedtext::output_file table{"table.txt"};  // emptied at open
///     table.write("(I5,3F12.6)", step, x, y, z);
///     table.write("(10F8.3)", samples);  // a row: ten values a record
///     fixedtext::output_file log{std::filesystem::path("run.log"),
///                                {.existing = fixedtext::existing_file::append}};
///     log.write_text("started");  // " started" after what run.log held
///     table.close();  // throws if the data cannot be written out; else the destructor closes
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "fixedtext/export.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/format_string.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/item_rows.hpp"
#include "fixedtext/source_location.hpp"

namespace fixedtext {

namespace detail {
// A path's name as the platform's open takes it: its native bytes; UTF-8 on Windows.
inline std::string path_bytes(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
#else
    return path.native();
#endif
}
}  // namespace detail

/// A descriptor that the program lends to an output_file: written to, never closed by it.
struct lent_descriptor {
    int fd;  ///< an open descriptor, writable
};

/// What an output_file opened by name does with the content the file already has.
enum class existing_file : std::uint8_t {
    replace,  ///< emptied at open, as std::ofstream and std::fopen(name, "w") do
    /// Kept whole: the records go after it, and a failed write-out never cuts into it.
    append,
    /// Kept until the first completed record cuts whatever lies after it.
    ///
    /// A file that gets no record keeps it all. The rule of st_open, and of output_file before 2.0.
    keep,
};

/// How an output_file opens its file. The options are the failure mode, what becomes of the
/// file's content, whether the close forces the file's data to its device, and the buffer.
/// output_file f{"t.txt", {.existing = existing_file::append}} keeps the thread's mode.
struct file_options {
    failure_mode mode = current_failure_mode();  ///< the object's failure mode
    /// Whether the close forces the data to the device. At close, a regular file that received
    /// writes has its data forced to the device before close() returns (a refusal fails the close). Off, the close
    /// leaves that to the system.
    bool sync_at_close = true;
    /// The size of the file's buffer. The bytes the file buffers before it hands them to the
    /// system, rounded up to a multiple of
    /// 64 (at most 2^30); 0 means 8192.
    std::size_t buffer_size = 0;
    existing_file existing = existing_file::replace;  ///< what becomes of the file's old content
};

/// One file channel of its own. Movable, not copyable.
///
/// Every operation fails in the object's own failure mode (a constructor argument): under
/// failure_mode::end_process it reports on standard error and ends the process, as every
/// statement of the programs does; under failure_mode::throw_exception it throws
/// fixedtext::failure, whose locus is the caller's file name and line, and the file keeps
/// exactly the records completed before the failure, in whole records from the first. When the
/// system refuses a write-out (a full disk, a size limit), completed records that were still
/// buffered never reach the file: the failure names them ("No space left on device (records 590
/// to 623 were not written)"), and the object refuses every later record at once, with the same
/// system text, until it is closed, so that the file never has a hole where they belong.
///
/// Thread safety: one object is used by one thread at a time; different objects, and any other
/// channel, may be used by different threads at once (each statement holds its own channel's
/// lock, channel.hpp).
class FIXEDTEXT_API output_file {
public:
    /// Opens the file named name for writing, emptied at open. At close it holds exactly this
    /// object's records (file_options::existing chooses otherwise). It is created when missing
    /// (read and write for its owner); trailing blanks of name are dropped. A file that can only
    /// be opened for reading keeps its content, and its first record fails.
    ///
    /// Fails when the system refuses the open ("File 'x' does not exist", "Permission denied
    /// trying to open file 'x'", "'x' is a directory", or the system's text), the emptying or the
    /// move to the end (the system's text), and when the file is already connected to another
    /// channel ("File already opened in another unit"), which is left untouched. Exception
    /// guarantee: strong, nothing stays connected.
    explicit output_file(std::string_view name, failure_mode mode = current_failure_mode(),
                         source_location where = source_location::current());
    /// The same with options. The failure mode, the old content's fate, the sync at close and
    /// the buffer are given by options.
    output_file(std::string_view name, file_options options, source_location where = source_location::current());

    /// The same for a file named by a path (its bytes as the platform spells them).
    template <typename Path>
    requires std::same_as<Path, std::filesystem::path>
    explicit output_file(const Path& path, file_options options = {},
                         source_location where = source_location::current())
        : output_file(std::string_view(detail::path_bytes(path)), options, where) {}

    /// Writes to a descriptor the program keeps open. Writing starts from its position at the
    /// first write-out (from the file's end then, when it appends), nothing cut, the descriptor
    /// left open at close. A write-out refused part-way cuts back to the last whole record, never
    /// below there. Buffered unless it is a terminal; the bytes reach it at flush() and close().
    /// Fails when fd is not an open descriptor ("Bad file descriptor"). Exception guarantee:
    /// strong.
    explicit output_file(lent_descriptor fd, failure_mode mode = current_failure_mode(),
                         source_location where = source_location::current());

    /// Writes to the descriptor of a C stream the program keeps open. What the stream holds is
    /// written out first (std::fflush). Between this object's writes and the stream's own, call
    /// flush() before writing through the stream, and std::fflush(file) before writing here.
    /// Fails as the descriptor form does. Exception guarantee: strong.
    explicit output_file(std::FILE* file, failure_mode mode = current_failure_mode(),
                         source_location where = source_location::current());

    /// Closes the file as close() does. A close that fails here is reported on standard error
    /// and ends the process, whatever the object's mode, since a destructor never throws. Call
    /// close() first to catch it.
    ~output_file();

    /// Takes over other's file; other is left closed. Never throws.
    output_file(output_file&& other) noexcept;
    /// Closes this object's file as the destructor does, then takes over other's file.
    output_file& operator=(output_file&& other) noexcept;
    /// Not copyable: one object owns one channel.
    output_file(const output_file&) = delete;
    /// Not copy-assignable; move instead.
    output_file& operator=(const output_file&) = delete;

    /// Edits values under record_format into one record of the file. More records come only by
    /// format reversion; each is ended by the platform's line terminator. A value may be a row (a range, as
    /// format_to takes). A string literal format is checked at compile time;
    /// fixedtext::runtime(text) passes one known only at run time.
    ///
    /// Fails on a malformed run-time format, an item that does not suit its descriptor, a write
    /// the system refuses, a file opened read-only ("Cannot write to file opened for READ"), and
    /// a closed or moved-from object ("Unit is not connected"). Exception guarantee: basic; the
    /// failing record is dropped whole and the file takes the next record, unless a write-out
    /// was refused (see the class): then every later record fails at once until close().
    template <typename... Values>
    void write(format_string<Values...> record_format, const Values&... values) {
        detail::with_values([&](auto items) { write_items(record_format.text(), record_format.where(), items); },
                            values...);
    }

    /// Writes one list-directed record: one blank, then text unchanged. Fails and guarantees as
    /// write() does.
    void write_text(std::string_view text, source_location where = source_location::current());

    /// Hands the bytes still buffered to the system. Fails when the system refuses them (its
    /// description of the error, naming the records lost) or the object is closed. Exception
    /// guarantee: basic; the buffered bytes are dropped either way, and after a refusal the file
    /// takes no record until close().
    void flush(source_location where = source_location::current());

    /// Writes out and closes the file (a lent descriptor stays open). Afterwards the object is
    /// closed whatever happened. Fails with the system's description of the error when the
    /// buffered bytes cannot be written out or the close is refused. Closing a closed object does
    /// nothing.
    void close(source_location where = source_location::current());

    /// True until close(), or a move from this object.
    bool is_open() const noexcept;
    /// The object's failure mode.
    failure_mode mode() const noexcept { return mode_; }

private:
    void write_items(std::string_view record_format, const source_location& where, std::initializer_list<item> items);
    void write_items(std::string_view record_format, const source_location& where, item_source items);
    void close_at_end() noexcept;

    std::int32_t unit_;
    failure_mode mode_;
    source_location opened_at_;  // the locus of a close that fails in the destructor
};

/// Writes out the stream buffer of every channel, the console's among them. It fails under the
/// calling thread's failure mode.
///
/// The console channel (unit 6) buffers its records when standard output is not a terminal and
/// hands them over at this call, at a shell command run through the library, when a buffer is
/// full and at process end. printf and std::cout have buffers of their own. To mix them on
/// standard output: call fixedtext::flush() before writing through printf or std::cout, and
/// std::fflush(stdout) (or std::cout.flush()) before the next record of the console channel.
///
/// Fails with the system's description of the error when a buffer cannot be written out.
/// Exception guarantee: basic; every channel is visited, and buffered bytes that could not be
/// written are dropped.
FIXEDTEXT_API void flush();

}  // namespace fixedtext

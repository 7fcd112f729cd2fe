// SPDX-License-Identifier: MIT
/// @file
/// A file read record by record under record formats.
///
/// It is opened by path, or over a C stream or a descriptor the program keeps; closed by its
/// destructor.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>

#include "fixedtext/export.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/input_format.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/scan.hpp"
#include "fixedtext/source_location.hpp"
#include "fixedtext/target.hpp"

namespace fixedtext {

/// A file read by input statements. Movable, not copyable.
///
/// `fixedtext::input_file in{"table.txt"}; while (in.read("(I5,3F12.6)", n, x, y, z)) { ... }`
///
/// Records end with LF; a CR before the LF is dropped; the last record may lack its LF. Every
/// operation fails in the object's own failure mode (a constructor argument), as output_file's
/// do: a report on standard error and the end of the process, or a thrown fixedtext::failure.
///
/// Thread safety: one object is used by one thread at a time; different objects may be used by
/// different threads at once.
class FIXEDTEXT_API input_file {
public:
    /// Opens the file at path for reading. Fails when the system refuses ("File 'x' does not
    /// exist", "Permission denied trying to open file 'x'", "'x' is a directory", or the
    /// system's text).
    explicit input_file(const std::filesystem::path& path, failure_mode mode = current_failure_mode(),
                        source_location where = source_location::current());
    /// Reads a C stream the program keeps open, from its current position.
    ///
    /// It reads through the stream itself (what it has buffered comes first); the stream stays open at close. The
    /// object reads ahead in large pieces: the stream's position afterwards lies past the records read.
    explicit input_file(std::FILE* file, failure_mode mode = current_failure_mode(),
                        source_location where = source_location::current());
    /// Reads a descriptor the program keeps open, from its current position.
    ///
    /// The descriptor stays open at close, its position past the records read (the object reads ahead). Fails at the
    /// first read when fd is no readable descriptor.
    explicit input_file(lent_descriptor fd, failure_mode mode = current_failure_mode(),
                        source_location where = source_location::current());

    /// Closes the file (a lent stream or descriptor stays open). Never fails.
    ~input_file();
    /// Takes over other's file; other is left closed. Never throws.
    input_file(input_file&& other) noexcept;
    /// Closes this object's file, then takes over other's. Never throws.
    input_file& operator=(input_file&& other) noexcept;
    /// Not copyable: one object owns one channel.
    input_file(const input_file&) = delete;
    /// Not copy-assignable; move instead.
    input_file& operator=(const input_file&) = delete;

    /// Reads the next record under record_format into targets, as fixedtext::scan reads a text.
    ///
    /// More records are read through "/" and format reversion. Returns false, reading nothing, when no record
    /// is left at the statement's start; true when the statement read its records.
    ///
    /// Fails as scan does ("End of file" for a record asked for beyond the last in the middle of
    /// the statement; field failures name the record's number counted from the file's first),
    /// on a read the system refuses (its description of the error), and on a closed or moved-from
    /// object ("Unit is not connected"). Exception guarantee: basic; the record that failed is
    /// consumed, and the next read takes the record after it.
    template <typename... Targets>
    requires(detail::target_argument<Targets>&&...) bool read(input_format<Targets...> record_format,
                                                              Targets&&... targets) {
        const target list[] = {target_of(targets)..., target{item_kind::integer, 1, false, nullptr, 0}};
        return read_targets(record_format.text(), record_format.where(),
                            std::span<const target>(list, sizeof...(Targets)));
    }

    /// The number of records read so far, counted from the first of the file.
    std::int64_t records_read() const noexcept;

    /// Closes the file now; afterwards the object is closed. Closing a closed object does nothing.
    void close() noexcept;
    /// True until close(), or a move from this object.
    bool is_open() const noexcept { return state_ != nullptr; }
    /// The object's failure mode.
    failure_mode mode() const noexcept { return mode_; }

private:
    struct state;
    bool read_targets(std::string_view record_format, const source_location& where, std::span<const target> targets);

    std::unique_ptr<state> state_;
    failure_mode mode_;
};

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
// output_file: a channel numbered by the library itself, in the object's own failure mode.
#include "fixedtext/output_file.hpp"

#include <cerrno>
#include <cstdio>
#include <utility>

#include "channels/private_channels.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/record.hpp"

namespace fixedtext {

namespace {

using detail::no_private_unit;

int descriptor_of(std::FILE* file) {
#ifdef _WIN32
    return _fileno(file);
#else
    return fileno(file);
#endif
}

// The statement carries the caller's position, so a failure is reported at the program's line and
// not at one in the library.
statement statement_of(std::int32_t unit, const source_location& where, std::string_view name = {}) {
    return statement{unit, where.file_name(), static_cast<std::int32_t>(where.line()), name};
}

// A unit of its own, connected by connect; what a failed connection leaves is forgotten.
template <typename Connect>
std::int32_t connected_unit(const source_location& where, std::string_view name, Connect connect) {
    // The number is spent even if the connection fails: the counter behind take_private_unit only
    // goes down, so a unit such as -2 is never given to a second object.
    const statement s = statement_of(detail::take_private_unit(), where, name);
    // Checked before the try, so the reserved value never reaches connect or forget_unit.
    if (s.unit == no_private_unit) fail_statement(s, bad_option_failure, "Bad unit number in OPEN statement");
    try {
        connect(s);
    } catch (...) {
        // connect may throw before or after its channel enters the table. forget_unit copes with
        // both: it returns when it finds no channel, and otherwise closes the stream and puts the
        // channel back among the unused ones.
        detail::forget_unit(s.unit);
        throw;
    }
    return s.unit;
}

}  // namespace

output_file::output_file(std::string_view name, failure_mode mode, source_location where)
    : output_file(name, file_options{mode, true, 0}, where) {}

// unit_ stays at no_private_unit until the connection has succeeded. If the body throws, the
// destructor does not run, which is why connected_unit does the clean-up itself.
output_file::output_file(std::string_view name, file_options options, source_location where)
    : unit_(no_private_unit), mode_(options.mode), opened_at_(where) {
    const detail::interface_scope in_interface(mode_);
    // Taken by value because the options are filled into this copy; connected_unit keeps its own
    // for forget_unit.
    unit_ = connected_unit(where, name, [&](statement s) {
        s.sync_at_close = options.sync_at_close;
        s.buffer_size = options.buffer_size;
        detail::open_private_unit(s, options.existing);
    });
}

output_file::output_file(lent_descriptor fd, failure_mode mode, source_location where)
    : unit_(no_private_unit), mode_(mode), opened_at_(where) {
    const detail::interface_scope in_interface(mode_);
    // A negative or unknown descriptor fails there with EBADF. Closing the object later leaves the
    // descriptor open for its owner.
    unit_ = connected_unit(where, {}, [&](const statement& s) { detail::connect_lent_descriptor(s, fd.fd); });
}

output_file::output_file(std::FILE* file, failure_mode mode, source_location where)
    : unit_(no_private_unit), mode_(mode), opened_at_(where) {
    const detail::interface_scope in_interface(mode_);
    unit_ = connected_unit(where, {}, [&](const statement& s) {
        // Tested inside connect so that a null file fails as a statement, with the caller's
        // position.
        if (file == nullptr) fail_statement_errno(s, EBADF);
        // Text the program has already buffered in file must reach the descriptor first, or it
        // would land after the records written here.
        std::fflush(file);
        detail::connect_lent_descriptor(s, descriptor_of(file));
    });
}

output_file::~output_file() { close_at_end(); }

// The source is left closed, so only one of the two objects ever closes the unit.
output_file::output_file(output_file&& other) noexcept
    : unit_(std::exchange(other.unit_, no_private_unit)), mode_(other.mode_), opened_at_(other.opened_at_) {}

output_file& output_file::operator=(output_file&& other) noexcept {
    // Without this test, a move onto itself would close the unit it is meant to keep.
    if (this != &other) {
        close_at_end();
        unit_ = std::exchange(other.unit_, no_private_unit);
        mode_ = other.mode_;
        opened_at_ = other.opened_at_;
    }
    return *this;
}

void output_file::write_items(std::string_view record_format, const source_location& where,
                              std::initializer_list<item> items) {
    const detail::interface_scope in_interface(mode_);
    format_record(statement_of(unit_, where), record_format, items);
}

void output_file::write_items(std::string_view record_format, const source_location& where, item_source items) {
    const detail::interface_scope in_interface(mode_);
    format_record(statement_of(unit_, where), record_format, items);
}

void output_file::write_text(std::string_view text, source_location where) {
    const detail::interface_scope in_interface(mode_);
    write_text_record(statement_of(unit_, where), text);
}

void output_file::flush(source_location where) {
    const detail::interface_scope in_interface(mode_);
    // On a closed or moved-from object the unit is no_private_unit, which is never connected, so
    // the statement fails.
    detail::flush_unit(statement_of(unit_, where));
}

void output_file::close(source_location where) {
    if (unit_ == no_private_unit) return;
    // Cleared before the close is tried: if st_close throws, the object already counts as closed
    // and its destructor does not try again.
    const std::int32_t unit = std::exchange(unit_, no_private_unit);
    const detail::interface_scope in_interface(mode_);
    try {
        st_close(statement_of(unit, where));
    } catch (...) {
        // A failed close has released the stream; only the table entry is left.
        detail::forget_unit(unit);
        throw;
    }
}

bool output_file::is_open() const noexcept { return unit_ != no_private_unit; }

// A destructor never throws: a close that fails here ends the process after its report.
void output_file::close_at_end() noexcept {
    if (unit_ == no_private_unit) return;
    const detail::interface_scope in_interface(failure_mode::end_process);
    // A destructor or move assignment has no caller's position to report, so the place of opening
    // stands in.
    st_close(statement_of(std::exchange(unit_, no_private_unit), opened_at_));
}

void flush() { flush_all_channels(); }

}  // namespace fixedtext

// SPDX-License-Identifier: MIT
// input_file: records cut from a buffer that is refilled in large reads, through a C stream or a
// descriptor; each read statement takes its records from there.
#include "fixedtext/input_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "failure/storage.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/statement.hpp"
#include "notation/format_cache.hpp"
#include "platform/platform.hpp"
#include "reading/input_statement.hpp"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fixedtext {

namespace {

// Supplies read statements with records cut at line feeds from a buffer over a C stream or a
// descriptor. The constructors fill in the source and leave the buffer empty, so the first bytes
// are read by the first statement. read_targets notes where the statement stands and hands the
// state to read_statement, which calls next_record; that searches the unread bytes and calls
// refill when they hold no LF. refill moves and replaces the buffer, so a record's view holds only
// until the next record is asked for. Position, record count and parsed formats last from
// statement to statement until close.
statement statement_at(const source_location& where) { return detail::input_statement_at(where); }

// The first three kinds of error are reported with the file's name; any other goes to
// fail_statement_errno, which does not return, so message is never empty at the end.
[[noreturn]] void fail_open(const statement& s, const std::filesystem::path& path, int error) {
    const std::string name = path.string();
    std::string message;
    if (platform::is_not_found(error)) {
        message = "File '" + name + "' does not exist";
    } else if (platform::is_access_denied(error)) {
        message = "Permission denied trying to open file '" + name + "'";
    } else if (platform::is_directory_error(error)) {
        message = "'" + name + "' is a directory";
    } else {
        fail_statement_errno(s, error);
    }
    fail_statement(s, os_failure, message);
}

// 65536 bytes; a record that does not fit doubles the room to 131072, and so on.
constexpr std::size_t first_buffer_size = std::size_t{1} << 16;

}  // namespace

// The bytes read and not yet consumed lie in [begin, end) of the buffer; a record that does not
// fit makes the buffer grow.
struct input_file::state final : detail::record_input {
    std::FILE* file = nullptr;
    // True only for a stream opened from a path; a stream or descriptor passed in by the caller
    // stays open when the state goes.
    bool owns_file = false;
    int fd = -1;
    std::unique_ptr<char[]> buffer;
    // begin <= end <= capacity holds between calls.
    std::size_t capacity = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    // Never cleared: once a read gives nothing, next_record uses up the buffer and asks for no
    // more.
    bool at_end_of_input = false;
    const source_location* reading = nullptr;  // the read under way, for a refused read
    format_cache formats;

    state() : buffer(detail::with_storage([] { return std::make_unique<char[]>(first_buffer_size); })) {
        capacity = first_buffer_size;
    }
    ~state() {
        if (owns_file) std::fclose(file);
    }
    state(const state&) = delete;
    state& operator=(const state&) = delete;

    bool next_record(std::string_view& record) override {
        // An offset into the buffer, not a pointer, because refill may move the bytes or replace
        // the buffer.
        std::size_t searched = begin;
        for (;;) {
            const void* lf = std::memchr(buffer.get() + searched, '\n', end - searched);
            if (lf != nullptr) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer.get());
                std::size_t length = at - begin;
                // The length test keeps an empty record from looking at the byte before its own
                // start.
                if (length > 0 && buffer[at - 1] == '\r') --length;
                record = std::string_view(buffer.get() + begin, length);
                begin = at + 1;
                ++record_number;
                return true;
            }
            searched = end;
            if (at_end_of_input) break;
            // refill moves the unread bytes to the front, so the offset moves with them: with
            // begin 10 and end 30 the search goes on at 20, the first new byte, and nothing is
            // searched twice.
            searched -= begin;
            refill();
        }
        // Input that ends in an LF has no further, empty record after it.
        if (begin == end) return false;
        record = std::string_view(buffer.get() + begin, end - begin);  // the last, without its LF
        begin = end;
        ++record_number;
        return true;
    }

    // Moves what is left to the front, grows a full buffer, and reads as much as there is room for.
    void refill() {
        // memmove, since the two ranges can overlap.
        std::memmove(buffer.get(), buffer.get() + begin, end - begin);
        end -= begin;
        begin = 0;
        // Full even after the move, so the record under way fills the whole buffer. Growing here
        // leaves at least one byte of room for the read below, whose 0 can then only mean the end
        // of the input.
        if (end == capacity) {
            auto larger = detail::with_storage([&] { return std::make_unique<char[]>(capacity * 2); });
            std::memcpy(larger.get(), buffer.get(), end);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const std::size_t got = read_some(buffer.get() + end, capacity - end);
        if (got == 0) at_end_of_input = true;
        end += got;
    }

    [[noreturn]] void fail_refused_read(int error) const { fail_statement_errno(statement_at(*reading), error); }

    std::size_t read_some(char* room, std::size_t size) {
        if (file != nullptr) {
            const std::size_t got = std::fread(room, 1, size, file);
            // A count of 0 is either the end or an error, and ferror tells which; a short count is
            // passed on as it is.
            if (got == 0 && std::ferror(file)) fail_refused_read(errno);
            return got;
        }
        for (;;) {
#ifdef _WIN32
            // _read returns an int, so one request is held to 2^30 bytes.
            const int got = ::_read(fd, room, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
#else
            const ssize_t got = ::read(fd, room, size);
#endif
            if (got >= 0) return static_cast<std::size_t>(got);
            // An interrupted read is tried again; any other error ends the statement.
            if (!platform::is_interrupted(errno)) fail_refused_read(errno);
        }
    }
};

input_file::input_file(const std::filesystem::path& path, failure_mode mode, source_location where) : mode_(mode) {
    const detail::interface_scope in_interface(mode_);
    const statement s = statement_at(where);
    std::error_code ignored;
    // Asked first because fopen can open a directory for reading on some systems and fail only at
    // the first read. An error of the query itself is ignored: the open below then reports it.
    if (std::filesystem::is_directory(path, ignored))
        fail_statement(s, os_failure, "'" + path.string() + "' is a directory");
    // Keeps an older error number from being reported for this open.
    errno = 0;
#ifdef _WIN32
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (file == nullptr) fail_open(s, path, errno);
    // Until the state owns the stream, nothing else would close it if the allocation throws.
    try {
        state_ = detail::with_storage([] { return std::make_unique<state>(); });
    } catch (...) {
        std::fclose(file);
        throw;
    }
    state_->file = file;
    state_->owns_file = true;
}

input_file::input_file(std::FILE* file, failure_mode mode, source_location where) : mode_(mode) {
    const detail::interface_scope in_interface(mode_);
    if (file == nullptr) fail_statement_errno(statement_at(where), EBADF);
    state_ = detail::with_storage([] { return std::make_unique<state>(); });
    state_->file = file;
}

input_file::input_file(lent_descriptor fd, failure_mode mode, source_location where) : mode_(mode) {
    const detail::interface_scope in_interface(mode_);
    if (fd.fd < 0) fail_statement_errno(statement_at(where), EBADF);
    state_ = detail::with_storage([] { return std::make_unique<state>(); });
    state_->fd = fd.fd;
}

input_file::~input_file() = default;
input_file::input_file(input_file&& other) noexcept = default;
input_file& input_file::operator=(input_file&& other) noexcept = default;

// Afterwards records_read gives 0 and a read fails as not connected.
void input_file::close() noexcept { state_.reset(); }

std::int64_t input_file::records_read() const noexcept { return state_ ? state_->record_number : 0; }

bool input_file::read_targets(std::string_view record_format, const source_location& where,
                              std::span<const target> targets) {
    const detail::interface_scope in_interface(mode_);
    if (!state_) fail_statement(statement_at(where), bad_option_failure, "Unit is not connected");
    // Set before any record is taken, since a refill that fails reports through this pointer.
    state_->reading = &where;
    // Only a missing first record gives false; input that ends later in the statement is a
    // failure.
    return detail::read_statement(*state_, state_->formats, record_format, where, targets,
                                  detail::at_first_record::return_false);
}

}  // namespace fixedtext

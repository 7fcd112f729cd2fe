// SPDX-License-Identifier: MIT
// Failure reports go straight to descriptor 2, one write per piece, and end the process. The
// channels are reached only through the hooks they registered.
#include "fixedtext/failure.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "failure/channel_hooks.hpp"
#include "failure/internal_failure.hpp"
#include "failure/shown_text.hpp"
#include "failure/test_seam.hpp"
#include "failure/thrown_failure.hpp"
#include "platform/platform.hpp"

namespace fixedtext {

namespace {

std::atomic<test_seam::exit_hook> exit_hook_in_use{nullptr};
std::atomic<test_seam::report_sink> report_sink_in_use{nullptr};
// None until the channel layer starts; it registers them before the programs run.
detail::channel_hooks channels{};

// The way out runs in one direction: a report, then every channel closed, then the end.
// Set by the first report: a failure while reporting, or while closing after it, reports nothing.
std::atomic<bool> report_made{false};
// Set once the channels are closed for process end: exit() may not be called again from there.
std::atomic<bool> leaving{false};
// This thread made the first report, or runs the way out: its next failure is a recursive one.
thread_local bool ending_here = false;
// Another thread failed while this process was already on its way out.
std::atomic<bool> failed_meanwhile{false};

constexpr std::size_t piece_room = 2048;

// One printed piece: formatted into a fixed room, cut to piece_room - 1 characters.
class report_piece {
public:
    void append(std::string_view text) {
        const std::size_t take = std::min(text.size(), free_room());
        std::memcpy(room_ + length_, text.data(), take);
        length_ += take;
    }
    // A text the program gave (a name, a label), with its control bytes escaped.
    void append_shown(std::string_view text) { detail::append_shown(*this, text); }
    report_piece& operator+=(char c) {
        if (free_room() > 0) room_[length_++] = c;
        return *this;
    }

    [[gnu::format(printf, 2, 3)]] void append_format(const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        append_format_list(format, arguments);
        va_end(arguments);
    }

    void append_format_list(const char* format, va_list arguments) {
        const std::size_t free = free_room();
        if (free == 0) return;
        // vsnprintf writes a terminator too, which may take the last byte of the room.
        const int wanted = std::vsnprintf(room_ + length_, free + 1, format, arguments);
        if (wanted > 0) length_ += std::min(static_cast<std::size_t>(wanted), free);
    }

    void send() const {
        if (std::string* collected = detail::report_collector()) {
            collected->append(room_, length_);
            return;
        }
        if (const test_seam::report_sink sink = report_sink_in_use.load()) {
            sink(std::string_view(room_, length_));
            return;
        }
        std::size_t done = 0;
        while (done < length_) {
            int error = 0;
            const long put = platform::write_report(room_ + done, length_ - done, &error);
            if (put <= 0) return;  // nowhere left to report to
            done += static_cast<std::size_t>(put);
        }
    }

    std::string_view view() const { return {room_, length_}; }

private:
    std::size_t free_room() const { return piece_room - 1 - length_; }

    char room_[piece_room];
    std::size_t length_ = 0;
};

// The system's description of an error number, held without storage that an exit would strand.
class error_description {
public:
    explicit error_description(int error_number) {
        char scratch[sizeof room_];
        const char* text = platform::describe_error(error_number, scratch, sizeof scratch);
        length_ = std::min(std::strlen(text), sizeof room_);
        std::memcpy(room_, text, length_);
    }
    std::string_view view() const { return {room_, length_}; }

private:
    char room_[256];
    std::size_t length_ = 0;
};

// The recursion rule: only the first failure of a process prints its report. Gives the status to
// end with: status after printing, or 4 without printing anything.
//
// Threads: the failing thread first lets go of the channel locks it holds. A failure in another
// thread than the one on the way out prints nothing and waits there, so that the one report is
// whole and the way out can take every channel's lock; the process then ends with status 4.
template <typename Print>
int report_once(int status, Print print) {
    if (channels.release_held != nullptr) channels.release_held();
    const bool first = !report_made.exchange(true);
    if (first && (ending_here || !leaving.load())) {
        ending_here = true;
        print();
        return status;
    }
    if (ending_here) return exit_recursive_failure;
    failed_meanwhile.store(true);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// The system's description of a refused write-out, with what it cost in parentheses: "No space
// left on device (records 590 to 623 were not written)". Held without storage.
class refused_write_text {
public:
    refused_write_text(int error_number, const write_loss& lost) {
        const error_description description(error_number);
        append(description.view());
        if (lost.refused_earlier) note("an earlier write-out failed: no record is written until the file is closed");
        if (lost.first_record != 0) {
            const auto first = static_cast<unsigned long long>(lost.first_record);
            const auto last = static_cast<unsigned long long>(lost.last_record);
            char text[80];
            const int length =
                first == last ? std::snprintf(text, sizeof text, "record %llu was not written", first)
                              : std::snprintf(text, sizeof text, "records %llu to %llu were not written", first, last);
            note(std::string_view(text, length > 0 ? static_cast<std::size_t>(length) : 0));
        }
        if (lost.partial_record_left) note("the file ends in part of a record");
        if (notes_ > 0) append(")");
    }
    std::string_view view() const { return {room_, length_}; }

private:
    void append(std::string_view text) {
        const std::size_t take = std::min(text.size(), sizeof room_ - length_);
        std::memcpy(room_ + length_, text.data(), take);
        length_ += take;
    }
    void note(std::string_view text) {
        append(notes_++ == 0 ? " (" : "; ");
        append(text);
    }

    char room_[512];
    std::size_t length_ = 0;
    int notes_ = 0;
};

void report_locus(const statement& s) {
    if (s.source_label.empty()) return;
    report_piece piece;
    piece.append_format("At line %d of file ", static_cast<int>(s.line));
    piece.append_shown(s.source_label);
    if (s.unit > 0) {
        std::string_view name;
        if (channels.connected_name != nullptr && channels.connected_name(s.unit, name)) {
            piece.append_format(" (unit = %d, file = '", static_cast<int>(s.unit));
            piece.append_shown(name);
            piece.append("')");
        } else {
            piece.append_format(" (unit = %d)", static_cast<int>(s.unit));
        }
    }
    piece.append("\n");
    piece.send();
}

void report_line(std::string_view prefix, std::string_view text) {
    report_piece piece;
    piece.append(prefix);
    piece.append(text);
    piece.append("\n");
    piece.send();
}

// A failure either ends the process after its report or, in the thread's throwing mode, is
// thrown with the same report lines.
template <typename Print>
[[noreturn]] void end_or_throw(std::int32_t code, int status, std::string_view message, Print print) {
    if (detail::statement_failure_mode() == failure_mode::throw_exception) {
        // The statement's unfinished record is dropped and this thread's locks released first:
        // the report takes the table's lock to name the file, which must come before any
        // channel's, and the channel takes the next statement afterwards.
        if (channels.abandon_statement != nullptr) channels.abandon_statement();
        throw detail::make_failure(code, status, message, print);
    }
    exit_process(report_once(status, print));
}

// The C++ interface's statements report under the prefix set_report_prefix sets; the statement
// interface's under the system's own.
constexpr std::size_t prefix_room = 80;
std::string_view prefix_of_statement(std::span<char, prefix_room> room) noexcept {
    return detail::inside_interface() ? detail::interface_report_prefix(room) : "Tabrix runtime error: ";
}

[[noreturn]] void fail_with_text(const statement& s, std::int32_t code, std::string_view text) {
    char room[prefix_room];
    const std::string_view prefix = prefix_of_statement(room);
    end_or_throw(code, exit_runtime_failure, text, [&] {
        report_locus(s);
        report_line(prefix, text);
    });
}

// At process end, from exit() or the return from main: every channel is written out and closed.
// A buffer that cannot be written out is reported (unless a report came first) and ends the
// process with that status instead of the one it was ending with.
void close_channels_at_process_end() {
    ending_here = true;
    leaving.store(true);
    int error = 0;
    write_loss lost;
    if (channels.close_all == nullptr || channels.close_all(error, lost)) {
        if (failed_meanwhile.load()) std::_Exit(exit_recursive_failure);
        return;
    }
    const refused_write_text text(error, lost);
    const int status = report_once(exit_runtime_failure, [&] { report_line("Tabrix runtime error: ", text.view()); });
    std::_Exit(failed_meanwhile.load() ? exit_recursive_failure : status);
}

[[noreturn]] void report_exhausted_storage() {
    errno = ENOMEM;
    fail_os("Memory allocation failed");
}

}  // namespace

std::string_view failure_code_text(std::int32_t code) {
    switch (code) {
        case end_of_record_failure: return "End of record";
        case end_of_file_failure: return "End of file";
        case os_failure: return "Operating system error";
        case bad_option_failure: return "Bad statement option";
        case already_open_failure: return "File already opened in another unit";
        case format_failure_code: return "FORMAT error";
        case action_failure: return "Incorrect ACTION specified";
        case read_value_failure: return "Bad value during read";
        default: return "Unknown error code";
    }
}

void fail_statement(const statement& s, std::int32_t code) {
    if (code == os_failure && errno == ENOMEM) report_exhausted_storage();
    const error_description description(errno);
    fail_with_text(s, code, code == os_failure ? description.view() : failure_code_text(code));
}

// The code only names the failure: every statement failure ends alike, with its message shown.
void fail_statement(const statement& s, std::int32_t code, std::string_view message) {
    fail_with_text(s, code, message);
}

// Storage that runs out is the operating-system failure with status 1, wherever a statement meets it.
void fail_statement_errno(const statement& s, int error_number) {
    if (error_number == ENOMEM) report_exhausted_storage();
    const error_description description(error_number);
    fail_with_text(s, os_failure, description.view());
}

void fail_refused_write(const statement& s, int error_number, const write_loss& lost) {
    // Storage that ran out is status 1, unless the failure has a loss to name.
    const bool nothing_lost = lost.first_record == 0 && !lost.partial_record_left && !lost.refused_earlier;
    if (error_number == ENOMEM && nothing_lost) report_exhausted_storage();
    const refused_write_text text(error_number, lost);
    fail_with_text(s, os_failure, text.view());
}

void fail_os(std::string_view message) {
    const error_description description(errno);
    end_or_throw(os_failure, exit_os_failure, message, [&] {
        report_piece piece;
        piece.append("Operating system error: ");
        piece.append(description.view());
        piece.append("\n");
        piece.append(message);
        piece.append("\n");
        piece.send();
    });
}

void fail_runtime(const char* message_format, ...) {
    report_piece message;
    va_list arguments;
    va_start(arguments, message_format);
    message.append_format_list(message_format, arguments);
    va_end(arguments);
    char room[prefix_room];
    const std::string_view prefix = prefix_of_statement(room);
    end_or_throw(no_statement_failure, exit_runtime_failure, message.view(),
                 [&] { report_line(prefix, message.view()); });
}

void exit_process(int status) {
    // From inside the process-end handler the process ends at once.
    if (leaving.load()) std::_Exit(status);
    if (const test_seam::exit_hook hook = exit_hook_in_use.load()) hook(status);
    std::exit(status);
}

namespace detail {

void fail_internal(const statement& s, std::string_view message) {
    exit_process(report_once(exit_internal_failure, [&] {
        report_locus(s);
        report_line("Internal Error: ", message);
    }));
}

void register_channel_hooks(const channel_hooks& hooks) {
    channels = hooks;
    std::atexit(close_channels_at_process_end);
    // Storage that runs out is reported where it runs out: under a real limit the exception that
    // would carry it may find no storage of its own and end the process with an abort instead.
    if (std::get_new_handler() == nullptr) std::set_new_handler(report_exhausted_storage);
}

}  // namespace detail

namespace test_seam {
void set_exit_hook(exit_hook hook) { exit_hook_in_use.store(hook); }
void set_report_sink(report_sink sink) { report_sink_in_use.store(sink); }
void reset_recursion_guard() { report_made.store(false); }
}  // namespace test_seam

}  // namespace fixedtext

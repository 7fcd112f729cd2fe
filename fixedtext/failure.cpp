// Failure reports go straight to descriptor 2, one write per piece, and end the process.
#include "fixedtext/failure.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fixedtext/detail/channel_table.hpp"
#include "fixedtext/platform.hpp"

namespace fixedtext {

namespace {

// While this is null, exit_process goes on to std::exit without calling out.
std::atomic<testing::exit_hook> exit_hook_in_use{nullptr};
// When this is set, a sink takes the pieces in place of descriptor 2.
std::atomic<testing::report_sink> report_sink_in_use{nullptr};
// Set by the first report: a failure while reporting must not report again.
std::atomic<bool> recursion_mark{false};

constexpr std::size_t piece_room = 2048;

// One printed piece: formatted into a fixed room, cut to piece_room - 1 characters.
class report_piece {
public:
    // Copies what still fits and drops the rest without a sign; a full piece takes zero bytes. No
    // terminator is written, since length_ alone marks the end.
    void append(std::string_view text) {
        const std::size_t take = std::min(text.size(), free_room());
        std::memcpy(room_ + length_, text.data(), take);
        length_ += take;
    }

    // The attribute counts the implicit object as argument 1, so the format is 2 and the values
    // start at 3.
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
        // vsnprintf returns the length the whole text would have had, not what it stored, hence
        // the cap. With length_ 2040, free is 7; a 20-character text stores 7 and length_ stops at
        // 2047. A negative result, an encoding error, adds nothing.
        if (wanted > 0) length_ += std::min(static_cast<std::size_t>(wanted), free);
    }

    void send() const {
        // A sink gets the whole piece in one call, as a view into this object that is good only
        // while the piece lives.
        if (const testing::report_sink sink = report_sink_in_use.load()) {
            sink(std::string_view(room_, length_));
            return;
        }
        std::size_t done = 0;
        while (done < length_) {
            int error = 0;
            // A write may take only part of the piece, so each round starts at the first byte not
            // yet sent. An interrupted call is repeated; a result of 0 ends the loop, which could
            // otherwise spin forever.
            const long put = platform::write_some(2, room_ + done, length_ - done, &error);
            if (put < 0 && platform::is_interrupted(error)) continue;
            if (put <= 0) return;  // nowhere left to report to
            done += static_cast<std::size_t>(put);
        }
    }

private:
    std::size_t free_room() const { return piece_room - 1 - length_; }

    // Left uninitialized; only the first length_ bytes mean anything.
    char room_[piece_room];
    std::size_t length_ = 0;
};

// The precision of %.*s must be an int. Capping at piece_room keeps the cast in range and loses
// nothing, as a piece holds fewer characters than that.
int view_length(std::string_view text) {
    return static_cast<int>(std::min<std::size_t>(text.size(), piece_room));
}

// The system's description of an error number, held without storage that an exit would strand.
class error_description {
public:
    explicit error_description(int error_number) {
        char scratch[sizeof room_];
        const char* text = platform::describe_error(error_number, scratch, sizeof scratch);
        length_ = std::min(std::strlen(text), sizeof room_);
        // The text may lie in scratch, which ends with the constructor, so it is copied into the
        // object.
        std::memcpy(room_, text, length_);
    }
    std::string_view view() const { return {room_, length_}; }

private:
    char room_[256];
    std::size_t length_ = 0;
};

void enter_report() {
    // exchange returns the earlier value: the first report sees false and goes on, a later one
    // sees true and exits with status 4, printing nothing.
    if (recursion_mark.exchange(true)) exit_process(exit_recursive_failure);
}

void report_locus(const statement& s) {
    if (s.source_label.empty()) return;
    report_piece piece;
    piece.append_format("At line %d of file %.*s", static_cast<int>(s.line),
                        view_length(s.source_label), s.source_label.data());
    // Only a positive unit is named, with its file when the channel table knows one.
    if (s.unit > 0) {
        std::string_view name;
        if (detail::connected_channel_name(s.unit, name)) {
            piece.append_format(" (unit = %d, file = '%.*s')", static_cast<int>(s.unit),
                                view_length(name), name.data());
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

}  // namespace

std::string_view failure_code_text(std::int32_t code) {
    switch (code) {
        case end_of_record_failure: return "End of record";
        case os_failure: return "Operating system error";
        case bad_option_failure: return "Bad statement option";
        case already_open_failure: return "File already opened in another unit";
        case format_failure_code: return "FORMAT error";
        case action_failure: return "Incorrect ACTION specified";
        default: return "Unknown error code";
    }
}

// A given message wins, even an empty one; then os_failure takes the errno text, and other codes
// the fixed table.
void fail_statement(const statement& s, std::int32_t code, std::string_view message,
                    bool has_message) {
    // Read first, because the calls below may change errno.
    const error_description description(errno);
    const std::string_view text = has_message            ? message
                                  : code == os_failure ? description.view()
                                                       : failure_code_text(code);
    enter_report();
    report_locus(s);
    report_line("Tabrix runtime error: ", text);
    exit_process(exit_runtime_failure);
}

void fail_statement(const statement& s, std::int32_t code) {
    fail_statement(s, code, {}, false);
}

void fail_statement_errno(const statement& s, int error_number) {
    const error_description description(error_number);
    fail_statement(s, os_failure, description.view());
}

// Both lines share one piece, so they leave in a single send and share its room.
void fail_os(std::string_view message) {
    const error_description description(errno);
    enter_report();
    report_piece piece;
    piece.append("Operating system error: ");
    piece.append(description.view());
    piece.append("\n");
    piece.append(message);
    piece.append("\n");
    piece.send();
    exit_process(exit_os_failure);
}

void fail_runtime(const char* message_format, ...) {
    enter_report();
    report_piece piece;
    piece.append("Tabrix runtime error: ");
    va_list arguments;
    va_start(arguments, message_format);
    piece.append_format_list(message_format, arguments);
    va_end(arguments);
    piece.append("\n");
    piece.send();
    exit_process(exit_runtime_failure);
}

void fail_internal(const statement& s, std::string_view message) {
    enter_report();
    report_locus(s);
    report_line("Internal Error: ", message);
    exit_process(exit_internal_failure);
}

void exit_process(int status) {
    // Inside the process-end handler the channels are already being closed.
    if (detail::process_ending()) std::_Exit(status);
    // A hook that returns does not keep the process alive: std::exit follows.
    if (const testing::exit_hook hook = exit_hook_in_use.load()) hook(status);
    std::exit(status);
}

namespace testing {
void set_exit_hook(exit_hook hook) { exit_hook_in_use.store(hook); }
void set_report_sink(report_sink sink) { report_sink_in_use.store(sink); }
// The mark stays set after a report, so a process kept alive by a hook that throws must clear it
// before the next one.
void reset_recursion_guard() { recursion_mark.store(false); }
}  // namespace testing

}  // namespace fixedtext

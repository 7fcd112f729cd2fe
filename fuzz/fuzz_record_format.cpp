// SPDX-License-Identifier: MIT
// libFuzzer target: a record format and a list of items, edited into a text buffer and into a
// file channel. Failures end statements through the exit hook, which throws here instead of ending
// the process. Every number of a format reaches its whole range: the library bounds what a format
// can cost by the records it makes, and here those are kept small (file records of at most
// 64 KiB, the file at most 256 KiB, past which a write is refused as a file size limit refuses it),
// so that no input runs long or asks for much storage.
//
// Input: one byte for the buffer length, the format text up to the first line feed, then items,
// each a tag byte taken modulo 7 and its bytes: 0 a 32-bit integer (four bytes), 1 the bits of a
// single (four), 2 a text (a length byte and that many bytes), 3 a 64-bit integer (eight), 4 the
// bits of a double (eight), 5 a logical (one), 6 an unsigned 64-bit integer (eight).
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "failure/shown_text.hpp"
#include "failure/test_seam.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/item.hpp"
#include "fixedtext/record.hpp"
#include "fixedtext/text_operations.hpp"
#include "notation/format_notation.hpp"
#include "platform/system_calls.hpp"

namespace {

using namespace fixedtext;

struct statement_ended {
    int status;
};

constexpr std::size_t max_items = 12;
constexpr std::int64_t longest_file_record = 1 << 16;
constexpr platform::file_offset largest_file = 1 << 18;

class input_reader {
public:
    explicit input_reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return pos_ >= bytes_.size(); }
    std::uint8_t byte() { return empty() ? 0 : bytes_[pos_++]; }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= std::uint32_t{byte()} << (8 * i);
        return w;
    }
    std::uint64_t double_word() {
        const std::uint64_t low = word();
        return low | (std::uint64_t{word()} << 32);
    }
    std::string_view text(std::size_t length) {
        length = std::min(length, bytes_.size() - pos_);
        const std::string_view t(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return t;
    }
    std::string_view until_line_feed() {
        std::size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != '\n') ++end;
        const std::string_view t = text(end - pos_);
        if (!empty()) ++pos_;
        return t;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// The failure text keeps its shape whatever the format: message, excerpt, caret line.
// Control bytes of the format show escaped, each in four columns (the message's own line feed
// stays).
void check_failure_text(std::string_view format, const detail::format_failure& failure) {
    const std::string text = detail::format_failure_text(format, failure);
    std::string message;
    detail::append_shown(message, failure.message.view(), "\n");
    check(text.compare(0, message.size(), message) == 0);
    const std::size_t caret_line = text.rfind('\n');
    check(caret_line != std::string::npos && text.back() == '^');
    const std::size_t column = text.size() - caret_line - 1;  // 1-based column of the caret
    const std::size_t start = failure.caret >= 60 ? failure.caret - 39 : 0;
    const std::size_t shown = start < format.size() ? std::min(failure.caret, format.size()) - start : 0;
    check(column == detail::shown_width(format.substr(std::min(start, format.size()), shown)) +
                        (failure.caret - start - shown) + 1);
    const std::size_t excerpt_start = message.size() + 1;
    check(caret_line >= excerpt_start && caret_line - excerpt_start <= 80 * detail::shown_escape_length);
}

template <typename Statement>
void run_statement(Statement statement_call) {
    try {
        statement_call();
    } catch (const statement_ended& ended) {
        check(ended.status == exit_runtime_failure || ended.status == exit_os_failure);
        test_seam::reset_recursion_guard();
    }
}

template <std::size_t... I>
void into_buffer(std::span<char> buffer, std::string_view format, const std::vector<item>& items,
                 std::index_sequence<I...>) {
    static const statement s{internal_unit, "fuzz", 1};
    format_record(buffer, s, format, {items[I]...});
}

template <std::size_t... I>
void into_channel(const statement& s, std::string_view format, const std::vector<item>& items,
                  std::index_sequence<I...>) {
    format_record(s, format, {items[I]...});
}

template <std::size_t N = 0>
void dispatch(std::span<char> buffer, const statement& file, std::string_view format, const std::vector<item>& items) {
    if constexpr (N <= max_items) {
        if (items.size() != N) return dispatch<N + 1>(buffer, file, format, items);
        run_statement([&] { into_buffer(buffer, format, items, std::make_index_sequence<N>{}); });
        run_statement([&] {
            st_open(file);
            into_channel(file, format, items, std::make_index_sequence<N>{});
        });
        run_statement([&] { st_close(file); });
        // The same row as a range that is no span, handed over one item at a time.
        const std::list<item> row(items.begin(), items.end());
        run_statement([&] {
            static const statement s{internal_unit, "fuzz", 3};
            format_record(buffer, s, format, row);
        });
        run_statement([&] {
            st_open(file);
            format_record(file, format, row);
        });
        run_statement([&] { st_close(file); });
    }
}

// The library's writes through its table of system calls, as on a file system that takes no file
// larger than largest_file: a write that would pass it writes what fits, the next is refused.
long write_within_the_limit(int fd, const void* data, std::size_t size, int* error) {
    const platform::system_calls& system = platform::platform_system_calls;
    const platform::file_offset at = system.seek(fd, 0, SEEK_CUR, error);
    if (at < 0) return -1;
    if (at >= largest_file) {
        *error = EFBIG;
        return -1;
    }
    const auto room = static_cast<std::size_t>(largest_file - at);
    return system.write(fd, data, size < room ? size : room, error);
}

const platform::system_calls& limited_system_calls() {
    static const platform::system_calls calls = [] {
        platform::system_calls limited = platform::platform_system_calls;
        limited.write = write_within_the_limit;
        return limited;
    }();
    return calls;
}

char fuzz_file_path[] = "/tmp/fuzz-record-format-XXXXXX";

// Each fuzzing process leaves no file behind.
void remove_fuzz_file() { unlink(fuzz_file_path); }

const statement& file_statement() {
    static const std::string path = [] {
        const int fd = mkstemp(fuzz_file_path);
        if (fd < 0) std::abort();
        close(fd);
        std::atexit(remove_fuzz_file);
        return std::string(fuzz_file_path);
    }();
    static const statement s{1, "fuzz", 2, path};
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test_seam::set_report_sink([](std::string_view) {});
    test_seam::set_exit_hook([](int status) { throw statement_ended{status}; });
    test_seam::limit_file_records(longest_file_record);
    static const platform::replaced_system_calls file_size_limit(limited_system_calls());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    input_reader in({data, size});
    const std::size_t buffer_length = in.byte() % 40;
    const std::string_view format = in.until_line_feed();

    std::vector<item> items;
    std::vector<std::string_view> texts;
    while (!in.empty() && items.size() < max_items) {
        switch (in.byte() % 7) {
            case 0: items.emplace_back(static_cast<std::int32_t>(in.word())); break;
            case 1: items.emplace_back(std::bit_cast<float>(in.word())); break;
            case 2: {
                const std::string_view t = in.text(in.byte() % 24);
                texts.push_back(t);
                items.emplace_back(t);
                break;
            }
            case 3: items.emplace_back(static_cast<std::int64_t>(in.double_word())); break;
            case 4: items.emplace_back(std::bit_cast<double>(in.double_word())); break;
            case 5: items.emplace_back((in.byte() & 1) != 0); break;
            default: items.emplace_back(std::uint64_t{in.double_word()}); break;
        }
    }

    const detail::parse_outcome parsed = detail::parse_record_format(format);
    if (!parsed.ok) {
        check(parsed.failure.caret <= format.size());
        check_failure_text(format, parsed.failure);
    }

    // Exactly the buffer's length on the heap, so that a write past it is caught.
    const auto buffer = std::make_unique<char[]>(buffer_length);
    dispatch(std::span<char>(buffer.get(), buffer_length), file_statement(), format, items);

    for (std::string_view t : texts) {
        const std::string trimmed = trim_text(t);
        check(trimmed.size() <= t.size() && (trimmed.empty() || trimmed.back() != ' '));
        check(compare_text(trimmed, t) == 0);
        check(join_text({t, format, trimmed}).size() == t.size() + format.size() + trimmed.size());
    }
    return 0;
}

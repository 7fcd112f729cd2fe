// SPDX-License-Identifier: MIT
// Runs the statement sequence given on its command line, so that tests can watch standard output,
// standard error, the files and the exit status of a whole process.
//
//   open UNIT NAME      st_open                    text UNIT TEXT    write_text_record
//   records UNIT COUNT  COUNT records "record k"   close UNIT        st_close
//   begin UNIT TEXT     a record left unfinished   fail UNIT CODE    fail_statement
//   long UNIT           a record of 2^30 + 18 characters, written in two blocks
//   flush               flush_all_channels         close-all         close_all_channels
//   os-failure          fail_os with errno ENOMEM  runtime-failure   fail_runtime with arguments
//   internal UNIT       fail_internal              exit STATUS       exit_process
//   format UNIT FORMAT INTEGER   format_record of one integer item
//   format-text FORMAT INTEGER   fixedtext::format of one integer (failing as statements do), its
//                                length to standard output
//
// Every statement carries the source label "probe" and its position in the sequence (from 1)
// as its line number.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "failure/internal_failure.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/failure.hpp"
#include "fixedtext/failure_mode.hpp"
#include "fixedtext/format.hpp"
#include "fixedtext/record.hpp"

namespace {

using fixedtext::statement;

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "channel_probe: %s\n", why);
    std::_Exit(100);
}

std::int32_t number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') usage("a number was expected");
    return static_cast<std::int32_t>(value);
}

void long_record(const statement& s) {
    constexpr std::size_t first = (std::size_t{1} << 30) - 10;
    std::memset(fixedtext::write_block(s, first), 'x', first);
    std::memcpy(fixedtext::write_block(s, 18), "yyyyyyyyyyyyyyyyyz", 18);
}

}  // namespace

int main(int argc, char** argv) {
    int at = 1;
    std::int32_t line = 0;
    auto take = [&]() -> const char* {
        if (at >= argc) usage("an argument is missing");
        return argv[at++];
    };
    while (at < argc) {
        const std::string_view operation = take();
        ++line;
        statement s;
        s.source_label = "probe";
        s.line = line;
        if (operation == "open") {
            s.unit = number(take());
            s.file_name = take();
            fixedtext::st_open(s);
        } else if (operation == "text") {
            s.unit = number(take());
            fixedtext::write_text_record(s, take());
        } else if (operation == "records") {
            s.unit = number(take());
            const std::int32_t count = number(take());
            for (std::int32_t k = 1; k <= count; ++k) {
                const std::string text = "record " + std::to_string(k);
                fixedtext::write_text_record(s, text);
            }
        } else if (operation == "close") {
            s.unit = number(take());
            fixedtext::st_close(s);
        } else if (operation == "begin") {
            s.unit = number(take());
            const std::string_view text = take();
            fixedtext::st_write(s);
            std::memcpy(fixedtext::write_block(s, text.size()), text.data(), text.size());
        } else if (operation == "fail") {
            s.unit = number(take());
            fixedtext::fail_statement(s, number(take()));
        } else if (operation == "long") {
            s.unit = number(take());
            fixedtext::st_write(s);
            long_record(s);
            fixedtext::st_write_done(s);
        } else if (operation == "format") {
            s.unit = number(take());
            const std::string_view record_format = take();
            fixedtext::format_record(s, record_format, {fixedtext::item(number(take()))});
        } else if (operation == "format-text") {
            // Its failure ends the probe with its report, as a statement's does.
            const fixedtext::scoped_failure_mode ending(fixedtext::failure_mode::end_process);
            const std::string_view record_format = take();
            const std::string text = fixedtext::format(fixedtext::runtime(record_format), number(take()));
            std::printf("%zu\n", text.size());
        } else if (operation == "flush") {
            fixedtext::flush_all_channels();
        } else if (operation == "close-all") {
            fixedtext::close_all_channels();
        } else if (operation == "os-failure") {
            errno = ENOMEM;
            fixedtext::fail_os("Memory allocation failed");
        } else if (operation == "runtime-failure") {
            fixedtext::fail_runtime("Attempt to allocate %s amount of memory (%d).", "a negative", -12);
        } else if (operation == "internal") {
            s.unit = number(take());
            fixedtext::detail::fail_internal(s, "a state the library never produces");
        } else if (operation == "exit") {
            fixedtext::exit_process(number(take()));
        } else {
            usage("unknown operation");
        }
    }
    return 0;
}

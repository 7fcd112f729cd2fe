// SPDX-License-Identifier: MIT
// Real faults, made real where the suite runs: a file size limit that refuses a write part-way,
// data that must reach the device at the close, storage limits from the very start, the umask,
// FIFOs with and without a reader, and a renderer that Ctrl-C ends.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "faults/preloaded_run.hpp"
#include "fixedtext/channel.hpp"
#include "fixedtext/output_file.hpp"
#include "fixedtext/record.hpp"
#include "platform/system_calls.hpp"
#include "support/captured_failures.hpp"
#include "support/child_process.hpp"
#include "support/expected_outputs.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace expected = test_support::expected;
using std::string;

const string wave_frames = FIXEDTEXT_BIN_DIR "/wave_frames";
const string curve_samples = FIXEDTEXT_BIN_DIR "/curve_samples";
const string channel_probe = FIXEDTEXT_BIN_DIR "/channel_probe";

// The first records of content that fit in limit bytes, whole.
string whole_records_within(const string& content, std::size_t limit) {
    const std::size_t end = content.rfind('\n', limit - 1);
    return end == string::npos ? string() : content.substr(0, end + 1);
}

std::size_t lines_in(const string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// What a failure says was lost when the records of all beyond the whole ones of kept never
// reached the file.
string lost_note(const string& kept, const string& all) {
    const std::size_t first = lines_in(kept) + 1;
    const std::size_t last = lines_in(all);
    if (first == last) return " (record " + std::to_string(first) + " was not written)";
    return " (records " + std::to_string(first) + " to " + std::to_string(last) + " were not written)";
}

void limit(int resource, rlim_t value) {
    const rlimit both{value, value};
    if (setrlimit(resource, &both) != 0) _exit(125);
}

class real_faults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkdir(cwd_.c_str(), 0777), 0); }

    test_support::launch how(const string& program, std::vector<string> arguments = {}) const {
        test_support::launch l;
        l.program = program;
        l.arguments = std::move(arguments);
        l.directory = cwd_;
        l.environment = faults::renderer_environment(FAULTS_RENDERER_DIR);
        l.time_limit = std::chrono::seconds(60);
        return l;
    }

    test_support::ending run(const test_support::launch& l) {
        const test_support::ending end = test_support::run(l);
        console_ = end.out;
        report_ = end.err;
        return end;
    }

    std::optional<string> file(const string& name) const { return test_support::read_file(cwd_ + "/" + name); }
    string path(const string& name) const { return cwd_ + "/" + name; }

    const test_support::temporary_folder folder_{"real_faults"};
    const string base_ = folder_.path().string();
    const string cwd_ = base_ + "/run";
    string console_;
    string report_;
};

#define EXPECT_ENDED_WITH(end, code) \
    EXPECT_TRUE((end).exited && (end).status == (code)) << (end).describe() << "\nreport: " << report_

// ---------------------------------------------------------------------------------------------
// A write refused part-way (a file size limit, SIGXFSZ ignored): the file is cut back to its
// last whole record before the report.

TEST_F(real_faults, write_refused_part_way_leaves_only_whole_records) {
    // What the probe writes when nothing stops it.
    const std::vector<string> probe_file = {"open", "1", "f.txt", "records", "1", "300", "close", "1"};
    const std::vector<string> probe_console = {"records", "6", "300"};
    run(how(channel_probe, probe_file));
    const string all_of_file = file("f.txt").value_or("");
    run(how(channel_probe, probe_console));
    const string all_of_console = console_;
    ASSERT_GT(all_of_file.size(), 1000u);
    ASSERT_GT(all_of_console.size(), 1000u);
    ASSERT_EQ(unlink(path("f.txt").c_str()), 0);

    struct row {
        const char* name;
        string program;
        std::vector<string> arguments;
        rlim_t size_limit;
        const char* file;  // nullptr: the console
        string content;
        string report;
    } rows[] = {
        {"curve_samples",
         curve_samples,
         {},
         1024,
         "06.dat",
         whole_records_within(expected::reference_table(), 1024),
         "At line 14 of file 06 (unit = 1, file = '06.dat')\nTabrix runtime error: File too large" +
             lost_note(whole_records_within(expected::reference_table(), 1024), expected::reference_table()) + "\n"},
        {"wave_frames",
         wave_frames,
         {},
         1024,
         "30.dat",
         whole_records_within(expected::wave_data(1), 1024),
         "At line 35 of file 30 (unit = 1, file = '30.dat')\nTabrix runtime error: File too large" +
             lost_note(whole_records_within(expected::wave_data(1), 1024), expected::wave_data(1)) + "\n"},
        {"library file", channel_probe, probe_file, 1000, "f.txt", whole_records_within(all_of_file, 1000),
         "At line 3 of file probe (unit = 1, file = 'f.txt')\nTabrix runtime error: File too large" +
             lost_note(whole_records_within(all_of_file, 1000), all_of_file) + "\n"},
        {"library console", channel_probe, probe_console, 1000, nullptr, whole_records_within(all_of_console, 1000),
         "Tabrix runtime error: File too large" +
             lost_note(whole_records_within(all_of_console, 1000), all_of_console) + "\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_support::launch l = how(r.program, r.arguments);
        const rlim_t size_limit = r.size_limit;
        l.before_exec = [size_limit] {
            signal(SIGXFSZ, SIG_IGN);
            limit(RLIMIT_FSIZE, size_limit);
        };
        const test_support::ending end = run(l);
        EXPECT_ENDED_WITH(end, 2);
        EXPECT_EQ(report_, r.report);
        EXPECT_EQ(r.file ? file(r.file).value_or("<missing>") : console_, r.content);
        EXPECT_FALSE(r.content.empty());
    }
    // The cut leaves the other files alone: curve_samples never reached "06.exp".
    EXPECT_FALSE(file("06.exp").has_value());
}

// ---------------------------------------------------------------------------------------------
// A full file system (a small tmpfs) and a size limit, met by a file that appends or that the
// library writes from its start: the file keeps what it held before, then whole records; the
// failure names the completed records it lost; nothing after them ever lands.

// A tmpfs of size bytes at path for the life of the object; mounted() is false where the suite
// may not mount one.
class small_tmpfs {
public:
    small_tmpfs(const string& path, std::size_t size) : path_(path) {
        mkdir(path.c_str(), 0755);
        mounted_ =
            geteuid() == 0 &&
            std::system(
                ("mount -t tmpfs -o size=" + std::to_string(size) + " tmpfs '" + path + "' 2>/dev/null").c_str()) == 0;
    }
    ~small_tmpfs() {
        if (mounted_) std::system(("umount '" + path_ + "'").c_str());
    }
    small_tmpfs(const small_tmpfs&) = delete;
    small_tmpfs& operator=(const small_tmpfs&) = delete;
    bool mounted() const { return mounted_; }

private:
    string path_;
    bool mounted_ = false;
};

// The case, in process: an output_file in the throwing mode on a full file system.
TEST_F(real_faults, output_file_on_a_full_file_system_keeps_whole_records_and_refuses_the_rest) {
    const small_tmpfs small(base_ + "/small", 64 << 10);
    if (!small.mounted()) GTEST_SKIP() << "no right to mount a tmpfs here";
    const string path = base_ + "/small/table.txt";
    const auto record = [](int k) {
        char text[32];
        std::snprintf(text, sizeof text, "%24d\n", k);
        return string(text);
    };
    constexpr int count = 5000;  // 125000 bytes: twice what the file system holds
    fixedtext::output_file f(path, fixedtext::failure_mode::throw_exception);
    int completed = 0;
    std::optional<string> first_failure;
    int refused_at_once = 0;
    for (int k = 1; k <= count; ++k) {
        try {
            f.write("(I24)", k);
            if (!first_failure) ++completed;
        } catch (const fixedtext::failure& caught) {
            if (!first_failure) {
                first_failure = caught.message();
            } else if (caught.message() == string(strerror(ENOSPC)) +
                                               " (an earlier write-out failed: no record is written until the file "
                                               "is closed)") {
                ++refused_at_once;
            }
        }
    }
    f.close();
    const string content = test_support::read_file(path).value_or("<missing>");
    string whole;
    for (int k = 1; whole.size() < content.size(); ++k) whole += record(k);
    const int kept = static_cast<int>(lines_in(content));
    ASSERT_TRUE(first_failure.has_value());
    EXPECT_EQ(content, whole);
    EXPECT_GT(kept, 1000);
    EXPECT_EQ(*first_failure,
              strerror(ENOSPC) + lost_note(whole, whole + string(static_cast<std::size_t>(completed - kept), '\n')));
    EXPECT_EQ(refused_at_once, count - completed - 1);
}

// `program >>log` on a full file system and under a size limit: the log keeps every line it had.
TEST_F(real_faults, appending_console_keeps_the_log_it_appends_to) {
    run(how(channel_probe, {"records", "6", "20000"}));
    const string all_of_console = console_;
    const small_tmpfs small(base_ + "/small", 64 << 10);
    const struct {
        const char* name;
        string log;
        string old_content;
        rlim_t size_limit;  // 0: none, the file system is what runs out
        string error;
    } rows[] = {
        {"full file system", base_ + "/small/log", string(4090, 'o') + "\n", 0, strerror(ENOSPC)},
        {"size limit", base_ + "/log", string(121999, 'o') + "\n", 200000, strerror(EFBIG)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.size_limit == 0 && !small.mounted()) continue;  // no right to mount a tmpfs here
        test_support::write_file(r.log, r.old_content);
        test_support::launch l = how(channel_probe, {"records", "6", "20000"});
        const string log = r.log;
        const rlim_t size_limit = r.size_limit;
        l.before_exec = [log, size_limit] {
            const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || dup2(fd, 1) != 1) _exit(125);
            close(fd);
            if (size_limit == 0) return;
            signal(SIGXFSZ, SIG_IGN);
            limit(RLIMIT_FSIZE, size_limit);
        };
        const test_support::ending end = run(l);
        EXPECT_ENDED_WITH(end, 2);
        const string content = test_support::read_file(r.log).value_or("");
        ASSERT_EQ(content.compare(0, r.old_content.size(), r.old_content), 0) << "the old lines were cut";
        const string appended = content.substr(r.old_content.size());
        EXPECT_FALSE(appended.empty());
        EXPECT_EQ(appended, whole_records_within(all_of_console, appended.size() + 1));
        const string lost_from = " (records " + std::to_string(lines_in(appended) + 1) + " to ";
        EXPECT_EQ(
            report_.rfind(
                "At line 1 of file probe (unit = 6, file = 'stdout')\nTabrix runtime error: " + r.error + lost_from, 0),
            0u)
            << report_;
    }
}

// ---------------------------------------------------------------------------------------------
// A closed pipe on standard output at exit (`program | true`): every file is written out and
// closed before the console, so the console's refusal, or the signal it raises, keeps no file
// from its records.

TEST_F(real_faults, closed_pipe_at_exit_keeps_no_file_from_its_records) {
    const std::vector<string> arguments = {"open", "7", "f.txt", "records", "7", "50", "records", "6", "50"};
    run(how(channel_probe, {"open", "7", "f.txt", "records", "7", "50"}));
    const string all_of_file = file("f.txt").value_or("");
    ASSERT_EQ(lines_in(all_of_file), 50u);
    const struct {
        const char* name;
        bool ignore_sigpipe;
        int signal;  // 0: the process exits with status 2 and the report
        string report;
    } rows[] = {
        {"SIGPIPE at its default", false, SIGPIPE, ""},
        {"SIGPIPE ignored", true, 0,
         "Tabrix runtime error: " + string(strerror(EPIPE)) + " (records 1 to 50 were not written)\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(unlink(path("f.txt").c_str()), 0);
        test_support::launch l = how(channel_probe, arguments);
        l.out = test_support::output::broken_pipe();
        l.ignore_sigpipe = r.ignore_sigpipe;
        const test_support::ending end = run(l);
        if (r.signal != 0) {
            EXPECT_TRUE(!end.exited && end.signal == r.signal) << end.describe();
        } else {
            EXPECT_ENDED_WITH(end, 2);
        }
        EXPECT_EQ(report_, r.report);
        EXPECT_EQ(file("f.txt"), all_of_file);
    }
}

// ---------------------------------------------------------------------------------------------
// SIGTERM while records stream into a file: whatever moment it comes, the file ends in a whole
// record. (Without the signals held across each write-out, the system stops the write under way
// at a page boundary, and about one kill in fifteen left part of a record.)

TEST_F(real_faults, sigterm_while_writing_leaves_whole_records) {
    constexpr int kills = 100;
    int partial = 0;
    for (int k = 0; k < kills; ++k) {
        unlink(path("f.txt").c_str());
        test_support::launch l = how(channel_probe, {"open", "1", "f.txt", "records", "1", "100000000"});
        l.out = test_support::output::file("/dev/null");
        test_support::started child = test_support::start(l);
        // The kill comes at a different point of the stream each time, once the writing is well
        // under way.
        const off_t reached = (off_t{64} << 10) * (1 + k % 16);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        struct stat info {};
        while ((stat(path("f.txt").c_str(), &info) != 0 || info.st_size < reached) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200 + 37 * (k % 11)));
        }
        kill(child.pid, SIGTERM);
        int raw = 0;
        ASSERT_EQ(waitpid(child.pid, &raw, 0), child.pid);
        test_support::ending end = test_support::decode(raw);
        test_support::finish(child, end);
        ASSERT_TRUE(!end.exited && end.signal == SIGTERM) << end.describe();
        const string content = file("f.txt").value_or("");
        ASSERT_GE(content.size(), static_cast<std::size_t>(reached));
        if (content.back() != '\n') ++partial;
    }
    EXPECT_EQ(partial, 0) << "of " << kills << " kills";
}

// ---------------------------------------------------------------------------------------------
// Storage limits from the very start: every limit ends with status 1 and the report, or the run
// is whole; never an abort. Below some size the loader cannot map the libraries and the program
// never starts, which the loader reports itself with status 127.

TEST_F(real_faults, storage_limits_end_with_status_1_or_a_whole_run) {
#if defined(FIXEDTEXT_UNDER_SANITIZER)
    GTEST_SKIP() << "a sanitizer runtime reserves far more address space than these limits allow";
#else
    const struct {
        int resource;
        const char* name;
    } resources[] = {{RLIMIT_AS, "address space"}, {RLIMIT_DATA, "data"}};
    for (const string& program : {curve_samples, wave_frames}) {
        for (const auto& r : resources) {
            // The least limit under which the loader maps the program, found by halving; from
            // there the limits that the program itself meets, in small steps, up to one it runs in.
            const auto outcome_under = [&](rlim_t value) {
                std::filesystem::remove_all(cwd_);
                mkdir(cwd_.c_str(), 0777);
                test_support::launch l = how(program);
                const int resource = r.resource;
                l.before_exec = [resource, value] { limit(resource, value); };
                return run(l);
            };
            rlim_t low = 64u << 10;
            rlim_t high = 64u << 20;
            while (high - low > 4096) {
                const rlim_t middle = low + (high - low) / 2;
                const test_support::ending end = outcome_under(middle);
                (end.exited && end.status == 127 ? low : high) = middle;
            }
            std::map<int, int> statuses;
            for (rlim_t value = high; value < high + (512u << 10); value += 4096) {
                SCOPED_TRACE(program + " " + r.name + " " + std::to_string(value));
                const test_support::ending end = outcome_under(value);
                ASSERT_TRUE(end.exited) << end.describe() << "\n" << report_;
                ++statuses[end.status];
                if (end.status == 127) {
                    EXPECT_NE(report_.find("error while loading shared libraries"), string::npos) << report_;
                } else if (end.status == 1) {
                    EXPECT_EQ(report_, "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
                } else {
                    ASSERT_EQ(end.status, 0) << report_;
                    EXPECT_EQ(report_, "");
                    if (program == wave_frames) {
                        EXPECT_EQ(console_, expected::console_of_frames(expected::frame_count));
                        EXPECT_EQ(file("30.dat"), expected::wave_data(expected::frame_count));
                    } else {
                        EXPECT_EQ(file("06.dat"), expected::reference_table());
                        EXPECT_EQ(file("06.exp"), expected::scaled_table());
                    }
                }
                if (statuses[0] >= 4) break;
            }
            // The limits reach both sides: ones the program meets, and one it runs under.
            EXPECT_GT(statuses[1], 0) << program << " " << r.name;
            EXPECT_GT(statuses[0], 0) << program << " " << r.name;
        }
    }
#endif
}

// A record larger than the address space allows: the storage report and status 1 on a file
// channel, the console and fixedtext::format alike.
TEST_F(real_faults, a_record_beyond_the_address_space_ends_with_status_1) {
#if defined(FIXEDTEXT_UNDER_SANITIZER)
    GTEST_SKIP() << "a sanitizer runtime reserves far more address space than this limit allows";
#else
    const std::vector<string> statements[] = {
        {"format", "6", "(I2147483647)", "5"},
        {"open", "1", "f.txt", "format", "1", "(I2147483647)", "5"},
        // A record that grows field by field until its storage cannot be had.
        {"format", "6", "(I1,2000(1000000X,'x'))", "5"},
        {"format-text", "(I2147483647)", "5"},
    };
    for (const std::vector<string>& arguments : statements) {
        SCOPED_TRACE(arguments.back() + " " + arguments.front());
        test_support::launch l = how(channel_probe, arguments);
        l.before_exec = [] { limit(RLIMIT_AS, rlim_t{1} << 30); };
        const test_support::ending end = run(l);
        EXPECT_ENDED_WITH(end, 1);
        EXPECT_EQ(report_, "Operating system error: Cannot allocate memory\nMemory allocation failed\n");
        EXPECT_EQ(console_, "");
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// Created files: (0666 & ~umask) | 0600, so a whole run works under any umask.

TEST_F(real_faults, whole_run_under_any_umask) {
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{0277, 0600}, {0777, 0600}, {022, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        for (const char* name : {"30.dat", "30.plt"}) unlink(path(name).c_str());
        test_support::launch l = how(wave_frames);
        const mode_t mask = c.umask;
        l.before_exec = [mask] { umask(mask); };
        const test_support::ending end = run(l);
        EXPECT_ENDED_WITH(end, 0);
        EXPECT_EQ(console_, expected::console_of_frames(expected::frame_count));
        EXPECT_EQ(file("30.dat"), expected::wave_data(expected::frame_count));
        EXPECT_EQ(file("30.plt"), expected::wave_script(expected::frame_count));
        for (const char* name : {"30.dat", "30.plt"}) {
            struct stat info;
            ASSERT_EQ(stat(path(name).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, c.mode) << name;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// FIFOs: never a wait for ever.

TEST_F(real_faults, fifo_without_a_reader_is_refused_at_the_open) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0666), 0);
    test_support::launch l = how(channel_probe, {"open", "1", "pipe", "records", "1", "3", "close", "1"});
    l.time_limit = std::chrono::seconds(20);
    test_support::ending end = run(l);
    EXPECT_ENDED_WITH(end, 2);
    EXPECT_EQ(report_,
              "At line 1 of file probe (unit = 1, file = '')\n"
              "Tabrix runtime error: No process is reading FIFO 'pipe'\n");

    // The renderer case: "30.dat" a FIFO stops the run at its first open, before any renderer.
    ASSERT_EQ(mkfifo(path("30.dat").c_str(), 0666), 0);
    l = how(wave_frames);
    l.time_limit = std::chrono::seconds(20);
    end = run(l);
    EXPECT_ENDED_WITH(end, 2);
    EXPECT_EQ(report_,
              "At line 29 of file 30 (unit = 1, file = '')\n"
              "Tabrix runtime error: No process is reading FIFO '30.dat'\n");
    EXPECT_EQ(console_, expected::progress_record(1));
}

// Reads the FIFO (opened before the program starts) until the program has ended and every byte
// is taken; or holds it open without reading when drain is false. The ending holds what the
// program printed.
test_support::ending run_beside_reader(const test_support::launch& l, const string& fifo, bool drain, string& taken) {
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) return test_support::ending{};
    test_support::started child = test_support::start(l);
    int raw = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + l.time_limit;
    test_support::ending end;
    for (;;) {
        if (!ended && waitpid(child.pid, &raw, WNOHANG) == child.pid) ended = true;
        char chunk[65536];
        const ssize_t got = drain ? read(reader, chunk, sizeof chunk) : -1;
        if (got > 0) {
            taken.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (ended) {
            end = test_support::decode(raw);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            end = test_support::kill_and_reap(child.pid);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(reader);
    test_support::finish(child, end);
    return end;
}

TEST_F(real_faults, fifo_with_a_reader_gets_every_record_and_a_stalled_one_is_reported) {
    const std::vector<string> arguments = {"open", "1", "f", "records", "1", "20000", "close", "1"};
    run(how(channel_probe, arguments));
    const string all_records = file("f").value_or("");
    ASSERT_GT(all_records.size(), 65536u * 2);  // more than a pipe holds
    ASSERT_EQ(unlink(path("f").c_str()), 0);
    ASSERT_EQ(mkfifo(path("f").c_str(), 0666), 0);

    const test_support::launch l = how(channel_probe, arguments);
    string taken;
    test_support::ending end = run_beside_reader(l, path("f"), true, taken);
    report_ = end.err;
    EXPECT_ENDED_WITH(end, 0);
    EXPECT_EQ(taken, all_records);

    // A reader that holds the FIFO and never reads: the program gives up after its wait.
    taken.clear();
    const auto start = std::chrono::steady_clock::now();
    end = run_beside_reader(l, path("f"), false, taken);
    const auto waited = std::chrono::steady_clock::now() - start;
    report_ = end.err;
    EXPECT_ENDED_WITH(end, 2);
    // The records lost are those of the buffer the reader never took: at most a buffer's worth,
    // numbered within the 20000.
    const string stalled_prefix =
        "At line 2 of file probe (unit = 1, file = 'f')\n"
        "Tabrix runtime error: The FIFO's reader took nothing for 10 seconds (records ";
    ASSERT_EQ(report_.rfind(stalled_prefix, 0), 0u) << report_;
    long first_lost = 0;
    long last_lost = 0;
    int note_end = 0;
    const string note = report_.substr(stalled_prefix.size());
    ASSERT_EQ(std::sscanf(note.c_str(), "%ld to %ld were not written%n", &first_lost, &last_lost, &note_end), 2)
        << report_;
    const string rest = note.substr(static_cast<std::size_t>(note_end));
    EXPECT_TRUE(rest == ")\n" || rest == "; the file ends in part of a record)\n") << report_;
    EXPECT_LT(first_lost, last_lost);
    EXPECT_LE(last_lost, 20000);
    EXPECT_LE(last_lost - first_lost + 1, 8192 / 12);
    EXPECT_GE(waited, std::chrono::seconds(fixedtext::platform::write_wait_seconds));
}

// ---------------------------------------------------------------------------------------------
// Data that never reaches the device: an ext2 image on a loop device whose backing store (a
// small tmpfs) is full. The page cache takes the writes; only the sync at st_close meets the
// refusal, which must end the run with status 2 instead of 0.

bool shell(const string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST_F(real_faults, device_that_refuses_the_data_fails_the_close_with_status_2) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a loop device needs root";
    const string store = base_ + "/store";
    const string mounted = base_ + "/mounted";
    ASSERT_EQ(mkdir(store.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(mounted.c_str(), 0755), 0);
    if (!shell("mount -t tmpfs -o size=4M tmpfs '" + store + "'")) {
        GTEST_SKIP() << "no right to mount a tmpfs here";
    }
    string device;
    const auto tidy = [&] {
        shell("umount '" + mounted + "'");
        if (!device.empty()) shell("losetup -d '" + device + "'");
        shell("umount '" + store + "'");
    };
    if (!shell("truncate -s 32M '" + store + "/image' && mkfs.ext2 -q -F '" + store + "/image'")) {
        tidy();
        GTEST_SKIP() << "mkfs.ext2 (e2fsprogs) is not available";
    }
    if (FILE* found = popen(("losetup -f --show '" + store + "/image' 2>/dev/null").c_str(), "r")) {
        char name[256] = {};
        if (fgets(name, sizeof name, found) != nullptr) device = string(name, strcspn(name, "\n"));
        pclose(found);
    }
    if (device.empty() || !shell("mount '" + device + "' '" + mounted + "'")) {
        tidy();
        GTEST_SKIP() << "no loop device can be set up or mounted here";
    }
    // The backing store is full from here on: new blocks of the image cannot be kept.
    shell("dd if=/dev/zero of='" + store + "/fill' bs=4k");

    test_support::launch l = how(curve_samples);
    l.directory = mounted;
    const test_support::ending end = run(l);
    tidy();
    EXPECT_ENDED_WITH(end, 2);
    const bool refused = report_.find("Tabrix runtime error: No space left on device\n") != string::npos ||
                         report_.find("Tabrix runtime error: Input/output error\n") != string::npos;
    EXPECT_TRUE(refused) << report_;
    // The refusal comes at a close: line 14 ("06.dat") or 23 ("06.exp").
    EXPECT_TRUE(report_.rfind("At line 14 of file 06", 0) == 0 || report_.rfind("At line 23 of file 06", 0) == 0)
        << report_;
}

// ---------------------------------------------------------------------------------------------
// Ctrl-C or Ctrl-\ at the renderer: the run stops as if it had received the signal, with every
// channel written out and closed first.

TEST_F(real_faults, renderer_ended_by_sigint_or_sigquit_stops_the_run_by_that_signal) {
    for (const int signal_number : {SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        test_support::launch l = how(wave_frames);
        l.environment->push_back("STAND_IN_SIGNAL=" + std::to_string(signal_number) + ":3");
        l.environment->push_back("STAND_IN_LOG=" + base_ + "/launches");
        test_support::write_file(base_ + "/launches", "");
        l.before_exec = [] { limit(RLIMIT_CORE, 0); };
        const test_support::ending end = run(l);
        EXPECT_FALSE(end.exited) << end.describe();
        EXPECT_EQ(end.signal, signal_number) << end.describe();
        // The shell may name the signal that ended its command ("Quit"); the library says nothing.
        EXPECT_EQ(report_.find("Tabrix"), string::npos) << report_;
        EXPECT_EQ(console_, expected::console_of_frames(3));
        EXPECT_EQ(file("30.dat"), expected::wave_data(3));
        EXPECT_EQ(file("30.plt"), expected::wave_script(3));
    }
}

// ---------------------------------------------------------------------------------------------
// In process, through the system-call table: the cut that cannot be made is said in the report,
// and the data of a written regular file is forced to its device at st_close.

struct table_faults {
    int sync_calls = 0;
    int sync_error = 0;  // 0: the sync succeeds
    // The write-backs started early, as (offset, length), and the error they fail with (0: none).
    std::vector<std::pair<fixedtext::platform::file_offset, fixedtext::platform::file_offset>> write_backs;
    int write_back_error = 0;
    bool write_half_then_fail = false;
    bool truncate_fails = false;
    int writes = 0;
};
table_faults* faults_now = nullptr;

long half_then_refused(int fd, const void* data, std::size_t size, int* error) {
    if (faults_now->write_half_then_fail && faults_now->writes++ > 0) {
        *error = EFBIG;
        return -1;
    }
    const std::size_t size_now = faults_now->write_half_then_fail ? size / 2 : size;
    return fixedtext::platform::platform_system_calls.write(fd, data, size_now, error);
}
int counted_sync(int fd, int* error) {
    ++faults_now->sync_calls;
    if (faults_now->sync_error != 0) {
        *error = faults_now->sync_error;
        return -1;
    }
    return fixedtext::platform::platform_system_calls.sync_data(fd, error);
}
int counted_write_back(int fd, fixedtext::platform::file_offset offset, fixedtext::platform::file_offset length,
                       int* error) {
    faults_now->write_backs.emplace_back(offset, length);
    if (faults_now->write_back_error != 0) {
        *error = faults_now->write_back_error;
        return -1;
    }
    return fixedtext::platform::platform_system_calls.start_write_back(fd, offset, length, error);
}
int refused_truncate(int fd, fixedtext::platform::file_offset length, int* error) {
    if (faults_now->truncate_fails) {
        *error = EPERM;
        return -1;
    }
    return fixedtext::platform::platform_system_calls.truncate(fd, length, error);
}

// The status a library exit gave, or -1 when the call returned.
template <typename Call>
int status_of(Call&& call) {
    try {
        call();
    } catch (const captured_failures::process_exit& exit) {
        return exit.status;
    }
    return -1;
}

class system_call_table_faults : public captured_failures::fixture {
protected:
    void SetUp() override {
        captured_failures::fixture::SetUp();
        faults_now = &faults_;
        calls_ = fixedtext::platform::platform_system_calls;
        calls_.write = half_then_refused;
        calls_.sync_data = counted_sync;
        calls_.start_write_back = counted_write_back;
        calls_.truncate = refused_truncate;
    }
    void TearDown() override {
        faults_now = nullptr;
        captured_failures::fixture::TearDown();
    }

    fixedtext::statement at(int line) const { return {.unit = 3, .source_label = "table", .line = line}; }

    // Opens a file, writes records (three fields each), closes; the exit status, or -1.
    int write_file(int records, bool sync_at_close) { return write_file(records, sync_at_close, file_path()); }
    int write_file(int records, bool sync_at_close, const string& name) {
        return status_of([&] {
            const fixedtext::platform::replaced_system_calls replaced{calls_};
            fixedtext::st_open(
                {.unit = 3, .source_label = "table", .line = 1, .file_name = name, .sync_at_close = sync_at_close});
            for (int i = 0; i < records; ++i) fixedtext::format_record(at(2), "(3I8)", {i, i, i});
            fixedtext::st_close(at(3));
        });
    }
    string file_path() const { return dir_ + "/records.txt"; }

    const test_support::temporary_folder folder_{"real_faults_table"};
    const string dir_ = folder_.path().string();
    table_faults faults_;
    fixedtext::platform::system_calls calls_{};
};

TEST_F(system_call_table_faults, written_regular_file_is_synced_at_close_unless_turned_off) {
    const struct {
        int records;
        bool sync_at_close;
        int syncs;
    } cases[] = {{3, true, 1}, {0, true, 0}, {3, false, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, sync_at_close " << c.sync_at_close);
        faults_.sync_calls = 0;
        EXPECT_EQ(write_file(c.records, c.sync_at_close), -1) << captured_failures::report();
        EXPECT_EQ(faults_.sync_calls, c.syncs);
    }
}

// Writing a large file synced at close starts its write-back on the way, in pieces that follow one
// another from the start; a failed start is only a hint lost. Unsynced files and devices get none.
TEST_F(system_call_table_faults, write_back_starts_early_for_a_regular_file_synced_at_close) {
    constexpr int records = 480000;  // 25 bytes each: 12 MB
    string expected;
    char record[40];  // room for any int, so that no build sees a truncation
    for (int i = 0; i < records; ++i) {
        std::snprintf(record, sizeof record, "%8d%8d%8d\n", i, i, i);
        expected += record;
    }
    const struct {
        bool regular;
        bool sync_at_close;
        int write_back_error;
        bool started;
    } cases[] = {
        {true, true, 0, true},
        {true, true, EIO, true},
        {true, false, 0, false},
        {false, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "regular " << c.regular << ", sync_at_close " << c.sync_at_close
                                        << ", write-back error " << c.write_back_error);
        captured_failures::start_over();
        unlink(file_path().c_str());
        faults_.write_backs.clear();
        faults_.write_back_error = c.write_back_error;
        faults_.sync_calls = 0;
        EXPECT_EQ(write_file(records, c.sync_at_close, c.regular ? file_path() : "/dev/null"), -1)
            << captured_failures::report();
        EXPECT_EQ(captured_failures::report(), "");
        EXPECT_EQ(faults_.sync_calls, c.regular && c.sync_at_close ? 1 : 0);
        if (c.regular) {
            EXPECT_EQ(test_support::read_file(file_path()).value_or(""), expected);
        }
        if (!c.started) {
            EXPECT_TRUE(faults_.write_backs.empty());
            continue;
        }
        ASSERT_GE(faults_.write_backs.size(), 2u);
        fixedtext::platform::file_offset end = 0;
        for (const auto& [offset, length] : faults_.write_backs) {
            EXPECT_EQ(offset, end);
            EXPECT_GT(length, 0);
            end = offset + length;
        }
        EXPECT_LE(end, static_cast<fixedtext::platform::file_offset>(expected.size()));
    }
}

TEST_F(system_call_table_faults, refused_sync_is_reported_like_a_refused_write) {
    faults_.sync_error = EIO;
    EXPECT_EQ(write_file(3, true), 2);
    EXPECT_EQ(captured_failures::report(), "At line 3 of file table (unit = 3, file = '" + file_path() +
                                               "')\nTabrix runtime error: Input/output error\n");
    // The records are in the file all the same; only their way to the device is in doubt.
    EXPECT_EQ(test_support::read_file(file_path()).value_or(""),
              "       0       0       0\n       1       1       1\n"
              "       2       2       2\n");
}

TEST_F(system_call_table_faults, write_refused_part_way_is_cut_or_said_to_be_left) {
    for (const bool truncate_fails : {false, true}) {
        SCOPED_TRACE(truncate_fails);
        captured_failures::start_over();
        unlink(file_path().c_str());
        faults_.writes = 0;
        faults_.write_half_then_fail = true;
        faults_.truncate_fails = truncate_fails;
        EXPECT_EQ(write_file(3, true), 2);
        faults_.write_half_then_fail = false;
        faults_.truncate_fails = false;
        const string prefix = "At line 3 of file table (unit = 3, file = '" + file_path() + "')\n";
        const string all = "       0       0       0\n       1       1       1\n       2       2       2\n";
        // Half of the buffer went out: the first record whole, the second in part.
        if (truncate_fails) {
            EXPECT_EQ(
                captured_failures::report(),
                prefix +
                    "Tabrix runtime error: File too large (records 2 to 3 were not written; the file ends in part "
                    "of a record)\n");
            EXPECT_EQ(test_support::read_file(file_path()).value_or(""), all.substr(0, all.size() / 2));
        } else {
            EXPECT_EQ(captured_failures::report(),
                      prefix + "Tabrix runtime error: File too large (records 2 to 3 were not written)\n");
            EXPECT_EQ(test_support::read_file(file_path()).value_or(""), whole_records_within(all, all.size() / 2));
        }
    }
}

}  // namespace

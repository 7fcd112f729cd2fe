// SPDX-License-Identifier: MIT
// Both programs in hostile surroundings: their files blocked (a directory in the way, read-only,
// inaccessible, in a folder they cannot write); standard output closed, full or a pipe nobody
// reads; the working directory removed under them. Each run is checked for its exact report, exit
// status, console and files.
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "faults/fault_state.hpp"
#include "faults/preloaded_run.hpp"
#include "support/child_process.hpp"
#include "support/expected_outputs.hpp"
#include "support/temporary_folder.hpp"
#include "support/unprivileged.hpp"

namespace {

namespace expected = test_support::expected;
namespace fs = std::filesystem;
using std::optional;
using std::string;

const string wave_frames = FIXEDTEXT_BIN_DIR "/wave_frames";
const string curve_samples = FIXEDTEXT_BIN_DIR "/curve_samples";

string stale(const string& name) { return "stale content of " + name + ", longer than nothing\n"; }

struct outcome {
    test_support::ending end;
    int launches = 0;
    std::vector<string> renderer_arguments;
    faults::shared_state calls{};
};

void expect_status(const outcome& o, int status) {
    EXPECT_TRUE(o.end.exited_with(status)) << o.end.describe() << "\nreport: " << o.end.err;
}

class hostile : public ::testing::Test {
protected:
    void SetUp() override {
        // nobody must reach the working directory and write the traces kept beside it.
        cwd_ = base_.make_folder("run", fs::perms(0777)).string();
        // The build tree may lie where nobody cannot reach: the children run copies.
        wave_frames_ = test_support::reachable_copy(wave_frames, base_.path() / "bin");
        curve_samples_ = test_support::reachable_copy(curve_samples, base_.path() / "bin");
        preload_ = test_support::reachable_copy(FAULTS_PRELOAD, base_.path() / "lib");
        renderer_dir_ = base_ / "renderer";
        test_support::reachable_copy(string(FAULTS_RENDERER_DIR) + "/gnuplot", renderer_dir_);
    }

    void put(const string& name, const string& bytes, mode_t mode = 0666) const {
        test_support::write_file(cwd_ + "/" + name, bytes, fs::perms(mode));
    }

    optional<string> file(const string& name) const { return test_support::read_file(cwd_ + "/" + name); }

    outcome run(const string& program, test_support::launch how = {}, std::vector<string> extra_environment = {}) {
        const string log = base_ / "launches";
        const string state = base_ / "state";
        faults::reset_traces(state, log);

        how.program = program == wave_frames ? wave_frames_ : program == curve_samples ? curve_samples_ : program;
        if (how.directory.empty()) how.directory = cwd_;
        how.time_limit = std::chrono::seconds(120);
        how.environment = faults::preloaded_environment(preload_, renderer_dir_, state, log);
        // Counting only: the preload library sees which descriptors the programs' files get.
        how.environment->push_back("FAULTS_CONSOLE=0");
        for (const string& e : extra_environment) how.environment->push_back(e);

        outcome o;
        o.end = test_support::run(how);
        o.renderer_arguments = faults::launches(log);
        o.launches = static_cast<int>(o.renderer_arguments.size());
        o.calls = faults::read_state(state);
        return o;
    }

    // A clean whole run: every file and the console exact, nothing on standard error.
    void expect_complete(const outcome& o, const string& program) const {
        expect_status(o, 0);
        EXPECT_EQ(o.end.err, "");
        if (program == wave_frames) {
            EXPECT_EQ(o.end.out, expected::console_of_frames(expected::frame_count));
            EXPECT_EQ(file("30.dat"), expected::wave_data(expected::frame_count));
            EXPECT_EQ(file("30.plt"), expected::wave_script(expected::frame_count));
            EXPECT_EQ(o.launches, expected::frame_count);
        } else {
            EXPECT_EQ(o.end.out, "");
            EXPECT_EQ(file("06.dat"), expected::reference_table());
            EXPECT_EQ(file("06.exp"), expected::scaled_table());
        }
    }

    test_support::temporary_folder base_{"hostile"};
    string cwd_;
    string wave_frames_, curve_samples_, preload_, renderer_dir_;
};

// ---------------------------------------------------------------------------------------------
// A program's file is blocked: each obstacle once, against each of the four files.

// The four files, each with what the run that stops at it has left in the program's other file:
// nothing when this one comes first, that file complete when it comes after it.
struct program_file {
    const char* id;
    string program;
    string label;  // the source label in report loci
    string name;
    int open_line;
    int first_record_line;
    string other;
    optional<string> other_after;
    string console;
    std::vector<string> before;  // the program's files that it writes before this one
};

std::vector<program_file> program_files() {
    return {
        {"30_dat", wave_frames, "30", "30.dat", 29, 33, "30.plt", std::nullopt, expected::console_of_frames(1), {}},
        {"30_plt",
         wave_frames,
         "30",
         "30.plt",
         38,
         39,
         "30.dat",
         expected::wave_data(1),
         expected::console_of_frames(1),
         {"30.dat"}},
        {"06_dat", curve_samples, "06", "06.dat", 8, 12, "06.exp", std::nullopt, "", {}},
        {"06_exp", curve_samples, "06", "06.exp", 16, 21, "06.dat", expected::reference_table(), "", {"06.dat"}},
    };
}

// What is in the file's way, and how the run that meets it stops.
struct obstacle {
    const char* id;
    bool unprivileged;
    bool at_open;         // reported at the open (no file connected) or at the first record
    const char* message;  // %s: the file's name
    enum class left { directory, stale_content, absent } file_after;
    mode_t stale_mode;  // of the stale file put in the way
};

constexpr obstacle obstacles[] = {
    {"directory", false, true, "'%s' is a directory", obstacle::left::directory, 0},
    // Nobody may write it: opened for reading, the first record refuses, every byte stays.
    {"read_only", true, false, "Cannot write to file opened for READ", obstacle::left::stale_content, 0444},
    // Neither readable nor writable: every way of opening is refused.
    {"inaccessible", true, true, "Permission denied trying to open file '%s'", obstacle::left::stale_content, 0000},
    // A folder nobody may write: the missing file cannot be created. The files before it are
    // given, writable, and come out complete.
    {"unwritable_folder", true, true, "Permission denied trying to open file '%s'", obstacle::left::absent, 0},
};

struct blocked_case {
    obstacle in_the_way;
    program_file f;
    string name() const { return string(in_the_way.id) + "_" + f.id; }
};

void PrintTo(const blocked_case& c, std::ostream* out) { *out << c.in_the_way.id << " " << c.f.name; }

std::vector<blocked_case> blocked_cases() {
    std::vector<blocked_case> cases;
    for (const obstacle& o : obstacles) {
        for (const program_file& f : program_files()) cases.push_back({o, f});
    }
    return cases;
}

class blocked_file : public hostile, public ::testing::WithParamInterface<blocked_case> {
protected:
    void block(const blocked_case& c) {
        switch (c.in_the_way.file_after) {
            case obstacle::left::directory: base_.make_folder(fs::path("run") / c.f.name, fs::perms(0777)); break;
            case obstacle::left::stale_content: put(c.f.name, stale(c.f.name), c.in_the_way.stale_mode); break;
            case obstacle::left::absent:
                for (const string& name : c.f.before) put(name, stale(name));
                fs::permissions(cwd_, fs::perms(0555));
                break;
        }
    }
};

TEST_P(blocked_file, stops_with_its_report) {
    const blocked_case& c = GetParam();
    const program_file& f = c.f;
    block(c);
    test_support::launch how;
    how.unprivileged = c.in_the_way.unprivileged;
    const outcome o = run(f.program, how);
    fs::permissions(cwd_, fs::perms(0777));
    if (fs::is_regular_file(cwd_ + "/" + f.name)) fs::permissions(cwd_ + "/" + f.name, fs::perms(0644));

    expect_status(o, 2);
    char message[128];
    std::snprintf(message, sizeof message, c.in_the_way.message, f.name.c_str());
    const int line = c.in_the_way.at_open ? f.open_line : f.first_record_line;
    const string connected = c.in_the_way.at_open ? "" : f.name;
    EXPECT_EQ(o.end.err, "At line " + std::to_string(line) + " of file " + f.label + " (unit = 1, file = '" +
                             connected + "')\nTabrix runtime error: " + message + "\n");
    EXPECT_EQ(o.end.out, f.console);
    EXPECT_EQ(o.launches, 0);
    EXPECT_EQ(file(f.other), f.other_after) << f.other;

    std::set<string> names_left;
    if (f.other_after) names_left.insert(f.other);
    switch (c.in_the_way.file_after) {
        case obstacle::left::directory: EXPECT_TRUE(fs::is_directory(cwd_ + "/" + f.name)); break;
        case obstacle::left::stale_content: EXPECT_EQ(file(f.name), stale(f.name)) << f.name; break;
        case obstacle::left::absent: EXPECT_FALSE(fs::exists(cwd_ + "/" + f.name)) << f.name; break;
    }
    if (c.in_the_way.file_after != obstacle::left::absent) names_left.insert(f.name);
    // Nothing else appeared in the working directory.
    std::set<string> names;
    for (const auto& entry : fs::directory_iterator(cwd_)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, names_left);
}

INSTANTIATE_TEST_SUITE_P(hostile, blocked_file, ::testing::ValuesIn(blocked_cases()),
                         [](const auto& param_info) { return param_info.param.name(); });

// Files that exist and may be written need no folder write: both programs run to the end. A
// write-only file needs neither reading nor the folder.
TEST_F(hostile, existing_files_in_an_unwritable_folder_are_rewritten) {
    for (const char* name : {"30.dat", "30.plt", "06.dat", "06.exp"}) put(name, stale(name), 0666);
    put("30.plt", stale("30.plt"), 0222);
    put("06.exp", stale("06.exp"), 0222);
    fs::permissions(cwd_, fs::perms(0555));
    test_support::launch how;
    how.unprivileged = true;
    const outcome wave = run(wave_frames, how);
    const outcome curve = run(curve_samples, how);
    fs::permissions(cwd_, fs::perms(0777));
    for (const char* name : {"30.plt", "06.exp"}) fs::permissions(cwd_ + "/" + name, fs::perms(0644));
    expect_complete(wave, wave_frames);
    expect_complete(curve, curve_samples);
}

// ---------------------------------------------------------------------------------------------
// Standard output and the standard descriptors.

// With descriptor 1 (or all three) closed the system hands a file one of them; the library must
// move it up, or console records and reports would land in the file.
TEST_F(hostile, curve_samples_with_the_standard_descriptors_closed) {
    struct variant {
        const char* name;
        bool stdin_closed, stderr_closed;
    };
    for (const variant v : {variant{"stdout", false, false}, variant{"stdin, stdout and stderr", true, true}}) {
        SCOPED_TRACE(v.name);
        test_support::launch how;
        how.out = test_support::output::closed();
        how.close_stdin = v.stdin_closed;
        if (v.stderr_closed) how.err = test_support::output::closed();
        const outcome o = run(curve_samples, how);
        expect_status(o, 0);
        EXPECT_EQ(o.end.err, "");
        EXPECT_EQ(file("06.dat"), expected::reference_table());
        EXPECT_EQ(file("06.exp"), expected::scaled_table());
        EXPECT_GE(o.calls.low_descriptor_opens, 2u) << "the system did not give a file a low descriptor";
        EXPECT_EQ(o.calls.low_descriptor_file_calls, 0u);
    }
}

// wave_frames has console records to write: they cannot go anywhere, which is a failing write at
// the flush before the first launch. Frame 1's files are complete and free of console bytes.
TEST_F(hostile, wave_frames_with_standard_output_closed) {
    test_support::launch how;
    how.out = test_support::output::closed();
    const outcome o = run(wave_frames, how);
    expect_status(o, 2);
    EXPECT_EQ(o.end.err, string("Tabrix runtime error: ") + strerror(EBADF) + " (record 1 was not written)\n");
    EXPECT_EQ(file("30.dat"), expected::wave_data(1));
    EXPECT_EQ(file("30.plt"), expected::wave_script(1));
    EXPECT_EQ(o.launches, 0);
    EXPECT_GE(o.calls.low_descriptor_opens, 1u);
    EXPECT_EQ(o.calls.low_descriptor_file_calls, 0u);
}

TEST_F(hostile, standard_output_on_a_full_device) {
    test_support::launch how;
    how.out = test_support::output::file("/dev/full");
    const outcome wave = run(wave_frames, how);
    expect_status(wave, 2);
    EXPECT_EQ(wave.end.err, string("Tabrix runtime error: ") + strerror(ENOSPC) + " (record 1 was not written)\n");
    EXPECT_EQ(file("30.dat"), expected::wave_data(1));
    EXPECT_EQ(file("30.plt"), expected::wave_script(1));
    EXPECT_EQ(wave.launches, 0) << "the renderer ran although the console could not be written";

    // curve_samples writes nothing to the console: a full one does not concern it.
    const outcome curve = run(curve_samples, how);
    expect_status(curve, 0);
    EXPECT_EQ(curve.end.err, "");
    EXPECT_EQ(file("06.dat"), expected::reference_table());
    EXPECT_EQ(file("06.exp"), expected::scaled_table());
}

TEST_F(hostile, standard_output_on_a_pipe_without_reader) {
    {
        SCOPED_TRACE("SIGPIPE at its default: the platform ends the process");
        test_support::launch how;
        how.out = test_support::output::broken_pipe();
        const outcome o = run(wave_frames, how);
        EXPECT_TRUE(!o.end.exited && o.end.signal == SIGPIPE) << o.end.describe() << " " << o.end.err;
        EXPECT_EQ(o.end.err, "");
        EXPECT_EQ(file("30.dat"), expected::wave_data(1));
        EXPECT_EQ(file("30.plt"), expected::wave_script(1));
        EXPECT_EQ(o.launches, 0);
    }
    {
        SCOPED_TRACE("SIGPIPE ignored: the write fails and is reported");
        test_support::launch how;
        how.out = test_support::output::broken_pipe();
        how.ignore_sigpipe = true;
        const outcome o = run(wave_frames, how);
        expect_status(o, 2);
        EXPECT_EQ(o.end.err, string("Tabrix runtime error: ") + strerror(EPIPE) + " (record 1 was not written)\n");
        EXPECT_EQ(file("30.dat"), expected::wave_data(1));
        EXPECT_EQ(o.launches, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The working directory.

// The renderer of frame 1 removes the directory; frame 2 cannot create its data file.
TEST_F(hostile, working_directory_removed_during_the_run) {
    const outcome o = run(wave_frames, {}, {"STAND_IN_REMOVE_CWD=1"});
    expect_status(o, 2);
    EXPECT_EQ(o.end.err,
              "At line 29 of file 30 (unit = 1, file = '')\nTabrix runtime error: File '30.dat' does not exist\n");
    EXPECT_EQ(o.end.out, expected::console_of_frames(2));
    EXPECT_EQ(o.launches, 1);
    EXPECT_FALSE(fs::exists(cwd_));
}

TEST_F(hostile, working_directory_removed_before_the_first_file) {
    struct variant {
        string program, report, console;
    };
    const variant variants[] = {
        {curve_samples,
         "At line 8 of file 06 (unit = 1, file = '')\nTabrix runtime error: File '06.dat' does not exist\n", ""},
        {wave_frames,
         "At line 29 of file 30 (unit = 1, file = '')\nTabrix runtime error: File '30.dat' does not exist\n",
         expected::console_of_frames(1)},
    };
    for (const variant& v : variants) {
        SCOPED_TRACE(v.program);
        test_support::launch how;
        how.directory = base_.make_folder("doomed", fs::perms(0777)).string();
        how.remove_directory_first = true;
        const outcome o = run(v.program, how);
        expect_status(o, 2);
        EXPECT_EQ(o.end.err, v.report);
        EXPECT_EQ(o.end.out, v.console);
        EXPECT_EQ(o.launches, 0);
    }
}

}  // namespace

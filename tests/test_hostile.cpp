// Both programs in hostile surroundings: their files replaced by directories, read-only, in a
// folder they cannot write; standard output closed, full or a pipe nobody reads; the working
// directory removed under them or deeper than the 64-character field. Each run is checked for its
// exact report, exit status, console and files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "faults/child_process.hpp"
#include "faults/expected_outputs.hpp"
#include "faults/fault_state.hpp"

namespace {

namespace expected = faults::expected;
using std::optional;
using std::string;

const string wave_frames = FIXEDTEXT_BIN_DIR "/wave_frames";
const string curve_samples = FIXEDTEXT_BIN_DIR "/curve_samples";

string stale(const string& name) { return "stale content of " + name + ", longer than nothing\n"; }

struct outcome {
    faults::ending end;
    string console;
    string report;
    int launches = 0;
    std::vector<string> renderer_arguments;
    faults::shared_state calls{};
};

void expect_status(const outcome& o, int status) {
    EXPECT_TRUE(o.end.exited && o.end.status == status) << o.end.describe() << "\nreport: " << o.report;
}

class hostile : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = faults::make_directory("hostile");
        ASSERT_FALSE(base_.empty());
        // nobody must reach the working directory and write the traces kept beside it.
        ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
        cwd_ = base_ + "/run";
        make_folder(cwd_, 0777);
        // The build tree may lie where nobody cannot reach: the children run copies.
        wave_frames_ = faults::keep_copy(wave_frames, base_ + "/bin");
        curve_samples_ = faults::keep_copy(curve_samples, base_ + "/bin");
        preload_ = faults::keep_copy(FAULTS_PRELOAD, base_ + "/lib");
        renderer_dir_ = base_ + "/renderer";
        faults::keep_copy(string(FAULTS_RENDERER_DIR) + "/gnuplot", renderer_dir_);
    }
    void TearDown() override { faults::remove_tree(base_); }

    static void make_folder(const string& path, mode_t mode) {
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    }

    void put(const string& name, const string& bytes, mode_t mode = 0666) const {
        const string path = cwd_ + "/" + name;
        faults::write_file(path, bytes);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
    }

    optional<string> file(const string& name) const { return faults::read_file(cwd_ + "/" + name); }

    outcome run(const string& program, faults::launch how = {}, std::vector<string> extra_environment = {}) {
        const string log = base_ + "/launches";
        const string state = base_ + "/state";
        faults::write_file(log, "");
        faults::shared_state blank{};
        faults::write_file(state, string(reinterpret_cast<const char*>(&blank), sizeof blank));
        chmod(log.c_str(), 0666);
        chmod(state.c_str(), 0666);

        how.program = program == wave_frames ? wave_frames_ : program == curve_samples ? curve_samples_ : program;
        if (how.directory.empty()) how.directory = cwd_;
        how.stdout_path = base_ + "/console";
        how.stderr_path = base_ + "/report";
        how.environment = faults::base_environment(renderer_dir_);
        // Counting only: the preload library sees which descriptors the programs' files get.
        how.environment.push_back("LD_PRELOAD=" + preload_);
        how.environment.push_back("FAULTS_STATE=" + state);
        how.environment.push_back("FAULTS_CONSOLE=0");
        how.environment.push_back("STAND_IN_LOG=" + log);
        for (const string& e : extra_environment) how.environment.push_back(e);

        outcome o;
        o.end = faults::run(how, std::chrono::seconds(120));
        o.console = faults::read_file(how.stdout_path).value_or("");
        o.report = faults::read_file(how.stderr_path).value_or("");
        const string launches = faults::read_file(log).value_or("");
        for (std::size_t at = 0; at < launches.size();) {
            const std::size_t end = launches.find('\n', at);
            o.renderer_arguments.push_back(launches.substr(at, end - at));
            at = end + 1;
        }
        o.launches = static_cast<int>(o.renderer_arguments.size());
        if (auto bytes = faults::read_file(state); bytes && bytes->size() == sizeof o.calls) {
            std::memcpy(&o.calls, bytes->data(), sizeof o.calls);
        }
        return o;
    }

    // A clean whole run: every file and the console exact, nothing on standard error.
    void expect_complete(const outcome& o, const string& program) const {
        expect_status(o, 0);
        EXPECT_EQ(o.report, "");
        if (program == wave_frames) {
            EXPECT_EQ(o.console, expected::console_of_frames(expected::frame_count));
            EXPECT_EQ(file("30.dat"), expected::wave_data(expected::frame_count));
            EXPECT_EQ(file("30.plt"), expected::wave_script(expected::frame_count));
            EXPECT_EQ(o.launches, expected::frame_count);
        } else {
            EXPECT_EQ(o.console, "");
            EXPECT_EQ(file("06.dat"), expected::reference_table());
            EXPECT_EQ(file("06.exp"), expected::scaled_table());
        }
    }

    string base_;
    string cwd_;
    string wave_frames_, curve_samples_, preload_, renderer_dir_;
};

// ---------------------------------------------------------------------------------------------
// The independent computation the checks rely on agrees with the documented example records.

TEST(hostile_expectations, agree_with_the_documented_records) {
    EXPECT_EQ(expected::record(expected::wave_data(1), 1), "        0.200000        0.198669");
    EXPECT_EQ(expected::record(expected::wave_data(1), 20), "        4.000000       -0.756802");
    EXPECT_EQ(expected::record(expected::wave_data(1), 50), "       10.000000       -0.544021");
    EXPECT_EQ(expected::record(expected::wave_data(50), 2), "        0.400000       -0.832269");
    EXPECT_EQ(expected::record(expected::wave_data(50), 50), "       10.000000        0.722883");
    EXPECT_EQ(expected::record(expected::wave_script(29), 3), " set title 'Wykres y = f(x,t) dla t =     2.799999'");
    EXPECT_EQ(expected::record(expected::wave_script(50), 2), " set output '30_00000050.png'");
    EXPECT_EQ(expected::wave_data(1).size(), 1650u);
    EXPECT_EQ(expected::wave_script(1).size(), 234u);
    EXPECT_EQ(expected::record(expected::reference_table(), 43), "    8.400001    0.270828    0.153428");
    EXPECT_EQ(expected::record(expected::reference_table(), 50), "    9.800000    0.708861   -0.641684");
    EXPECT_EQ(expected::record(expected::scaled_table(), 8), "    1.400000    0.001650    0.002870");
    EXPECT_EQ(expected::record(expected::scaled_table(), 50), "    9.800000    0.478148   -0.432834");
    EXPECT_EQ(expected::uniform_draws(3)[2], 0.96591532230377197265625f);
    EXPECT_EQ(expected::progress_record(50), "Iteracja numer       50\n");
}

// ---------------------------------------------------------------------------------------------
// A program's file cannot be opened or written.

// The four files, each with what the run that stops at it has left in the program's other file:
// nothing when this one comes first, that file complete when it comes after it.
struct program_file {
    const char* case_name;
    string program;
    string label;  // the source label in report loci
    string name;
    int open_line;
    int first_record_line;
    string other;
    optional<string> other_after;
    string console;

    // Standard error when the statement at line on unit 1 (connected to connected_name) fails.
    string report(int line, const string& connected_name, const string& message) const {
        return "At line " + std::to_string(line) + " of file " + label + " (unit = 1, file = '" + connected_name +
               "')\nTabrix runtime error: " + message + "\n";
    }
};

std::vector<program_file> program_files() {
    return {
        {"data_file_30", wave_frames, "30", "30.dat", 29, 33, "30.plt", std::nullopt, expected::console_of_frames(1)},
        {"script_30", wave_frames, "30", "30.plt", 38, 39, "30.dat", expected::wave_data(1),
         expected::console_of_frames(1)},
        {"reference_06", curve_samples, "06", "06.dat", 8, 12, "06.exp", std::nullopt, ""},
        {"scaled_06", curve_samples, "06", "06.exp", 16, 21, "06.dat", expected::reference_table(), ""},
    };
}

string case_name(const ::testing::TestParamInfo<program_file>& info) { return info.param.case_name; }
void PrintTo(const program_file& f, std::ostream* out) { *out << f.name; }

class file_is_a_directory : public hostile, public ::testing::WithParamInterface<program_file> {};

TEST_P(file_is_a_directory, stops_at_the_open_with_its_report) {
    const program_file& f = GetParam();
    make_folder(cwd_ + "/" + f.name, 0777);
    const outcome o = run(f.program);
    expect_status(o, 2);
    EXPECT_EQ(o.report, f.report(f.open_line, "", "'" + f.name + "' is a directory"));
    EXPECT_EQ(o.console, f.console);
    EXPECT_EQ(o.launches, 0);
    EXPECT_EQ(file(f.other), f.other_after) << f.other;
    struct stat info {};
    ASSERT_EQ(stat((cwd_ + "/" + f.name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

INSTANTIATE_TEST_SUITE_P(each_file, file_is_a_directory, ::testing::ValuesIn(program_files()), case_name);

// The file exists and nobody may write it: opened for reading, the first record refuses, and the
// file keeps every byte. Files the program reached before it are complete.
class read_only_file : public hostile, public ::testing::WithParamInterface<program_file> {};

TEST_P(read_only_file, refuses_the_first_record_and_keeps_the_file) {
    const program_file& f = GetParam();
    put(f.name, stale(f.name), 0444);
    faults::launch how;
    how.unprivileged = true;
    const outcome o = run(f.program, how);
    expect_status(o, 2);
    EXPECT_EQ(o.report, f.report(f.first_record_line, f.name, "Cannot write to file opened for READ"));
    EXPECT_EQ(o.console, f.console);
    EXPECT_EQ(file(f.name), stale(f.name)) << f.name;
    EXPECT_EQ(file(f.other), f.other_after) << f.other;
}

INSTANTIATE_TEST_SUITE_P(each_file, read_only_file, ::testing::ValuesIn(program_files()), case_name);

// Neither readable nor writable: every way of opening is refused.
class inaccessible_file : public hostile, public ::testing::WithParamInterface<program_file> {};

TEST_P(inaccessible_file, is_reported_at_its_open) {
    const program_file& f = GetParam();
    put(f.name, stale(f.name), 0000);
    faults::launch how;
    how.unprivileged = true;
    const outcome o = run(f.program, how);
    expect_status(o, 2);
    EXPECT_EQ(o.report, f.report(f.open_line, "", "Permission denied trying to open file '" + f.name + "'"));
    EXPECT_EQ(o.console, f.console);
    chmod((cwd_ + "/" + f.name).c_str(), 0644);
    EXPECT_EQ(file(f.name), stale(f.name)) << f.name;
    EXPECT_EQ(file(f.other), f.other_after) << f.other;
}

INSTANTIATE_TEST_SUITE_P(each_file, inaccessible_file, ::testing::ValuesIn(program_files()), case_name);

// A folder nobody may write: a missing file cannot be created. The files before it are given,
// writable, and must come out complete.
class unwritable_folder : public hostile, public ::testing::WithParamInterface<program_file> {};

TEST_P(unwritable_folder, cannot_create_the_missing_file) {
    const program_file& f = GetParam();
    const std::vector<string> order =
        f.program == wave_frames ? std::vector<string>{"30.dat", "30.plt"} : std::vector<string>{"06.dat", "06.exp"};
    for (const string& name : order) {
        if (name == f.name) break;
        put(name, stale(name), 0666);
    }
    ASSERT_EQ(chmod(cwd_.c_str(), 0555), 0);
    faults::launch how;
    how.unprivileged = true;
    const outcome o = run(f.program, how);
    chmod(cwd_.c_str(), 0777);
    expect_status(o, 2);
    EXPECT_EQ(o.report, f.report(f.open_line, "", "Permission denied trying to open file '" + f.name + "'"));
    EXPECT_EQ(o.console, f.console);
    EXPECT_EQ(file(f.name), optional<string>()) << f.name;
    EXPECT_EQ(file(f.other), f.other_after) << f.other;
}

INSTANTIATE_TEST_SUITE_P(each_file, unwritable_folder, ::testing::ValuesIn(program_files()), case_name);

// Files that exist and may be written need no folder write: both programs run to the end. A
// write-only file needs neither reading nor the folder.
TEST_F(hostile, existing_files_in_an_unwritable_folder_are_rewritten) {
    for (const char* name : {"30.dat", "30.plt", "06.dat", "06.exp"}) put(name, stale(name), 0666);
    put("30.plt", stale("30.plt"), 0222);
    put("06.exp", stale("06.exp"), 0222);
    ASSERT_EQ(chmod(cwd_.c_str(), 0555), 0);
    faults::launch how;
    how.unprivileged = true;
    const outcome wave = run(wave_frames, how);
    const outcome curve = run(curve_samples, how);
    chmod(cwd_.c_str(), 0777);
    for (const char* name : {"30.plt", "06.exp"}) chmod((cwd_ + "/" + name).c_str(), 0644);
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
        faults::launch how;
        how.console = faults::console_mode::closed;
        how.close_stdin = v.stdin_closed;
        how.close_stderr = v.stderr_closed;
        const outcome o = run(curve_samples, how);
        expect_status(o, 0);
        EXPECT_EQ(o.report, "");
        EXPECT_EQ(file("06.dat"), expected::reference_table());
        EXPECT_EQ(file("06.exp"), expected::scaled_table());
        EXPECT_GE(o.calls.low_descriptor_opens, 2u) << "the system did not give a file a low descriptor";
        EXPECT_EQ(o.calls.low_descriptor_file_calls, 0u);
    }
}

// wave_frames has console records to write: they cannot go anywhere, which is a failing write at
// the flush before the first launch. Frame 1's files are complete and free of console bytes.
TEST_F(hostile, wave_frames_with_standard_output_closed) {
    faults::launch how;
    how.console = faults::console_mode::closed;
    const outcome o = run(wave_frames, how);
    expect_status(o, 2);
    EXPECT_EQ(o.report, string("Tabrix runtime error: ") + strerror(EBADF) + "\n");
    EXPECT_EQ(file("30.dat"), expected::wave_data(1));
    EXPECT_EQ(file("30.plt"), expected::wave_script(1));
    EXPECT_EQ(o.launches, 0);
    EXPECT_GE(o.calls.low_descriptor_opens, 1u);
    EXPECT_EQ(o.calls.low_descriptor_file_calls, 0u);
}

TEST_F(hostile, standard_output_on_a_full_device) {
    faults::launch how;
    how.console = faults::console_mode::device_full;
    const outcome wave = run(wave_frames, how);
    expect_status(wave, 2);
    EXPECT_EQ(wave.report, string("Tabrix runtime error: ") + strerror(ENOSPC) + "\n");
    EXPECT_EQ(file("30.dat"), expected::wave_data(1));
    EXPECT_EQ(file("30.plt"), expected::wave_script(1));
    EXPECT_EQ(wave.launches, 0) << "the renderer ran although the console could not be written";

    // curve_samples writes nothing to the console: a full one does not concern it.
    const outcome curve = run(curve_samples, how);
    expect_status(curve, 0);
    EXPECT_EQ(curve.report, "");
    EXPECT_EQ(file("06.dat"), expected::reference_table());
    EXPECT_EQ(file("06.exp"), expected::scaled_table());
}

TEST_F(hostile, standard_output_on_a_pipe_without_reader) {
    {
        SCOPED_TRACE("SIGPIPE at its default: the platform ends the process");
        faults::launch how;
        how.console = faults::console_mode::broken_pipe;
        const outcome o = run(wave_frames, how);
        EXPECT_TRUE(!o.end.exited && o.end.signal == SIGPIPE) << o.end.describe() << " " << o.report;
        EXPECT_EQ(o.report, "");
        EXPECT_EQ(file("30.dat"), expected::wave_data(1));
        EXPECT_EQ(file("30.plt"), expected::wave_script(1));
        EXPECT_EQ(o.launches, 0);
    }
    {
        SCOPED_TRACE("SIGPIPE ignored: the write fails and is reported");
        faults::launch how;
        how.console = faults::console_mode::broken_pipe;
        how.ignore_sigpipe = true;
        const outcome o = run(wave_frames, how);
        expect_status(o, 2);
        EXPECT_EQ(o.report, string("Tabrix runtime error: ") + strerror(EPIPE) + "\n");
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
    EXPECT_EQ(o.report,
              "At line 29 of file 30 (unit = 1, file = '')\nTabrix runtime error: File '30.dat' does not exist\n");
    EXPECT_EQ(o.console, expected::console_of_frames(2));
    EXPECT_EQ(o.launches, 1);
    struct stat info {};
    EXPECT_NE(stat(cwd_.c_str(), &info), 0);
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
        const string doomed = base_ + "/doomed";
        make_folder(doomed, 0777);
        faults::launch how;
        how.directory = doomed;
        how.remove_directory_first = true;
        const outcome o = run(v.program, how);
        expect_status(o, 2);
        EXPECT_EQ(o.report, v.report);
        EXPECT_EQ(o.console, v.console);
        EXPECT_EQ(o.launches, 0);
    }
}

// The renderer command is chosen by the first character of the whole path, so a deep rooted
// directory still renders every frame with "gnuplot 30.plt".
class deep_working_directory : public hostile, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(deep_working_directory, still_renders_every_frame) {
    const std::size_t length = GetParam();
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(base_.c_str(), resolved), nullptr);
    string path = resolved;
    ASSERT_LT(path.size() + 2, length);
    path.push_back('/');
    path.append(length - path.size(), 'd');
    ASSERT_EQ(path.size(), length);
    make_folder(path, 0777);
    faults::launch how;
    how.directory = path;
    cwd_ = path;
    const outcome o = run(wave_frames, how);
    expect_complete(o, wave_frames);
    EXPECT_EQ(o.renderer_arguments, std::vector<string>(expected::frame_count, "30.plt"));
}

INSTANTIATE_TEST_SUITE_P(path_lengths, deep_working_directory, ::testing::Values(64u, 65u, 200u),
                         [](const auto& info) { return std::to_string(info.param) + "_characters"; });

}  // namespace

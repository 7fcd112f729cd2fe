// Whole-program tests of wave_frames: every byte of the console, of "30.dat" and "30.plt" as the
// renderer finds them in each frame, the PNG frames, the renderer command and the failure reports.
//
// Expected bytes come from an independent computation here (samples in double arithmetic rounded
// once to single, printed by an exact formatter of our own) and from the worked examples the
// program is known to print, which are also checked against that computation.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Runs the wave_frames program as a child process in scratch directories and compares the bytes it
// leaves with text computed here. compute_run makes the samples, fixed6 and the expected_
// functions turn them into records, and run_program starts the program and returns its exit
// status, standard output and standard error. Each frame overwrites "30.dat" and "30.plt", so a
// shell script named gnuplot, put first on PATH, copies both at every call and lets the tests look
// at frames long gone. The whole_run tests share a single run made before the first of them; the
// later tests make their own runs in fresh directories, and the wave_reference tests check the
// computation without starting the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Frames and samples are numbered from 1, as in the program's output; the containers below are
// indexed by that number less one.
constexpr int frame_count = 50;
constexpr int sample_count = 50;
// FIXEDTEXT_BIN_DIR has to be defined as a string by the build. The path should be absolute,
// because the child changes its directory before it executes the program.
const fs::path program_path = fs::path(FIXEDTEXT_BIN_DIR) / "wave_frames";
const fs::path real_gnuplot = "/usr/bin/gnuplot";

// ---------------------------------------------------------------------------------------------
// The independent computation.

// Fw.6 of the exact value of a single, halfway cases away from zero. The product by 10^6 is exact
// in double (24 + 14 significant bits), so rounding it is rounding the exact decimal expansion.
std::string fixed6(float value, std::size_t width) {
    // Works on the magnitude and takes the sign from the value again further down. For -0.25f:
    // scaled is 250000, the parts are "0" and "250000", and the text becomes "-0.250000", nine
    // characters, which just fits a width of 9.
    const double scaled = std::fabs(static_cast<double>(value) * 1e6);
    const auto units = static_cast<long long>(std::round(scaled));
    std::string decimals = std::to_string(units % 1000000);
    // The remainder loses its leading zeros in to_string: 10.0f gives 10000000 units, remainder 0,
    // and "0" needs five more zeros to become "000000".
    decimals.insert(0, 6 - decimals.size(), '0');
    std::string text = std::to_string(units / 1000000) + "." + decimals;
    // signbit also holds for a negative value that rounds to zero, which would print as
    // "-0.000000"; the formatter test below shows that no x or y of the run comes that close to
    // zero.
    if (std::signbit(value)) text.insert(0, "-");
    // A number too wide for its field fills it with asterisks, as Fortran output does, instead of
    // widening the record: -0.25f in 6 columns gives "******".
    if (text.size() > width) return std::string(width, '*');
    return std::string(width - text.size(), ' ') + text;
}

// The text must not be longer than width: the difference is unsigned and would wrap to a huge
// count. The callers here pass numbers up to 50 for 8 columns.
std::string right_justified(const std::string& text, std::size_t width, char fill = ' ') {
    return std::string(width - text.size(), fill) + text;
}

// One frame: its time t, the positions x, the sine arguments s = x + t and the sines y. s is not
// printed; it is kept so that a test can find where the argument is exactly 4.
struct frame_values {
    float t = 0;
    std::array<float, sample_count> x{}, s{}, y{};
};

// The time is summed step by step and rounded to single each time, not computed as a multiple of
// dt, so the rounding error builds up as the program's does: frame 29 prints 2.799999, not
// 2.800000.
std::vector<frame_values> compute_run() {
    const float dx = 0.2f;
    const float dt = 0.1f;
    std::vector<frame_values> frames(frame_count);
    float t = 0.0f;
    for (auto& frame : frames) {
        frame.t = t;
        for (int i = 1; i <= sample_count; ++i) {
            const auto n = static_cast<std::size_t>(i - 1);
            // Each x comes from its own product, so no error is carried from sample to sample. The
            // one rounding can still show: 42 times the single nearest 0.2 is about 8.40000013,
            // the nearest single is about 8.40000057, and it prints as 8.400001.
            frame.x[n] = static_cast<float>(static_cast<double>(i) * static_cast<double>(dx));
            // The sum is rounded to single before the sine is taken. Passing the unrounded double
            // sum to sin would change the last digits of some results and lose the samples whose
            // argument is exactly 4.
            frame.s[n] = static_cast<float>(static_cast<double>(frame.x[n]) + static_cast<double>(t));
            frame.y[n] = static_cast<float>(std::sin(static_cast<double>(frame.s[n])));
        }
        // The step comes after the samples, so frame 1 is drawn at time 0 and frame k after k - 1
        // additions.
        t = static_cast<float>(static_cast<double>(t) + static_cast<double>(dt));
    }
    return frames;
}

// Computed at the first call and then shared by all tests, so references into it stay valid until
// the test program ends.
const std::vector<frame_values>& run_values() {
    static const std::vector<frame_values> frames = compute_run();
    return frames;
}

// k runs from 1 to frame_count; the index is not checked, and 0 would wrap around.
const frame_values& frame(int k) { return run_values()[static_cast<std::size_t>(k - 1)]; }

// The console text from the first record up to and including that of through_frame: one record for
// a run that fails in frame 1, all fifty for a complete one.
std::string expected_console(int through_frame) {
    std::string text;
    for (int k = 1; k <= through_frame; ++k) text += "Iteracja numer " + right_justified(std::to_string(k), 8) + "\n";
    return text;
}

// Two 16-column fields without a separator; the blanks that pad the second field keep the numbers
// apart. The record has 32 characters, 33 with its line end.
std::string expected_data_record(int k, int i) {
    const auto n = static_cast<std::size_t>(i - 1);
    return fixed6(frame(k).x[n], 16) + fixed6(frame(k).y[n], 16);
}

std::string expected_data(int k) {
    std::string text;
    for (int i = 1; i <= sample_count; ++i) text += expected_data_record(k, i) + "\n";
    return text;
}

// Only the image number and the time depend on k, and both have a fixed width, so every frame's
// script has the same length. Frame 10 gives '30_00000010.png' and a time of "    0.900000". Each
// record begins with a blank, which belongs to the expected bytes.
std::string expected_script(int k) {
    const std::string digits = right_justified(std::to_string(k), 8, '0');
    return " set terminal png enhanced font 'Arial' 12\n"
           " set output '30_" + digits + ".png'\n"
           " set title 'Wykres y = f(x,t) dla t = " + fixed6(frame(k).t, 12) + "'\n"
           " set xlabel 'os x [-]'\n"
           " set ylabel 'os y [-]'\n"
           " set grid\n"
           " plot '30.dat' notitle with lines lt 1\n"
           " exit gnuplot\n";
}

// Line ends are dropped, and a last line counts with or without one, so a missing final line end
// shows only where whole texts are compared.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Files, directories and running the program.

std::string read_file(const fs::path& path) {
    // Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty
    // string, so a missing snapshot shows up as a mismatch in the caller and not as an exception.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is closed on return, so the content is complete, and a script written this way can be
// executed, before the caller goes on.
void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string png_name(int k) { return "30_" + right_justified(std::to_string(k), 8, '0') + ".png"; }

// A scratch directory under /tmp that an unprivileged user can enter; removed with its contents.
class scratch_directory {
public:
    scratch_directory() {
        // mkdtemp replaces the six X in place, so it needs a writable string, and root_ can be set
        // only after the call.
        std::string name = "/tmp/wave_test_XXXXXX";
        if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = name;
        // mkdtemp creates the directory with mode 0700, which would keep any other user out of
        // everything below it.
        fs::permissions(root_, fs::perms(0755));
    }
    // Every call here takes an error_code, so a failed clean-up does not throw out of the
    // destructor.
    ~scratch_directory() {
        std::error_code ignored;
        // Restore write permission where a test removed it, so that the tree can go.
        for (auto it = fs::recursive_directory_iterator(root_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            // The iterator enters a directory only on its next increment, so the permission is
            // added before the entries inside are listed. Removing an entry needs write permission
            // on the directory that holds it.
            if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(root_, ignored);
    }
    // A copy would remove the same tree a second time, possibly while the other object still uses
    // it.
    scratch_directory(const scratch_directory&) = delete;
    scratch_directory& operator=(const scratch_directory&) = delete;

    const fs::path& root() const { return root_; }
    // The mode is set in a separate step because create_directories is subject to the umask. A
    // directory that already exists is accepted and gets the mode too.
    fs::path make(const fs::path& relative, fs::perms perms = fs::perms(0755)) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path);
        fs::permissions(path, perms);
        return path;
    }

private:
    fs::path root_;
};

// A gnuplot found first on the command search path: it keeps copies of what the program left for
// the renderer (both files, its arguments, the console so far), then hands over to the real
// gnuplot when WAVE_REAL_GNUPLOT names it.
const char* const stand_in_gnuplot = R"(#!/bin/sh
n=$(( $(cat "$WAVE_SNAPSHOTS/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" > "$WAVE_SNAPSHOTS/count"
cp 30.dat "$WAVE_SNAPSHOTS/$n.dat"
cp 30.plt "$WAVE_SNAPSHOTS/$n.plt"
cp "$WAVE_CONSOLE" "$WAVE_SNAPSHOTS/$n.console"
printf '%s:%s\n' "$#" "$*" > "$WAVE_SNAPSHOTS/$n.args"
pwd > "$WAVE_SNAPSHOTS/$n.cwd"
if [ -n "$WAVE_REAL_GNUPLOT" ]; then exec "$WAVE_REAL_GNUPLOT" "$@"; fi
)";

// Returns the directory for the caller to put first in the search path. The file is written
// without execute permission, so the mode has to be set before a shell can run it.
fs::path install_stand_in(const scratch_directory& scratch) {
    const fs::path bin = scratch.make("stand_in_bin");
    write_file(bin / "gnuplot", stand_in_gnuplot);
    fs::permissions(bin / "gnuplot", fs::perms(0755));
    return bin;
}

// Filled in with designated initializers, which must follow the order of the members; the defaults
// let a test name just what it needs. cwd and console_file have no usable default.
struct run_request {
    fs::path cwd = {};
    std::string search_path = {};                 // PATH of the program
    std::vector<std::string> extra_environment = {};
    fs::path console_file = {};                   // standard output is redirected here
    bool unprivileged = false;               // run as nobody (root bypasses permissions)
    fs::path program = program_path;
};

// status is the exit status, or 128 plus the signal number when a signal ended the child; -1
// stands until a run has finished.
struct run_outcome {
    int status = -1;
    std::string console;
    std::string errors;
};

// Starts the program, waits for it to end and then reads back both output files. It throws when
// the run itself cannot be set up; a failure of the program is reported through the outcome.
run_outcome run_program(const run_request& request) {
    // The error file lies beside the console file: "console.txt" gives "console.stderr". Tests
    // keep both outside the working directory so that its list of names holds just the program's
    // files.
    const fs::path errors_file = fs::path(request.console_file).replace_extension(".stderr");
    // Opened by the parent, so that a child running as another user can write through the
    // inherited descriptors although it could not create files in this directory.
    const int out_fd = open(request.console_file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    const int err_fd = open(errors_file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (out_fd < 0 || err_fd < 0) throw std::runtime_error("cannot create the console files");

    std::vector<std::string> arguments;
    // Only root can and need change the user; otherwise the program starts directly. setpriv is
    // named by its full path because the search path of a test may hold no commands, and it
    // replaces itself with the program, so the exit status is the program's.
    if (request.unprivileged && geteuid() == 0) {
        arguments = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    arguments.push_back(request.program.string());

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (text.starts_with("PATH=") || text.starts_with("WAVE_")) continue;
        environment.emplace_back(text);
    }
    environment.push_back("PATH=" + request.search_path);
    environment.insert(environment.end(), request.extra_environment.begin(), request.extra_environment.end());

    // The pointers refer to the strings in arguments and environment, so neither vector may change
    // from here until the fork. execve needs a null pointer at the end of both lists.
    std::vector<char*> argv, envp;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    // All strings and lists are built before the fork, which leaves the child only system calls to
    // make.
    const pid_t child = fork();
    if (child == 0) {
        // 126 marks a failed set-up and 127, below, a failed execve, both distinct from the 0 and
        // 2 the tests expect. _exit ends the child without running the test program's exit
        // handlers or flushing its copied streams a second time.
        if (dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 || chdir(request.cwd.c_str()) != 0) _exit(126);
        close(out_fd);
        close(err_fd);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out_fd);
    close(err_fd);
    int wait_status = 0;
    // A failed fork is checked first: waitpid with -1 would wait for any child.
    if (child < 0 || waitpid(child, &wait_status, 0) != child) throw std::runtime_error("cannot run the program");

    run_outcome outcome;
    // A program killed by a signal cannot be taken for one that ended with a status the tests
    // expect: signal 11 gives 139.
    outcome.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    outcome.console = read_file(request.console_file);
    outcome.errors = read_file(errors_file);
    return outcome;
}

// The names in a directory, for checking that a run left nothing unexpected behind.
std::set<std::string> names_in(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

// The first byte is the most significant: 00 00 02 80 gives 2 * 256 + 128 = 640. The cast matters
// where char is signed, since 0x80 would otherwise extend to a negative number. The caller makes
// sure that four bytes follow at.
std::uint32_t big_endian_word(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t n = 0; n < 4; ++n) value = value << 8 | static_cast<unsigned char>(bytes[at + n]);
    return value;
}

// ---------------------------------------------------------------------------------------------
// The independent computation against the known numbers.

TEST(wave_reference, accumulated_time_matches_the_known_bit_patterns_and_titles) {
    // Bit patterns catch what six decimals hide: frame 10 holds 0x3F666668, two steps above the
    // single nearest 0.9, and still prints as 0.900000.
    const std::vector<std::pair<int, std::uint32_t>> time_bits = {
        {1, 0x00000000}, {2, 0x3DCCCCCD},  {3, 0x3E4CCCCD},  {10, 0x3F666668}, {11, 0x3F800001},
        {28, 0x402CCCCB}, {29, 0x40333331}, {40, 0x40799993}, {50, 0x409CCCC8}};
    for (const auto& [k, bits] : time_bits) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(frame(k).t), bits) << "frame " << k;
    }
    EXPECT_EQ(fixed6(frame(1).t, 12), "    0.000000");
    EXPECT_EQ(fixed6(frame(10).t, 12), "    0.900000");
    EXPECT_EQ(fixed6(frame(28).t, 12), "    2.700000");
    EXPECT_EQ(fixed6(frame(29).t, 12), "    2.799999");
    EXPECT_EQ(fixed6(frame(40).t, 12), "    3.899998");
    EXPECT_EQ(fixed6(frame(50).t, 12), "    4.899998");
}

TEST(wave_reference, argument_is_exactly_four_only_where_expected) {
    // Pairs of frame and sample. In decimals frame 15, sample 13 would belong here too, 1.4 + 2.6
    // = 4, but the rounded singles miss it, so the set also pins down how x, t and their sum are
    // rounded.
    const std::set<std::pair<int, int>> known = {{1, 20}, {3, 19}, {5, 18},  {7, 17},  {9, 16},
                                                    {11, 15}, {13, 14}, {21, 10}, {23, 9}, {25, 8}};
    std::set<std::pair<int, int>> found;
    for (int k = 1; k <= frame_count; ++k) {
        for (int i = 1; i <= sample_count; ++i) {
            if (frame(k).s[static_cast<std::size_t>(i - 1)] == 4.0f) found.insert({k, i});
        }
    }
    EXPECT_EQ(found, known);
    EXPECT_EQ(expected_data_record(1, 20), "        4.000000       -0.756802");
}

TEST(wave_reference, formatter_rounds_exact_values_and_no_field_is_a_tie) {
    // sin 4 as a single is -0.75680249929..., just short of the midpoint: it must not round up.
    EXPECT_EQ(fixed6(std::sin(4.0f), 16), "       -0.756802");
    EXPECT_EQ(fixed6(-0.25f, 9), "-0.250000");
    EXPECT_EQ(fixed6(-0.25f, 6), "******");
    EXPECT_EQ(fixed6(10.0f, 16), "       10.000000");
    // No printed value of the run is halfway between two six-decimal results, and none rounds to 0.
    for (int k = 1; k <= frame_count; ++k) {
        const double t_scaled = static_cast<double>(frame(k).t) * 1e6;
        // The product and the difference are exact in double, so comparing with 0.5 is a true test
        // for a tie. Without ties the expected text does not depend on which way a formatter
        // rounds halfway cases.
        EXPECT_NE(t_scaled - std::floor(t_scaled), 0.5);
        for (int i = 1; i <= sample_count; ++i) {
            const auto n = static_cast<std::size_t>(i - 1);
            for (float value : {frame(k).x[n], frame(k).y[n]}) {
                const double scaled = std::fabs(static_cast<double>(value) * 1e6);
                EXPECT_NE(scaled - std::floor(scaled), 0.5) << "frame " << k << " sample " << i;
                EXPECT_GE(scaled, 1.0) << "frame " << k << " sample " << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// One whole run with the real gnuplot behind a stand-in that watches every frame.

class whole_run : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; the tests only read what it left, so their
    // order does not matter. The status is not judged here but in SetUp.
    static void SetUpTestSuite() {
        scratch_ = new scratch_directory;
        run_dir_ = scratch_->make("run");
        snapshots_ = scratch_->make("snapshots");
        const fs::path console = scratch_->root() / "console.txt";
        const fs::path stand_in = install_stand_in(*scratch_);
        outcome_ = run_program({.cwd = run_dir_,
                                .search_path = stand_in.string() + ":/usr/bin:/bin",
                                .extra_environment = {"WAVE_SNAPSHOTS=" + snapshots_.string(),
                                                      "WAVE_CONSOLE=" + console.string(),
                                                      "WAVE_REAL_GNUPLOT=" + real_gnuplot.string()},
                                .console_file = console});
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so a missing gnuplot or a failed run is
    // reported as such and not as a long list of mismatches.
    void SetUp() override {
        ASSERT_EQ(access(real_gnuplot.c_str(), X_OK), 0)
            << real_gnuplot << " is needed; scripts/setup.sh installs gnuplot-nox and fonts-liberation";
        ASSERT_EQ(outcome_.status, 0) << outcome_.errors;
    }

    static std::string snapshot(int k, const char* suffix) {
        return read_file(snapshots_ / (std::to_string(k) + suffix));
    }

    // A pointer, so that the directory is created in SetUpTestSuite and removed in
    // TearDownTestSuite, not when the test program's static objects are made and destroyed.
    static inline scratch_directory* scratch_ = nullptr;
    static inline fs::path run_dir_;
    static inline fs::path snapshots_;
    static inline run_outcome outcome_;
};

TEST_F(whole_run, console_holds_the_fifty_progress_records_and_nothing_else) {
    EXPECT_EQ(outcome_.console, expected_console(frame_count));
    const auto lines = lines_of(outcome_.console);
    ASSERT_EQ(lines.size(), 50u);
    // The bars make blanks at either end of the record visible in a failure message.
    EXPECT_EQ("|" + lines[0] + "|", "|Iteracja numer        1|");
    EXPECT_EQ("|" + lines[49] + "|", "|Iteracja numer       50|");
}

TEST_F(whole_run, renderer_of_each_frame_finds_that_frames_files_and_progress_record) {
    EXPECT_EQ(read_file(snapshots_ / "count"), "50\n");
    for (int k = 1; k <= frame_count; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(snapshot(k, ".dat"), expected_data(k));
        EXPECT_EQ(snapshot(k, ".plt"), expected_script(k));
        // Flushed before the shell starts, although standard output is a file.
        EXPECT_EQ(snapshot(k, ".console"), expected_console(k));
        EXPECT_EQ(snapshot(k, ".args"), "1:30.plt\n");
        EXPECT_EQ(snapshot(k, ".cwd"), run_dir_.string() + "\n");
    }
}

TEST_F(whole_run, data_files_show_the_known_records) {
    const auto first = lines_of(snapshot(1, ".dat"));
    const auto last = lines_of(snapshot(50, ".dat"));
    ASSERT_EQ(first.size(), 50u);
    ASSERT_EQ(last.size(), 50u);
    EXPECT_EQ(first[0], "        0.200000        0.198669");
    EXPECT_EQ(first[1], "        0.400000        0.389418");
    EXPECT_EQ(first[2], "        0.600000        0.564642");
    EXPECT_EQ(first[49], "       10.000000       -0.544021");
    EXPECT_EQ(first[41].substr(0, 16), "        8.400001");
    EXPECT_EQ(first[46].substr(0, 16), "        9.400001");
    EXPECT_EQ(last[0], "        0.200000       -0.925816");
    EXPECT_EQ(last[1], "        0.400000       -0.832269");
    EXPECT_EQ(last[49], "       10.000000        0.722883");

    // Where the argument is exactly 4 the sine lies 7e-10 short of a rounding midpoint.
    EXPECT_EQ("|" + first[19] + "|", "|        4.000000       -0.756802|");
    const std::vector<std::pair<int, int>> argument_four = {{3, 19}, {5, 18},  {7, 17},  {9, 16}, {11, 15},
                                                            {13, 14}, {21, 10}, {23, 9}, {25, 8}};
    for (const auto& [k, i] : argument_four) {
        const auto lines = lines_of(snapshot(k, ".dat"));
        ASSERT_EQ(lines.size(), 50u);
        // Dropping the first 16 columns leaves the sine field: the positions differ from frame to
        // frame, but an argument of exactly 4 must give the same sine text in each.
        EXPECT_EQ(lines[static_cast<std::size_t>(i - 1)].substr(16), "       -0.756802")
            << "frame " << k << " sample " << i;
    }
    // 50 records of 16 + 16 characters and a line end: 50 * 33 = 1650.
    for (int k = 1; k <= frame_count; ++k) EXPECT_EQ(snapshot(k, ".dat").size(), 1650u) << "frame " << k;
}

TEST_F(whole_run, scripts_show_the_known_records) {
    EXPECT_EQ(snapshot(1, ".plt"),
              " set terminal png enhanced font 'Arial' 12\n"
              " set output '30_00000001.png'\n"
              " set title 'Wykres y = f(x,t) dla t =     0.000000'\n"
              " set xlabel 'os x [-]'\n"
              " set ylabel 'os y [-]'\n"
              " set grid\n"
              " plot '30.dat' notitle with lines lt 1\n"
              " exit gnuplot\n");
    const auto frame_50 = lines_of(snapshot(50, ".plt"));
    ASSERT_EQ(frame_50.size(), 8u);
    EXPECT_EQ(frame_50[1], " set output '30_00000050.png'");
    EXPECT_EQ(frame_50[2], " set title 'Wykres y = f(x,t) dla t =     4.899998'");
    EXPECT_EQ(lines_of(snapshot(10, ".plt"))[1], " set output '30_00000010.png'");

    const std::vector<std::pair<int, std::string>> title_ends = {
        {1, "=     0.000000'"}, {29, "=     2.799999'"}, {50, "=     4.899998'"}};
    for (const auto& [k, end] : title_ends) {
        const std::string title = lines_of(snapshot(k, ".plt"))[2];
        EXPECT_TRUE(title.ends_with(end)) << "frame " << k << ": " << title;
    }

    const auto frame_1 = lines_of(snapshot(1, ".plt"));
    for (int k = 1; k <= frame_count; ++k) {
        const auto lines = lines_of(snapshot(k, ".plt"));
        ASSERT_EQ(lines.size(), 8u) << "frame " << k;
        // Records 1 and 2, the image name and the title, are left out because they change with the
        // frame.
        for (std::size_t record : {0u, 3u, 4u, 5u, 6u, 7u}) EXPECT_EQ(lines[record], frame_1[record]);
        EXPECT_EQ(snapshot(k, ".plt").size(), 234u) << "frame " << k;
    }
}

TEST_F(whole_run, leaves_frame_fifty_and_fifty_png_images_of_640_by_480) {
    std::set<std::string> expected_names = {"30.dat", "30.plt"};
    for (int k = 1; k <= frame_count; ++k) expected_names.insert(png_name(k));
    // Comparing whole sets catches a missing image as well as any additional file left behind.
    EXPECT_EQ(names_in(run_dir_), expected_names);
    EXPECT_EQ(read_file(run_dir_ / "30.dat"), expected_data(50));
    EXPECT_EQ(read_file(run_dir_ / "30.plt"), expected_script(50));

    std::set<std::string> distinct_images;
    for (int k = 1; k <= frame_count; ++k) {
        SCOPED_TRACE(png_name(k));
        const std::string image = read_file(run_dir_ / png_name(k));
        // The checks below read the 8-byte PNG signature, the chunk type at 12, the width at 16
        // and the height at 20, which needs 24 bytes.
        ASSERT_GE(image.size(), 24u);
        EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(image.substr(12, 4), "IHDR");
        EXPECT_EQ(big_endian_word(image, 16), 640u);
        EXPECT_EQ(big_endian_word(image, 20), 480u);
        // The whole content is the key, so two identical images would leave fewer than 50 entries.
        distinct_images.insert(image);
    }
    // Each frame draws its own time and curve.
    EXPECT_EQ(distinct_images.size(), 50u);
}

// ---------------------------------------------------------------------------------------------
// Runs under other conditions.

TEST(wave_frames_run, without_gnuplot_still_writes_every_record_and_no_image) {
    scratch_directory scratch;
    const fs::path run_dir = scratch.make("run");
    const fs::path nothing = scratch.make("empty_bin");
    // The search path names only an empty directory, so no gnuplot is found in any frame, and the
    // run must still end with status 0. Nothing takes snapshots here, so only the files of frame
    // 50 can be compared.
    const run_outcome outcome =
        run_program({.cwd = run_dir, .search_path = nothing.string(), .console_file = scratch.root() / "console.txt"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.console, expected_console(frame_count));
    EXPECT_EQ(names_in(run_dir), (std::set<std::string>{"30.dat", "30.plt"}));
    EXPECT_EQ(read_file(run_dir / "30.dat"), expected_data(50));
    EXPECT_EQ(read_file(run_dir / "30.plt"), expected_script(50));
}

TEST(wave_frames_run, leftover_files_hold_exactly_the_new_records_from_frame_one_on) {
    // The longer text, 4001 bytes, exceeds both the 1650 bytes of a data file and the 234 of a
    // script, so old bytes would remain at the end if a file were overwritten without being cut.
    // The shorter one has 33 bytes, less than either.
    const std::vector<std::pair<std::string, std::string>> leftovers = {
        {"longer", std::string(4000, '9') + "\n"},
        {"shorter", "        0.200000        0.000000\n"},
    };
    for (const auto& [label, stale] : leftovers) {
        SCOPED_TRACE(label + " leftovers");
        scratch_directory scratch;
        const fs::path run_dir = scratch.make("run");
        const fs::path snapshots = scratch.make("snapshots");
        const fs::path console = scratch.root() / "console.txt";
        write_file(run_dir / "30.dat", stale);
        write_file(run_dir / "30.plt", stale);
        const run_outcome outcome = run_program(
            {.cwd = run_dir,
             .search_path = install_stand_in(scratch).string() + ":/usr/bin:/bin",
             .extra_environment = {"WAVE_SNAPSHOTS=" + snapshots.string(), "WAVE_CONSOLE=" + console.string()},
             .console_file = console});
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(read_file(snapshots / "1.dat"), expected_data(1));
        EXPECT_EQ(read_file(snapshots / "1.plt"), expected_script(1));
        EXPECT_EQ(read_file(run_dir / "30.dat"), expected_data(50));
        EXPECT_EQ(read_file(run_dir / "30.plt"), expected_script(50));
    }
}

// A directory under scratch whose absolute path has exactly `length` characters.
fs::path directory_of_length(const scratch_directory& scratch, std::size_t length) {
    fs::path path = scratch.root();
    char letter = 'a';
    while (path.string().size() < length) {
        // With a root of 21 characters and a length of 200, room is 178 and a name of 100 is
        // added, giving 122; then room is 77, and 122 + 1 + 77 = 200. Names are capped at 100 to
        // stay within the limit for one path component, and at least one letter is added each time
        // so that the loop ends. The caller checks the resulting length.
        const std::size_t room = length - path.string().size() - 1;  // one for the separator
        path /= std::string(std::min<std::size_t>(room == 0 ? 1 : room, 100), letter++);
    }
    fs::create_directories(path);
    return path;
}

TEST(wave_frames_run, any_rooted_working_directory_runs_gnuplot_with_the_script) {
    // The 64-character field holds the first two whole; deeper paths are judged by their "/" too.
    for (std::size_t length : {64u, 65u, 200u}) {
        SCOPED_TRACE("working directory of " + std::to_string(length) + " characters");
        scratch_directory scratch;
        const fs::path run_dir = directory_of_length(scratch, length);
        ASSERT_EQ(run_dir.string().size(), length);
        const fs::path snapshots = scratch.make("snapshots");
        const fs::path console = scratch.root() / "console.txt";
        const run_outcome outcome = run_program(
            {.cwd = run_dir,
             .search_path = install_stand_in(scratch).string() + ":/usr/bin:/bin",
             .extra_environment = {"WAVE_SNAPSHOTS=" + snapshots.string(), "WAVE_CONSOLE=" + console.string()},
             .console_file = console});
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(outcome.console, expected_console(frame_count));
        // An assertion, so that a wrong number of calls stops the test before a hundred
        // comparisons with missing snapshots.
        ASSERT_EQ(read_file(snapshots / "count"), "50\n");
        for (int k = 1; k <= frame_count; ++k) {
            EXPECT_EQ(read_file(snapshots / (std::to_string(k) + ".args")), "1:30.plt\n") << "frame " << k;
            EXPECT_EQ(read_file(snapshots / (std::to_string(k) + ".cwd")), run_dir.string() + "\n");
        }
        EXPECT_EQ(read_file(snapshots / "50.plt"), expected_script(50));
    }
}

// ---------------------------------------------------------------------------------------------
// Failure reports: exact text, exit status 2, the progress record already written kept.

struct failure_case {
    std::string name;
    // Given to the working directory after prepare has run.
    fs::perms run_dir_perms;
    // Set for the cases that rest on a permission; a directory in the place of a file stops root
    // as well.
    bool unprivileged;
    // Puts the obstacle into the working directory.
    void (*prepare)(const fs::path& run_dir);
    // The complete standard error, compared byte for byte.
    std::string expected_errors;
    // What the working directory holds afterwards: file contents, or "/" for a directory.
    std::vector<std::pair<std::string, std::string>> expected_entries;
};

// The mode is changed last, since the file has to be writable while its content goes in.
void read_only_file(const fs::path& path, const std::string& content) {
    write_file(path, content);
    fs::permissions(path, fs::perms(0444));
}

// Both texts differ from what the program would write, so a file it had touched would no longer
// compare equal.
const char* const old_table = "        0.200000        0.111111\n";
const char* const old_script = " set grid\n";

TEST(wave_frames_failure, reports_the_failing_statement_and_stops_with_status_2) {
    // A directory in the file's place or a folder without write permission fails at the opening
    // statement, whose report has an empty file name; a read-only file gets past that and fails at
    // the first write, whose report names it. The "30.plt" cases stop later in frame 1, so
    // "30.dat" is already complete. The last case needs mode 0777 because the unprivileged user
    // has to create "30.dat" in a directory it does not own.
    const std::vector<failure_case> cases = {
        {"30.dat is a directory", fs::perms(0755), false,
         [](const fs::path& dir) { fs::create_directory(dir / "30.dat"); },
         "At line 29 of file 30 (unit = 1, file = '')\n"
         "Tabrix runtime error: '30.dat' is a directory\n",
         {{"30.dat", "/"}}},
        {"read-only 30.dat", fs::perms(0755), true,
         [](const fs::path& dir) { read_only_file(dir / "30.dat", old_table); },
         "At line 33 of file 30 (unit = 1, file = '30.dat')\n"
         "Tabrix runtime error: Cannot write to file opened for READ\n",
         {{"30.dat", old_table}}},
        {"folder without write permission", fs::perms(0555), true, [](const fs::path&) {},
         "At line 29 of file 30 (unit = 1, file = '')\n"
         "Tabrix runtime error: Permission denied trying to open file '30.dat'\n",
         {}},
        {"30.plt is a directory", fs::perms(0755), false,
         [](const fs::path& dir) { fs::create_directory(dir / "30.plt"); },
         "At line 38 of file 30 (unit = 1, file = '')\n"
         "Tabrix runtime error: '30.plt' is a directory\n",
         {{"30.dat", expected_data(1)}, {"30.plt", "/"}}},
        {"read-only 30.plt", fs::perms(0777), true,
         [](const fs::path& dir) { read_only_file(dir / "30.plt", old_script); },
         "At line 39 of file 30 (unit = 1, file = '30.plt')\n"
         "Tabrix runtime error: Cannot write to file opened for READ\n",
         {{"30.dat", expected_data(1)}, {"30.plt", old_script}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_directory scratch;
        const fs::path run_dir = scratch.make("run");
        c.prepare(run_dir);
        // Done after prepare, which may have to create entries that the final mode would forbid.
        fs::permissions(run_dir, c.run_dir_perms);
        // A copy that the unprivileged user can certainly run, wherever the build lives.
        const fs::path bin = scratch.make("bin");
        fs::copy_file(program_path, bin / "wave_frames");
        fs::permissions(bin / "wave_frames", fs::perms(0755));

        const run_outcome outcome = run_program({.cwd = run_dir,
                                                 .search_path = scratch.make("empty_bin").string(),
                                                 .console_file = scratch.root() / "console.txt",
                                                 .unprivileged = c.unprivileged,
                                                 .program = bin / "wave_frames"});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.errors, c.expected_errors);
        // One record: the progress line of frame 1 is written before the files are opened and must
        // survive the failure.
        EXPECT_EQ(outcome.console, expected_console(1));

        std::set<std::string> expected_names;
        for (const auto& [name, content] : c.expected_entries) {
            expected_names.insert(name);
            // "/" stands for a directory, which has no content to compare.
            if (content == "/") {
                EXPECT_TRUE(fs::is_directory(run_dir / name)) << name;
            } else {
                EXPECT_EQ(read_file(run_dir / name), content) << name;
            }
        }
        // Nothing beyond the listed entries may appear; the folder without write permission must
        // stay empty.
        EXPECT_EQ(names_in(run_dir), expected_names);
    }
}

}  // namespace

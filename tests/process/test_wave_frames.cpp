// SPDX-License-Identifier: MIT
// Whole-program tests of wave_frames: every byte of the console, of "30.dat" and "30.plt" as the
// renderer finds them in each frame, the PNG frames and the renderer command, against the
// independent computation of tests/support/expected_outputs. Blocked files are in test_hostile.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/child_process.hpp"
#include "support/expected_outputs.hpp"
#include "support/temporary_folder.hpp"

namespace {

namespace expected = test_support::expected;
namespace fs = std::filesystem;
using test_support::read_file;

const fs::path program_path = fs::path(FIXEDTEXT_BIN_DIR) / "wave_frames";
const fs::path real_gnuplot = "/usr/bin/gnuplot";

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

// One run of the program in a folder of its own: the stand-in renderer (or none) on the search
// path, the console redirected to a file the stand-in copies, snapshots beside it.
struct watched_run {
    test_support::temporary_folder scratch{"wave_frames"};
    fs::path run_dir = scratch.make_folder("run");
    fs::path snapshots = scratch.make_folder("snapshots");
    fs::path console = scratch.path() / "console.txt";
    test_support::ending end;

    // with_renderer: the stand-in; hand_over: and the real gnuplot behind it.
    void run(bool with_renderer, bool hand_over = false) {
        const fs::path bin = scratch.make_folder("bin");
        if (with_renderer) test_support::write_file(bin / "gnuplot", stand_in_gnuplot, fs::perms(0755));
        test_support::launch how;
        how.program = program_path.string();
        how.directory = run_dir.string();
        how.out = test_support::output::file(console.string());
        how.environment = test_support::environment_with({
            "PATH=" + bin.string() + (with_renderer ? ":/usr/bin:/bin" : ""),
            "WAVE_SNAPSHOTS=" + snapshots.string(),
            "WAVE_CONSOLE=" + console.string(),
            "WAVE_REAL_GNUPLOT=" + (hand_over ? real_gnuplot.string() : std::string()),
        });
        end = test_support::run(how);
        end.out = read_file(console).value_or("");
    }

    std::optional<std::string> snapshot(int k, const char* suffix) const {
        return read_file(snapshots / (std::to_string(k) + suffix));
    }
    std::optional<std::string> file(const char* name) const { return read_file(run_dir / name); }
};

// The names in a directory, for checking that a run left nothing unexpected behind.
std::set<std::string> names_in(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
    return names;
}

std::uint32_t big_endian_word(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t n = 0; n < 4; ++n) value = value << 8 | static_cast<unsigned char>(bytes[at + n]);
    return value;
}

// ---------------------------------------------------------------------------------------------
// One whole run with the real gnuplot behind a stand-in that watches every frame.

class whole_run : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_ = new watched_run;
        run_->run(true, true);
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(access(real_gnuplot.c_str(), X_OK), 0)
            << real_gnuplot << " is needed; scripts/setup.sh installs gnuplot-nox and fonts-liberation";
        ASSERT_TRUE(run_->end.exited_with(0)) << run_->end.describe() << "\n" << run_->end.err;
    }

    static inline watched_run* run_ = nullptr;
};

TEST_F(whole_run, console_holds_the_fifty_progress_records_and_nothing_else) {
    EXPECT_EQ(run_->end.out, expected::console_of_frames(expected::frame_count));
    EXPECT_EQ(run_->end.err, "");
}

// The known records of every frame are pinned in test_expected_outputs: equal files show them.
TEST_F(whole_run, renderer_of_each_frame_finds_that_frames_files_and_progress_record) {
    EXPECT_EQ(read_file(run_->snapshots / "count"), "50\n");
    for (int k = 1; k <= expected::frame_count; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(run_->snapshot(k, ".dat"), expected::wave_data(k));
        EXPECT_EQ(run_->snapshot(k, ".plt"), expected::wave_script(k));
        // Flushed before the shell starts, although standard output is a file.
        EXPECT_EQ(run_->snapshot(k, ".console"), expected::console_of_frames(k));
        EXPECT_EQ(run_->snapshot(k, ".args"), "1:30.plt\n");
        EXPECT_EQ(run_->snapshot(k, ".cwd"), run_->run_dir.string() + "\n");
    }
}

TEST_F(whole_run, leaves_frame_fifty_and_fifty_png_images_of_640_by_480) {
    std::set<std::string> expected_names = {"30.dat", "30.plt"};
    for (int k = 1; k <= expected::frame_count; ++k) expected_names.insert(expected::png_name(k));
    EXPECT_EQ(names_in(run_->run_dir), expected_names);
    EXPECT_EQ(run_->file("30.dat"), expected::wave_data(50));
    EXPECT_EQ(run_->file("30.plt"), expected::wave_script(50));

    std::set<std::string> distinct_images;
    for (int k = 1; k <= expected::frame_count; ++k) {
        SCOPED_TRACE(expected::png_name(k));
        const std::string image = read_file(run_->run_dir / expected::png_name(k)).value_or("");
        ASSERT_GE(image.size(), 24u);
        EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(image.substr(12, 4), "IHDR");
        EXPECT_EQ(big_endian_word(image, 16), 640u);
        EXPECT_EQ(big_endian_word(image, 20), 480u);
        distinct_images.insert(image);
    }
    // Each frame draws its own time and curve.
    EXPECT_EQ(distinct_images.size(), 50u);
}

// ---------------------------------------------------------------------------------------------
// Runs under other conditions.

TEST(wave_frames_run, without_gnuplot_still_writes_every_record_and_no_image) {
    watched_run w;
    w.run(false);
    EXPECT_TRUE(w.end.exited_with(0)) << w.end.describe() << "\n" << w.end.err;
    EXPECT_EQ(w.end.out, expected::console_of_frames(expected::frame_count));
    EXPECT_EQ(names_in(w.run_dir), (std::set<std::string>{"30.dat", "30.plt"}));
    EXPECT_EQ(w.file("30.dat"), expected::wave_data(50));
    EXPECT_EQ(w.file("30.plt"), expected::wave_script(50));
}

TEST(wave_frames_run, leftover_files_hold_exactly_the_new_records_from_frame_one_on) {
    const std::vector<std::pair<std::string, std::string>> leftovers = {
        {"longer", std::string(4000, '9') + "\n"},
        {"shorter", "        0.200000        0.000000\n"},
    };
    for (const auto& [label, stale] : leftovers) {
        SCOPED_TRACE(label + " leftovers");
        watched_run w;
        test_support::write_file(w.run_dir / "30.dat", stale);
        test_support::write_file(w.run_dir / "30.plt", stale);
        w.run(true);
        EXPECT_TRUE(w.end.exited_with(0)) << w.end.describe() << "\n" << w.end.err;
        EXPECT_EQ(w.snapshot(1, ".dat"), expected::wave_data(1));
        EXPECT_EQ(w.snapshot(1, ".plt"), expected::wave_script(1));
        EXPECT_EQ(w.file("30.dat"), expected::wave_data(50));
        EXPECT_EQ(w.file("30.plt"), expected::wave_script(50));
    }
}

// The renderer command is chosen by the first character of the whole path: the 64-character
// field holds the first two lengths whole, and deeper rooted paths still run "gnuplot 30.plt".
class rooted_working_directory : public ::testing::TestWithParam<std::size_t> {};

TEST_P(rooted_working_directory, runs_gnuplot_with_the_script_in_every_frame) {
    const std::size_t length = GetParam();
    watched_run w;
    fs::path deep = fs::canonical(w.scratch.path());
    for (char letter = 'a'; deep.string().size() < length; ++letter) {
        const std::size_t room = length - deep.string().size() - 1;  // one for the separator
        deep /= std::string(std::clamp<std::size_t>(room, 1, 100), letter);
    }
    ASSERT_EQ(deep.string().size(), length);
    fs::create_directories(deep);
    w.run_dir = deep;
    w.run(true);
    EXPECT_TRUE(w.end.exited_with(0)) << w.end.describe() << "\n" << w.end.err;
    EXPECT_EQ(w.end.err, "");
    EXPECT_EQ(w.end.out, expected::console_of_frames(expected::frame_count));
    ASSERT_EQ(read_file(w.snapshots / "count"), "50\n");
    for (int k = 1; k <= expected::frame_count; ++k) {
        EXPECT_EQ(w.snapshot(k, ".args"), "1:30.plt\n") << "frame " << k;
        EXPECT_EQ(w.snapshot(k, ".cwd"), deep.string() + "\n") << "frame " << k;
    }
    EXPECT_EQ(w.snapshot(50, ".plt"), expected::wave_script(50));
    EXPECT_EQ(w.file("30.dat"), expected::wave_data(50));
    EXPECT_EQ(w.file("30.plt"), expected::wave_script(50));
}

INSTANTIATE_TEST_SUITE_P(path_lengths, rooted_working_directory, ::testing::Values(64u, 65u, 200u),
                         [](const auto& param_info) { return std::to_string(param_info.param) + "_characters"; });

}  // namespace

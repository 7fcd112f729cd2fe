// SPDX-License-Identifier: MIT
// Fault sweep: runs each program once to count its calls on its files, the console and storage,
// then again with each call of each kind failing in turn, and checks every run against the
// output contract:
//  - status 0 only with every file and the console byte-exact;
//  - otherwise the report on standard error and status 2 (1 for storage), never a signal or hang;
//  - each file holds its previous content or whole records of the new one, and no file the
//    program had not reached yet has changed;
//  - an interrupted or short write is carried on, and the run ends as a clean one.
// Usage: fault_sweep --preload LIB --renderer-dir DIR [--wave-frames EXE] [--curve-samples EXE]
//                    [--fast] [--jobs N] [--verbose]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "faults/fault_state.hpp"
#include "faults/preloaded_run.hpp"
#include "support/child_process.hpp"
#include "support/expected_outputs.hpp"
#include "support/temporary_folder.hpp"
#include "support/unprivileged.hpp"

namespace {

using faults::shared_state;
using std::optional;
using std::string;
using std::vector;
namespace expected = test_support::expected;
namespace fs = std::filesystem;
using test_support::read_file;

// ---------------------------------------------------------------------------------------------
// The programs and what they must write.

struct file_lines {
    int open;
    int first_record;
    int close;
};

// Describes one program under test as data, so that the checks below need no special case per
// program. Entry i of lines belongs to entry i of files, and fi in the checks is that same index.
struct program {
    string name;
    string path;
    string label;          // source label in report loci
    vector<string> files;  // in the order the program writes them within a frame
    vector<file_lines> lines;
    // Together with the number of files this gives the count of write positions that
    // check_stopped_files walks through.
    int frames;  // wave_frames rewrites its files once per frame
    // True when the program launches the renderer after each frame. The launch count then tells
    // how far a stopped run had come, and the snapshot and launch-count checks apply.
    bool renders;
    // Content of file fi after frame k (k >= 1).
    string (*version)(int fi, int k);
    // The console after the whole run.
    string console;
};

string wave_version(int fi, int k) { return fi == 0 ? expected::wave_data(k) : expected::wave_script(k); }
// The frame number is ignored because this program writes its files once, so version 1 is the
// final one.
string curve_version(int fi, int) { return fi == 0 ? expected::reference_table() : expected::scaled_table(); }

program wave_program(const string& path) {
    return {"wave_frames",
            path,
            "30",
            {"30.dat", "30.plt"},
            {{29, 33, 35}, {38, 39, 49}},
            expected::frame_count,
            true,
            wave_version,
            expected::console_of_frames(expected::frame_count)};
}

program curve_program(const string& path) {
    return {"curve_samples", path,          "06", {"06.dat", "06.exp"}, {{8, 12, 14}, {16, 21, 23}}, 1,
            false,           curve_version, ""};
}

// Files found before the run: left over from an earlier one, longer than the new content, or
// none at all.
enum class before { stale, absent };

// Builds the leftover file from numbered lines that name the file, so a tail that survives a
// rewrite can be recognised and placed. The loop ends at the first whole line that reaches 3000
// bytes: for 30.dat nine lines of 50 bytes and fifty of 51 give 59 lines and exactly 3000 bytes.
string stale_content(const string& file) {
    string bytes;
    for (int i = 1; bytes.size() < 3000; ++i) {
        bytes += "stale line " + std::to_string(i) + " of " + file + " left by an earlier run ...\n";
    }
    return bytes;
}

// An empty optional means that the file does not exist, which the checks keep apart from a file
// that exists with no bytes.
optional<string> before_content(before b, const string& file) {
    if (b == before::absent) return std::nullopt;
    return stale_content(file);
}

// ---------------------------------------------------------------------------------------------
// Fault classes.

struct fault_class {
    faults::call_kind kind;
    string error;  // ENOSPC, EIO, EACCES, EINTR, ENOMEM or short
    bool persist = false;

    // This text is also the key of the tally, so it must differ between classes. The persistent
    // open fault becomes "open/EACCES/every-later" and is counted apart from "open/EACCES".
    string name() const { return string(faults::kind_names[kind]) + "/" + error + (persist ? "/every-later" : ""); }
    int error_number() const {
        if (error == "ENOSPC") return ENOSPC;
        if (error == "EIO") return EIO;
        if (error == "EACCES") return EACCES;
        if (error == "EINTR") return EINTR;
        if (error == "ENOMEM") return ENOMEM;
        // A short write has no error number: the call succeeds with fewer bytes than asked for.
        return 0;
    }
    // Faults a correct program rides out: it must end exactly as a clean run.
    bool must_recover() const { return kind == faults::kind_write && (error == "EINTR" || error == "short"); }
};

// Lists 24 classes: five kinds of call with four errors each, then the short write, the lasting
// open refusal and two storage faults. The summary asks that each of them was injected at least
// once, so a class added here must be reachable by some program.
vector<fault_class> fault_classes() {
    vector<fault_class> classes;
    const char* errors[] = {"ENOSPC", "EIO", "EACCES", "EINTR"};
    // Relies on the enumerators from kind_open to kind_close being contiguous, with kind_new after
    // them. Storage requests stay out of this loop because they fail with ENOMEM alone.
    for (int k = faults::kind_open; k <= faults::kind_close; ++k) {
        for (const char* e : errors) classes.push_back({static_cast<faults::call_kind>(k), e});
    }
    classes.push_back({faults::kind_write, "short"});
    // A single refusal lets the program fall back to opening the file for reading, and its first
    // write then fails. When later opens are refused too, the open statement itself must report,
    // so check_report expects another message and another line.
    classes.push_back({faults::kind_open, "EACCES", true});
    classes.push_back({faults::kind_new, "ENOMEM"});
    // No storage at all from some point on: the report itself may need some, and then the
    // recursion guard ends the run (status 4) with no further line.
    classes.push_back({faults::kind_new, "ENOMEM", true});
    return classes;
}

// ---------------------------------------------------------------------------------------------
// One run.

struct settings {
    string preload;
    string renderer_dir;
    bool fast = false;
    bool verbose = false;
    unsigned jobs = 1;
};

// Without a fault the job is a clean run that just counts calls. With one, nth is the number of
// the failing call within its kind, counted from 1. The program is held by pointer and must
// outlive the job.
struct job {
    const program* prog = nullptr;
    before start_state = before::stale;
    optional<fault_class> fault;
    unsigned long long nth = 0;
    bool snapshots = false;
};

// One working area on disk for one run at a time. Its traces and outputs are read after the
// program has ended, so a slot must not be handed out again before its run has been judged.
struct slot {
    string root;
    string cwd() const { return root + "/cwd"; }
    string state_file() const { return root + "/state"; }
    string console() const { return root + "/console"; }
    string report() const { return root + "/report"; }
    string launches() const { return root + "/launches"; }
    string snapshots() const { return root + "/snapshots"; }
};

void prepare(const slot& s, const job& j) {
    // Clearing the whole root keeps files, snapshots and launch records of the slot's previous run
    // from being taken for this one's. The folders are then made from the outside in, because
    // create_directory makes a single level.
    fs::remove_all(s.root);
    fs::create_directory(s.root);
    fs::create_directory(s.cwd());
    if (j.snapshots) fs::create_directory(s.snapshots());
    for (const string& f : j.prog->files) {
        if (auto content = before_content(j.start_state, f)) test_support::write_file(s.cwd() + "/" + f, *content);
    }
    // Has to come after the root was emptied and made anew, since both trace files lie inside it.
    faults::reset_traces(s.state_file(), s.launches());
}

pid_t launch_job(const settings& conf, const slot& s, const job& j) {
    prepare(s, j);
    test_support::launch what;
    what.program = j.prog->path;
    what.directory = s.cwd();
    what.out = test_support::output::file(s.console());
    what.err = test_support::output::file(s.report());
    what.environment = faults::preloaded_environment(conf.preload, conf.renderer_dir, s.state_file(), s.launches());
    if (j.snapshots) what.environment->push_back("STAND_IN_SNAPSHOTS=" + s.snapshots());
    // The fault is passed on through environment variables, and a clean run gets none of them, so
    // its call counts come from an undisturbed program.
    if (j.fault) {
        what.environment->push_back(string("FAULTS_KIND=") + faults::kind_names[j.fault->kind]);
        what.environment->push_back("FAULTS_NTH=" + std::to_string(j.nth));
        what.environment->push_back("FAULTS_ERROR=" + j.fault->error);
        if (j.fault->persist) what.environment->push_back("FAULTS_PERSIST=1");
    }
    return test_support::start(what).pid;
}

int count_lines(const optional<string>& text) {
    // Counts line feeds, so an unfinished last line is not a record, and a missing file has none.
    return text ? static_cast<int>(std::count(text->begin(), text->end(), '\n')) : 0;
}

bool whole_record_prefix(const string& content, const string& full) {
    // With full as "a\nb\n", the contents "", "a\n" and "a\nb\n" pass, while "a\nb" fails for its
    // missing line feed. Empty content passes because a file may have been emptied or created
    // before its first record arrived.
    return full.compare(0, content.size(), content) == 0 && content.size() <= full.size() &&
           (content.empty() || content.back() == '\n');
}

// A file the failing statement was writing: its old content, or whole records of the new one;
// when the cut itself is what failed, new records followed by the old bytes not yet cut.
bool acceptable_partial(const optional<string>& content, const optional<string>& old, const string& fresh,
                        bool cut_may_fail) {
    // A missing file is fine only if it was missing before the run: a failure must not delete an
    // earlier file.
    if (!content) return !old;
    if (old && *content == *old) return true;
    if (whole_record_prefix(*content, fresh)) return true;
    if (cut_may_fail && old) {
        // Tries each record boundary of the new content as the place where writing stopped. With
        // fresh "ab\ncd\n" and old "123456789", both "ab\n456789" and "ab\ncd\n789" are accepted:
        // the new bytes overlay the old ones at the same offsets. Once the new records reach the
        // old length there is no tail left to cut.
        for (std::size_t end = fresh.find('\n'); end != string::npos; end = fresh.find('\n', end + 1)) {
            const std::size_t written = end + 1;
            if (written < old->size() && *content == fresh.substr(0, written) + old->substr(written)) return true;
        }
    }
    return false;
}

string show(const optional<string>& content) {
    // Shortens content for a one-line message: line feeds become bars, and at most 120 bytes are
    // shown, but the byte count is that of the whole content.
    if (!content) return "(absent)";
    string shown = content->substr(0, 120);
    for (char& c : shown) {
        if (c == '\n') c = '|';
    }
    return "\"" + shown + (content->size() > 120 ? "...\"" : "\"") + " (" + std::to_string(content->size()) + " bytes)";
}

// What one run amounted to. An empty problems list means that it kept the contract, and status
// stays -1 when the program did not exit by itself.
struct verdict {
    vector<string> problems;
    int status = -1;
    bool injected = false;
};

// " (record N was not written)" or " (records N to M were not written)" with N < M, whole.
bool is_lost_records_note(const string& text) {
    unsigned long first = 0;
    unsigned long last = 0;
    // The %n conversion stores how many characters were read and is reached only when the literal
    // text before it matched. sscanf already returns 1 after the number, so without comparing used
    // to the length, text with a wrong or longer ending would pass.
    int used = 0;
    const int length = static_cast<int>(text.size());
    if (std::sscanf(text.c_str(), " (record %lu was not written)%n", &first, &used) == 1 && used == length) {
        return first > 0;
    }
    // Reset so that a count from the first attempt cannot stand in for one the second never
    // reached. A range such as "3 to 3" is refused further down, because a single record has its
    // own wording.
    used = 0;
    return std::sscanf(text.c_str(), " (records %lu to %lu were not written)%n", &first, &last, &used) == 2 &&
           used == length && first > 0 && first < last;
}

// Checks the report on standard error against the fault that was injected.
void check_report(const program& prog, const fault_class& fault, const shared_state& st, const string& report,
                  int status, vector<string>& problems) {
    const string target = st.first_target;
    // The system's message is taken from strerror rather than spelled out, so the comparison
    // follows the wording of the C library in use.
    const string storage_report =
        "Operating system error: " + string(strerror(ENOMEM)) + "\nMemory allocation failed\n";
    // Status 1 belongs to storage faults, and its report has to match byte for byte. There is no
    // locus to look for, so the check ends here.
    if (status == 1) {
        if (fault.kind != faults::kind_new) problems.push_back("status 1 without a storage fault");
        if (report != storage_report) problems.push_back("storage report differs: " + show(report));
        return;
    }
    // Status 4 is accepted only when storage keeps failing. The report may then be empty, if the
    // guard struck before anything was printed, or be the complete storage report, but nothing in
    // between.
    if (status == 4) {
        if (fault.kind != faults::kind_new || !fault.persist) {
            problems.push_back("status 4 from a single fault");
        } else if (!report.empty() && report != storage_report) {
            problems.push_back("report before the second failure differs: " + show(report));
        }
        return;
    }
    if (status != 2) {
        problems.push_back("exit status " + std::to_string(status) + ", want 1, 2 or 4");
        return;
    }
    if (fault.kind == faults::kind_new) {
        problems.push_back("storage fault ended with status 2");
        return;
    }
    vector<string> report_lines;
    // Splits the report into lines and insists on a final line feed, which shows that the last
    // line was written whole. An empty report yields no lines and is caught by the count check
    // below.
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = report.find('\n', at);
        if (end == string::npos) {
            problems.push_back("report does not end with a line feed: " + show(report));
            return;
        }
        report_lines.push_back(report.substr(at, end - at));
        at = end + 1;
    }
    if (report_lines.empty() || report_lines.size() > 2) {
        problems.push_back("report is not one locus line and one failure line: " + show(report));
        return;
    }
    // A target that is not among the program's files gives an index equal to their number, and so
    // on_file is false. Storage faults have returned by now, so such a target is treated as the
    // console.
    const auto file_index = std::find(prog.files.begin(), prog.files.end(), target) - prog.files.begin();
    const bool on_file = file_index < static_cast<long>(prog.files.size());

    string message = strerror(fault.error_number());
    if (fault.kind == faults::kind_open && fault.error == "EACCES") {
        message = fault.persist ? "Permission denied trying to open file '" + target + "'"
                                : "Cannot write to file opened for READ";
    }
    // A refused write names the completed records that never reached the file.
    const string failure_line = "Tabrix runtime error: " + message;
    // The size test comes first, so substr gets a valid start and an exact failure line is not
    // taken for one with a note. Only write faults may carry the note: for any other kind, extra
    // text after the message is a problem.
    const bool noted = fault.kind == faults::kind_write && report_lines.back().size() > failure_line.size() &&
                       report_lines.back().compare(0, failure_line.size(), failure_line) == 0 &&
                       is_lost_records_note(report_lines.back().substr(failure_line.size()));
    if (report_lines.back() != failure_line && !noted) {
        problems.push_back("failure line " + show(report_lines.back()) + ", want message " + show(message));
    }

    if (!on_file) {
        // The console is written out between statements (before a shell command, at exit): no
        // statement, so no locus.
        if (report_lines.size() != 1) problems.push_back("console failure with a locus line: " + show(report));
        return;
    }
    if (report_lines.size() != 2) {
        problems.push_back("file failure without a locus line: " + show(report));
        return;
    }
    const file_lines& lines = prog.lines[static_cast<std::size_t>(file_index)];
    std::set<int> lines_allowed;
    string name_shown = target;
    switch (fault.kind) {
        case faults::kind_open:
            if (fault.error == "EACCES" && !fault.persist) {
                lines_allowed = {lines.first_record};  // opened for reading; its first write refuses
            } else {
                lines_allowed = {lines.open};
                name_shown = "";  // the connection was never made
            }
            break;
        case faults::kind_close: lines_allowed = {lines.close}; break;
        default: lines_allowed = {lines.first_record, lines.close}; break;
    }
    // Each allowed line is turned into the full locus text and compared whole, so a wrong label or
    // file name fails as well as a wrong line.
    bool locus_known = false;
    for (int line : lines_allowed) {
        locus_known = locus_known || report_lines[0] == "At line " + std::to_string(line) + " of file " + prog.label +
                                                            " (unit = 1, file = '" + name_shown + "')";
    }
    if (!locus_known) problems.push_back("locus " + show(report_lines[0]) + " for a fault on " + target);
}

// Checks the files and the console of a run that stopped at a failure.
void check_stopped_files(const program& prog, before start_state, const fault_class& fault, const shared_state& st,
                         const vector<optional<string>>& contents, const optional<string>& console, int launches,
                         vector<string>& problems) {
    // A position p counts the files finished so far across the frames, and when p is below
    // positions, file p % per_frame is the one in progress. The run passes if one candidate
    // position explains the state of the files together.
    const int per_frame = static_cast<int>(prog.files.size());
    const int positions = prog.frames * per_frame;
    const string target = st.first_target;
    const auto target_index = std::find(prog.files.begin(), prog.files.end(), target) - prog.files.begin();
    const bool on_file = target_index < per_frame;

    vector<int> candidates;
    if (prog.renders) {
        // Frame launches+1 was under way: its data file, its script, or neither (after both).
        const int first = launches * per_frame;
        for (int p = first; p <= std::min(first + per_frame, positions); ++p) {
            // A fault on a file fixes which file was in progress, so positions where another file
            // was being written, or none, are dropped.
            if (on_file && (p == positions || p % per_frame != target_index)) continue;
            // Console output goes out before the shell command, after the frame's files, so a
            // console fault must leave those files complete.
            if (target == "console" && p != std::min(first + per_frame, positions)) continue;
            candidates.push_back(p);
        }
    } else {
        // With no launches to narrow the search, each position is tried. For a fault on 06.exp
        // just p = 1 remains: 06.dat must be complete and 06.exp may be partial.
        for (int p = 0; p <= positions; ++p) {
            if (on_file && (p == positions || p % per_frame != target_index)) continue;
            candidates.push_back(p);
        }
    }

    // These two kinds are the calls around cutting a file to its new length, so their failure may
    // leave old bytes behind the new records.
    const bool cut_may_fail = fault.kind == faults::kind_ftruncate || fault.kind == faults::kind_lseek;
    auto version = [&](int fi, int done) -> optional<string> {
        // Version 0 is what lay in the folder before the run, which may be no file at all.
        if (done == 0) return before_content(start_state, prog.files[static_cast<std::size_t>(fi)]);
        return prog.version(fi, done);
    };
    bool matched = false;
    for (int p : candidates) {
        bool all = true;
        for (int fi = 0; fi < per_frame && all; ++fi) {
            int done = 0;
            // Counts the frames in which file fi was already finished at position p. With two
            // files and p = 3, file 0 has 2 finished versions and file 1 has 1, and file 1 is now
            // being written for the second time.
            for (int k = 1; k <= prog.frames; ++k) done += (k - 1) * per_frame + fi < p;
            const optional<string>& content = contents[static_cast<std::size_t>(fi)];
            // The first test matters at p == positions: the remainder is 0 there, and file 0 would
            // otherwise be taken as in progress towards a frame that does not exist.
            if (p < positions && p % per_frame == fi) {
                all = acceptable_partial(content, version(fi, done), prog.version(fi, done + 1), cut_may_fail);
            } else {
                all = content == version(fi, done);
            }
        }
        matched = matched || all;
    }
    if (!matched) {
        string shown;
        for (std::size_t fi = 0; fi < contents.size(); ++fi) shown += " " + prog.files[fi] + "=" + show(contents[fi]);
        problems.push_back("files are not a clean stop after " + std::to_string(launches) + " launches:" + shown);
    }

    const string console_text = console.value_or("");
    if (!whole_record_prefix(console_text, prog.console)) {
        problems.push_back("console is not whole progress records: " + show(console));
    } else if (prog.renders) {
        const int records = count_lines(console);
        // A frame's progress record precedes its files, so a file fault after 2 launches must
        // leave 3 records on the console. Other faults may lose the latest record, and then 2 or 3
        // are accepted.
        const bool count_ok = on_file ? records == launches + 1 : (records == launches || records == launches + 1);
        if (!count_ok) {
            problems.push_back("console holds " + std::to_string(records) + " records after " +
                               std::to_string(launches) + " launches");
        }
    }
}

// Turns the traces and files of an ended run into a verdict. It reads them from the slot, so it
// must run before the slot is prepared again. Problems are collected rather than stopping at the
// first, except where later checks would have no meaning.
verdict judge(const job& j, const slot& s, const test_support::ending& end) {
    verdict v;
    const program& prog = *j.prog;
    const shared_state st = faults::read_state(s.state_file());
    v.injected = st.injected > 0;
    v.status = end.exited ? end.status : -1;
    if (end.timed_out)
        v.problems.push_back("hang: killed after the time limit");
    else if (end.wait_error != 0)
        v.problems.push_back(end.describe());
    else if (!end.exited)
        v.problems.push_back(end.describe());
    if (st.magic != faults::state_magic || st.active == 0) v.problems.push_back("the preload library did not start");
    if (st.low_descriptor_file_calls != 0) {
        v.problems.push_back(std::to_string(st.low_descriptor_file_calls) +
                             " calls on a program file through descriptor 0, 1 or 2");
    }
    // After a signal, a hang or a failed wait there is no exit status to choose the checks by, so
    // the files are not compared.
    if (!end.exited) return v;

    vector<optional<string>> contents;
    for (const string& f : prog.files) contents.push_back(read_file(s.cwd() + "/" + f));
    const optional<string> console = read_file(s.console());
    const string report = read_file(s.report()).value_or("");
    const int launches = static_cast<int>(faults::launches(s.launches()).size());
    // What the renderer found at each launch: that frame's files, complete. Later frames rewrite
    // the files, so this is where damage to an earlier frame shows.
    for (int k = 1; k <= launches && j.snapshots; ++k) {
        for (std::size_t fi = 0; fi < prog.files.size(); ++fi) {
            const auto seen = read_file(s.snapshots() + "/" + prog.files[fi] + "." + std::to_string(k));
            if (seen != prog.version(static_cast<int>(fi), k)) {
                v.problems.push_back("at launch " + std::to_string(k) + " " + prog.files[fi] + " was " + show(seen));
                // Ends the outer loop too: the first damaged frame is reported once, not again for
                // each frame after it.
                k = launches;
                break;
            }
        }
    }

    if (end.status == 0) {
        // Status 0 is judged the same way with or without a fault, whatever its class: the final
        // files and the console must be exact and the report empty. This is how a carried-on EINTR
        // or short write passes.
        for (std::size_t fi = 0; fi < prog.files.size(); ++fi) {
            if (contents[fi] != prog.version(static_cast<int>(fi), prog.frames)) {
                v.problems.push_back("status 0 but " + prog.files[fi] + " is " + show(contents[fi]));
            }
        }
        if (console.value_or("") != prog.console) v.problems.push_back("status 0 but the console is " + show(console));
        if (!report.empty()) v.problems.push_back("status 0 with a report: " + show(report));
        if (prog.renders && launches != prog.frames) {
            v.problems.push_back("status 0 after " + std::to_string(launches) + " launches");
        }
        // The clean run made this call, so a faulty run that never reached it tested nothing.
        if (j.fault && !v.injected) {
            v.problems.push_back("status 0 without the fault: call " + std::to_string(j.nth) + " never came");
        }
        return v;
    }
    if (!j.fault) {
        v.problems.push_back("clean run failed: status " + std::to_string(end.status) + " " + show(report));
        return v;
    }
    // The checks go on after this, so the message appears next to whatever else was wrong with the
    // run.
    if (!v.injected) v.problems.push_back("failed without an injected fault: " + show(report));
    if (j.fault->must_recover() && v.injected) {
        v.problems.push_back("a " + j.fault->error + " write was not carried on: " + show(report));
    }
    check_report(prog, *j.fault, st, report, end.status, v.problems);
    check_stopped_files(prog, j.start_state, *j.fault, st, contents, console, launches, v.problems);
    return v;
}

// ---------------------------------------------------------------------------------------------
// The sweep.

struct class_tally {
    // Here violations counts runs with at least one problem, whereas the sweep's own total counts
    // the single problems. A run ended by a signal adds to runs but to none of the status columns.
    unsigned long long runs = 0, injected = 0, status0 = 0, status1 = 0, status2 = 0, status4 = 0, violations = 0;
};

vector<unsigned long long> selected_calls(unsigned long long count, bool fast) {
    vector<unsigned long long> picks;
    if (!fast) {
        for (unsigned long long n = 1; n <= count; ++n) picks.push_back(n);
        return picks;
    }
    // The first calls (first frame), the last ones (last frame, exit), and a spread between.
    const unsigned long long stride = std::max<unsigned long long>(1, count / 12);
    for (unsigned long long n = 1; n <= count; ++n) {
        if (n <= 10 || n + 6 > count || n % stride == 0) picks.push_back(n);
    }
    return picks;
}

const char* before_name(before b) { return b == before::stale ? "stale files" : "no files"; }

struct running {
    job what;
    std::chrono::steady_clock::time_point deadline;
};

// Runs jobs side by side, one child process per slot, from a single thread. An index is either in
// free_ or belongs to an entry of active_: submit moves it one way and finish gives it back.
class sweep {
public:
    // Needs at least one job: baseline uses slot 0, and submit waits until a slot is free.
    explicit sweep(settings conf) : conf_(std::move(conf)) {
        for (unsigned i = 0; i < conf_.jobs; ++i) {
            slots_.push_back({base_ / ("slot" + std::to_string(i))});
            free_.push_back(i);
        }
    }

    // Copies an executable or library into the sweep's folder (under sub, when given); its path.
    string keep_copy(const string& path, const string& sub) {
        if (path.empty()) return path;
        return test_support::reachable_copy(path, base_ / (sub.empty() ? "bin" : sub));
    }
    void use_copies(const string& preload, const string& renderer) {
        conf_.preload = preload;
        // The setting is a folder, so the file name is cut off the copied renderer's path. This
        // has to be called before the first run, because each launch reads conf_.
        conf_.renderer_dir = renderer.substr(0, renderer.rfind('/'));
    }

    bool baseline(const program& prog, before b, shared_state& counts) {
        job j{&prog, b, std::nullopt, 0, prog.renders};
        // Takes slot 0 without removing it from free_. That works because nothing else is running:
        // run_scenario drains the previous jobs before it returns.
        const slot& s = slots_[0];
        const pid_t pid = launch_job(conf_, s, j);
        const test_support::ending end =
            test_support::wait_for(pid, std::chrono::steady_clock::now() + std::chrono::seconds(120));
        verdict v = judge(j, s, end);
        // Hands back the number of calls of each kind, which sets how many faulty runs follow.
        counts = faults::read_state(s.state_file());
        ++runs_;
        for (const string& p : v.problems) report(prog, b, "clean run", p);
        return v.problems.empty();
    }

    // The clean run must come first, since its counts decide which calls can be made to fail. The
    // sweep goes on even after a wrong clean run, whose problems are already counted as
    // violations.
    void run_scenario(const program& prog, before b) {
        shared_state counts{};
        const bool clean = baseline(prog, b, counts);
        std::printf("%s, %s: clean run %s; calls:", prog.name.c_str(), before_name(b), clean ? "exact" : "WRONG");
        for (int k = 0; k < faults::kind_count; ++k)
            std::printf(" %s %llu", faults::kind_names[k], static_cast<unsigned long long>(counts.calls[k]));
        std::printf("\n");
        std::fflush(stdout);
        for (const fault_class& c : fault_classes()) {
            for (unsigned long long n : selected_calls(counts.calls[c.kind], conf_.fast)) {
                submit(job{&prog, b, c, n, prog.renders});
            }
        }
        // Leaves no child running, so the next clean run has slot 0 to itself and no job still
        // points to the program.
        drain();
    }

    // Prints the totals and returns the exit status for main: 0 only if nothing was violated and
    // each fault class took effect at least once.
    int summary() const {
        unsigned long long injected = 0;
        // A run adds at most 1 here, even if its fault persisted over many calls. Clean runs have
        // no class, so they appear in runs_ but not in the table.
        for (const auto& [name, t] : tallies_) injected += t.injected;
        std::printf("fault sweep: %llu faults injected, %llu runs, %llu violations\n", injected, runs_, violations_);
        for (const auto& [name, t] : tallies_) {
            std::printf(
                "  %-24s runs %5llu  injected %5llu  status 0: %5llu  1: %5llu  2: %5llu  4: %5llu  "
                "violations %llu\n",
                name.c_str(), t.runs, t.injected, t.status0, t.status1, t.status2, t.status4, t.violations);
        }
        // A class whose calls were never counted would pass with no run at all.
        unsigned untried = 0;
        for (const fault_class& c : fault_classes()) {
            const auto found = tallies_.find(c.name());
            if (found == tallies_.end() || found->second.injected == 0) {
                std::printf("UNTRIED %s: no fault of this class was injected\n", c.name().c_str());
                ++untried;
            }
        }
        return violations_ == 0 && untried == 0 ? 0 : 1;
    }

private:
    void report(const program& prog, before b, const string& what, const string& problem) {
        // Counted before the limit below is applied, so the total and the exit status stay right
        // when only the first 60 problems are printed.
        ++violations_;
        if (shown_++ < 60) {
            std::printf("VIOLATION %s, %s, %s: %s\n", prog.name.c_str(), before_name(b), what.c_str(), problem.c_str());
        }
    }

    void submit(const job& j) {
        while (free_.empty()) reap(true);
        const unsigned index = free_.back();
        free_.pop_back();
        const pid_t pid = launch_job(conf_, slots_[index], j);
        // The time limit of 60 seconds starts at the launch, and reap enforces it.
        active_[pid] = {index, {j, std::chrono::steady_clock::now() + std::chrono::seconds(60)}};
    }

    void drain() {
        while (!active_.empty()) reap(true);
    }

    // Ends at most one ordinary run per call, by exit or by time limit. It polls instead of
    // blocking in waitpid, because a blocked call would not notice that a child has passed its
    // deadline.
    void reap(bool block) {
        for (;;) {
            int raw = 0;
            const pid_t pid = waitpid(-1, &raw, WNOHANG);
            if (pid > 0) {
                auto found = active_.find(pid);
                if (found == active_.end()) continue;
                // The entry is erased after finish, not before, because finish gets a reference to
                // the job stored inside it.
                finish(found->second.first, found->second.second.what, test_support::decode(raw));
                active_.erase(found);
                return;
            }
            if (pid < 0 && errno == EINTR) continue;
            if (pid < 0) {
                // No child left to wait for (ECHILD): the running ones are lost, not waited for ever.
                test_support::ending lost;
                lost.wait_error = errno;
                // Each lost run is judged with the wait error, which makes it a violation and
                // returns its slot, so the loops in submit and drain can end.
                for (const auto& [lost_pid, run] : active_) finish(run.first, run.second.what, lost);
                active_.clear();
                return;
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = active_.begin(); it != active_.end(); ++it) {
                if (now > it->second.second.deadline) {
                    // Killing and reaping together leaves no dead child for a later waitpid to
                    // return. The function returns right after the erase, since the iterator is no
                    // longer valid.
                    finish(it->second.first, it->second.second.what, test_support::kill_and_reap(it->first));
                    active_.erase(it);
                    return;
                }
            }
            if (!block) return;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    void finish(unsigned index, const job& j, const test_support::ending& end) {
        // Judged before the index goes back to free_, because the next submit wipes the slot. Jobs
        // that come here always carry a fault, so j.fault can be dereferenced; clean runs go
        // through baseline instead.
        const verdict v = judge(j, slots_[index], end);
        free_.push_back(index);
        ++runs_;
        class_tally& t = tallies_[j.fault->name()];
        ++t.runs;
        t.injected += v.injected;
        t.status0 += v.status == 0;
        t.status1 += v.status == 1;
        t.status2 += v.status == 2;
        t.status4 += v.status == 4;
        if (!v.problems.empty()) {
            ++t.violations;
            const string what = j.fault->name() + " at call " + std::to_string(j.nth);
            for (const string& p : v.problems) report(*j.prog, j.start_state, what, p);
            if (conf_.verbose) {
                std::printf("  report: %s\n", show(read_file(slots_[index].report())).c_str());
            }
        }
    }

    settings conf_;
    test_support::temporary_folder base_{"fault-sweep"};
    vector<slot> slots_;
    vector<unsigned> free_;
    // Maps a child's process id to its slot index and its job with the deadline, which is how reap
    // finds out whose end it has just collected.
    std::map<pid_t, std::pair<unsigned, running>> active_;
    std::map<string, class_tally> tallies_;
    unsigned long long runs_ = 0, violations_ = 0, shown_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    settings conf;
    // hardware_concurrency may return 0 when the number is unknown, and the sweep needs at least
    // one slot.
    conf.jobs = std::max(1u, std::thread::hardware_concurrency());
    string wave_path, curve_path;
    for (int i = 1; i < argc; ++i) {
        const string arg = argv[i];
        // Takes the following argument and moves i past it. After the last argument it gives an
        // empty string, which the usage check below catches for a required path.
        auto value = [&]() -> string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--preload")
            conf.preload = value();
        else if (arg == "--renderer-dir")
            conf.renderer_dir = value();
        else if (arg == "--wave-frames")
            wave_path = value();
        else if (arg == "--curve-samples")
            curve_path = value();
        else if (arg == "--fast")
            conf.fast = true;
        else if (arg == "--verbose")
            conf.verbose = true;
        else if (arg == "--jobs")
            conf.jobs = static_cast<unsigned>(std::max(1, std::stoi(value())));
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (conf.preload.empty() || conf.renderer_dir.empty() || (wave_path.empty() && curve_path.empty())) {
        std::fprintf(stderr,
                     "usage: fault_sweep --preload LIB --renderer-dir DIR [--wave-frames EXE] "
                     "[--curve-samples EXE] [--fast] [--jobs N] [--verbose]\n");
        // Status 2 marks a command that could not be carried out, apart from the 1 that summary
        // returns for violations.
        return 2;
    }
    // The programs run in directories of their own.
    for (string* path : {&conf.preload, &conf.renderer_dir, &wave_path, &curve_path}) {
        if (path->empty()) continue;
        char resolved[PATH_MAX];
        // Relative paths would no longer resolve from a slot's working folder. realpath also fails
        // for a path that does not exist, so a mistyped one ends here and not in a failure of each
        // run.
        if (realpath(path->c_str(), resolved) == nullptr) {
            std::fprintf(stderr, "%s: %s\n", path->c_str(), strerror(errno));
            return 2;
        }
        *path = resolved;
    }
    const auto started = std::chrono::steady_clock::now();
    sweep s(conf);
    // Private copies: a rebuild of the tree during the sweep must not pull the programs away.
    wave_path = s.keep_copy(wave_path, "");
    curve_path = s.keep_copy(curve_path, "");
    // The sweep took its own copy of the settings, so the new paths have to be handed to it. The
    // renderer gets a folder of its own because the whole folder is passed on, and the copied
    // programs should not lie in it.
    s.use_copies(s.keep_copy(conf.preload, ""), s.keep_copy(conf.renderer_dir + "/gnuplot", "renderer"));
    // Filled completely before the first scenario, because jobs keep pointers to its elements and
    // growing the vector could move them.
    vector<program> programs;
    if (!curve_path.empty()) programs.push_back(curve_program(curve_path));
    if (!wave_path.empty()) programs.push_back(wave_program(wave_path));
    for (const program& prog : programs) {
        // Both starting states are needed: stale files show a missing cut or a lost old content,
        // and an empty folder shows files that appear when they should not.
        for (before b : {before::stale, before::absent}) s.run_scenario(prog, b);
    }
    const int result = s.summary();
    const auto seconds =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()) /
        1000.0;
    std::printf("fault sweep %s in %.1f s with %u jobs\n", conf.fast ? "(fast subset)" : "(every call)", seconds,
                conf.jobs);
    return result;
}

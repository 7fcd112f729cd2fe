// SPDX-License-Identifier: MIT
// A program run under the preload library and the stand-in renderer: the environment that sets
// them up (or the renderer alone), and the traces they leave (the shared call record, one log
// line per launch).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "faults/fault_state.hpp"
#include "support/temporary_folder.hpp"

namespace faults {

// The stand-in renderer is the only thing on PATH; a sanitizer run-time (if any) tolerates the
// preload library and cannot be mistaken for status 1.
inline std::vector<std::string> renderer_environment(const std::string& renderer_dir) {
    return {
        "PATH=" + renderer_dir,
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0:exitcode=86",
        "UBSAN_OPTIONS=exitcode=86:print_stacktrace=1",
    };
}

// The above with the preload library; state_file and launch_log are written by the program's run
// and read back below.
inline std::vector<std::string> preloaded_environment(const std::string& preload, const std::string& renderer_dir,
                                                      const std::string& state_file, const std::string& launch_log) {
    std::vector<std::string> environment = renderer_environment(renderer_dir);
    environment.insert(environment.end(),
                       {"LD_PRELOAD=" + preload, "FAULTS_STATE=" + state_file, "STAND_IN_LOG=" + launch_log});
    return environment;
}

// A blank call record and an empty launch log, both writable by nobody.
inline void reset_traces(const std::string& state_file, const std::string& launch_log) {
    const shared_state blank{};
    test_support::write_file(state_file, std::string(reinterpret_cast<const char*>(&blank), sizeof blank),
                             std::filesystem::perms(0666));
    test_support::write_file(launch_log, "", std::filesystem::perms(0666));
}

inline shared_state read_state(const std::string& state_file) {
    shared_state state{};
    if (auto bytes = test_support::read_file(state_file); bytes && bytes->size() == sizeof state) {
        std::memcpy(&state, bytes->data(), sizeof state);
    }
    return state;
}

// The renderer's first argument at each launch, in order.
inline std::vector<std::string> launches(const std::string& launch_log) {
    std::vector<std::string> lines;
    const std::string log = test_support::read_file(launch_log).value_or("");
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        lines.push_back(log.substr(at, end - at));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

}  // namespace faults

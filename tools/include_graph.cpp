// SPDX-License-Identifier: MIT
// Checks the include graph of the library's sources: no cycle, no installed header that reaches a
// header of src/ (which is not installed), and no path between files or folders kept apart.
//
//   include_graph ROOT [--apart FROM TO]...
//
// Scans ROOT/include/ (the installed headers) and ROOT/src/ (the layers) for .hpp and .cpp files,
// each named as it is included: "fixedtext/format.hpp", "stream/stream.hpp". An edge is a line
// #include "..." that names one of them. --apart FROM TO: FROM must not reach TO through any
// chain of includes; a name that ends in '/' stands for every file of that folder.
// Prints every finding and exits 1 when there is one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using graph = std::map<std::string, std::vector<std::string>>;

// The quoted include of a line, or "" when the line includes nothing by quotes.
std::string quoted_include(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') return "";
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
    const std::size_t open = line.find('"', at + 7);
    if (open == std::string::npos) return "";
    const std::size_t close = line.find('"', open + 1);
    return close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
}

constexpr const char* source_folders[] = {"include", "src"};

bool is_installed(const fs::path& root, const std::string& name) { return fs::exists(root / "include" / name); }

graph read_graph(const fs::path& root) {
    graph edges;
    for (const char* folder : source_folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".hpp" && extension != ".cpp")) continue;
            const std::string name = fs::relative(entry.path(), root / folder).generic_string();
            std::vector<std::string>& targets = edges[name];
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                const std::string target = quoted_include(line);
                if (target.empty()) continue;
                for (const char* where : source_folders) {
                    if (fs::exists(root / where / target)) {
                        targets.push_back(target);
                        break;
                    }
                }
            }
        }
    }
    return edges;
}

// The files a name of --apart stands for: itself, or every file of a folder.
std::vector<std::string> files_named(const graph& edges, const std::string& name) {
    std::vector<std::string> files;
    const bool folder = !name.empty() && name.back() == '/';
    for (const auto& entry : edges) {
        if (folder ? entry.first.rfind(name, 0) == 0 : entry.first == name) files.push_back(entry.first);
    }
    return files;
}

// Depth-first search; a back edge closes a cycle, which is printed from its first file.
class cycle_finder {
public:
    explicit cycle_finder(const graph& edges) : edges_(edges) {}

    int find_all() {
        for (const auto& [name, targets] : edges_) visit(name);
        return found_;
    }

private:
    void visit(const std::string& name) {
        if (done_.count(name) != 0) return;
        const auto on_path = std::find(path_.begin(), path_.end(), name);
        if (on_path != path_.end()) {
            std::string cycle;
            for (auto it = on_path; it != path_.end(); ++it) cycle += *it + " -> ";
            std::printf("cycle: %s%s\n", cycle.c_str(), name.c_str());
            ++found_;
            return;
        }
        path_.push_back(name);
        if (const auto found = edges_.find(name); found != edges_.end()) {
            for (const std::string& target : found->second) visit(target);
        }
        path_.pop_back();
        done_.insert(name);
    }

    const graph& edges_;
    std::vector<std::string> path_;
    std::set<std::string> done_;
    int found_ = 0;
};

// Every file that from reaches, itself excluded, each with the file that included it.
std::map<std::string, std::string> reached_from(const graph& edges, const std::string& from) {
    std::map<std::string, std::string> included_by;
    std::vector<std::string> pending{from};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        const auto found = edges.find(name);
        if (found == edges.end()) continue;
        for (const std::string& target : found->second) {
            if (target == from || !included_by.emplace(target, name).second) continue;
            pending.push_back(target);
        }
    }
    return included_by;
}

std::string chain(const std::map<std::string, std::string>& included_by, const std::string& from, std::string to) {
    std::string text = to;
    while (to != from) {
        to = included_by.at(to);
        text.insert(0, " -> ").insert(0, to);
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: include_graph ROOT [--apart FROM TO]...\n");
        return 2;
    }
    const fs::path root = argv[1];
    std::vector<std::pair<std::string, std::string>> apart;
    for (int i = 2; i < argc; i += 3) {
        if (i + 2 >= argc || std::string(argv[i]) != "--apart") {
            std::fprintf(stderr, "include_graph: --apart FROM TO expected\n");
            return 2;
        }
        apart.emplace_back(argv[i + 1], argv[i + 2]);
    }

    const graph edges = read_graph(root);
    int findings = cycle_finder(edges).find_all();

    for (const auto& [name, targets] : edges) {
        if (!is_installed(root, name)) continue;
        const auto included_by = reached_from(edges, name);
        for (const auto& [reached, by] : included_by) {
            if (is_installed(root, reached)) continue;
            std::printf("installed header reaches src/: %s\n", chain(included_by, name, reached).c_str());
            ++findings;
        }
    }

    for (const auto& [from_name, to_name] : apart) {
        const std::vector<std::string> from_files = files_named(edges, from_name);
        const std::vector<std::string> to_files = files_named(edges, to_name);
        if (from_files.empty() || to_files.empty()) {
            std::printf("no such file in the graph: %s\n", from_files.empty() ? from_name.c_str() : to_name.c_str());
            ++findings;
            continue;
        }
        for (const std::string& from : from_files) {
            const auto included_by = reached_from(edges, from);
            for (const std::string& to : to_files) {
                if (included_by.count(to) == 0) continue;
                std::printf("kept apart, yet included: %s\n", chain(included_by, from, to).c_str());
                ++findings;
            }
        }
    }

    std::printf("%zu files, %d findings\n", edges.size(), findings);
    return findings == 0 ? 0 : 1;
}

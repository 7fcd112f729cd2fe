// SPDX-License-Identifier: MIT
// The examples of docs/notation.md, run: every row of its example blocks goes through
// fixedtext::format and must give the records the page shows.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixedtext/format.hpp"

namespace {

using fixedtext::item;

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// As in C++: "abc" a text, true and false logicals, 0.2f / inf / -inf / nan a single, 1.5 or 1e10 a
// double, 7ll a 64-bit and 7ull an unsigned 64-bit integer, 7 an int; (none) is no item. Texts
// keep their characters in texts, which must not move while the items live.
std::vector<item> items_of(const std::string& column, std::vector<std::string>& texts) {
    std::vector<item> items;
    if (column == "(none)") return items;
    std::size_t at = 0;
    while (at < column.size()) {
        std::size_t end;
        if (column[at] == '"') {
            end = column.find('"', at + 1) + 1;
            texts.push_back(column.substr(at + 1, end - at - 2));
        } else {
            end = std::min(column.find(',', at), column.size());
        }
        const std::string token = trimmed(std::string_view(column).substr(at, end - at));
        if (token.front() == '"') {
            items.emplace_back(std::string_view(texts.back()));
        } else if (token == "inf" || token == "-inf") {
            items.emplace_back(token == "inf" ? std::numeric_limits<float>::infinity()
                                              : -std::numeric_limits<float>::infinity());
        } else if (token == "nan") {
            items.emplace_back(std::numeric_limits<float>::quiet_NaN());
        } else if (token == "true" || token == "false") {
            items.emplace_back(token == "true");
        } else if (token.back() == 'f') {
            items.emplace_back(std::stof(token));
        } else if (token.ends_with("ull")) {
            items.emplace_back(static_cast<unsigned long long>(std::stoull(token)));
        } else if (token.ends_with("ll")) {
            items.emplace_back(static_cast<long long>(std::stoll(token)));
        } else if (token.find_first_of(".e") != std::string::npos) {
            items.emplace_back(std::stod(token));
        } else {
            items.emplace_back(std::stoi(token));
        }
        at = column.find(',', end);
        at = at == std::string::npos ? column.size() : at + 1;
        while (at < column.size() && column[at] == ' ') ++at;
    }
    return items;
}

std::string formatted(const std::string& format, const std::vector<item>& v) {
    const auto f = fixedtext::runtime(format);
    switch (v.size()) {
        case 0: return fixedtext::format(f);
        case 1: return fixedtext::format(f, v[0]);
        case 2: return fixedtext::format(f, v[0], v[1]);
        case 3: return fixedtext::format(f, v[0], v[1], v[2]);
        case 4: return fixedtext::format(f, v[0], v[1], v[2], v[3]);
        case 5: return fixedtext::format(f, v[0], v[1], v[2], v[3], v[4]);
        default: ADD_FAILURE() << "no call for " << v.size() << " items"; return {};
    }
}

TEST(notation_page, every_example_gives_the_records_it_shows) {
    const std::vector<std::string> lines = lines_of(std::string(FIXEDTEXT_SOURCE_DIR) + "/docs/notation.md");
    ASSERT_FALSE(lines.empty());
    int rows = 0;
    bool in_examples = false;
    std::size_t items_at = 0;
    for (const std::string& line : lines) {
        if (line.rfind("format ", 0) == 0 && line.find("records") != std::string::npos) {
            in_examples = true;
            items_at = line.find("items");
            continue;
        }
        if (line.rfind("```", 0) == 0) in_examples = false;
        if (!in_examples) continue;
        SCOPED_TRACE(line);
        // Columns as the block's heading places them: the format, the items, the records from the
        // first bar after the items on (a format may hold blanks of its own: "(4H  x ,I1)").
        ASSERT_NE(items_at, std::string::npos);
        ASSERT_GT(line.size(), items_at);
        const std::size_t format_end = items_at;
        const std::size_t records_at = line.find('|', items_at);
        ASSERT_NE(records_at, std::string::npos);
        std::vector<std::string> texts;
        texts.reserve(8);
        const std::vector<item> items = items_of(trimmed(line.substr(format_end, records_at - format_end)), texts);
        // |a||b| shows the records a and b.
        const std::string shown = line.substr(records_at + 1, line.rfind('|') - records_at - 1);
        std::string records;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            const bool between = shown[k] == '|' && k + 1 < shown.size() && shown[k + 1] == '|';
            records += between ? '\n' : shown[k];
            if (between) ++k;
        }
        EXPECT_EQ(formatted(trimmed(line.substr(0, format_end)), items), records);
        ++rows;
    }
    EXPECT_EQ(rows, 99) << "rows found in the page's example blocks";
}

}  // namespace

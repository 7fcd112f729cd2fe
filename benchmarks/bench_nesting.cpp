// SPDX-License-Identifier: MIT
// Nesting depth against time: one statement into a text buffer (a text buffer's format is parsed
// by every statement) under a format of depth groups around one I1; and under depth groups that
// write nothing, each of 2147483647 passes, around two positions, then an I1.
// Both must grow in proportion to the depth: Google Benchmark fits the complexity of each family
// ("nesting/groups_BigO", "nesting/moves_BigO").
#include <string>

#include <benchmark/benchmark.h>

#include "fixedtext/record.hpp"

namespace {

const fixedtext::statement buffer_statement{fixedtext::internal_unit, "bench", 1};

// "(", depth times open, inside, depth times ")", after, ")".
std::string nested(std::size_t depth, std::string_view open, std::string_view inside, std::string_view after) {
    std::string text = "(";
    for (std::size_t i = 0; i < depth; ++i) text += open;
    text += inside;
    text += std::string(depth, ')');
    text += after;
    text += ")";
    return text;
}

void time_statement(benchmark::State& state, const std::string& format, std::initializer_list<fixedtext::item> items) {
    char buffer[8];
    for (auto _ : state) {
        fixedtext::format_record(std::span<char>(buffer), buffer_statement, format, items);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetComplexityN(state.range(0));
}

void groups(benchmark::State& state) {
    time_statement(state, nested(static_cast<std::size_t>(state.range(0)), "(", "I1", ""), {1});
}

void moves(benchmark::State& state) {
    time_statement(state, nested(static_cast<std::size_t>(state.range(0)), "2147483647(", "TR1,TL1", ",I1"), {1});
}

// Depths 10000, 20000, ... 1280000, as the depths first measured.
void depths(benchmark::internal::Benchmark* family) {
    for (std::int64_t depth = 10000; depth <= 1280000; depth *= 2) family->Arg(depth);
    family->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK(groups)->Name("nesting/groups")->Apply(depths);
BENCHMARK(moves)->Name("nesting/moves")->Apply(depths);

}  // namespace

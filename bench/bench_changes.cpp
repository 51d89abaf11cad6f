// The comparison of two backups of 10 to 50 modules of 2,000 lines: the newer
// one touched up (every 50th line changed) or rewritten throughout (every line
// reindented). The time per line must stay flat as the module count grows, in
// both cases.

#include "checks/backup_changes.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

using ruvex::test::Kind;

constexpr int lines_per_module = 2000;

enum class edit { touched_up, rewritten };

std::string module_text(int m, edit how, bool newer)
{
    const std::string indent = newer && how == edit::rewritten ? "\t" : "    ";
    std::string text = "MODULE Station" + std::to_string(m) + "\r\n";
    for (int j = 0; j < lines_per_module - 2; ++j) {
        const bool touched = newer && how == edit::touched_up && j % 50 == 0;
        text += indent + "MoveL p" + std::to_string(j % 300) + ", v" + std::to_string(touched ? 500 : 1000) +
                ", z50, tGun1\\WObj:=wobjFix;\r\n";
    }
    return text + "ENDMODULE\r\n";
}

struct Pair {
    ruvex::test::TempDir dir;
    std::string older, newer;
};

const Pair& pair_of(edit how, int modules)
{
    static std::map<std::tuple<edit, int>, std::unique_ptr<Pair>> cache;
    auto& slot = cache[{how, modules}];
    if (!slot) {
        slot = std::make_unique<Pair>();
        for (bool newer : {false, true}) {
            std::vector<ruvex::test::Module> mods;
            for (int m = 0; m < modules; ++m)
                mods.push_back({"Station" + std::to_string(m) + ".mod", module_text(m, how, newer)});
            const std::string name = newer ? "new.zip" : "old.zip";
            (newer ? slot->newer : slot->older) =
                ruvex::test::make_backup(slot->dir.path(), name, Kind::zip, {}, mods).string();
        }
    }
    return *slot;
}

void BM_compare(benchmark::State& state, edit how)
{
    const int modules = static_cast<int>(state.range(0));
    const Pair& pair = pair_of(how, modules);
    const ruvex::ABB_backup older(pair.older, "zip");
    const ruvex::ABB_backup newer(pair.newer, "zip");
    std::size_t lines = 0;
    for (auto _ : state) {
        const ruvex::backup_changes changes = ruvex::compare_backups(older, newer);
        lines = changes.lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["changed lines"] = static_cast<double>(lines);
    state.counters["lines/s"] =
        benchmark::Counter(2.0 * modules * lines_per_module, benchmark::Counter::kIsIterationInvariantRate);
    state.SetComplexityN(static_cast<int64_t>(modules) * lines_per_module);
}

void module_counts(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(BM_compare, touched_up, edit::touched_up)->Apply(module_counts);
BENCHMARK_CAPTURE(BM_compare, rewritten, edit::rewritten)->Apply(module_counts);

} // namespace

BENCHMARK_MAIN();

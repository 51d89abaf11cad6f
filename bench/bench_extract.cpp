// Scans of one generated backup: 2,000 lines per module, with 40 robtargets,
// 20 spot instructions and 20 collision instructions in each. At 50 modules
// that is 100,000 lines, 2,000 robtargets and 1,000 spots. The time per line
// must stay flat as the module count grows.

#include "backup/abb_backup.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using ruvex::test::Kind;

constexpr int lines_per_module = 2000;
constexpr int robtargets_per_module = 40;

// The module count is needed because some spots name a target in the next module. All the modules
// of a backup must therefore be made with the same count.
std::string module_text(int m, int modules)
{
    const std::string value = "[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                              "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    std::string text = "MODULE Station" + std::to_string(m) + "\r\n";
    for (int i = 0; i < robtargets_per_module; ++i)
        text += "CONST robtarget spt" + std::to_string(m) + "_" + std::to_string(i) + ":=" + value + ";\r\n";
    text += "PROC Weld" + std::to_string(m) + "()\r\n";
    // The 4 are the MODULE, PROC, ENDPROC and ENDMODULE lines: 2,000 - 40 - 4 leaves 1,956 lines
    // for the body.
    const int body = lines_per_module - robtargets_per_module - 4;
    // Spots fall on j = 0, 100 to 1900 and collision instructions on j = 50, 150 to 1950, which
    // makes 20 of each. A shorter body would lose some of them.
    for (int j = 0; j < body; ++j) {
        // half of the spots use a target declared in a later module
        const int target_module = (j / 100) % 2 ? (m + 1) % modules : m;
        // j / 100 runs from 0 to 19, below the 40 targets declared in each module, so the named
        // target exists. The last module wraps round to module 0.
        if (j % 100 == 0)
            text += "    SpotL spt" + std::to_string(target_module) + "_" + std::to_string(j / 100) +
                    ", gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;\r\n";
        else if (j % 100 == 50)
            text += "    MoveL_CollReq " + std::to_string(j / 100 + 1) +
                    "\\Coll_B:=14,pApproach,vmax,z50,tGun1\\WObj:=wFix;\r\n";
        else
            text += "    MoveL pApproach, v1000, z50, tGun1\\WObj:=wobjFix;\r\n";
    }
    text += "ENDPROC\r\nENDMODULE\r\n";
    return text;
}

// Keeps the directory together with the path of the backup inside it, so both have the same
// lifetime.
struct Generated {
    ruvex::test::TempDir dir;
    std::string path;
};

// Spots and collisions of the same container and size share one generated backup. It is made on
// first use, outside the timed loop.
const Generated& backup_of(Kind kind, int modules)
{
    static std::map<std::pair<Kind, int>, std::unique_ptr<Generated>> cache;
    // A new key yields a null pointer, and that is the sign to generate.
    auto& slot = cache[{kind, modules}];
    if (!slot) {
        slot = std::make_unique<Generated>();
        std::vector<ruvex::test::Module> mods;
        for (int m = 0; m < modules; ++m)
            mods.push_back({"Station" + std::to_string(m) + ".mod", module_text(m, modules)});
        const std::string name = kind == Kind::zip ? "R1.zip" : "R1";
        slot->path = ruvex::test::make_backup(slot->dir.path(), name, kind, {}, mods).string();
    }
    return *slot;
}

// The backup object is constructed once and reused by all iterations, so the loop times the scan
// call and the handling of its result. The scan must return something with a size().
template <typename Scan> void run_scan(benchmark::State& state, Kind kind, Scan scan)
{
    const int modules = static_cast<int>(state.range(0));
    ruvex::ABB_backup backup(backup_of(kind, modules).path, ruvex::test::kind_name(kind));
    std::size_t records = 0;
    for (auto _ : state) {
        auto result = scan(backup);
        records = result.size();
        benchmark::DoNotOptimize(result);
    }
    // The count comes from the last iteration. It shows whether a scan still finds the same
    // records after a change.
    state.counters["records"] = static_cast<double>(records);
    // The library multiplies this by the iterations and divides by the time, so it has to be the
    // lines of one iteration.
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(modules) * lines_per_module,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.SetComplexityN(static_cast<int64_t>(modules) * lines_per_module);
}

void BM_spots(benchmark::State& state, Kind kind)
{
    run_scan(state, kind, [](ruvex::ABB_backup& b) { return b.lista_spotow_w_robocie(); });
}

void BM_collisions(benchmark::State& state, Kind kind)
{
    run_scan(state, kind, [](ruvex::ABB_backup& b) { return b.lista_antykolizji_w_robocie(); });
}

// The complexity fit needs several sizes. With N in lines, these are 20,000, 50,000 and 100,000.
void module_counts(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

// The same modules go through both containers, so a difference between zip and folder comes from
// reaching the members and not from the text.
BENCHMARK_CAPTURE(BM_spots, zip, Kind::zip)->Apply(module_counts);
BENCHMARK_CAPTURE(BM_spots, folder, Kind::folder)->Apply(module_counts);
BENCHMARK_CAPTURE(BM_collisions, zip, Kind::zip)->Apply(module_counts);
BENCHMARK_CAPTURE(BM_collisions, folder, Kind::folder)->Apply(module_counts);

} // namespace

BENCHMARK_MAIN();

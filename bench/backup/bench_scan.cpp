// A line's folder holds about a thousand backups; listing it has to feel
// instant, and the reports scan every program module of the ticked ones.

#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using ruvex::test::Kind;

std::vector<ruvex::test::Module> modules(int count)
{
    std::vector<ruvex::test::Module> out;
    for (int m = 0; m < count; ++m) {
        std::string text = "MODULE M" + std::to_string(m) + "\r\n  PROC rMain()\r\n";
        for (int i = 0; i < 200; ++i)
            text += "    MoveL_CollReq " + std::to_string(i % 20) + ",p" + std::to_string(i) + ",vmax,fine,tGun1;\r\n";
        out.push_back({"M" + std::to_string(m) + ".mod", text + "  ENDPROC\r\nENDMODULE\r\n"});
    }
    return out;
}

// The thousand backups are written before the timed loop, so only the listing counts. Names B0 to
// B999 are unique, while the robot names repeat: i = 0, 250, 500 and 750 all describe R0.
void BM_ScanFolderOf1000Backups(benchmark::State& state)
{
    ruvex::test::TempDir dir;
    const auto mods = modules(10);
    for (int i = 0; i < 1000; ++i) {
        // Spreads the backups evenly over the three kinds; the cast relies on Kind using the
        // values 0, 1 and 2.
        const Kind kind = static_cast<Kind>(i % 3);
        ruvex::test::SystemDesc desc;
        desc.robot = "R" + std::to_string(i % 250);
        const std::string ext = kind == Kind::zip ? ".zip" : kind == Kind::tar ? ".tar" : "";
        ruvex::test::make_backup(dir.path(), "B" + std::to_string(i) + ext, kind, desc, mods);
    }
    // A new scan object each pass lists the folder from the start.
    for (auto _ : state) {
        ruvex::ABB_backups scan(dir.str());
        benchmark::DoNotOptimize(scan._lista_backupow.data());
    }
}
BENCHMARK(BM_ScanFolderOf1000Backups)->Unit(benchmark::kMillisecond);

// The backup object is made once, outside the loop, so a pass measures the walk alone: 200 modules
// with 200 requests each, 40,000 request lines.
void BM_ModuleScan(benchmark::State& state)
{
    ruvex::test::TempDir dir;
    const Kind kind = static_cast<Kind>(state.range(0));
    const std::string name = kind == Kind::zip ? "R1.zip" : kind == Kind::tar ? "R1.tar" : "R1";
    const auto path = ruvex::test::make_backup(dir.path(), name, kind, {}, modules(200));
    ruvex::ABB_backup backup(path.string(), ruvex::test::kind_name(kind));
    for (auto _ : state) {
        std::size_t lines = 0;
        backup.walk_modules(
            [&lines](const ruvex::record_header&, const ruvex::linia_zkluczowana&, const std::string&) { ++lines; });
        benchmark::DoNotOptimize(lines);
    }
    state.SetLabel(ruvex::test::kind_name(kind));
}
BENCHMARK(BM_ModuleScan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Many small members: the collision scan of one backup of N one-line modules
// (TAR) or N binary modules passed over (ZIP). Each member is looked up once
// in an index, so time per member stays flat from 20,000 to 200,000.
void BM_ManyMembers(benchmark::State& state)
{
    ruvex::test::TempDir dir;
    const Kind kind = static_cast<Kind>(state.range(0));
    const auto count = static_cast<int>(state.range(1));
    std::vector<ruvex::test::Module> mods;
    mods.reserve(static_cast<std::size_t>(count));
    // The explicit length of 8 keeps the leading zero byte; built from the bare literal, the
    // string would end there and be empty.
    for (int m = 0; m < count; ++m)
        mods.push_back({"M" + std::to_string(m) + ".mod",
                        kind == Kind::zip ? std::string("\0\1binary", 8) : "MoveL_CollReq 1,p,v,z,t;\n"});
    const std::string name = kind == Kind::zip ? "R1.zip" : "R1.tar";
    const auto path = ruvex::test::make_backup(dir.path(), name, kind, {}, mods);
    for (auto _ : state) {
        // Constructed inside the loop, unlike in BM_ModuleScan, so the cost of opening the backup
        // is part of the figure.
        ruvex::ABB_backup backup(path.string(), ruvex::test::kind_name(kind));
        benchmark::DoNotOptimize(backup.lista_antykolizji_w_robocie().size());
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetLabel(ruvex::test::kind_name(kind));
}
BENCHMARK(BM_ManyMembers)
    ->Args({1, 20000})
    ->Args({1, 200000})
    ->Args({0, 20000})
    ->Args({0, 200000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();

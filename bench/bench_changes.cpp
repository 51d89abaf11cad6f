// The comparison of two backups of 10 to 50 modules of 2,000 lines: the newer
// one touched up (every 50th line changed) or rewritten throughout (every line
// reindented). The time per line must stay flat as the module count grows, in
// both cases. Then the hostile sizes: system descriptions of 40,000 options
// with none in common (linear, not quadratic), the workbook of 2 x 5,000
// changed lines with a language file of 100,000 extra texts ahead of the
// report's (each text looked up once per report), and the peak memory of the
// workbook of 2 x 600,000 lines against the module bytes it reads (goal:
// at most 4 times), each measured in a child process of its own.

#include "backup/abb_backup.h"
#include "checks/backup_changes.h"
#include "checks/previous_backup.h"
#include "reports/abb_changes_excel.h"
#include "support/child_figure.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

namespace {

using ruvex::test::Kind;

// Counts the MODULE and ENDMODULE lines too, which is why module_text writes two fewer moves than
// this.
constexpr int lines_per_module = 2000;

enum class edit { touched_up, rewritten };

// The older text is the same for both edits; only the newer one depends on `how`. Rewritten swaps
// four spaces for a tab on every move, leaving just the MODULE and ENDMODULE lines equal. Touched
// up changes the speed from v1000 to v500 where j is a multiple of 50: j runs from 0 to 1997, so
// 0, 50, ... 1950 give 40 changed lines a module.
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

// The two paths lie inside `dir`, so the folder and the paths are kept together for as long as
// either backup is read.
struct Pair {
    ruvex::test::TempDir dir;
    std::string older, newer;
};

// The library may call a benchmark function several times while it settles on an iteration count,
// so each pair is built once per edit and module count and then reused. The cache is static, so
// the returned reference stays valid until the program ends.
const Pair& pair_of(edit how, int modules)
{
    static std::map<std::tuple<edit, int>, std::unique_ptr<Pair>> cache;
    // Indexing the map inserts a null pointer for a new key, and null is what marks a pair still
    // to be built.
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

// Both backups are opened before the loop, so a pass times the comparison and not the construction
// of these objects.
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
    // Counts the lines of both sides: 10 modules give 2 x 10 x 2,000 = 40,000 lines a pass, which
    // the flag multiplies by the iterations and divides by the time.
    state.counters["lines/s"] =
        benchmark::Counter(2.0 * modules * lines_per_module, benchmark::Counter::kIsIterationInvariantRate);
    // N is the line count of one side, 20,000 for 10 modules. The factor of two against the rate
    // above doesn't affect whether the growth is linear.
    state.SetComplexityN(static_cast<int64_t>(modules) * lines_per_module);
}

// Three sizes give the linear fit something to judge: N is 20,000, 50,000 and 100,000, and a large
// RMS in the report means the time did not grow in proportion.
void module_counts(benchmark::internal::Benchmark* b)
{
    b->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(BM_compare, touched_up, edit::touched_up)->Apply(module_counts);
BENCHMARK_CAPTURE(BM_compare, rewritten, edit::rewritten)->Apply(module_counts);

// --- hostile sizes ---

namespace fs = std::filesystem;

// With no option shared, a search of one list for each entry of the other would never stop early:
// 40,000 against 40,000 is 1.6 billion comparisons. No modules are passed in, which leaves the
// system descriptions as the varied input.
void BM_options_none_in_common(benchmark::State& state)
{
    const int options = static_cast<int>(state.range(0));
    ruvex::test::TempDir dir;
    ruvex::test::SystemDesc older, newer;
    // Drops whatever options a fresh description starts with, as these would be common to both
    // sides.
    older.software.clear();
    newer.software.clear();
    for (int i = 0; i < options; ++i) {
        older.software.push_back("Old option " + std::to_string(i));
        newer.software.push_back("New option " + std::to_string(i));
    }
    const auto a = ruvex::test::make_backup(dir.path(), "old.zip", ruvex::test::Kind::zip, older, {});
    const auto b = ruvex::test::make_backup(dir.path(), "new.zip", ruvex::test::Kind::zip, newer, {});
    const ruvex::ABB_backup backup_a(a.string(), "zip"), backup_b(b.string(), "zip");
    for (auto _ : state)
        benchmark::DoNotOptimize(ruvex::compare_backups(backup_a, backup_b).system.size());
    state.SetComplexityN(options);
}
BENCHMARK(BM_options_none_in_common)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// A pair of one robot whose module of `lines` lines has every line reindented.
struct WorkbookPair {
    ruvex::test::TempDir dir;
    std::vector<ruvex::backup_pair> pairs;
    // Size of the module texts of both backups before they are packed into the ZIP files; the peak
    // memory is divided by it.
    std::size_t module_bytes = 0;
};

// Writes the older backup first and the newer second, dated 1 January and 1 February 2024, and
// lists them in that order. Both carry the robot name R1.
std::unique_ptr<WorkbookPair> rewritten_pair(int modules, int module_lines)
{
    auto p = std::make_unique<WorkbookPair>();
    std::vector<ruvex::rekord_backupu> listed;
    for (bool newer : {false, true}) {
        std::vector<ruvex::test::Module> mods;
        for (int m = 0; m < modules; ++m) {
            const std::string indent = newer ? "\t" : "    ";
            std::string text = "MODULE Station" + std::to_string(m) + "\r\n";
            for (int j = 0; j < module_lines - 2; ++j)
                text += indent + "MoveL p" + std::to_string(j % 300) + ", v1000, z50, tGun1\\WObj:=wobjFix;\r\n";
            text += "ENDMODULE\r\n";
            // Has to come before the push below, which moves the text away.
            p->module_bytes += text.size();
            mods.push_back({"Station" + std::to_string(m) + ".mod", std::move(text)});
        }
        const std::string name = newer ? "R1_new.zip" : "R1_old.zip";
        ruvex::test::make_backup(p->dir.path(), name, ruvex::test::Kind::zip, {}, mods);
        listed.push_back(ruvex::test::listed_backup(name.c_str(), "R1", {2024, newer ? 2 : 1, 1, 0, 0, 0}));
    }
    // Relies on the loop order above: entry 0 is the older backup and entry 1 the newer.
    p->pairs.push_back({listed[0], listed[1]});
    return p;
}

// The data folder with `extra` texts ahead of the report's own.
fs::path data_with_extra_texts(const fs::path& at, int extra)
{
    fs::create_directories(at);
    for (const auto& e : fs::directory_iterator(RUVEX_DATA_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), at / e.path().filename(), fs::copy_options::overwrite_existing);
    // The whole file is read into memory here, before the same path is truncated and written
    // again.
    std::ifstream in(at / "language.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    std::string texts;
    for (int i = 0; i < extra; ++i)
        texts += "<text index=\"" + std::to_string(100000 + i) + "\"><pl>x</pl><en>x</en><de>x</de></text>\n";
    // Inserting at the first text element puts the extra ones in front, so a search from the top
    // passes all of them before it meets the report's own. If the file held no such element,
    // insert would throw std::out_of_range.
    const std::size_t first = xml.find("<text index=");
    xml.insert(first, texts);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned.
    std::ofstream(at / "language.xml", std::ios::trunc) << xml;
    return at;
}

// The changes are the same for both arguments, 0 and 100,000, so the difference between the two
// times is the price of the longer language file.
void BM_workbook_with_a_long_language_file(benchmark::State& state)
{
    const auto pair = rewritten_pair(1, 5000);
    const fs::path data = data_with_extra_texts(pair->dir / "data", static_cast<int>(state.range(0)));
    const fs::path out = pair->dir / "changes.xlsx";
    for (auto _ : state)
        ruvex::ABB_Changes_Excel(
            pair->dir.str(), out.string(), pair->pairs, ruvex::default_tolerance_mm, [](const fs::path&) {}, data);
}
BENCHMARK(BM_workbook_with_a_long_language_file)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Peak resident size is a high-water mark that does not fall again within a process. Taken in this
// one, it would include the earlier benchmarks and the building of the module texts.
void BM_workbook_peak_memory(benchmark::State& state)
{
    const int modules = static_cast<int>(state.range(0));
    const auto pair = rewritten_pair(modules, 15000);
    const fs::path out = pair->dir / "changes.xlsx";
    long peak = 0;
    for (auto _ : state)
        peak = ruvex::bench::in_child([&] {
                   ruvex::ABB_Changes_Excel(
                       pair->dir.str(), out.string(), pair->pairs, ruvex::default_tolerance_mm, [](const fs::path&) {},
                       RUVEX_DATA_DIR);
                   // The figure returned to in_child is not used here; only the peak is read from
                   // its result.
                   return std::size_t{0};
               }).peak_mb;
    state.counters["lines"] = 2.0 * modules * 15000;
    state.counters["module MB"] = static_cast<double>(pair->module_bytes) / (1 << 20);
    state.counters["peak MB"] = static_cast<double>(peak);
    // Turns the peak from MB into bytes before dividing: a peak of 400 MB over 100 MB of module
    // text gives 4, the limit of the goal.
    state.counters["peak / module bytes"] =
        static_cast<double>(peak) * (1 << 20) / static_cast<double>(pair->module_bytes);
}
// 2 x 150,000 and 2 x 600,000 lines
BENCHMARK(BM_workbook_peak_memory)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

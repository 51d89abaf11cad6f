// The two long workbooks against libxlsxwriter writing the same number of
// plain cells: a spot list of 100,000 spots (ten cells and three comments a
// row) and a collision workbook of 50,000 records (twelve list cells, four
// matrix cells and eight rules a record). Peak resident memory is reported so
// that it can be compared with the size of the written workbook.

#include "backup/abb_backup.h"
#include "reports/abb_anticollision_excel.h"
#include "reports/abb_spotinfo_excel.h"
#include "reports/report_workbook.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ruvex::test::Kind;

constexpr int spot_modules = 20;

double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void report_size(benchmark::State& state, const fs::path& file)
{
    state.counters["workbook_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

// A folder backup whose modules hold `spots` SpotL lines in all, each with a
// target declared just above it.
fs::path spot_backup(const fs::path& dir, int spots)
{
    const std::string value = "[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                              "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    std::vector<ruvex::test::Module> modules;
    for (int m = 0; m < spot_modules; ++m) {
        std::string text = "MODULE Station" + std::to_string(m) + "\r\n";
        std::string body = "PROC Weld" + std::to_string(m) + "()\r\n";
        for (int i = m; i < spots; i += spot_modules) {
            const std::string name = "spt" + std::to_string(i + 1) + "_A";
            text += "CONST robtarget " + name + ":=" + value + ";\r\n";
            body += "    SpotL " + name + ", gun1, " + std::to_string(i + 1) + ", 2, vmax, tGun1\\WObj:=wobjFix;\r\n";
        }
        modules.push_back({"Station" + std::to_string(m) + ".mod", text + body + "ENDPROC\r\nENDMODULE\r\n"});
    }
    ruvex::test::SystemDesc desc;
    desc.robot = "ZA0712_05R03";
    return ruvex::test::make_backup(dir, "R1", Kind::folder, desc, modules);
}

void BM_SpotScanOnly(benchmark::State& state)
{
    ruvex::test::TempDir dir;
    const fs::path backup = spot_backup(dir.path(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ruvex::ABB_backup b(backup.string(), "folder");
        benchmark::DoNotOptimize(b.spots_with_members());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SpotList(benchmark::State& state)
{
    ruvex::test::ScopedWorkdir workdir;
    ruvex::test::TempDir dir;
    spot_backup(dir.path(), static_cast<int>(state.range(0)));
    ruvex::rekord_backupu entry;
    entry.entry_name = "R1";
    entry.container = "folder";
    const fs::path file = dir.path() / "spots.xlsx";
    for (auto _ : state)
        ruvex::ABB_SpotInfo_Excel(dir.str(), file.string(), {entry}, [](const fs::path&) {});
    state.SetItemsProcessed(state.iterations() * state.range(0));
    report_size(state, file);
}

std::vector<ruvex::rekord_antykolizji> collision_records(int count, int robots)
{
    std::vector<ruvex::rekord_antykolizji> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string robot = "ZA0712_05R" + std::to_string(10 + i % robots);
        records.push_back({robot, "Station" + std::to_string(i % 7), "Weld" + std::to_string(i % 13), i + 1,
                           i % 2 ? "clr" : "req", 1 + i % 63});
    }
    return records;
}

void BM_CollisionWorkbook(benchmark::State& state)
{
    ruvex::test::ScopedWorkdir workdir;
    ruvex::test::TempDir dir;
    const int robots = 10;
    const auto records = collision_records(static_cast<int>(state.range(0)), robots);
    std::vector<ruvex::optional_text> names;
    for (int r = 0; r < robots; ++r)
        names.push_back("ZA0712_05R" + std::to_string(10 + r));
    const fs::path file = dir.path() / "collisions.xlsx";
    for (auto _ : state)
        ruvex::ABB_Anticollision_Excel(records, file.string(), names, [](const fs::path&) {});
    state.SetItemsProcessed(state.iterations() * state.range(0));
    report_size(state, file);
}

// libxlsxwriter alone: rows of `columns` cells, every other one a text.
void BM_PlainCells(benchmark::State& state)
{
    ruvex::test::TempDir dir;
    const fs::path file = dir.path() / "plain.xlsx";
    const auto rows = static_cast<lxw_row_t>(state.range(0));
    const auto columns = static_cast<lxw_col_t>(state.range(1));
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(file.string().c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        for (lxw_row_t r = 0; r < rows; ++r)
            for (lxw_col_t c = 0; c < columns; ++c) {
                if (c % 2)
                    worksheet_write_string(ws, r, c, "Station1", nullptr);
                else
                    worksheet_write_number(ws, r, c, r + c, nullptr);
            }
        workbook_close(wb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    report_size(state, file);
}

// Numbers the library's sixteen digits do not carry (0.1 + 0.2), which the
// written sheet gets rewritten for: ten a row, beside the same rows of
// numbers that need no rewrite.
void BM_NumberRewrite(benchmark::State& state)
{
    ruvex::test::ScopedWorkdir workdir;
    ruvex::test::TempDir dir;
    const fs::path file = dir.path() / "numbers.xlsx";
    const auto rows = static_cast<lxw_row_t>(state.range(0));
    const double step = state.range(1) ? 0.1 : 0.125;
    for (auto _ : state) {
        ruvex::report_workbook book(file, ruvex::cell_storage::streamed);
        lxw_worksheet* sheet = book.add_sheet("Numbers");
        for (lxw_row_t r = 0; r < rows; ++r)
            for (lxw_col_t c = 0; c < 10; ++c)
                book.write_number(sheet, r, c, (r + c) * step + 0.2);
        book.close_and_open(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    report_size(state, file);
}

BENCHMARK(BM_SpotScanOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpotList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// the spot list's cells: ten a row
BENCHMARK(BM_PlainCells)->Args({100000, 10})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollisionWorkbook)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
// the collision workbook's cells: twelve on the list and four on the matrix a record
BENCHMARK(BM_PlainCells)->Args({50000, 16})->Unit(benchmark::kMillisecond);
// 200,000 rows of ten numbers that read back from sixteen digits, then of ten that need the rewrite
BENCHMARK(BM_NumberRewrite)->Args({200000, 0})->Args({200000, 1})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

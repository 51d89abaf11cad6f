// How LibreOffice copes with the spot list of a real-size line: the spot list
// of 10,000 to 150,000 spots (a line of 60 backups has about 151,000), spread
// over backups of 2,500 spots each, written by the report as the window
// writes it; then the written workbook's size, packed and unpacked (with the
// comments' part and their drawing), and the time LibreOffice takes to load it
// and save it as CSV (`soffice --headless --convert-to csv`), each run with a
// fresh profile. The empty workbook's conversion gives the office program's
// own start-up time beside them. Needs soffice on the path; a conversion that
// runs over --office-timeout seconds (default 300) is reported as -1. The
// same spot lists with their texts in columns (spots --values-in-columns)
// beside them.
//
//   bench_office [--office-timeout S] [benchmark flags]

#include "reports/abb_spotinfo_excel.h"
#include "support/fixtures.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int office_timeout_s = 300;
constexpr int spots_per_backup = 2500;

// A folder backup of `spots` SpotL lines over 20 modules, each with its
// target declared above it.
void spot_backup(const fs::path& dir, const std::string& robot, int spots)
{
    const std::string value = "[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                              "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    std::vector<ruvex::test::Module> modules;
    for (int m = 0; m < 20; ++m) {
        std::string text = "MODULE Station" + std::to_string(m) + "\r\n";
        std::string body = "PROC Weld" + std::to_string(m) + "()\r\n";
        for (int i = m; i < spots; i += 20) {
            const std::string name = "spt" + std::to_string(i + 1) + "_A";
            text += "CONST robtarget " + name + ":=" + value + ";\r\n";
            body += "    SpotL " + name + ", gun1, " + std::to_string(i + 1) + ", 2, vmax, tGun1\\WObj:=wobjFix;\r\n";
        }
        modules.push_back({"Station" + std::to_string(m) + ".mod", text + body + "ENDPROC\r\nENDMODULE\r\n"});
    }
    ruvex::test::SystemDesc desc;
    desc.robot = robot;
    ruvex::test::make_backup(dir, robot, ruvex::test::Kind::folder, desc, modules);
}

struct part_sizes {
    double unpacked = 0, comments = 0, drawing = 0;
};

part_sizes unpacked_sizes(const fs::path& file)
{
    part_sizes sizes;
    int err = 0;
    zip_t* za = zip_open(file.string().c_str(), ZIP_RDONLY, &err);
    if (!za)
        return sizes;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            continue;
        const double mb = static_cast<double>(st.size) / (1024.0 * 1024.0);
        sizes.unpacked += mb;
        if (std::strstr(st.name, "vmlDrawing"))
            sizes.drawing += mb;
        else if (std::strstr(st.name, "comments"))
            sizes.comments += mb;
    }
    zip_discard(za);
    return sizes;
}

// Seconds LibreOffice takes to load the workbook and save it as CSV, with a
// profile of its own; -1 when it did not finish in time or wrote nothing.
double office_seconds(const fs::path& file, const fs::path& work)
{
    const fs::path out = work / "csv";
    fs::remove_all(work / "profile");
    fs::remove_all(out);
    const std::string command = "timeout -k 10 " + std::to_string(office_timeout_s) +
                                " soffice -env:UserInstallation=file://" + (work / "profile").string() +
                                " --headless --norestore --convert-to csv --outdir " + out.string() + " " +
                                file.string() + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const fs::path csv = out / (file.stem().string() + ".csv");
    return rc == 0 && fs::exists(csv) ? seconds : -1;
}

void spot_list_in_office(benchmark::State& state, ruvex::spot_texts texts)
{
    const int spots = static_cast<int>(state.range(0));
    ruvex::test::ScopedWorkdir workdir;
    ruvex::test::TempDir dir;
    std::vector<ruvex::rekord_backupu> entries;
    for (int b = 0, left = spots; b == 0 || left > 0; ++b, left -= spots_per_backup) {
        const std::string robot = "ZA0712_05R" + std::to_string(10 + b);
        spot_backup(dir.path(), robot, std::max(0, std::min(left, spots_per_backup)));
        ruvex::rekord_backupu entry;
        entry.entry_name = robot;
        entry.container = "folder";
        entry.nazwa_robota = robot;
        entries.push_back(entry);
    }
    const fs::path file = dir.path() / "spots.xlsx";
    for (auto _ : state)
        ruvex::ABB_SpotInfo_Excel(
            dir.str(), file.string(), entries, [](const fs::path&) {}, {}, {}, texts);
    const part_sizes sizes = unpacked_sizes(file);
    state.counters["workbook_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    state.counters["unpacked_MB"] = sizes.unpacked;
    state.counters["comments_MB"] = sizes.comments;
    state.counters["drawing_MB"] = sizes.drawing;
    state.counters["office_s"] = office_seconds(file, dir.path());
}

// The workbook as specified: three comments a row.
void BM_SpotListInOffice(benchmark::State& state)
{
    spot_list_in_office(state, ruvex::spot_texts::comments);
}

// The same texts in three columns of their own (spots --values-in-columns).
void BM_SpotListColumnsInOffice(benchmark::State& state)
{
    spot_list_in_office(state, ruvex::spot_texts::columns);
}

} // namespace

BENCHMARK(BM_SpotListColumnsInOffice)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(150000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_SpotListInOffice)
    ->Arg(0)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(150000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--office-timeout") == 0 && i + 1 < argc) {
            office_timeout_s = std::atoi(argv[++i]);
            continue;
        }
        rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

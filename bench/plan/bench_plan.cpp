// The weld-spot plan check on a large line, beside the spot list of the same
// backups: by default 1,000 backups of 1,000 robots with 150 spots each
// (150,000 spots, 10 program modules of 400 lines per backup) against a plan
// of 150,000 rows, in CSV and in .xlsx. Each figure runs in a child process
// of its own, so each peak memory is its own.
//
//   bench_plan [FOLDER] [--backups N] [--spots N] [--modules N] [--lines N] [--keep] [benchmark flags]
//
// A FOLDER that holds a line of the same plan is reused; without FOLDER the
// line goes to a temporary folder that is removed afterwards unless --keep.
//
// The plan holds the spots of the line with faults spread over it: every
// 100th spot planned 3 mm away, every 1,000th planned for the next robot,
// every 500th left out of the plan and as many planned spots no robot welds,
// and ten rows whose X is no number.

#include "backup/abb_backups.h"
#include "checks/weld_plan.h"
#include "reports/abb_spotinfo_excel.h"
#include "reports/report_command.h"
#include "sample_line.h"
#include "support/child_figure.h"

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace ruvex;

namespace {

// Builds a synthetic line of backups and a matching spot plan on disk, then times the spot list,
// the plan checks and the bare plan readings over them. The backups and the plan files both derive
// from the module plans that modules_of computes, so a plan row differs from its spot only where a
// fault is put in on purpose. The run goes in a fixed order: generate or reuse the line, enter a
// work folder, list the backups once, register the benchmarks, run them, print a table, clean up.
// Each measured run leaves its result in the shared figures map, from which the table is printed.
struct line_plan {
    int backups = 1000;
    int spots = 150; // per backup
    int modules = 10;
    int lines = 400;

    // Serves both as the marker file's content and as the console line. A field that changes the
    // generated files has to appear here, or a folder made with another value would be taken for a
    // match and reused.
    std::string text() const
    {
        std::ostringstream s;
        s << "backups " << backups << " spots " << spots << " modules " << modules << " lines " << lines << "\n";
        return s.str();
    }
};

const char* const marker_file = ".plan-line";

// Hundreds, tens and units of `r` go into separate parts, so each robot gets a name of its own: r
// = 1234 gives ZC0112_04R05.
std::string robot_name(int r)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "ZC%04d_%02dR%02d", 100 + r / 100, 1 + (r / 10) % 10, 1 + r % 10);
    return buf;
}

// The modules of robot `r`, its spots numbered on from the robot's own block.
std::vector<sample::module_plan> modules_of(const line_plan& p, int r)
{
    // Depends on nothing but `p` and `r`. backup_of and for_each_plan_row call it separately and
    // rely on getting the same modules both times.
    std::vector<sample::module_plan> modules;
    // With 150 spots per backup, robot 0 starts at 1 and robot 2 at 301, so the blocks of two
    // robots never overlap.
    int spot = r * p.spots + 1;
    for (int m = 0; m < p.modules; ++m) {
        sample::module_plan mp;
        mp.name = "Station" + std::to_string(m + 1);
        mp.lines = p.lines;
        // The difference of two rounded-down shares spreads a remainder and still adds up to
        // exactly p.spots: 7 spots over 3 modules give 2, 2 and 3.
        mp.spots = p.spots * (m + 1) / p.modules - p.spots * m / p.modules;
        mp.robtargets = mp.spots + 2;
        mp.collisions = 4;
        mp.first_spot = spot;
        // The remainder keeps the first zone within 1 to 63.
        mp.first_zone = 1 + (r * 7 + m * 3) % 63;
        mp.declares_tools = m == 0;
        mp.seed = static_cast<unsigned>(r * 1000 + m);
        spot += mp.spots;
        modules.push_back(mp);
    }
    return modules;
}

sample::backup backup_of(const line_plan& p, int r)
{
    static const sample::container kinds[] = {sample::container::zip, sample::container::tar,
                                              sample::container::folder};
    sample::backup b;
    b.kind = kinds[r % 3];
    // The container follows the robot's number, so zip, tar and folder backups take turns; the
    // entry name below gets the matching extension, none for a folder.
    const std::string name = robot_name(r);
    b.entry = name + (b.kind == sample::container::zip ? ".zip" : b.kind == sample::container::tar ? ".tar" : "");
    b.system = {name,
                "6700-" + std::to_string(100000 + r),
                "C:/Systems/" + name,
                "RobotWare",
                "6.08.01.00",
                {"635-5 Spot Servo"},
                {"IRB 6700-200/2.60"}};
    for (const sample::module_plan& mp : modules_of(p, r))
        b.members.push_back({"RAPID/TASK1/PROGMOD/" + mp.name + ".mod", sample::rapid_module(mp)});
    return b;
}

// One row of the plan: identifier, X, Y, Z, robot.
struct plan_row {
    std::string id;
    double x, y, z;
    std::string robot;
    // The writers put the text n/a in the X cell; `x` itself still holds the number.
    bool bad = false;
};

// The plan rows in line order, with the faults of the header comment.
template <class Each> void for_each_plan_row(const line_plan& p, Each&& each)
{
    // Counts spots from 1 across the whole line, not per robot, and also counts those left out, so
    // the faults stay at the same spots.
    long n = 0;
    int bad_rows = 0;
    std::vector<std::string> missing;
    for (int r = 0; r < p.backups; ++r)
        for (const sample::module_plan& mp : modules_of(p, r))
            for (const sample::module_spot& s : sample::module_spots(mp)) {
                ++n;
                // This comes before the 3 mm shift, so of the multiples of 100 those that also
                // divide by 500 are left out instead of moved: 100 to 400 are shifted, 500 is
                // dropped.
                if (n % 500 == 0) {
                    missing.push_back("M" + std::to_string(n));
                    continue;
                }
                plan_row row{std::to_string(s.id), s.x + (n % 100 == 0 ? 3.0 : 0.0), s.y, s.z,
                             robot_name(n % 1000 == 250 ? (r + 1) % p.backups : r)};
                // Hits spots 7, 15007, 30007 and so on. The default 150,000 spots give exactly
                // ten, the last at 135007; a smaller line has fewer.
                row.bad = bad_rows < 10 && n % 15000 == 7;
                bad_rows += row.bad;
                each(row);
            }
    // One invented row for each spot left out, so the plan has as many rows as the line has spots.
    // The leading M keeps these identifiers apart from the numeric ones.
    for (const std::string& id : missing)
        each(plan_row{id, 1000, 0, 1000, robot_name(0)});
}

void write_csv_plan(const line_plan& p, const fs::path& file)
{
    std::ofstream out(file, std::ios::binary);
    out << "Punkt;X;Y;Z;Roboter\r\n";
    // Decimal comma, as the fields are separated by semicolons: 1003.5 becomes 1003,50.
    const auto comma = [](double v) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f", v);
        std::string s = t;
        s[s.find('.')] = ',';
        return s;
    };
    for_each_plan_row(p, [&](const plan_row& r) {
        out << r.id << ';' << (r.bad ? std::string("n/a") : comma(r.x)) << ';' << comma(r.y) << ';' << comma(r.z) << ';'
            << r.robot << "\r\n";
    });
    // Flushed here because the stream's destructor would not report a failed write.
    if (!out.flush())
        throw std::runtime_error("cannot write " + file.string());
}

void write_xlsx_plan(const line_plan& p, const fs::path& file)
{
    lxw_workbook_options options{};
    // Keeps only the current row in memory, which requires rows to be written in ascending order;
    // for_each_plan_row is walked once, so they are.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Plan");
    lxw_row_t row = 0;
    lxw_col_t c = 0;
    for (const char* head : {"id", "x", "y", "z", "robot"})
        worksheet_write_string(ws, 0, c++, head, nullptr);
    for_each_plan_row(p, [&](const plan_row& r) {
        ++row;
        worksheet_write_string(ws, row, 0, r.id.c_str(), nullptr);
        if (r.bad)
            worksheet_write_string(ws, row, 1, "n/a", nullptr);
        else
            worksheet_write_number(ws, row, 1, r.x, nullptr);
        worksheet_write_number(ws, row, 2, r.y, nullptr);
        worksheet_write_number(ws, row, 3, r.z, nullptr);
        worksheet_write_string(ws, row, 4, r.robot.c_str(), nullptr);
    });
    if (workbook_close(wb) != LXW_NO_ERROR)
        throw std::runtime_error("cannot write " + file.string());
}

void generate(const line_plan& p, const fs::path& dir)
{
    if (ruvex::bench::holds_line(dir, marker_file, p.text()))
        return;
    // Whatever `dir` holds is deleted once the marker does not match, so backups of another plan
    // cannot mix with the new ones.
    fs::remove_all(dir);
    fs::create_directories(dir / "line");
    std::printf("generating %s", p.text().c_str());
    std::fflush(stdout);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // The atomic counter hands each backup number to exactly one of the four threads.
            for (int r; (r = next++) < p.backups;)
                sample::write_backup(dir / "line", backup_of(p, r));
        });
    for (std::thread& w : workers)
        w.join();
    write_csv_plan(p, dir / "plan.csv");
    write_xlsx_plan(p, dir / "plan.xlsx");
    // Written last, so a generation that was cut short leaves no marker and is started afresh next
    // time.
    std::ofstream(dir / marker_file) << p.text();
}

// Keyed by benchmark name. A benchmark that a filter skips shows up in the table as zeros.
std::map<std::string, bench::figure> figures;

int run(int argc, char** argv)
{
    line_plan p;
    const bench::line_arguments args = bench::read_line_arguments(argc, argv, p,
                                                                  {{"--backups", &line_plan::backups},
                                                                   {"--spots", &line_plan::spots},
                                                                   {"--modules", &line_plan::modules},
                                                                   {"--lines", &line_plan::lines}});
    const std::string& folder = args.folder;
    const bool keep = args.keep;
    std::vector<char*> rest = args.benchmark_flags;
    // The spot shares divide by the module count and the robot wrap-around by the backup count, so
    // neither may be zero.
    if (p.backups < 1 || p.modules < 1 || p.spots < p.modules)
        throw std::runtime_error("need a backup, a module and a spot per module");
    const bool temporary = folder.empty();
    const fs::path base = temporary
                              ? fs::temp_directory_path() / ("ruvex-plan-" + std::to_string(std::random_device{}()))
                              : fs::absolute(folder);
    const fs::path work = fs::temp_directory_path() / ("ruvex-plan-work-" + std::to_string(getpid()));
    generate(p, base);
    bench::enter_workdir(work, RUVEX_DATA_DIR);
    const std::string line = (base / "line").string();

    // the listing the reports work from, taken once here; every backup is its robot's newest
    const ABB_backups scan(line);
    const std::vector<rekord_backupu>& all = scan._lista_backupow;
    const report_opener none = [](const fs::path&) {};

    auto once = [](const char* name, auto fn) {
        // Manual time, since the seconds are measured inside the child process; the parent's clock
        // would add the fork and the wait.
        benchmark::RegisterBenchmark(name, fn)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
    };
    once("spot_list", [&](benchmark::State& s) {
        bench::timed(s, figures["spot_list"], [&] {
            ABB_SpotInfo_Excel(line, (work / "spots.xlsx").string(), all, none);
            return std::size_t{0};
        });
    });
    for (const char* kind : {"csv", "xlsx"}) {
        const std::string name = std::string("plan_check_") + kind;
        // `name` and `kind` are captured by value: the benchmark runs after this loop turn has
        // ended and its local string is gone.
        once(name.c_str(), [&, name, kind](benchmark::State& s) {
            bench::timed(s, figures[name], [&] {
                spot_plan_options options;
                options.plan = base / ("plan." + std::string(kind));
                const report_outcome outcome =
                    write_spot_plan({scan, all, (work / (name + ".xlsx")).string(), none, {}, {}}, options);
                std::fprintf(stderr, "%s: %s\n", name.c_str(), outcome.summary.c_str());
                return outcome.counts.empty() ? std::size_t{0} : outcome.counts[0];
            });
        });
        // Reads the plan without checking it, which shows how much of the plan_check figure is
        // reading.
        const std::string reading = std::string("plan_reading_") + kind;
        once(reading.c_str(), [&, reading, kind](benchmark::State& s) {
            bench::timed(s, figures[reading],
                         [&] { return read_weld_plan_file(base / ("plan." + std::string(kind))).spots.size(); });
        });
    }

    int bargc = static_cast<int>(rest.size());
    benchmark::Initialize(&bargc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const bench::figure& spots = figures["spot_list"];
    std::printf("\n%s%zu backups; plan rows read: %zu (CSV), %zu (XLSX)\n", p.text().c_str(), all.size(),
                figures["plan_reading_csv"].count, figures["plan_reading_xlsx"].count);
    std::printf("%-18s %10s %8s %7s %9s %9s\n", "figure", "ms", "ratio", "target", "peak MB", "target");
    std::printf("%-18s %10.1f %8s %7s %9ld\n", "spot_list", spots.seconds * 1e3, "", "", spots.peak_mb);
    for (const char* kind : {"csv", "xlsx"}) {
        const bench::figure& f = figures[std::string("plan_check_") + kind];
        // The ratio is against the spot list: 30 s beside 20 s prints 1.50, and 0.00 when the spot
        // list did not run. The targets, 1.5x and 300 MB, are only printed and do not affect the
        // exit code.
        std::printf("%-18s %10.1f %8.2f %6.1fx %9ld %9d\n", (std::string("plan_check_") + kind).c_str(),
                    f.seconds * 1e3, spots.seconds > 0 ? f.seconds / spots.seconds : 0.0, 1.5, f.peak_mb, 300);
        const bench::figure& r = figures[std::string("plan_reading_") + kind];
        std::printf("%-18s %10.1f %8s %7s %9ld\n", (std::string("plan_reading_") + kind).c_str(), r.seconds * 1e3, "",
                    "", r.peak_mb);
    }
    std::printf("peak memory of this process (the listing): %ld MB\n", bench::peak_mb());

    // Steps out of the work folder before it is deleted, as it is still the current directory.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    if (temporary && !keep)
        fs::remove_all(base);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_plan: %s\n", e.what());
        return 1;
    }
}

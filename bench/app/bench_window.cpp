// The window's table of backups over a large line, on the offscreen platform:
// the listing alone, the listing with the table built on the canvas, the
// first paint, and scrolling one page (a scroll and the paint it asks for).
//
//   bench_window FOLDER [benchmark flags]
//
// FOLDER is a line bench_line made and kept, e.g.
//   bench_line /tmp/ruvex-plant --backups 1000 --robots 500 --keep

#include "app/okno.h"
#include "backup/abb_backups.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsView>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace ruvex;

namespace {

std::map<std::string, double> seconds;

template <class Work> void timed(benchmark::State& state, const std::string& name, Work work)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(s);
        // the best of the iterations: the figure least disturbed by the machine
        auto [it, fresh] = seconds.try_emplace(name, s);
        if (!fresh && s < it->second)
            it->second = s;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_window FOLDER [benchmark flags]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string folder_utf8 = folder.toStdString();

    // The window reads its language table and icon from the working directory.
    const fs::path work = fs::temp_directory_path() / "ruvex-window-work";
    fs::create_directories(work);
    for (const auto& e : fs::directory_iterator(RUVEX_DATA_DIR))
        if (e.is_regular_file())
            fs::copy_file(e.path(), work / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::current_path(work);

    window_services services = window_services::defaults();
    services.choose_folder = [folder](QWidget*) { return folder; };
    services.open_workbook = [](const fs::path&) {};
    okno* w = start_main_window(services);
    if (!w)
        return 1;
    w->resize(900, 700);
    QApplication::processEvents();
    std::size_t rows = 0;

    benchmark::RegisterBenchmark("listing",
                                 [&](benchmark::State& s) {
                                     timed(s, "listing",
                                           [&] { rows = ABB_backups(folder_utf8)._lista_backupow.size(); });
                                 })
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("listing_and_table",
                                 [&](benchmark::State& s) {
                                     timed(s, "listing_and_table", [&] {
                                         w->folder_open();
                                         QApplication::processEvents();
                                     });
                                 })
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark(
        "first_paint",
        [&](benchmark::State& s) { timed(s, "first_paint", [&] { w->canvas()->viewport()->repaint(); }); })
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("scroll_one_page",
                                 [&](benchmark::State& s) {
                                     timed(s, "scroll_one_page", [&] {
                                         QScrollBar* bar = w->canvas()->verticalScrollBar();
                                         const int next = bar->value() + bar->pageStep();
                                         bar->setValue(next > bar->maximum() ? bar->minimum() : next);
                                         w->canvas()->viewport()->repaint();
                                         QApplication::processEvents();
                                     });
                                 })
        ->Iterations(50)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const double listing = seconds["listing"];
    const double table = seconds["listing_and_table"] - listing;
    std::printf("\n%zu rows in the table\n", rows);
    std::printf("%-22s %10s %26s\n", "figure", "ms", "");
    std::printf("%-22s %10.1f\n", "listing", listing * 1e3);
    std::printf("%-22s %10.1f %26s\n", "table built", table * 1e3,
                table < listing ? "(less than the listing)" : "(MORE than the listing)");
    std::printf("%-22s %10.1f\n", "first paint", seconds["first_paint"] * 1e3);
    std::printf("%-22s %10.2f\n", "scroll one page", seconds["scroll_one_page"] * 1e3);
    w->close();
    QApplication::processEvents();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}

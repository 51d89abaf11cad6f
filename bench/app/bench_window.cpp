// The window's table of backups over a large line, on the offscreen platform:
// the listing alone, the listing with the table built on the canvas, the
// first paint, and scrolling one page (a scroll and the paint it asks for);
// then the longest time the window's event loop is blocked during the listing
// and during each report over the ticked (newest) backups, measured as the
// longest gap between the ticks of a 1 ms timer, beside the whole command.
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
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using namespace ruvex;

namespace {

std::map<std::string, double> seconds;
using steady = std::chrono::steady_clock;

// What one command did to the event loop: its longest block and its whole time, in seconds.
struct blocking {
    double longest = 0;
    double whole = 0;
};
std::map<std::string, blocking> blocks;

// Runs `command` (which returns when its work has ended, turning the event
// loop meanwhile if it does) under a 1 ms timer: the longest gap between two
// ticks, or between the start or the end and the nearest tick, is the longest
// time the window could not answer.
blocking watch_blocking(const std::function<void()>& command)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    const steady::time_point start = steady::now();
    steady::time_point last = start;
    steady::duration longest{};
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const steady::time_point now = steady::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start();
    command();
    const steady::time_point end = steady::now();
    longest = std::max(longest, end - last);
    return {std::chrono::duration<double>(longest).count(), std::chrono::duration<double>(end - start).count()};
}

void record_blocking(benchmark::State& state, const std::string& name, const std::function<void()>& command)
{
    for (auto _ : state) {
        const blocking b = watch_blocking(command);
        state.SetIterationTime(b.whole);
        state.counters["longest_block_ms"] = b.longest * 1e3;
        auto [it, fresh] = blocks.try_emplace(name, b);
        if (!fresh && b.longest < it->second.longest)
            it->second = b;
    }
}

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
    // every report into one workbook of the working folder, replaced each time
    const QString workbook = QString::fromStdString((work / "report.xlsx").string());
    services.choose_save_file = [workbook](QWidget*, const QString&, const QString&, const QString&, const QString&) {
        return workbook;
    };
    services.confirm_overwrite = [](QWidget*, const QString&) { return true; };
    // what the boxes would say is not the window's time
    services.show_message = [](QWidget*, message_kind, const QString&, const QString&) {};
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
    benchmark::RegisterBenchmark("blocked_listing",
                                 [&](benchmark::State& s) { record_blocking(s, "listing", [&] { w->folder_open(); }); })
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    const std::pair<const char*, void (okno::*)()> reports[] = {
        {"robot info", &okno::zapisz_info_o_robotach},
        {"collision zones", &okno::zapisz_info_o_antykolizjach},
        {"spot list", &okno::zapisz_info_o_spotach},
        {"zone audit", &okno::write_zone_audit},
        {"changes", &okno::write_changes},
    };
    for (const auto& [name, command] : reports)
        benchmark::RegisterBenchmark(("blocked_" + std::string(name)).c_str(),
                                     [&, name = name, command = command](benchmark::State& s) {
                                         record_blocking(s, name, [&] { (w->*command)(); });
                                     })
            ->Iterations(1)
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
    std::printf("\nthe event loop during each command (goal: blocked under 100 ms at a time)\n");
    std::printf("%-22s %18s %14s\n", "command", "longest block ms", "whole ms");
    for (const auto& [name, b] : blocks)
        std::printf("%-22s %18.1f %14.0f%s\n", name.c_str(), b.longest * 1e3, b.whole * 1e3,
                    b.longest < 0.1 ? "" : "   (over the goal)");
    w->close();
    QApplication::processEvents();
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work);
    return 0;
}

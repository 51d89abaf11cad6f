#pragma once

// One measured run of the large-line benchmarks: the work done in a child
// process of its own, so each figure's peak memory is its own and no figure
// inherits what an earlier one left on the heap. POSIX only, as the
// benchmarks are.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ruvex::bench {

struct figure {
    double seconds = 0;
    long peak_mb = 0;      // of the child process that did only this work
    std::size_t count = 0; // what the work hands back (rows, cells)
};

// Peak memory of this process so far.
inline long peak_mb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

inline figure in_child(const std::function<std::size_t()>& work)
{
    int channel[2];
    if (pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(channel[0]);
        figure f;
        try {
            const auto start = std::chrono::steady_clock::now();
            f.count = work();
            f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "benchmark: %s\n", e.what());
            _exit(1);
        }
        if (write(channel[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            _exit(1);
        _exit(0);
    }
    close(channel[1]);
    figure f;
    const bool got = read(channel[0], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
    close(channel[0]);
    int status = 0;
    rusage u{};
    wait4(child, &status, 0, &u);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("a measured run failed");
    f.peak_mb = u.ru_maxrss / 1024;
    return f;
}

// One iteration of a benchmark: the work in a child, its figure kept in `into`.
inline void timed(benchmark::State& state, figure& into, const std::function<std::size_t()>& work)
{
    for (auto _ : state) {
        into = in_child(work);
        state.SetIterationTime(into.seconds);
    }
}

// The reports read language.xml and the banner picture from the working
// directory: a copy of `data` in `dir`, made the working directory.
inline void enter_workdir(const std::filesystem::path& dir, const std::filesystem::path& data)
{
    std::filesystem::create_directories(dir);
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.is_regular_file())
            std::filesystem::copy_file(e.path(), dir / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(dir);
}

// True (and says so) when `dir` holds a line generated from the plan whose
// text its `marker` file holds.
inline bool holds_line(const std::filesystem::path& dir, const char* marker, const std::string& plan_text)
{
    std::ifstream in(dir / marker);
    std::stringstream have;
    have << in.rdbuf();
    if (!in || have.str() != plan_text)
        return false;
    std::printf("reusing the line in %s\n", dir.c_str());
    return true;
}

// What a large-line benchmark is started with: its FOLDER, --keep, the
// benchmark library's own flags, and the numbers of its line's plan.
struct line_arguments {
    std::string folder; // empty: a temporary folder
    bool keep = false;
    bool help = false;                  // --help or -h: print the usage, run nothing
    std::vector<char*> benchmark_flags; // argv[0] first
};

// Reads `--name N` into the member of `plan` that `numbers` names for it, and
// `--name` alone into the one `switches` names.
template <class Plan>
line_arguments read_line_arguments(int argc, char** argv, Plan& plan,
                                   std::initializer_list<std::pair<const char*, int Plan::*>> numbers,
                                   std::initializer_list<std::pair<const char*, bool Plan::*>> switches = {})
{
    line_arguments args;
    args.benchmark_flags.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto option = std::find_if(numbers.begin(), numbers.end(), [&](const auto& n) { return a == n.first; });
        const auto on = std::find_if(switches.begin(), switches.end(), [&](const auto& n) { return a == n.first; });
        if (option != numbers.end()) {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " needs a number");
            plan.*(option->second) = std::stoi(argv[++i]);
        } else if (on != switches.end()) {
            plan.*(on->second) = true;
        } else if (a == "--help" || a == "-h") {
            args.help = true;
        } else if (a == "--keep")
            args.keep = true;
        else if (a.rfind("--benchmark", 0) == 0)
            args.benchmark_flags.push_back(argv[i]);
        else if (args.folder.empty())
            args.folder = a;
        else
            throw std::runtime_error("unexpected argument " + a);
    }
    return args;
}

} // namespace ruvex::bench

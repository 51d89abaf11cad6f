// The zone audit's analysis on lines of growing size, each beside the flat
// reading where both apply; the time per step should stay flat as the steps
// grow tenfold. Memory is the program held and the peak resident size.
//
// - nested: every procedure takes three zones nested and gives them back,
//   every other robot in the opposite order, so the relation is full of cycles;
// - chain: one robot takes zone k+1 while holding k (k = 1..N), another takes
//   1 while holding N+1: one cycle through every zone;
// - nesting: one procedure requests 1..N, then clears them;
// - calls: 1,000 routines per robot in call chains 10 deep, 50 robots.

#include "backup/rapid_program.h"
#include "checks/zone_audit.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>
#include <vector>

namespace {

using namespace ruvex;

std::string instruction(const char* name, int zone)
{
    return std::string("  ") + name + " " + std::to_string(zone) + ",pApproach,v1000,z50,tGun1\\WObj:=wFix;\n";
}

audit_backup robot(int r, const std::string& text)
{
    return {"R" + std::to_string(r) + ".zip", "ZA0712_05R" + std::to_string(r),
            read_rapid_program("RAPID/TASK1/PROGMOD/Station.mod", text)};
}

// About `requests` requests over 150 robots.
std::vector<audit_backup> nested_line(std::size_t requests)
{
    const int robots = 150;
    const std::size_t per_robot = requests / robots;
    std::vector<audit_backup> line;
    for (int r = 0; r < robots; ++r) {
        std::string text = "MODULE Station\n";
        for (std::size_t p = 0; (p + 1) * 3 <= per_robot; ++p) {
            text += "PROC Weld" + std::to_string(p) + "()\n";
            int zones[3];
            for (int k = 0; k < 3; ++k)
                zones[k] = 1 + static_cast<int>((r / 2 * 5 + p * 3 + static_cast<std::size_t>(k) * 11) % 63);
            if (r % 2)
                std::swap(zones[0], zones[2]);
            for (int z : zones)
                text += instruction("MoveL_CollReq", z);
            for (int k = 2; k >= 0; --k)
                text += instruction("MoveL_CollClr", zones[k]);
            text += "ENDPROC\n";
        }
        line.push_back(robot(r, text + "ENDMODULE\n"));
    }
    return line;
}

std::vector<audit_backup> chain_line(int steps)
{
    std::string a = "MODULE Station\nPROC main()\n";
    for (int k = 1; k <= steps; ++k)
        a += instruction("MoveL_CollReq", k) + instruction("MoveL_CollReq", k + 1) + instruction("MoveL_CollClr", k) +
             instruction("MoveL_CollClr", k + 1);
    std::string b = "MODULE Station\nPROC main()\n" + instruction("MoveL_CollReq", steps + 1) +
                    instruction("MoveL_CollReq", 1) + instruction("MoveL_CollClr", 1) +
                    instruction("MoveL_CollClr", steps + 1) + "ENDPROC\nENDMODULE\n";
    return {robot(0, a + "ENDPROC\nENDMODULE\n"), robot(1, b)};
}

std::vector<audit_backup> nesting_line(int zones)
{
    std::string a = "MODULE Station\nPROC main()\n";
    for (int k = 1; k <= zones; ++k)
        a += instruction("MoveL_CollReq", k);
    for (int k = 1; k <= zones; ++k)
        a += instruction("MoveL_CollClr", k);
    return {robot(0, a + "ENDPROC\nENDMODULE\n")};
}

// 50 robots of 1,000 routines: main calls 100 stations, each the head of a
// chain of 9 more; every routine of a chain requests its zone, calls the next
// and clears. Every other robot runs its chains' zones the other way.
std::string calls_text(int r)
{
    std::string text = "MODULE Station\nPROC main()\n";
    for (int c = 0; c < 100; ++c)
        text += "  pChain" + std::to_string(c) + "_0;\n";
    text += "ENDPROC\n";
    for (int c = 0; c < 100; ++c)
        for (int d = 0; d < 10; ++d) {
            const int zone = 1 + (c % 20) * 10 + (r % 2 ? 9 - d : d);
            text += "PROC pChain" + std::to_string(c) + "_" + std::to_string(d) + "()\n";
            text += "  MoveL pApproach,v1000,z50,tGun1;\n";
            text += instruction("MoveL_CollReq", zone);
            if (d < 9)
                text += "  pChain" + std::to_string(c) + "_" + std::to_string(d + 1) + ";\n";
            text += instruction("MoveL_CollClr", zone);
            text += "ENDPROC\n";
        }
    return text + "ENDMODULE\n";
}

std::vector<audit_backup> calls_line(int robots)
{
    std::vector<audit_backup> line;
    for (int r = 0; r < robots; ++r)
        line.push_back(robot(r, calls_text(r)));
    return line;
}

void run(benchmark::State& state, const std::vector<audit_backup>& line, audit_options options)
{
    std::size_t bytes = 0;
    for (const audit_backup& b : line)
        bytes += b.program.bytes_held();
    std::size_t findings = 0, order = 0;
    for (auto _ : state) {
        const zone_audit a = audit_zones(line, options);
        findings = a.findings.size();
        order = a.order.size();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["order_entries"] = static_cast<double>(order);
    state.counters["program_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_Nested(benchmark::State& state)
{
    const auto line = nested_line(static_cast<std::size_t>(state.range(0)));
    run(state, line, {.flat = state.range(1) != 0});
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Chain(benchmark::State& state)
{
    const auto line = chain_line(static_cast<int>(state.range(0)));
    run(state, line, {});
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Nesting(benchmark::State& state)
{
    const auto line = nesting_line(static_cast<int>(state.range(0)));
    run(state, line, {});
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * state.range(0) / 2);
}

void BM_Calls(benchmark::State& state)
{
    const auto line = calls_line(static_cast<int>(state.range(0)));
    run(state, line, {.flat = state.range(1) != 0});
}

// The same with the reading of the modules, as the command does it.
void BM_CallsRead(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int r = 0; r < state.range(0); ++r)
        texts.push_back(calls_text(r));
    std::size_t findings = 0;
    for (auto _ : state) {
        std::vector<audit_backup> line;
        for (int r = 0; r < state.range(0); ++r)
            line.push_back(robot(r, texts[static_cast<std::size_t>(r)]));
        findings = audit_zones(line, {.flat = state.range(1) != 0}).findings.size();
    }
    state.counters["findings"] = static_cast<double>(findings);
}

} // namespace

// the second argument: 1 for the flat reading
BENCHMARK(BM_Nested)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chain)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nesting)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Calls)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallsRead)->Args({50, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

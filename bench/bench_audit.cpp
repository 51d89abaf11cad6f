// The zone audit's analysis on lines of growing size: every procedure takes
// three zones nested and gives them back, every other robot in the opposite
// order, so the order relation is full of cycles. The time per record should
// stay flat as the records grow tenfold.

#include "checks/zone_audit.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace ruvex;

// About `records` records over 150 robots.
std::vector<audit_backup> nested_line(std::size_t records)
{
    const int robots = 150;
    const std::size_t per_robot = records / robots;
    std::vector<audit_backup> line;
    for (int r = 0; r < robots; ++r) {
        audit_backup b{"R" + std::to_string(r) + ".zip", {}};
        const std::string robot = "ZA0712_05R" + std::to_string(r);
        int line_no = 1;
        for (std::size_t p = 0; b.records.size() + 6 <= per_robot; ++p) {
            const std::string proc = "Weld" + std::to_string(p);
            int zones[3];
            for (int k = 0; k < 3; ++k)
                zones[k] = 1 + static_cast<int>((r / 2 * 5 + p * 3 + static_cast<std::size_t>(k) * 11) % 63);
            if (r % 2)
                std::swap(zones[0], zones[2]);
            for (int z : zones)
                b.records.push_back({robot, "Station", proc, line_no++, "req", z});
            for (int k = 2; k >= 0; --k)
                b.records.push_back({robot, "Station", proc, line_no++, "clr", zones[k]});
        }
        line.push_back(std::move(b));
    }
    return line;
}

void BM_ZoneAudit(benchmark::State& state)
{
    const std::vector<audit_backup> line = nested_line(static_cast<std::size_t>(state.range(0)));
    std::size_t records = 0;
    for (const audit_backup& b : line)
        records += b.records.size();
    std::size_t findings = 0, steps = 0;
    for (auto _ : state) {
        const zone_audit a = audit_zones(line);
        findings = a.findings.size();
        steps = a.order.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records));
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["steps"] = static_cast<double>(steps);
}

} // namespace

BENCHMARK(BM_ZoneAudit)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

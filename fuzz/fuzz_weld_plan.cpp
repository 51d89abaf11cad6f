// The weld-spot plan reader on arbitrary bytes, as a CSV file or as an .xlsx
// workbook (FUZZ_KIND): only the core's own errors may come out, and every
// spot it keeps has an identifier and finite coordinates.

#include "checks/weld_plan.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(ruvex::fuzz::as_text(data, size));
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        const ruvex::weld_plan plan = ruvex::read_weld_plan(std::string("plan.") + FUZZ_KIND, bytes);
        for (const ruvex::planned_spot& s : plan.spots)
            if (s.id.empty() || !std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z) || s.row <= 0)
                __builtin_trap();
    });
    return 0;
}

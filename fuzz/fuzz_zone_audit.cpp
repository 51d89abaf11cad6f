// The zone audit following the programs of a line: modules cut from the
// input at form feeds, read by the statement reader into one or two robots'
// programs (the first byte's low bit: two robots, the modules taken in
// turn). The audit must end, within libFuzzer's time and memory bounds, and
// every place it names must be one of the programs'.

#include "backup/rapid_program.h"
#include "checks/zone_audit.h"
#include "fuzz_support.h"
#include "text/text.h"

#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool two = (data[0] & 1) != 0;
    const std::string_view text = ruvex::fuzz::as_text(data + 1, size - 1);
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        std::vector<ruvex::rapid_program_reader> readers(two ? 2 : 1);
        std::size_t from = 0;
        for (std::size_t k = 0; from <= text.size(); ++k) {
            std::size_t cut = text.find('\f', from);
            if (cut == std::string_view::npos)
                cut = text.size();
            ruvex::rapid_program_reader& reader = readers[k % readers.size()];
            reader.begin_member("RAPID/TASK1/PROGMOD/M" + std::to_string(k) + ".mod");
            int number = 0;
            ruvex::for_each_line(text.substr(from, cut - from), true,
                                 [&](std::string_view line) { reader.line(++number, line); });
            from = cut + 1;
        }
        std::vector<ruvex::audit_backup> line;
        for (std::size_t r = 0; r < readers.size(); ++r)
            line.push_back({"R" + std::to_string(r + 1) + ".zip", "R" + std::to_string(r + 1), readers[r].finish()});
        for (bool flat : {false, true}) {
            const ruvex::zone_audit audit = ruvex::audit_zones(line, {.flat = flat});
            // every spot within the tables; a finding's also resolved in
            // full, as the workbook reads it
            auto check = [&](const ruvex::audit_spot& at) {
                if (at.backup >= audit.sources.size() || at.routine >= audit.sources[at.backup].routines.size() ||
                    audit.sources[at.backup].routines[at.routine].second >= audit.sources[at.backup].modules.size())
                    __builtin_trap();
                for (std::uint32_t n = at.path; n != ruvex::no_call_path; n = audit.paths[n].parent)
                    if (n >= audit.paths.size() || audit.paths[n].routine >= audit.sources[at.backup].routines.size())
                        __builtin_trap();
            };
            auto resolve = [&](const ruvex::audit_spot& at) {
                check(at);
                (void)ruvex::call_path_text(audit.place(at));
            };
            for (const ruvex::audit_finding& f : audit.findings) {
                resolve(f.place);
                if (f.since)
                    resolve(*f.since);
                for (const ruvex::order_step& step : f.cycle)
                    resolve(step.place), resolve(step.held_since);
            }
            for (const ruvex::order_entry& e : audit.order)
                check(e.first.place), check(e.first.held_since);
        }
    });
    return 0;
}

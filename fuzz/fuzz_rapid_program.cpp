// The statement reading and the zone audit over any module text: no crash,
// constructs nested inside their routines, and both readings finishing.

#include "backup/rapid_program.h"
#include "checks/zone_audit.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = ruvex::fuzz::as_text(data, size);
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        ruvex::rapid_program p = ruvex::read_rapid_program("RAPID/TASK1/PROGMOD/M.mod", text);
        for (const ruvex::rapid_routine& r : p.routines) {
            // A routine's statements are the half-open range from first up to end, so first equal
            // to end is a valid empty body.
            if (r.first > r.end || r.end > p.statements.size())
                __builtin_trap();
            for (std::uint32_t i = r.first; i < r.end; ++i) {
                const ruvex::rapid_statement& s = p.statements[i];
                const bool construct = s.kind == ruvex::statement_kind::choice ||
                                       s.kind == ruvex::statement_kind::branch || s.kind == ruvex::statement_kind::loop;
                // In a routine covering 2 up to 9, a construct at 4 must have an end from 5 to 9.
                // A call's value is an index into routines.
                if ((construct && (s.end <= i || s.end > r.end)) ||
                    (s.kind == ruvex::statement_kind::call && s.value >= p.routines.size()))
                    __builtin_trap();
            }
        }
        // Braced initialisers run left to right, so the first entry copies p before the second
        // moves from it.
        std::vector<ruvex::audit_backup> line{{"R1.zip", "R1", p}, {"R2.zip", "R2", std::move(p)}};
        for (bool flat : {false, true})
            ruvex::audit_zones(line, {.flat = flat});
    });
    return 0;
}

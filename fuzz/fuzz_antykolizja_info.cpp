/*
 * Feeds arbitrary text to the collision-instruction parser and traps when a result has a kind
 * other than "req" or "clr"; no result is accepted.
 */
#include "backup/abb_backup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line = ruvex::fuzz::as_text(data, size);
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        const std::optional<ruvex::collision_instruction> info = ruvex::ABB_backup::antykolizja_info(line);
        if (info && info->kind != "req" && info->kind != "clr")
            __builtin_trap();
    });
    return 0;
}

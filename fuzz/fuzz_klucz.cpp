/*
 * Classifies one input line twice with klucz and traps if the results differ, then runs
 * is_program_module on the same text for its errors alone, ignoring the answer.
 */
#include "backup/abb_backup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line = ruvex::fuzz::as_text(data, size);
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        const ruvex::linia_zkluczowana k = ruvex::ABB_backup::klucz(line);
        // the same line classifies the same way every time
        if (!(ruvex::ABB_backup::klucz(line) == k))
            __builtin_trap();
        ruvex::ABB_backup::is_program_module(line);
    });
    return 0;
}

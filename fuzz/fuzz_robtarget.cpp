/*
 * Parses the input as a robtarget through the static function and through the constructor, and
 * traps when a constructed target holds fewer than 17 entries.
 */
#include "backup/abb_robtarget.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = ruvex::fuzz::as_text(data, size);
    ruvex::fuzz::expect_only_ruvex_errors([&] { ruvex::ABB_robtarget::tabala_koordynat(text); });
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        const ruvex::ABB_robtarget target(text);
        if (target._tabala_koordynat.size() < 17)
            __builtin_trap();
    });
    return 0;
}

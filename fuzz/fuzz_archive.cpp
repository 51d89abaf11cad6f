#include "backup/abb_backup.h"
#include "fuzz_support.h"

// The bytes as a ZIP or TAR backup (FUZZ_KIND names which), read from memory
// the way the reports read a backup: description, member list, every member's
// lines and the program-module scan.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        ruvex::ABB_backup backup("R1_backup." FUZZ_KIND, FUZZ_KIND,
                                 ruvex::archive_bytes{std::string(reinterpret_cast<const char*>(data), size)});
        for (const std::string& member : backup.lista_plikow())
            ruvex::fuzz::expect_only_ruvex_errors([&] { backup.lista_lini_w_pliku(member); });
        std::size_t lines = 0;
        backup.walk_modules(
            [&](const ruvex::record_header&, const ruvex::linia_zkluczowana&, const std::string&) { ++lines; });
    });
    return 0;
}

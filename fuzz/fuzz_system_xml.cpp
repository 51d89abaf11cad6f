/*
 * Stores the input as system.xml in a folder made once per process, then opens that folder as a
 * backup and lists its files; each run replaces the bytes of the one before.
 */
#include "backup/abb_backup.h"
#include "fuzz_support.h"

// system.xml bytes as the description of a folder backup.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path backup = [] {
        const std::filesystem::path dir = ruvex::fuzz::scratch_dir() / "folder_backup";
        std::filesystem::create_directories(dir);
        return dir;
    }();
    ruvex::fuzz::write_bytes(backup / "system.xml", data, size);
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        ruvex::ABB_backup b(backup.string(), "folder");
        b.lista_plikow();
    });
    return 0;
}

#include "fuzz_support.h"
#include "lang/language.h"

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

using lookups = std::map<std::pair<std::string, int>, std::string>;

// Every index the file names (and a few it does not) in every language it
// offers or holds as active.
std::set<std::string> all_codes(ruvex::language& table)
{
    std::set<std::string> codes = {table.aktywny_jezyk()};
    for (const auto& [code, label] : table.dostepne_jezyki())
        codes.insert(code);
    // the marker asks for the active language, which the rewrite changes
    codes.erase(ruvex::language::no_language);
    return codes;
}

lookups all_lookups(ruvex::language& table, const std::set<std::string>& codes)
{
    lookups out;
    for (const std::string& code : codes)
        for (int index = 1; index <= 60; ++index)
            out[{code, index}] = table.napis_index(index, code);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path file = ruvex::fuzz::scratch_dir() / "language.xml";
    ruvex::fuzz::write_bytes(file, data, size);
    std::optional<ruvex::language> first;
    lookups before;
    std::set<std::string> codes;
    std::string code;
    std::string stored; // the active language the file should hold afterwards
    ruvex::fuzz::expect_only_ruvex_errors([&] {
        first.emplace(file.string());
        codes = all_codes(*first);
        before = all_lookups(*first, codes);
        const auto offered = first->dostepne_jezyki();
        stored = first->aktywny_jezyk();
        code = offered.empty() || offered.back().first == ruvex::language::no_language ? stored : offered.back().first;
        first->aktywny_jezyk(code);
        stored = code;
    });
    if (code.empty() || !first)
        return 0;
    // A rewrite that was refused left the file alone; one that went through
    // must read back with the new code active and every text unchanged.
    ruvex::language again(file.string());
    if (again.aktywny_jezyk() != stored)
        __builtin_trap();
    if (all_lookups(again, codes) != before)
        __builtin_trap();
    return 0;
}

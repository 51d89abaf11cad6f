// The line diff against a plain table of common subsequence lengths: the kept
// pairs must be a common subsequence as long as the longest, and the edit
// they imply must turn the older lines into the newer ones.
//
// Two targets of this source (FUZZ_SHAPE), so that the slow generated
// inputs do not crowd out the small ones. small: the bytes are the lines, up
// to a 0xFF that separates older from newer, each byte one of a few lines (as
// in RAPID, where waits, moves and comments repeat) or, from 0xF0 up, a line
// of its own. large: the bytes drive a generator of a thousand lines and more
// on each side, enough that the diff leaves libdtl for its exact split.

#include "checks/line_diff.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lines = std::vector<std::string>;

const char* const alphabet[] = {
    "  WaitTime 0.1;",
    "  MoveL p10, v1000, z50, tGun1;",
    "  ! comment",
    "",
    "  MoveL_CollReq 3,p10,vmax,fine,tGun1;",
    "  MoveL_CollClr 3,p20,vmax,fine,tGun1;",
    "  SpotL spt1, gun1, 1, 2, vmax, tGun1;",
    "ENDPROC",
};

std::string line_of(unsigned code, std::size_t side, std::size_t position)
{
    if (code >= 0xF0)
        return "  ! only here " + std::to_string(side) + ":" + std::to_string(position);
    return alphabet[code % (sizeof alphabet / sizeof *alphabet)];
}

// Lines shared by both sides from 0x100 on: "unique" lines that appear once
// on each side, the anchors of the split.
std::string large_line(unsigned code)
{
    if (code >= 0x100)
        return "  PROC p" + std::to_string(code) + "()";
    return alphabet[code % (sizeof alphabet / sizeof *alphabet)];
}

struct generator {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

void make_large(const std::uint8_t* data, std::size_t size, lines& a, lines& b)
{
    // header: alphabet size, older length, edit rates; the rest seeds the generator
    const std::size_t kinds = 1 + data[0] % 8;
    // from below to just past where unrelated sides leave libdtl (a product
    // of two million lines)
    const std::size_t n = 1200 + (static_cast<std::size_t>(data[1]) << 4 | data[2] >> 4) % 1400;
    const unsigned change = data[3];  // chance of an edit per line, of 256
    const unsigned fresh = data[4];   // chance that a new line is unrelated to the older ones
    const unsigned uniques = data[5]; // chance, of 4096, that a line is one of a kind
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 6; i < size; ++i)
        seed = (seed ^ data[i]) * 0x100000001B3ull;
    generator g{seed | 1};
    unsigned next_unique = 0x100;
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i < n; ++i)
        codes.push_back(g.next() % 4096 < uniques ? next_unique++ : static_cast<unsigned>(g.next() % kinds));
    for (unsigned c : codes)
        a.push_back(large_line(c));
    for (unsigned c : codes) {
        if (g.next() % 256 >= change) {
            b.push_back(large_line(c));
            continue;
        }
        switch (g.next() % 3) {
        case 0: // deleted
            break;
        case 1: // replaced
            b.push_back(large_line(g.next() % 256 < fresh ? static_cast<unsigned>(g.next() % kinds) : c));
            break;
        default: // a line inserted before it
            b.push_back(large_line(static_cast<unsigned>(g.next() % kinds)));
            b.push_back(large_line(c));
        }
    }
}

// The reference itself is not what is fuzzed: uninstrumented, it keeps a few
// thousand lines a side to a few milliseconds.
__attribute__((no_sanitize("coverage", "address", "undefined"))) std::size_t table(const int* a, std::size_t n,
                                                                                   const int* b, std::size_t m)
{
    // nothing called inside: an instrumented callee would not be inlined
    std::uint32_t* row = new std::uint32_t[2 * (m + 1)]();
    std::uint32_t* previous = row + m + 1;
    for (std::size_t i = 1; i <= n; ++i) {
        std::uint32_t* t = row;
        row = previous;
        previous = t;
        for (std::size_t j = 1; j <= m; ++j) {
            const std::uint32_t up = previous[j], left = row[j - 1];
            row[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : up > left ? up : left;
        }
    }
    const std::size_t length = row[m];
    delete[](row < previous ? row : previous);
    return length;
}

// The length of a longest common subsequence by the textbook table, one row
// at a time, over the lines numbered.
std::size_t lcs_length(const lines& a, const lines& b)
{
    std::map<std::string_view, int> ids;
    auto numbered = [&](const lines& side) {
        std::vector<int> out;
        for (const std::string& line : side)
            out.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
        return out;
    };
    const std::vector<int> na = numbered(a), nb = numbered(b);
    return table(na.data(), na.size(), nb.data(), nb.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lines a, b;
    if (std::string_view(FUZZ_SHAPE) == "large") {
        if (size < 6)
            return 0;
        make_large(data, size, a, b);
    } else {
        std::size_t side = 0;
        for (std::size_t i = 0; i < size; ++i) {
            if (data[i] == 0xFF && side == 0) {
                side = 1;
                continue;
            }
            lines& out = side == 0 ? a : b;
            if (out.size() < 300)
                out.push_back(line_of(data[i], side, out.size()));
        }
    }
    const std::vector<std::string_view> va(a.begin(), a.end()), vb(b.begin(), b.end());
    const ruvex::common_lines d = ruvex::diff_lines(va, vb);

    // a common subsequence: in range, increasing on both sides, equal lines
    for (std::size_t k = 0; k < d.kept.size(); ++k) {
        const auto [i, j] = d.kept[k];
        if (i >= a.size() || j >= b.size() || a[i] != b[j])
            __builtin_trap();
        if (k > 0 && (i <= d.kept[k - 1].first || j <= d.kept[k - 1].second))
            __builtin_trap();
    }
    // the edit script the pairs imply: older lines not kept removed, newer
    // lines not kept added where they stand
    lines applied;
    std::size_t ia = 0, ib = 0, removed = 0, added = 0;
    for (std::size_t k = 0; k <= d.kept.size(); ++k) {
        const std::size_t to_a = k < d.kept.size() ? d.kept[k].first : a.size();
        const std::size_t to_b = k < d.kept.size() ? d.kept[k].second : b.size();
        removed += to_a - ia;
        for (; ib < to_b; ++ib, ++added)
            applied.push_back(b[ib]);
        if (k < d.kept.size())
            applied.push_back(a[to_a]);
        ia = to_a + 1;
        ib = to_b + 1;
    }
    if (applied != b)
        __builtin_trap();
    // sizes here are far below the exact limit: always the least edit
    const std::size_t common = lcs_length(a, b);
    if (d.maybe_not_minimal || removed != a.size() - common || added != b.size() - common)
        __builtin_trap();
    return 0;
}

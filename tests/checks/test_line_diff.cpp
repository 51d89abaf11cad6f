/*
 * Checks diff_lines against an independent count of the longest common subsequence. Generators
 * build an older text, moved_to_end and edited derive newer texts from it, and cases pairs them up
 * with a few degenerate inputs. For each pair, diff_of runs the code under test,
 * expect_common_subsequence proves the kept pairs valid, and exact_lcs says how many there must
 * be. Separate tests pin sizes known by arithmetic, the maybe_not_minimal flag on an input above
 * diff_exact_limit, and the reference itself.
 */
#include "checks/line_diff.h"
#include "sample_line.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace ruvex {
namespace {

using lines = std::vector<std::string>;

// The length of a longest common subsequence, exactly: the bit-parallel
// algorithm of Allison and Dix, one bit per older line.
std::size_t exact_lcs(const lines& a, const lines& b)
{
    const std::size_t words = (a.size() + 63) / 64;
    // Maps each distinct older line to a mask with a bit set at every index where it occurs, so a
    // repeated line costs one lookup however often it appears.
    std::unordered_map<std::string, std::vector<std::uint64_t>> match;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto& bits = match.try_emplace(a[i], words, 0).first->second;
        bits[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    // A bit still set means that older line is not counted as matched; each step of the common
    // subsequence clears one. With an empty older text there are no words, and the result is 0.
    std::vector<std::uint64_t> v(words, ~std::uint64_t{0});
    for (const std::string& line : b) {
        const auto it = match.find(line);
        // A line absent from the older text has an all-zero mask, which would leave v unchanged,
        // so skipping it loses nothing.
        if (it == match.end())
            continue;
        // v = (v + (v & m)) | (v & ~m), the sum carried across the words
        unsigned carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t u = v[w] & it->second[w];
            const std::uint64_t partial = v[w] + u;
            const std::uint64_t sum = partial + carry;
            // Two additions can each overflow, but not both: if v + u wraps, partial is at most
            // 2^64 - 2 and adding a carry of 1 cannot wrap again. The carry is therefore 0 or 1.
            const unsigned next = (partial < v[w]) | (sum < partial);
            v[w] = sum | (v[w] & ~it->second[w]);
            carry = next;
        }
    }
    std::size_t unmatched = 0;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t word = v[w];
        // Bits past the last older line start as ones and must not count as unmatched. With 130
        // lines the third word keeps its 2 low bits. A multiple of 64 skips the mask, which would
        // otherwise be zero and drop the whole word.
        if (w + 1 == words && a.size() % 64)
            word &= (std::uint64_t{1} << (a.size() % 64)) - 1;
        unmatched += static_cast<std::size_t>(std::popcount(word));
    }
    return a.size() - unmatched;
}

// The views borrow the strings of a and b, so both must stay alive through the call. The callers
// use the pairs in kept as indexes into those same vectors.
common_lines diff_of(const lines& a, const lines& b)
{
    const std::vector<std::string_view> va(a.begin(), a.end()), vb(b.begin(), b.end());
    return diff_lines(va, vb);
}

// The kept pairs are a common subsequence: increasing on both sides, equal lines.
void expect_common_subsequence(const lines& a, const lines& b, const common_lines& d)
{
    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks. The bounds are asserted first because a[i] and b[j] are not checked.
    for (std::size_t k = 0; k < d.kept.size(); ++k) {
        const auto [i, j] = d.kept[k];
        ASSERT_LT(i, a.size());
        ASSERT_LT(j, b.size());
        ASSERT_EQ(a[i], b[j]) << "pair " << k;
        if (k > 0) {
            ASSERT_GT(i, d.kept[k - 1].first);
            ASSERT_GT(j, d.kept[k - 1].second);
        }
    }
}

// Lines of generated program modules, as a robot's program holds them: many
// lines repeated (waits, comments, moves to the same targets), declarations once.
lines program_lines(std::size_t count, unsigned seed)
{
    lines out;
    // Each module gets its own name, seed and block of 60 spot numbers: the first starts at 1, the
    // second at 61. The last module is cut off once count lines are reached.
    for (int m = 0; out.size() < count; ++m) {
        sample::module_plan plan;
        plan.name = "Station" + std::to_string(m);
        plan.lines = 2000;
        plan.robtargets = 120;
        plan.spots = 60;
        plan.collisions = 20;
        plan.first_spot = 1 + 60 * m;
        plan.seed = seed + static_cast<unsigned>(m);
        const std::string text = sample::rapid_module(plan);
        for (std::size_t at = 0; at < text.size() && out.size() < count;) {
            // The step past the terminator relies on each line, the last one included, ending in
            // \r\n.
            const std::size_t end = text.find("\r\n", at);
            out.push_back(text.substr(at, end - at));
            at = end + 2;
        }
    }
    return out;
}

// Every line once.
lines unique_lines(std::size_t count)
{
    lines out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back("        MoveL p" + std::to_string(i) + ",v1000,z50,tGun1;");
    return out;
}

// Rotates the text: {a, b, c, d} with first = 1 gives {b, c, d, a}. first must not exceed
// a.size(). When the lines are distinct, the longest common subsequence is the longer of the two
// parts.
lines moved_to_end(const lines& a, std::size_t first)
{
    lines b(a.begin() + static_cast<std::ptrdiff_t>(first), a.end());
    b.insert(b.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(first));
    return b;
}

// Runs of lines deleted, inserted (copies of other lines of the text, so
// repeated lines stay repeated) or replaced by new ones.
lines edited(const lines& a, double share, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    // The upper bound a.size() - 1 wraps for an empty text, so a must hold at least one line.
    std::uniform_int_distribution<std::size_t> run(1, 8), any(0, a.size() - 1);
    lines b;
    for (std::size_t i = 0; i < a.size();) {
        // share is the chance that a run starts at a position, not the share of lines changed: a
        // run covers 1 to 8 lines, 4.5 on average.
        if (chance(rng) >= share) {
            b.push_back(a[i++]);
            continue;
        }
        const std::size_t n = run(rng);
        switch (rng() % 3) {
        // May step past the end, which the loop condition takes as finished.
        case 0: i += n; break;
        case 1:
            // i stays where it is, so the older line at this place is drawn for again after the
            // insertion.
            for (std::size_t k = 0; k < n; ++k)
                b.push_back(a[any(rng)]);
            break;
        default:
            for (std::size_t k = 0; k < n && i < a.size(); ++k, ++i)
                b.push_back(a[i] + " ! edited " + std::to_string(rng() % 1000));
        }
    }
    return b;
}

// name is shown with a failure. Several cases share one, such as the four shares of random edits.
struct diff_case {
    const char* name;
    lines older;
    lines newer;
};

std::vector<diff_case> cases()
{
    std::vector<diff_case> out;
    const lines unique = unique_lines(10000);
    out.push_back({"first 1,500 of 10,000 distinct lines moved to the end", unique, moved_to_end(unique, 1500)});
    const lines program = program_lines(10000, 7);
    out.push_back({"first 1,500 of a 10,000-line program moved to the end", program, moved_to_end(program, 1500)});
    out.push_back({"first 5,000 of a 10,000-line program moved to the end", program, moved_to_end(program, 5000)});
    const lines halves = program_lines(4000, 11);
    out.push_back({"two 2,000-line halves swapped", halves, moved_to_end(halves, 2000)});
    lines middle = program;
    std::rotate(middle.begin() + 3000, middle.begin() + 6000, middle.begin() + 7000);
    out.push_back({"a block of 1,000 lines moved up by 3,000", program, middle});
    const lines big = program_lines(20000, 3);
    for (double share : {0.001, 0.01, 0.05, 0.2})
        out.push_back({"random edits in 20,000 lines", big, edited(big, share, static_cast<unsigned>(share * 1e4))});
    out.push_back({"a moved block and random edits in 20,000 lines", big, edited(moved_to_end(big, 4000), 0.01, 5)});
    out.push_back({"one line repeated 3,000 times, one copy removed", lines(3000, "        WaitTime\\InPos,0;"),
                   lines(2999, "        WaitTime\\InPos,0;")});
    out.push_back({"nothing in common", unique_lines(3000), program_lines(3000, 1)});
    out.push_back({"older text empty", {}, program_lines(100, 1)});
    // Forty modules of 150 to 423 lines, whose lengths fall at varying places within the
    // reference's 64-bit words.
    for (unsigned seed = 0; seed < 40; ++seed) {
        const lines small = program_lines(150 + seed * 7, seed);
        out.push_back({"random edits in a short module", small, edited(small, 0.15, seed)});
    }
    return out;
}

TEST(LineDiffTest, KeepsALongestCommonSubsequence)
{
    for (const diff_case& c : cases()) {
        SCOPED_TRACE(c.name);
        const common_lines d = diff_of(c.older, c.newer);
        expect_common_subsequence(c.older, c.newer, d);
        // No common subsequence can be longer than the reference, so a valid one of equal length
        // is a longest one. The pairs themselves are not compared, because several choices can be
        // equally long.
        EXPECT_EQ(d.kept.size(), exact_lcs(c.older, c.newer));
        EXPECT_FALSE(d.maybe_not_minimal);
    }
}

// Distinct lines leave no chance matches, so the sizes follow by arithmetic: 10,000 - 1,500 =
// 8,500, and one of two equal halves, 2,000.
TEST(LineDiffTest, ABlockMovedOrSwappedCountsOnlyItsLines)
{
    const lines unique = unique_lines(10000);
    EXPECT_EQ(diff_of(unique, moved_to_end(unique, 1500)).kept.size(), 8500u);
    const lines halves = unique_lines(4000);
    EXPECT_EQ(diff_of(halves, moved_to_end(halves, 2000)).kept.size(), 2000u);
}

TEST(LineDiffTest, SaysSoWhenTheResultMayNotBeTheLeast)
{
    // Past the exact split's limit: two long runs of four repeated lines in
    // unrelated orders, with one line found once on each side at opposite
    // ends, which the split beyond the limit anchors on.
    std::mt19937 rng(1);
    const lines words = {"        WaitTime\\InPos,0;", "        ! approach", "        SetDO doGun1Tip,1;",
                         "        nCycle:=nCycle+1;"};
    const std::size_t n = 320'000;
    // Fails first if the limit is ever raised past 320,000 squared, about 1.02e11; n must then
    // grow for the test to reach the inexact path. The cast keeps the product in 64 bits.
    ASSERT_GT(static_cast<unsigned long long>(n) * n, diff_exact_limit);
    lines a = {"MODULE Station1"}, b;
    for (std::size_t i = 0; i < n; ++i) {
        a.push_back(words[rng() % 4]);
        b.push_back(words[rng() % 4]);
    }
    b.push_back("MODULE Station1");
    const common_lines d = diff_of(a, b);
    expect_common_subsequence(a, b, d);
    // Pairing the two MODULE lines leaves nothing before the one or after the other to match, so
    // that anchor costs the rest of the subsequence.
    EXPECT_TRUE(d.maybe_not_minimal);

    // within it, the same shape is exact and says nothing
    const lines a_small(a.begin(), a.begin() + 3001);
    // Cutting b drops its last line, so the MODULE line is appended again to keep it at the
    // opposite end from the one in a_small.
    lines b_small(b.begin(), b.begin() + 3000);
    b_small.push_back(b.back());
    const common_lines exact = diff_of(a_small, b_small);
    EXPECT_EQ(exact.kept.size(), exact_lcs(a_small, b_small));
    EXPECT_FALSE(exact.maybe_not_minimal);
}

TEST(LineDiffTest, ExactLcsOfSmallTexts)
{
    // the test's own reference, against cases worked by hand
    EXPECT_EQ(exact_lcs({"a", "b", "c", "b", "d", "a", "b"}, {"b", "d", "c", "a", "b", "a"}), 4u);
    EXPECT_EQ(exact_lcs({}, {"a"}), 0u);
    // These lengths span three words, so the carry has to cross bits 64 and 128. Each x clears one
    // more bit; after 129 of them one of the 130 is left, giving 129.
    lines long_a(130, "x"), long_b(129, "x");
    EXPECT_EQ(exact_lcs(long_a, long_b), 129u);
}

} // namespace
} // namespace ruvex

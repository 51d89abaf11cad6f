#include "checks/line_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace ruvex {

namespace {

using positions = std::vector<std::size_t>;
using index_pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The path steps libdtl's search stores before it ends at edit distance
// `d`: rounds 0 to p-1 of delta + 2q + 1 steps each (its cap is checked after
// each round, so the last round always completes).
unsigned long long path_steps(std::size_t m, std::size_t n, long long d)
{
    if (m > n)
        std::swap(m, n);
    const auto delta = static_cast<unsigned long long>(n - m);
    const auto p = static_cast<unsigned long long>((d - static_cast<long long>(delta)) / 2);
    return p == 0 ? 0 : p * (delta + 1) + (p - 1) * p;
}

class line_differ {
public:
    line_differ(std::vector<int> a, std::vector<int> b, int distinct)
        : a_(std::move(a)), b_(std::move(b)), count_a_(static_cast<std::size_t>(distinct)),
          count_b_(static_cast<std::size_t>(distinct))
    {
    }

    common_lines run()
    {
        positions pa(a_.size()), pb(b_.size());
        for (std::size_t i = 0; i < pa.size(); ++i)
            pa[i] = i;
        for (std::size_t i = 0; i < pb.size(); ++i)
            pb[i] = i;
        solve(pa, pb);
        return {std::move(kept_), maybe_not_minimal_};
    }

private:
    int a_at(const positions& p, std::size_t i) const { return a_[p[i]]; }
    int b_at(const positions& p, std::size_t i) const { return b_[p[i]]; }

    // Appends the common lines of the stretch to kept_, in order.
    void solve(const positions& pa, const positions& pb)
    {
        std::size_t head = 0;
        while (head < pa.size() && head < pb.size() && a_at(pa, head) == b_at(pb, head))
            kept_.emplace_back(pa[head], pb[head]), ++head;
        std::size_t tail = 0;
        while (tail < pa.size() - head && tail < pb.size() - head &&
               a_at(pa, pa.size() - 1 - tail) == b_at(pb, pb.size() - 1 - tail))
            ++tail;

        // Lines of one side only are in no common subsequence.
        for (std::size_t i = head; i < pa.size() - tail; ++i)
            ++count_a_[static_cast<std::size_t>(a_at(pa, i))];
        for (std::size_t i = head; i < pb.size() - tail; ++i)
            ++count_b_[static_cast<std::size_t>(b_at(pb, i))];
        positions fa, fb;
        for (std::size_t i = head; i < pa.size() - tail; ++i)
            if (count_b_[static_cast<std::size_t>(a_at(pa, i))] > 0)
                fa.push_back(pa[i]);
        for (std::size_t i = head; i < pb.size() - tail; ++i)
            if (count_a_[static_cast<std::size_t>(b_at(pb, i))] > 0)
                fb.push_back(pb[i]);
        // anchors are only needed where the diff's path may not fit
        const bool large = static_cast<unsigned long long>(fa.size()) * fb.size() >= diff_path_limit;
        const index_pairs anchors = large ? unique_anchors(fa, fb) : index_pairs();
        for (std::size_t i = head; i < pa.size() - tail; ++i)
            count_a_[static_cast<std::size_t>(a_at(pa, i))] = 0;
        for (std::size_t i = head; i < pb.size() - tail; ++i)
            count_b_[static_cast<std::size_t>(b_at(pb, i))] = 0;

        if (!fa.empty() && !fb.empty())
            solve_filtered(fa, fb, anchors);
        for (std::size_t i = tail; i > 0; --i)
            kept_.emplace_back(pa[pa.size() - i], pb[pb.size() - i]);
    }

    void solve_filtered(const positions& fa, const positions& fb, const index_pairs& anchors)
    {
        const unsigned long long pairs = static_cast<unsigned long long>(fa.size()) * fb.size();
        if (pairs < diff_path_limit) {
            diff(fa, fb);
            return;
        }
        if (pairs <= diff_exact_limit) {
            // the anchors bound the distance from above: when even that bound
            // fits the diff's path, the diff is exact and fast
            const long long at_most = static_cast<long long>(fa.size() + fb.size() - 2 * anchors.size());
            if (path_steps(fa.size(), fb.size(), at_most) < diff_path_limit)
                diff(fa, fb);
            else
                split_exactly(fa, fb);
            return;
        }
        if (anchors.empty()) {
            const std::size_t before = kept_.size();
            diff(fa, fb);
            const auto distance = static_cast<long long>(fa.size() + fb.size() - 2 * (kept_.size() - before));
            // libdtl stops at its path limit and diffs the rest anew
            if (path_steps(fa.size(), fb.size(), distance) >= diff_path_limit)
                maybe_not_minimal_ = true;
            return;
        }
        std::size_t from_a = 0, from_b = 0;
        for (const auto& [ia, ib] : anchors) {
            solve(slice(fa, from_a, ia), slice(fb, from_b, ib));
            kept_.emplace_back(fa[ia], fb[ib]);
            from_a = ia + 1;
            from_b = ib + 1;
        }
        solve(slice(fa, from_a, fa.size()), slice(fb, from_b, fb.size()));
        maybe_not_minimal_ = true;
    }

    static positions slice(const positions& p, std::size_t from, std::size_t to)
    {
        return positions(p.begin() + static_cast<std::ptrdiff_t>(from), p.begin() + static_cast<std::ptrdiff_t>(to));
    }

    // Hirschberg's split: the newer stretch halved, the older one cut where
    // the longest common subsequences of the two halves add up to the most.
    void split_exactly(const positions& fa, const positions& fb)
    {
        auto [va, vb] = values(fa, fb);
        const std::size_t mid = vb.size() / 2;
        const std::vector<std::size_t> front = lcs_by_prefix(va, vb.data(), mid);
        std::reverse(va.begin(), va.end());
        std::reverse(vb.begin(), vb.end());
        const std::vector<std::size_t> back = lcs_by_prefix(va, vb.data(), vb.size() - mid);
        std::size_t cut = 0;
        for (std::size_t i = 1; i <= va.size(); ++i)
            if (front[i] + back[va.size() - i] > front[cut] + back[va.size() - cut])
                cut = i;
        solve(slice(fa, 0, cut), slice(fb, 0, mid));
        solve(slice(fa, cut, fa.size()), slice(fb, mid, fb.size()));
    }

    // For every i, the length of a longest common subsequence of a[0, i) and
    // b[0, n): the bit-parallel algorithm of Allison and Dix, one bit per line
    // of `a`, in time n * |a| / 64 and memory linear in |a|.
    std::vector<std::size_t> lcs_by_prefix(const std::vector<int>& a, const int* b, std::size_t n)
    {
        // the lines of `a` numbered anew from 0 (count_a_ holds number + 1),
        // and where each occurs, grouped by line
        std::vector<std::uint32_t> local(a.size()), start(1, 0);
        for (std::size_t i = 0; i < a.size(); ++i) {
            int& code = count_a_[static_cast<std::size_t>(a[i])];
            if (code == 0) {
                code = static_cast<int>(start.size());
                start.push_back(0);
            }
            local[i] = static_cast<std::uint32_t>(code - 1);
            ++start[local[i] + 1];
        }
        for (std::size_t k = 1; k < start.size(); ++k)
            start[k] += start[k - 1];
        std::vector<std::uint32_t> where(a.size()), next(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < a.size(); ++i)
            where[next[local[i]]++] = static_cast<std::uint32_t>(i);

        const std::size_t words = (a.size() + 63) / 64;
        std::vector<std::uint64_t> v(words, ~std::uint64_t{0}), mask(words, 0);
        for (std::size_t j = 0; j < n; ++j) {
            const int code = count_a_[static_cast<std::size_t>(b[j])];
            if (code == 0)
                continue;
            const auto group = static_cast<std::size_t>(code - 1);
            for (std::size_t k = start[group]; k < start[group + 1]; ++k)
                mask[where[k] / 64] |= std::uint64_t{1} << (where[k] % 64);
            // v = (v + (v & mask)) | (v & ~mask), the sum carried across the words
            std::uint64_t carry = 0;
            for (std::size_t w = 0; w < words; ++w) {
                const std::uint64_t u = v[w] & mask[w];
                const std::uint64_t partial = v[w] + u;
                const std::uint64_t sum = partial + carry;
                carry = (partial < v[w]) | (sum < partial);
                v[w] = sum | (v[w] & ~mask[w]);
            }
            for (std::size_t k = start[group]; k < start[group + 1]; ++k)
                mask[where[k] / 64] = 0;
        }
        for (int id : a)
            count_a_[static_cast<std::size_t>(id)] = 0;
        // a zero bit is a line of `a` in the common subsequence
        std::vector<std::size_t> lengths(a.size() + 1, 0);
        for (std::size_t i = 0; i < a.size(); ++i)
            lengths[i + 1] = lengths[i] + ((v[i / 64] >> (i % 64) & 1) == 0);
        return lengths;
    }

    // Lines found exactly once on each side (counts of the current stretch
    // are set), as (index in fa, index in fb): the longest run increasing on
    // both sides, found by patience sorting.
    index_pairs unique_anchors(const positions& fa, const positions& fb) const
    {
        std::unordered_map<int, std::size_t> in_b;
        for (std::size_t j = 0; j < fb.size(); ++j) {
            const int id = b_[fb[j]];
            if (count_a_[static_cast<std::size_t>(id)] == 1 && count_b_[static_cast<std::size_t>(id)] == 1)
                in_b.emplace(id, j);
        }
        index_pairs unique;
        for (std::size_t i = 0; i < fa.size(); ++i)
            if (const auto it = in_b.find(a_[fa[i]]); it != in_b.end())
                unique.emplace_back(i, it->second);
        // tails[k]: the pair ending the best run of k + 1 found so far
        std::vector<std::size_t> tails, previous(unique.size(), SIZE_MAX);
        for (std::size_t k = 0; k < unique.size(); ++k) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), unique[k].second,
                                             [&](std::size_t t, std::size_t b) { return unique[t].second < b; });
            if (at != tails.begin())
                previous[k] = *(at - 1);
            if (at == tails.end())
                tails.push_back(k);
            else
                *at = k;
        }
        index_pairs run;
        for (std::size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = previous[k])
            run.push_back(unique[k]);
        std::reverse(run.begin(), run.end());
        return run;
    }

    std::pair<std::vector<int>, std::vector<int>> values(const positions& fa, const positions& fb) const
    {
        std::vector<int> va(fa.size()), vb(fb.size());
        for (std::size_t i = 0; i < fa.size(); ++i)
            va[i] = a_[fa[i]];
        for (std::size_t i = 0; i < fb.size(); ++i)
            vb[i] = b_[fb[i]];
        return {std::move(va), std::move(vb)};
    }

    long long edit_distance(const positions& fa, const positions& fb) const
    {
        auto [va, vb] = values(fa, fb);
        dtl::Diff<int> d(va, vb);
        d.onOnlyEditDistance();
        d.compose();
        return d.getEditDistance();
    }

    void diff(const positions& fa, const positions& fb)
    {
        auto [va, vb] = values(fa, fb);
        dtl::Diff<int> d(va, vb);
        d.compose();
        std::size_t ia = 0, ib = 0;
        for (const auto& step : d.getSes().getSequence()) {
            if (step.second.type == dtl::SES_COMMON)
                kept_.emplace_back(fa[ia++], fb[ib++]);
            else if (step.second.type == dtl::SES_DELETE)
                ++ia;
            else
                ++ib;
        }
    }

    std::vector<int> a_, b_;
    // occurrences of each line in the stretch being split; zero between stretches
    std::vector<int> count_a_, count_b_;
    index_pairs kept_;
    bool maybe_not_minimal_ = false;
};

} // namespace

common_lines diff_lines(const std::vector<std::string_view>& older, const std::vector<std::string_view>& newer)
{
    // each distinct line becomes one number: the diff compares numbers
    std::unordered_map<std::string_view, int> ids;
    ids.reserve(older.size() + newer.size());
    auto numbered = [&](const std::vector<std::string_view>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (std::string_view line : lines)
            out.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
        return out;
    };
    std::vector<int> a = numbered(older);
    std::vector<int> b = numbered(newer);
    return line_differ(std::move(a), std::move(b), static_cast<int>(ids.size())).run();
}

} // namespace ruvex

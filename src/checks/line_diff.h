#pragma once

// The lines two versions of a text keep: a longest common subsequence, found
// within a stated memory bound at any text size.

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace ruvex {

struct common_lines {
    // (older, newer) index pairs, both increasing
    std::vector<std::pair<std::size_t, std::size_t>> kept;
    // Not shown to be a longest common subsequence: a stretch too large for
    // the exact search was split at lines unique to both sides, or the diff
    // reached its path limit there (the line counts may then be larger than
    // the least).
    bool maybe_not_minimal = false;
};

// libdtl's path store holds at most this many steps of 24 bytes each (48 MB);
// a stretch whose path may not fit is split first.
inline constexpr unsigned long long diff_path_limit = 2'000'000;

// Stretches of up to this many line pairs (older lines times newer lines)
// are split exactly, as Hirschberg does, with the common subsequence lengths
// of their halves counted 64 lines a step: time pairs / 64, memory linear in
// the lines. Larger ones are split at lines unique to both sides first, as
// the patience diff does.
inline constexpr unsigned long long diff_exact_limit = 100'000'000'000;

// Common prefix and suffix first, then lines found on one side only dropped
// (they are in no common subsequence), then libdtl's O(NP) diff on what is
// left where its path fits the limit, else the split above. Exact up to
// diff_exact_limit.
common_lines diff_lines(const std::vector<std::string_view>& older, const std::vector<std::string_view>& newer);

} // namespace ruvex

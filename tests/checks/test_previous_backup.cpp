#include "checks/previous_backup.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {
namespace {

TEST(PreviousBackup, NewestOlderBackupOfTheSameRobot)
{
    const std::vector<rekord_backupu> list = {
        test::listed_backup("r1_a", "R1", {2024, 1, 1, 8, 0, 0}),
        test::listed_backup("r1_c", "R1", {2024, 3, 1, 8, 0, 0}),
        test::listed_backup("r1_b", "R1", {2024, 2, 1, 8, 0, 0}),
        test::listed_backup("r1_b2", "R1", {2024, 2, 1, 8, 0, 0}),
        test::listed_backup("r2_a", "R2", {2024, 2, 15, 8, 0, 0}),
        test::listed_backup("r1_same", "R1", {2024, 3, 1, 8, 0, 0}),
        test::listed_backup("none_a", std::nullopt, {2023, 1, 1, 0, 0, 0}),
        test::listed_backup("none_b", std::nullopt, {2023, 1, 1, 0, 0, 1}),
        test::listed_backup("r1_sec", "R1", {2024, 3, 1, 8, 0, 1}),
    };
    const struct {
        std::string entry;
        std::optional<std::string> previous;
    } cases[] = {
        {"r1_c", "r1_b"},       // the newest older one; of two equal the first listed
        {"r1_same", "r1_b"},    // an equal time stamp is not older
        {"r1_sec", "r1_c"},     // one second earlier counts
        {"r1_a", std::nullopt}, // the oldest has none
        {"r2_a", std::nullopt}, // a robot with one backup only
        {"none_b", "none_a"},   // no robot name counts as one robot
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.entry_name == c.entry; });
        const auto previous = previous_backup(list, *it);
        EXPECT_EQ(previous ? std::optional<std::string>(previous->entry_name) : std::nullopt, c.previous);
    }

    const auto pairs = pairs_with_previous(list, {list[4], list[1]});
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].newer.entry_name, "r2_a");
    EXPECT_FALSE(pairs[0].older);
    EXPECT_EQ(pairs[1].older->entry_name, "r1_b");
}

} // namespace
} // namespace ruvex

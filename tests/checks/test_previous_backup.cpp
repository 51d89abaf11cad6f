/*
 * Checks how the backup before a given one is picked from a listing. The first test covers the
 * plain rule, which goes by robot and time stamp. A table of cases then adds member times and a
 * list of left-out backups, and expects not only the older backup but also how it was found and
 * which entries are named. Entries are looked up by name and results are compared as optional
 * names, so a missing older backup shows as nullopt.
 */
#include "checks/previous_backup.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {
namespace {

TEST(PreviousBackup, NewestOlderBackupOfTheSameRobot)
{
    // The listing is not in time order, so the answer has to come from comparing stamps and not
    // from the neighbouring element.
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
        // The name has to occur in the listing, because the iterator is dereferenced on the next
        // line without a check.
        const auto it = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.entry_name == c.entry; });
        const auto previous = previous_backup(list, *it);
        EXPECT_EQ(previous ? std::optional<std::string>(previous->entry_name) : std::nullopt, c.previous);
    }

    // Pairs come back in the order of the entries passed in, r2_a before r1_c, although the
    // listing has them the other way round.
    const auto pairs = pairs_with_previous(list, {list[4], list[1]});
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].newer.entry_name, "r2_a");
    EXPECT_FALSE(pairs[0].older);
    EXPECT_EQ(pairs[1].older->entry_name, "r1_b");
}

// A copied line: equal time stamps, told apart by the member times of the
// `times` table (entry -> newest member time; missing: none).
struct pairing_case {
    const char* name;
    std::vector<rekord_backupu> list;
    std::map<std::string, long long> times;
    // Backups that are not in `list`. The third member is the listing record where one is known,
    // and nullopt for broken.zip.
    std::vector<left_out_backup> left_out;
    std::string entry;
    std::optional<std::string> older;
    pairing how;
    // Entries the result has to name, in this order: those that could not be ordered, or that were
    // left out.
    std::vector<std::string> named;
};

// Default stamp of `at`: two entries made without a time are tied, and only member times can order
// them.
const timestamp copied = {2024, 6, 1, 12, 0, 0};

rekord_backupu at(const char* entry, const char* robot, const timestamp& time = copied)
{
    return test::listed_backup(entry, std::string(robot), time);
}

// Member times count only between tied stamps. In TwoEarlierWithOneStampOrderedByMemberTimes
// r1_new has none, which does not matter: its June stamp is later than both May ones, and
// comparing r1_x (100) with r1_y (200) gives r1_y. A left-out backup counts only if it is nearer
// than the candidate found: the one of May 1 hides the answer when the candidate is from January
// 1, but not when it is from May 20.
std::vector<pairing_case> pairing_cases()
{
    const timestamp may = {2024, 5, 1, 8, 0, 0};
    return {
        {"TiedStampsOrderedByMemberTimes",
         {at("r1_new", "R1"), at("r1_old", "R1"), at("r1_older", "R1"), at("r2", "R2")},
         {{"r1_new", 300}, {"r1_old", 200}, {"r1_older", 100}, {"r2", 250}},
         {},
         "r1_new",
         "r1_old",
         pairing::by_member_times,
         {}},
        {"TheOldestOfTiedStampsHasNone",
         {at("r1_new", "R1"), at("r1_old", "R1")},
         {{"r1_new", 300}, {"r1_old", 200}},
         {},
         "r1_old",
         std::nullopt,
         pairing::by_time,
         {}},
        {"TiedMemberTimesCannotBeOrdered",
         {at("r1_a", "R1"), at("r1_b", "R1")},
         {{"r1_a", 300}, {"r1_b", 300}},
         {},
         "r1_a",
         std::nullopt,
         pairing::cannot_be_ordered,
         {"r1_b", "r1_a"}},
        {"UnknownMemberTimeCannotBeOrdered",
         {at("r1_a", "R1"), at("r1_b", "R1")},
         {{"r1_a", 300}},
         {},
         "r1_a",
         std::nullopt,
         pairing::cannot_be_ordered,
         {"r1_b", "r1_a"}},
        {"TwoEarlierWithOneStampOrderedByMemberTimes",
         {at("r1_new", "R1"), at("r1_x", "R1", may), at("r1_y", "R1", may)},
         {{"r1_x", 100}, {"r1_y", 200}},
         {},
         "r1_new",
         "r1_y",
         pairing::by_member_times,
         {}},
        {"TwoEarlierTiedInEverythingCannotBeOrdered",
         {at("r1_new", "R1"), at("r1_x", "R1", may), at("r1_y", "R1", may)},
         {{"r1_x", 100}, {"r1_y", 100}},
         {},
         "r1_new",
         std::nullopt,
         pairing::cannot_be_ordered,
         {"r1_x", "r1_y"}},
        {"PreviousLeftOutWhenTheReportCouldNotReadIt",
         {at("r1_new", "R1"), at("r1_oldest", "R1", {2024, 1, 1, 0, 0, 0})},
         {},
         {{"r1_may", "r1_may: RAPID/TASK1/PROGMOD/M.mod:3: byte 0x81", at("r1_may", "R1", may)}},
         "r1_new",
         std::nullopt,
         pairing::older_left_out,
         {"r1_may"}},
        {"LeftOutOlderThanThePreviousChangesNothing",
         {at("r1_new", "R1"), at("r1_june", "R1", {2024, 5, 20, 0, 0, 0})},
         {},
         {{"r1_may", "damaged", at("r1_may", "R1", may)}},
         "r1_new",
         "r1_june",
         pairing::by_time,
         {}},
        {"NoneReadWhileUnlistedBackupsWereLeftOut",
         {at("r1_new", "R1")},
         {},
         {{"broken.zip", "broken.zip: not a readable ZIP archive", std::nullopt}},
         "r1_new",
         std::nullopt,
         pairing::unread_backups,
         {"broken.zip"}},
        {"LeftOutOfAnotherRobotIsNoPrevious",
         {at("r1_new", "R1")},
         {},
         {{"r2_may", "damaged", at("r2_may", "R2", may)}},
         "r1_new",
         std::nullopt,
         pairing::by_time,
         {}},
    };
}

class Pairing : public ::testing::TestWithParam<pairing_case> {};

TEST_P(Pairing, SaysHowTheOlderBackupWasFound)
{
    const pairing_case& c = GetParam();
    // An entry missing from the table yields nullopt, which is how an unknown member time reaches
    // the pairing.
    const member_time times = [&](const rekord_backupu& b) -> std::optional<long long> {
        const auto it = c.times.find(b.entry_name);
        return it == c.times.end() ? std::nullopt : std::optional<long long>(it->second);
    };
    const auto entry =
        std::find_if(c.list.begin(), c.list.end(), [&](const rekord_backupu& r) { return r.entry_name == c.entry; });
    const backup_pair pair = pair_with_previous(c.list, *entry, c.left_out, times);
    EXPECT_EQ(pair.older ? std::optional<std::string>(pair.older->entry_name) : std::nullopt, c.older);
    EXPECT_EQ(pair.how, c.how);
    EXPECT_EQ(pair.named, c.named);
    // The reason has to be the left-out entry's own text. `front()` relies on a case with this
    // outcome listing a left-out backup.
    if (c.how == pairing::older_left_out) {
        EXPECT_EQ(pair.reason, c.left_out.front().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pairing, ::testing::ValuesIn(pairing_cases()),
                         [](const ::testing::TestParamInfo<pairing_case>& param_info) {
                             // GoogleTest makes this part of the test name, so case names must be
                             // unique and hold only letters, digits and underscores.
                             return param_info.param.name;
                         });

// Without the last two arguments only the stamps decide. Equal ones are not older, so the result
// is none by time and not cannot_be_ordered.
TEST(Pairing, WithoutMemberTimesTiedStampsKeepTheListingRule)
{
    const std::vector<rekord_backupu> list = {at("r1_a", "R1"), at("r1_b", "R1")};
    const backup_pair pair = pair_with_previous(list, list[0]);
    EXPECT_FALSE(pair.older);
    EXPECT_EQ(pair.how, pairing::by_time);
}

} // namespace
} // namespace ruvex

/*
 * Checks the comparison of a weld plan with the spots programmed in robot backups, and the reading
 * of those spots. The first group builds plans and spots in memory, passes them to
 * check_against_plan and compares findings, mostly as text made by trace, along with severities
 * and tallies. The second group writes small backups to a temporary folder, scans them with
 * ABB_backups and passes the scanned records to programmed_spots_of. It runs once for each of the
 * storage kinds zip, tar and folder.
 */
#include "checks/plan_check.h"

#include "backup/abb_backups.h"
#include "platform/error.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvex {
namespace {

// Leaving out robot gives a spot the plan assigns to no robot. The row is left for plan_of to set.
planned_spot planned(const std::string& id, double x, double y, double z, std::optional<std::string> robot = {})
{
    planned_spot p;
    p.id = id;
    p.x = x;
    p.y = y;
    p.z = z;
    p.robot = std::move(robot);
    return p;
}

// Without a target the name is made from the identifier, so "3" becomes "spt3_A". Tests that match
// by name pass their own.
programmed_spot programmed(const std::string& robot, int line, const std::string& id, double x, double y, double z,
                           const std::string& target = "")
{
    programmed_spot s;
    s.robot = robot;
    s.entry = robot + ".zip";
    s.module = "Station";
    s.procedure = "Weld";
    s.line = line;
    s.target = target.empty() ? "spt" + id + "_A" : target;
    s.id = id;
    s.work_object = "wobjCar";
    s.x = x;
    s.y = y;
    s.z = z;
    return s;
}

// Numbers the rows from 2 in the order given, overwriting any row already set.
weld_plan plan_of(std::vector<planned_spot> spots)
{
    weld_plan plan;
    plan.file = "plan.csv";
    int row = 2;
    for (planned_spot& s : spots)
        s.row = row++;
    plan.spots = std::move(spots);
    return plan;
}

// There is no default label, so compilers can warn when a new kind is added without a name here; a
// value outside the enumeration prints as "?".
const char* kind_name(plan_finding_kind kind)
{
    switch (kind) {
    case plan_finding_kind::missing: return "missing";
    case plan_finding_kind::welded_twice: return "twice";
    case plan_finding_kind::moved: return "moved";
    case plan_finding_kind::other_robot: return "other-robot";
    case plan_finding_kind::extra: return "extra";
    }
    return "?";
}

// "moved 5 R1:12 (2.5 mm)", one line per finding
std::string trace(const plan_check& check, const weld_plan& plan, const std::vector<programmed_spot>& spots)
{
    // Findings hold indexes, not copies, so plan and spots must be the same ones the check was
    // made from, in the same order.
    std::string t;
    for (const plan_finding& f : check.findings) {
        t += kind_name(f.kind);
        // A finding without a planned spot takes its identifier from its first programmed one, so
        // it must have at least one.
        t += " " + (f.planned ? plan.spots[*f.planned].id : spots[f.programmed.front()].id);
        for (const std::size_t s : f.programmed) {
            t += " " + spots[s].robot.value_or("-") + ":" + std::to_string(spots[s].line);
            if (f.planned) {
                char d[32];
                // %g drops trailing zeros, giving "3 mm" or "2.5 mm", and its longest output still
                // fits the 32 characters.
                std::snprintf(d, sizeof d, " (%g mm)", plan_distance(plan.spots[*f.planned], spots[s]));
                t += d;
            }
        }
        t += "\n";
    }
    return t;
}

// One scenario yields all five kinds at once, so their order and the way one spot enters several
// counts can be checked together. Findings are grouped by kind, and within a kind follow the
// plan's order.
TEST(PlanCheck, EveryKindOfFindingInItsOrder)
{
    const weld_plan plan = plan_of({
        planned("1", 0, 0, 0, "R1"),    // welded as planned
        planned("2", 100, 0, 0, "R1"),  // missing
        planned("3", 0, 100, 0),        // welded twice, on two robots
        planned("4", 0, 0, 100, "R2"),  // moved, and on the other robot
        planned("5", 10, 10, 10, "r1"), // twice on one robot (robot names in any case)
        planned("6", 0, 0, 0, "R3"),    // planned for a robot that is not chosen
    });
    const std::vector<programmed_spot> spots{
        programmed("R1", 10, "1", 0.5, 0, 0),  programmed("R1", 11, "3", 0, 100, 0),
        programmed("R2", 20, "3", 0, 101, 0),  programmed("R1", 12, "4", 0, 0, 103),
        programmed("R1", 13, "5", 10, 10, 10), programmed("R1", 14, "5", 10, 10, 10),
        programmed("R2", 21, "99", 0, 0, 0),
    };
    // R3 is left out of the chosen robots, yet its planned spot 6 is still reported missing and R3
    // gets a tally row.
    const plan_check check = check_against_plan(plan, spots, {"R1", "R2"}, plan_match::by_id);
    // Spot 4 appears twice because being moved and being on another robot are separate findings: z
    // is 103 instead of 100, and R1 welds it instead of R2. Spot 3 on R2 is 1 mm off, within the
    // tolerance, so it counts as welded twice but not as moved.
    EXPECT_EQ(trace(check, plan, spots), "missing 2\n"
                                         "missing 6\n"
                                         "twice 3 R1:11 (0 mm) R2:20 (1 mm)\n"
                                         "twice 5 R1:13 (0 mm) R1:14 (0 mm)\n"
                                         "moved 4 R1:12 (3 mm)\n"
                                         "other-robot 4 R1:12 (3 mm)\n"
                                         "extra 99 R2:21\n");
    EXPECT_EQ(check.count(plan_severity::error), 4u);
    EXPECT_EQ(check.count(plan_severity::warning), 2u);
    EXPECT_EQ(check.count(plan_severity::note), 1u);
    EXPECT_EQ(plan_check_summary(check, plan),
              "2 missing, 2 welded twice, 1 moved, 1 on another robot, 1 extra, 0 bad plan rows");

    // planned, programmed, matched, missing, twice, moved, other robot, extra
    const auto tally = [](std::size_t planned, std::size_t programmed, std::size_t matched, std::size_t missing,
                          std::size_t twice, std::size_t moved, std::size_t other, std::size_t extra) {
        return plan_tally{planned, programmed, matched, missing, twice, moved, other, extra};
    };
    ASSERT_EQ(check.robots.size(), 3u);
    EXPECT_EQ(check.robots[0], (robot_tally{"R1", tally(3, 5, 5, 1, 3, 1, 1, 0)}));
    // Spot 4 is planned for R2 but welded by R1, so it is not missing here; the moved and
    // other-robot counts go to R1, which holds the instruction.
    EXPECT_EQ(check.robots[1], (robot_tally{"R2", tally(1, 2, 1, 0, 1, 0, 0, 1)}));
    EXPECT_EQ(check.robots[2], (robot_tally{"R3", tally(1, 0, 0, 1, 0, 0, 0, 0)}));
    // the line: every plan spot (6, one of them without a robot), the instructions summed
    EXPECT_EQ(check.total, tally(6, 7, 6, 2, 4, 1, 1, 1));
}

TEST(PlanCheck, MovedMeansMoreThanTheTolerance)
{
    struct boundary {
        double x;
        double tolerance;
        bool moved;
    };
    // Y and Z agree with the plan, so the distance is |x - 100|. A distance equal to the tolerance
    // is not a move: 102 with 2 passes, 102.001 does not. With a tolerance of 0 an identical
    // position still passes.
    const std::vector<boundary> cases{
        {102, 2, false},     {102.001, 2, true}, {98, 2, false},  {97.999, 2, true},
        {100.5, 0.5, false}, {100.6, 0.5, true}, {100, 0, false}, {100.001, 0, true},
    };
    for (const boundary& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " with " + std::to_string(c.tolerance));
        const weld_plan plan = plan_of({planned("1", 100, 50, 20)});
        const std::vector<programmed_spot> spots{programmed("R1", 10, "1", c.x, 50, 20)};
        const plan_check check = check_against_plan(plan, spots, {"R1"}, plan_match::by_id, c.tolerance);
        EXPECT_EQ(check.count(plan_finding_kind::moved), c.moved ? 1u : 0u);
    }
    // the default is 2 mm
    const weld_plan plan = plan_of({planned("1", 0, 0, 0)});
    // The offsets lie along Y and then Z, so these lines also show that both axes enter the
    // distance. Counting all findings shows that an empty list of robots adds none of its own.
    EXPECT_EQ(check_against_plan(plan, {programmed("R1", 1, "1", 0, 2, 0)}, {}, plan_match::by_id).findings.size(), 0u);
    EXPECT_EQ(check_against_plan(plan, {programmed("R1", 1, "1", 0, 0, 2.01)}, {}, plan_match::by_id).findings.size(),
              1u);
}

// The same data is checked both ways: by name one pair matches, by identifier none does, so the
// result shows which field was compared.
TEST(PlanCheck, MatchByTargetNameInAnyCase)
{
    const weld_plan plan = plan_of({planned("spt117_A", 0, 0, 0), planned("spt118_A", 0, 0, 0)});
    // identifiers that mean nothing to the plan; the names do
    const std::vector<programmed_spot> spots{programmed("R1", 10, "1", 0, 0, 0, "SPT117_a"),
                                             programmed("R1", 11, "2", 0, 0, 0, "spt119_A")};
    const plan_check by_name = check_against_plan(plan, spots, {"R1"}, plan_match::by_name);
    // An extra spot is printed with its identifier, hence "2" and not spt119_A.
    EXPECT_EQ(trace(by_name, plan, spots), "missing spt118_A\nextra 2 R1:11\n");
    // The plan's identifiers are spt117_A and spt118_A, the programmed ones "1" and "2", so both
    // sides are left over in full.
    const plan_check by_id = check_against_plan(plan, spots, {"R1"}, plan_match::by_id);
    EXPECT_EQ(by_id.count(plan_finding_kind::missing), 2u);
    EXPECT_EQ(by_id.count(plan_finding_kind::extra), 2u);
}

// With an empty plan each programmed spot is extra; with no programmed spots each planned one is
// missing. Neither case is an error.
TEST(PlanCheck, EmptyPlanOrNoSpots)
{
    const weld_plan empty = plan_of({});
    const std::vector<programmed_spot> spots{programmed("R1", 10, "1", 0, 0, 0)};
    EXPECT_EQ(trace(check_against_plan(empty, spots, {"R1"}, plan_match::by_id), empty, spots), "extra 1 R1:10\n");
    const weld_plan plan = plan_of({planned("1", 0, 0, 0, "R1")});
    const plan_check none = check_against_plan(plan, {}, {"R1", "R2"}, plan_match::by_id);
    EXPECT_EQ(trace(none, plan, {}), "missing 1\n");
    ASSERT_EQ(none.robots.size(), 2u); // a chosen robot without spots keeps its row
    EXPECT_EQ(none.robots[1].robot, "R2");
}

// The text of a robtarget value in which X varies. Y and Z are fixed at -525.98 and 1126, which
// the test below expects to read back.
const std::string value_at(double x)
{
    return "[[" + std::to_string(x) +
           ",-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
}

// The parameter is the form in which make_backup stores a backup; the expected spots are the same
// for each form.
class ProgrammedSpots : public ::testing::TestWithParam<test::Kind> {};

TEST_P(ProgrammedSpots, EverySpotOfTheChosenBackupsWithItsPosition)
{
    const test::Kind kind = GetParam();
    test::TempDir dir;
    const std::string suffix = kind == test::Kind::zip ? ".zip" : kind == test::Kind::tar ? ".tar" : "";
    // The two backups differ in robot and X, so a spot's position shows which backup it was read
    // from.
    for (const auto& [robot, x] : {std::pair{"R1", 100.0}, std::pair{"R2", 200.0}}) {
        test::SystemDesc desc;
        desc.robot = robot;
        test::make_backup(dir.path(), std::string(robot) + "_backup" + suffix, kind, desc,
                          {{"Station.mod", "MODULE Station\n"
                                           "CONST robtarget spt117_A:=" +
                                               value_at(x) +
                                               ";\n"
                                               "  PROC Weld()\n"
                                               "    SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjCar;\n"
                                               "    SpotL spt117_A, gun1, 118, 2, vmax, tGun1;\n"
                                               "  ENDPROC\nENDMODULE\n"}});
    }
    // Created after both backups are written, so that the scan finds them.
    const ABB_backups scan(dir.str());
    std::vector<std::string> seen;
    backup_progress progress;
    progress.on_backup = [&](std::size_t, std::size_t, const std::string& entry) { seen.push_back(entry); };
    // the scan lists in the folder's order; the spots follow the chosen order
    std::vector<rekord_backupu> chosen = scan._lista_backupow;
    std::sort(chosen.begin(), chosen.end(),
              [](const rekord_backupu& a, const rekord_backupu& b) { return a.entry_name < b.entry_name; });
    const std::vector<programmed_spot> spots = programmed_spots_of(scan, chosen, nullptr, progress);
    // Two backups with two instructions each: R1 fills indexes 0 and 1, R2 fills 2 and 3.
    ASSERT_EQ(spots.size(), 4u);
    const programmed_spot& first = spots[0];
    EXPECT_EQ(first.robot, "R1");
    EXPECT_EQ(first.entry, "R1_backup" + suffix);
    EXPECT_EQ(first.module, "Station");
    EXPECT_EQ(first.procedure, "Weld");
    // Counted from 1 within the module: MODULE, CONST, PROC, then the first SpotL.
    EXPECT_EQ(first.line, 4);
    EXPECT_EQ(first.target, "spt117_A");
    // Comes from the instruction's third argument. Both instructions share the target spt117_A but
    // carry 117 and 118.
    EXPECT_EQ(first.id, "117");
    EXPECT_EQ(first.work_object, "wobjCar");
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, -525.98);
    EXPECT_EQ(first.z, 1126);
    // The second SpotL has no \WObj argument, and that is reported as no value rather than as an
    // empty name.
    EXPECT_EQ(spots[1].work_object, std::nullopt);
    EXPECT_EQ(spots[3].robot, "R2");
    EXPECT_EQ(spots[3].x, 200);
    // Progress names each backup once, in the chosen order.
    EXPECT_EQ(seen, (std::vector<std::string>{"R1_backup" + suffix, "R2_backup" + suffix}));
}

// A target without a usable X must stop the reading with an Error instead of yielding a spot at
// 9E+09. The message has to lead to the place: backup, module path, line and target.
TEST_P(ProgrammedSpots, TargetWithoutPositionIsAnErrorNamingTheLine)
{
    const test::Kind kind = GetParam();
    test::TempDir dir;
    const std::string name = std::string("R1_backup") + (kind == test::Kind::zip   ? ".zip"
                                                         : kind == test::Kind::tar ? ".tar"
                                                                                   : "");
    test::make_backup(dir.path(), name, kind, {},
                      {{"Station.mod", "MODULE Station\n"
                                       "CONST robtarget p1:=[[9E+09,0,0],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,"
                                       "9E+09,9E+09]];\n"
                                       "  PROC Weld()\n"
                                       "    SpotL p1, gun1, 1, 2, vmax, tGun1;\n"
                                       "  ENDPROC\nENDMODULE\n"}});
    const ABB_backups scan(dir.str());
    try {
        programmed_spots_of(scan, scan._lista_backupow);
        // Reached when nothing was thrown; without it the test would pass silently.
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The path inside a folder backup is joined with backslashes, inside an archive with
        // slashes.
        const std::string sep = kind == test::Kind::folder ? "\\" : "/";
        EXPECT_EQ(std::string(e.what()), name + ": RAPID" + sep + "TASK1" + sep + "PROGMOD" + sep +
                                             "Station.mod:4: spot \"p1\": X of its target is 9E+09, no position");
    }
}

// The last argument names each run after its kind, so a failure shows which storage form broke.
INSTANTIATE_TEST_SUITE_P(Kinds, ProgrammedSpots,
                         ::testing::Values(test::Kind::zip, test::Kind::tar, test::Kind::folder),
                         [](const auto& param_info) { return std::string(test::kind_name(param_info.param)); });

} // namespace
} // namespace ruvex

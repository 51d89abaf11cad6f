#include "checks/zone_audit.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ruvex {
namespace {

// One instruction of a worked line: robot, procedure, line, kind, zones; all
// in the module "Prog".
struct line_of {
    std::string robot;
    std::string procedure;
    int line;
    std::string kind;
    std::vector<int> zones;
};

audit_backup backup(const std::string& entry, std::initializer_list<line_of> lines)
{
    audit_backup b{entry, {}};
    for (const line_of& l : lines)
        for (int zone : l.zones)
            b.records.push_back({l.robot, "Prog", l.procedure, l.line, l.kind, zone});
    return b;
}

const char* kind_name(audit_kind kind)
{
    switch (kind) {
    case audit_kind::opposite_order: return "opposite";
    case audit_kind::requested_while_held: return "req-held";
    case audit_kind::held_at_end: return "held-end";
    case audit_kind::cleared_without_request: return "clr-free";
    case audit_kind::one_robot_only: return "one-robot";
    }
    return "?";
}

std::string where(const audit_place& p)
{
    return p.robot.value_or("(none)") + ":" + p.procedure + ":" + std::to_string(p.line);
}

std::string zones_text(const std::vector<int>& zones, const char* between)
{
    std::string t;
    for (std::size_t i = 0; i < zones.size(); ++i)
        t += (i ? between : "") + std::to_string(zones[i]);
    return t;
}

// "opposite 1>2 R1:P:11(1@10) R2:Q:21(2@20)", "req-held 3 R1:P:12(since 10)"
std::string trace(const audit_finding& f)
{
    std::string t = std::string(kind_name(f.kind)) + " " + zones_text(f.zones, ">");
    if (f.kind == audit_kind::opposite_order) {
        for (const order_step& s : f.cycle)
            t += " " + where(s.place) + "(" + std::to_string(s.held) + "@" + std::to_string(s.held_since) + ")";
        return t;
    }
    t += " " + where(f.place);
    if (f.kind == audit_kind::requested_while_held)
        t += "(since " + std::to_string(f.since_line) + ")";
    return t;
}

std::vector<std::string> traces(const zone_audit& a)
{
    std::vector<std::string> t;
    for (const audit_finding& f : a.findings)
        t.push_back(trace(f));
    return t;
}

struct audit_case {
    const char* name;
    std::vector<audit_backup> line;
    std::vector<std::string> findings;
};

class ZoneAuditCases : public ::testing::TestWithParam<audit_case> {};

TEST_P(ZoneAuditCases, FindsWhatTheLineHolds)
{
    const audit_case& c = GetParam();
    EXPECT_EQ(traces(audit_zones(c.line)), c.findings);
}

// Both robots of every line name every zone unless the case is about one
// robot, so the one-robot warning stays out of the other cases.
const audit_case cases[] = {
    {"OppositeOrderOfTwoRobots",
     {backup("r1.zip", {{"R1", "P", 10, "req", {1}}, {"R1", "P", 11, "req", {2}}, {"R1", "P", 12, "clr", {1, 2}}}),
      backup("r2.zip", {{"R2", "Q", 20, "req", {2}}, {"R2", "Q", 21, "req", {1}}, {"R2", "Q", 22, "clr", {2, 1}}})},
     {"opposite 1>2 R1:P:11(1@10) R2:Q:21(2@20)"}},
    {"CycleOfThreeRobots",
     {backup("r1", {{"R1", "P", 1, "req", {1}}, {"R1", "P", 2, "req", {2}}, {"R1", "P", 3, "clr", {1, 2}}}),
      backup("r2", {{"R2", "P", 1, "req", {2}}, {"R2", "P", 2, "req", {3}}, {"R2", "P", 3, "clr", {2, 3}}}),
      backup("r3", {{"R3", "P", 1, "req", {3}}, {"R3", "P", 2, "req", {1}}, {"R3", "P", 3, "clr", {3, 1}}})},
     {"opposite 1>2>3 R1:P:2(1@1) R2:P:2(2@1) R3:P:2(3@1)"}},
    {"SameOrderOnBothRobots",
     {backup("r1", {{"R1", "P", 1, "req", {1}},
                    {"R1", "P", 2, "req", {2}},
                    {"R1", "P", 3, "clr", {2}},
                    {"R1", "P", 4, "clr", {1}}}),
      backup("r2", {{"R2", "P", 1, "req", {1}}, {"R2", "P", 2, "req", {2}}, {"R2", "P", 3, "clr", {1, 2}}})},
     {}},
    {"OneInstructionNamingTwoZonesTakesThemAtOnce",
     {backup("r1", {{"R1", "P", 1, "req", {1, 2}}, {"R1", "P", 2, "clr", {1, 2}}}),
      backup("r2", {{"R2", "P", 1, "req", {2, 1}}, {"R2", "P", 2, "clr", {2, 1}}})},
     {}},
    {"OppositeOrderOfOneRobotIsNoDeadlock",
     {backup("r1", {{"R1", "P", 1, "req", {1}},
                    {"R1", "P", 2, "req", {2}},
                    {"R1", "P", 3, "clr", {1, 2}},
                    {"R1", "Q", 5, "req", {2}},
                    {"R1", "Q", 6, "req", {1}},
                    {"R1", "Q", 7, "clr", {1, 2}}}),
      backup("r2", {{"R2", "P", 1, "req", {1}},
                    {"R2", "P", 2, "clr", {1}},
                    {"R2", "P", 3, "req", {2}},
                    {"R2", "P", 4, "clr", {2}}})},
     {}},
    {"RequestWhileHeld",
     {backup("r1", {{"R1", "P", 10, "req", {3}}, {"R1", "P", 12, "req", {3}}, {"R1", "P", 13, "clr", {3}}}),
      backup("r2", {{"R2", "P", 1, "req", {3}}, {"R2", "P", 2, "clr", {3}}})},
     {"req-held 3 R1:P:12(since 10)"}},
    {"HeldAtTheEndOfTheProcedure",
     {backup("r1", {{"R1", "P", 10, "req", {4}}, {"R1", "Q", 20, "clr", {4}}}),
      backup("r2", {{"R2", "P", 1, "req", {4}}, {"R2", "P", 2, "clr", {4}}})},
     {"held-end 4 R1:P:10", "clr-free 4 R1:Q:20"}},
    {"ClearedWithoutRequest",
     {backup("r1", {{"R1", "P", 10, "req", {5}}, {"R1", "P", 11, "clr", {5}}, {"R1", "P", 12, "clr", {5}}}),
      backup("r2", {{"R2", "P", 1, "req", {5}}, {"R2", "P", 2, "clr", {5}}})},
     {"clr-free 5 R1:P:12"}},
    {"ZoneOfOneRobot",
     {backup("r1", {{"R1", "P", 1, "req", {6, 7}}, {"R1", "P", 2, "clr", {6, 7}}}),
      backup("r2", {{"R2", "P", 1, "req", {6}}, {"R2", "P", 2, "clr", {6}}})},
     {"one-robot 7 R1:P:1"}},
    // Two backups of one robot: one robot for the zones, separate procedures
    // for holding, and opposite order between them is no deadlock.
    {"RepeatedRobotName",
     {backup("r1_old", {{"R1", "P", 1, "req", {8}}, {"R1", "P", 2, "req", {9}}, {"R1", "P", 3, "clr", {8, 9}}}),
      backup("r1_new", {{"R1", "P", 1, "req", {9}}, {"R1", "P", 2, "req", {8}}, {"R1", "P", 3, "clr", {8, 9}}})},
     {"one-robot 8 R1:P:1", "one-robot 9 R1:P:2"}},
    {"EmptySelection", {}, {}},
    // The new member starts at line 1 of a procedure of the same name: a new
    // reading, so the request of line 1 is not a second one.
    {"NewRunWhenTheLinesGoBack",
     {backup("r1", {{"R1", "P", 30, "req", {1}}, {"R1", "P", 5, "req", {1}}, {"R1", "P", 6, "clr", {1}}}),
      backup("r2", {{"R2", "P", 1, "req", {1}}, {"R2", "P", 2, "clr", {1}}})},
     {"held-end 1 R1:P:30"}},
    {"InstructionsOutsideAProcedureAreNotReadInOrder",
     {backup("r1", {{"R1", "", 3, "req", {1}}, {"R1", "", 9, "req", {1}}}),
      backup("r2", {{"R2", "P", 1, "req", {1}}, {"R2", "P", 2, "clr", {1}}})},
     {}},
    // Errors first whatever the order of the records.
    {"ErrorsBeforeWarnings",
     {backup("r1", {{"R1", "P", 1, "clr", {1}}, {"R1", "P", 2, "req", {1}}, {"R1", "P", 3, "req", {1}}}),
      backup("r2", {{"R2", "P", 1, "req", {1}}, {"R2", "P", 2, "clr", {1}}})},
     {"req-held 1 R1:P:3(since 2)", "held-end 1 R1:P:2", "clr-free 1 R1:P:1"}},
};

INSTANTIATE_TEST_SUITE_P(Lines, ZoneAuditCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<audit_case>& info) { return info.param.name; });

TEST(ZoneAudit, CycleIsReportedOnceFromEveryEdge)
{
    // Three robots all taking 1 then 2, one taking 2 then 1: still one cycle.
    std::vector<audit_backup> line;
    for (const char* robot : {"R1", "R2", "R3"})
        line.push_back(
            backup(robot, {{robot, "P", 1, "req", {1}}, {robot, "P", 2, "req", {2}}, {robot, "P", 3, "clr", {1, 2}}}));
    line.push_back(
        backup("R4", {{"R4", "P", 1, "req", {2}}, {"R4", "P", 2, "req", {1}}, {"R4", "P", 3, "clr", {1, 2}}}));
    const zone_audit a = audit_zones(line);
    EXPECT_EQ(traces(a), std::vector<std::string>{"opposite 1>2 R1:P:2(1@1) R4:P:2(2@1)"});
    EXPECT_EQ(a.count(audit_severity::error), 1u);
    EXPECT_EQ(a.count(audit_severity::warning), 0u);
}

TEST(ZoneAudit, LongerCycleWhereShorterOnesAreOneRobots)
{
    // R1 alone takes 1>2 and 2>1; the three-zone cycle 1>2>3>1 needs R2 and R3.
    const std::vector<audit_backup> line = {
        backup("r1", {{"R1", "P", 1, "req", {1}},
                      {"R1", "P", 2, "req", {2}},
                      {"R1", "P", 3, "clr", {1, 2}},
                      {"R1", "Q", 1, "req", {2}},
                      {"R1", "Q", 2, "req", {1}},
                      {"R1", "Q", 3, "clr", {1, 2}}}),
        backup("r2", {{"R2", "P", 1, "req", {2}}, {"R2", "P", 2, "req", {3}}, {"R2", "P", 3, "clr", {2, 3}}}),
        backup("r3", {{"R3", "P", 1, "req", {3}}, {"R3", "P", 2, "req", {1}}, {"R3", "P", 3, "clr", {3, 1}}}),
    };
    EXPECT_EQ(traces(audit_zones(line)),
              std::vector<std::string>{"opposite 1>2>3 R1:P:2(1@1) R2:P:2(2@1) R3:P:2(3@1)"});
}

TEST(ZoneAudit, SummaryAndOrderRelation)
{
    const std::vector<audit_backup> line = {
        backup("r1", {{"R1", "P", 1, "req", {2}},
                      {"R1", "P", 2, "req", {1, 3}},
                      {"R1", "P", 3, "clr", {1}},
                      {"R1", "P", 4, "clr", {2, 3}}}),
        backup("r2", {{"R2", "P", 1, "req", {1}}, {"R2", "P", 2, "clr", {1}}}),
        backup("r2b", {{"R2", "P", 1, "req", {1}}, {"R2", "P", 2, "clr", {1}}}),
    };
    const zone_audit a = audit_zones(line);
    ASSERT_EQ(a.zones.size(), 3u);
    EXPECT_EQ(a.zones[0], (zone_summary{1, {"R1", "R2"}, {"R1", "R2"}, 3, 3}));
    EXPECT_EQ(a.zones[1], (zone_summary{2, {"R1"}, {"R1"}, 1, 1}));
    EXPECT_EQ(a.zones[2].zone, 3);
    const audit_place at2{"R1", "r1", "Prog", "P", 2};
    EXPECT_EQ(a.order, (std::vector<order_step>{{2, 1, at2, 1}, {2, 3, at2, 1}}));
    EXPECT_EQ(traces(a), (std::vector<std::string>{"one-robot 2 R1:P:1", "one-robot 3 R1:P:2"}));
}

TEST(ZoneAudit, ManyRobotsInOneOrderStayLinear)
{
    // A hundred robots all taking 1..10 in order: no cycle, one step per held
    // zone and request, nothing found.
    std::vector<audit_backup> line;
    for (int r = 0; r < 100; ++r) {
        audit_backup b{"r" + std::to_string(r), {}};
        const std::string robot = "R" + std::to_string(r);
        for (int z = 1; z <= 10; ++z)
            b.records.push_back({robot, "Prog", "P", z, "req", z});
        for (int z = 1; z <= 10; ++z)
            b.records.push_back({robot, "Prog", "P", 10 + z, "clr", z});
        line.push_back(std::move(b));
    }
    const zone_audit a = audit_zones(line);
    EXPECT_TRUE(a.findings.empty());
    EXPECT_EQ(a.order.size(), 100u * 45u);
}

} // namespace
} // namespace ruvex

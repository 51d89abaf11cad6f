/*
 * Checks the audit of zone requests and clearances across the robots of a line. Each robot is a
 * small program given as a list of lines, turned into a module and parsed; `audit_zones` takes the
 * backups together and returns findings, zone summaries and an order relation. The findings are
 * shortened to one-line traces, so a test compares their number, order and places at once. A table
 * runs each case in two readings, procedure by procedure and followed from the entry routine, and
 * the tests after it cover options, limits on work and depth, severities and cycles.
 */
#include "checks/zone_audit.h"

#include "platform/error.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvex {
namespace {

audit_backup robot(const std::string& name, const std::vector<std::string>& lines, std::string entry = "")
{
    return {entry.empty() ? name + ".zip" : entry, name,
            read_rapid_program("RAPID/TASK1/PROGMOD/Prog.mod", test::zone_module(lines))};
}

const char* kind_name(audit_kind kind)
{
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added later. The "?" after the switch covers a value that matches none of the labels.
    switch (kind) {
    case audit_kind::opposite_order: return "opposite";
    case audit_kind::requested_while_held: return "req-held";
    case audit_kind::held_at_end: return "held-end";
    case audit_kind::cleared_without_request: return "clr-free";
    case audit_kind::one_robot_only: return "one-robot";
    case audit_kind::held_on_one_branch: return "one-branch";
    case audit_kind::call_unresolved: return "unresolved";
    case audit_kind::recursion: return "recursion";
    case audit_kind::calls_too_deep: return "too-deep";
    }
    return "?";
}

std::string where(const audit_place& p)
{
    // The call path runs from the routine where the audit started down to the place itself, as in
    // "main:3 → pStation1:7", where each number but the last is the line of a call.
    return p.robot.value_or("(none)") + ":" + call_path_text(p);
}

std::string numbers(const std::vector<int>& values, const char* between)
{
    std::string t;
    // The separator goes before every value but the first, so an empty list gives an empty text;
    // `trace` relies on that when a way has no lines.
    for (std::size_t i = 0; i < values.size(); ++i)
        t += (i ? between : "") + std::to_string(values[i]);
    return t;
}

// "opposite 1>2 R1:P:4(1@P:3) R2:Q:4(2@Q:3)", "req-held 3 R1:P:5(since P:3)",
// "one-branch 1 R1:main:3 held 3 free 5,skip", a trailing " unreached" where so.
std::string trace(const zone_audit& a, const audit_finding& f)
{
    std::string t = std::string(kind_name(f.kind));
    // Findings about calls, such as an unresolved one, concern no zone and leave this part out.
    if (!f.zones.empty())
        t += " " + numbers(f.zones, ">");
    if (f.kind == audit_kind::opposite_order) {
        for (const order_step& s : f.cycle)
            t += " " + where(a.place(s.place)) + "(" + std::to_string(s.held) + "@" +
                 call_path_text(a.place(s.held_since)) + ")";
        return t;
    }
    t += " " + where(a.place(f.place));
    if (f.since)
        t += "(since " + call_path_text(a.place(*f.since)) + ")";
    if (f.loop_line)
        t += " loop " + std::to_string(f.loop_line);
    if (f.kind == audit_kind::held_on_one_branch) {
        // the way round an IF without ELSE as "skip" in its list
        auto ways = [&](const std::vector<int>& lines, bool skipped) {
            const std::string n = numbers(lines, ",");
            return skipped ? n + (n.empty() ? "" : ",") + "skip" : n;
        };
        // `held_when_skipped` has three states. True puts "skip" in the held list and false in the
        // free list; unset, as for an IF with an ELSE, matches neither comparison and no "skip" is
        // written. Testing it as a plain condition would mix up unset and false.
        t += " held " + ways(f.held_after, f.held_when_skipped == true) + " free " +
             ways(f.free_after, f.held_when_skipped == false);
    }
    // The call as written in the program or the name of the routine called, such as "%sName%" for
    // a call through a variable or "pCount" for a recursion.
    if (!f.call.empty())
        t += " " + f.call;
    // Marks findings from a routine that was audited from its own start because the entry routine
    // does not lead to it. A trap is started on its own too, but its findings are expected without
    // the mark.
    if (f.unreached)
        t += " unreached";
    return t;
}

// The order of the findings is kept, so comparing two of these lists also checks that errors come
// before warnings.
std::vector<std::string> traces(const zone_audit& a)
{
    std::vector<std::string> t;
    for (const audit_finding& f : a.findings)
        t.push_back(trace(a, f));
    return t;
}

struct audit_case {
    const char* name;
    // The backups audited together. An empty list is a valid case and finds nothing.
    std::vector<audit_backup> line;
    // Here a procedure starts with nothing held and its calls are not entered. When pEnter
    // requests zone 1 and pLeave clears it, this reading reports both, "held-end 1 R1:pEnter:8"
    // and "clr-free 1 R1:pLeave:11", while the followed one sees a matching pair and reports
    // nothing.
    std::vector<std::string> flat;     // today's reading, procedure by procedure
    // Held zones are carried into a call and back out of it, so a deadlock can show up here that
    // the flat reading misses. Where branches join with a zone held on one of them only, that is
    // reported once as "one-branch", and the clearance that follows brings no further finding.
    std::vector<std::string> followed; // from main through calls, branches and loops
};

class ZoneAuditCases : public ::testing::TestWithParam<audit_case> {};

// Both readings run on the same backups, so a case also pins down where they differ. Options not
// named in the braces keep their defaults.
TEST_P(ZoneAuditCases, FindsWhatTheLineHolds)
{
    const audit_case& c = GetParam();
    EXPECT_EQ(traces(audit_zones(c.line, {.flat = true})), c.flat);
    EXPECT_EQ(traces(audit_zones(c.line)), c.followed);
}

// Has to stay above `cases`: objects at namespace scope in one source file are initialised in the
// order they are defined, and the table reads this one while it is being built.
const std::vector<std::string> r2_main_takes_2_then_1{"PROC main()", "req 2", "req 1", "clr 1,2", "ENDPROC"};

// Every zone is named by both robots unless the case is about one robot, so
// the one-robot warning stays out of the other cases.
const audit_case cases[] = {
    {"OppositeOrderOfTwoRobots",
     {robot("R1", {"PROC P()", "req 1", "req 2", "clr 1,2", "ENDPROC"}),
      robot("R2", {"PROC Q()", "req 2", "req 1", "clr 2,1", "ENDPROC"})},
     {"opposite 1>2 R1:P:4(1@P:3) R2:Q:4(2@Q:3)"},
     {"opposite 1>2 R1:P:4(1@P:3) R2:Q:4(2@Q:3)"}},
    {"CycleOfThreeRobots",
     {robot("R1", {"PROC main()", "req 1", "req 2", "clr 1,2", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 2", "req 3", "clr 2,3", "ENDPROC"}),
      robot("R3", {"PROC main()", "req 3", "req 1", "clr 3,1", "ENDPROC"})},
     {"opposite 1>2>3 R1:main:4(1@main:3) R2:main:4(2@main:3) R3:main:4(3@main:3)"},
     {"opposite 1>2>3 R1:main:4(1@main:3) R2:main:4(2@main:3) R3:main:4(3@main:3)"}},
    {"SameOrderOnBothRobots",
     {robot("R1", {"PROC main()", "req 1", "req 2", "clr 2", "clr 1", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "req 2", "clr 1,2", "ENDPROC"})},
     {},
     {}},
    {"OneInstructionNamingTwoZonesTakesThemAtOnce",
     {robot("R1", {"PROC main()", "req 1,2", "clr 1,2", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 2,1", "clr 2,1", "ENDPROC"})},
     {},
     {}},
    {"OppositeOrderOfOneRobotIsNoDeadlock",
     {robot("R1", {"PROC main()", "req 1", "req 2", "clr 1,2", "pQ;", "ENDPROC", "PROC pQ()", "req 2", "req 1",
                   "clr 1,2", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "req 2", "clr 2", "ENDPROC"})},
     {},
     {}},
    {"RequestWhileHeld",
     {robot("R1", {"PROC main()", "req 3", "", "req 3", "clr 3", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 3", "clr 3", "ENDPROC"})},
     {"req-held 3 R1:main:5(since main:3)"},
     {"req-held 3 R1:main:5(since main:3)"}},
    {"ClearedWithoutRequest",
     {robot("R1", {"PROC main()", "req 5", "clr 5", "clr 5", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 5", "clr 5", "ENDPROC"})},
     {"clr-free 5 R1:main:5"},
     {"clr-free 5 R1:main:5"}},
    {"ZoneOfOneRobot",
     {robot("R1", {"PROC main()", "req 6,7", "clr 6,7", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 6", "clr 6", "ENDPROC"})},
     {"one-robot 7 R1:main:3"},
     {"one-robot 7 R1:main:3"}},
    // Two backups of one robot: one robot for the zones, and opposite order
    // between them is no deadlock.
    {"RepeatedRobotName",
     {robot("R1", {"PROC main()", "req 8", "req 9", "clr 8,9", "ENDPROC"}, "r1_old"),
      robot("R1", {"PROC main()", "req 9", "req 8", "clr 8,9", "ENDPROC"}, "r1_new")},
     {"one-robot 8 R1:main:3", "one-robot 9 R1:main:4"},
     {"one-robot 8 R1:main:3", "one-robot 9 R1:main:4"}},
    {"EmptySelection", {}, {}, {}},
    {"ErrorsBeforeWarnings",
     {robot("R1", {"PROC main()", "clr 1", "req 1", "req 1", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {"req-held 1 R1:main:5(since main:4)", "held-end 1 R1:main:4", "clr-free 1 R1:main:3"},
     {"req-held 1 R1:main:5(since main:4)", "held-end 1 R1:main:4", "clr-free 1 R1:main:3"}},

    // What following the program changes.
    {"DeadlockThatExistsOnlyThroughACall",
     {robot("R1", {"PROC main()", "pStation1;", "ENDPROC", "PROC pStation1()", "req 1", "pPass2;", "clr 1", "ENDPROC",
                   "PROC pPass2()", "req 2", "clr 2", "ENDPROC"}),
      robot("R2", r2_main_takes_2_then_1)},
     {},
     {"opposite 1>2 R1:main:3 \u2192 pStation1:7 \u2192 pPass2:11(1@main:3 \u2192 pStation1:6) "
      "R2:main:4(2@main:3)"}},
    {"RequestAndClearanceSplitOverTwoCalledProcedures",
     {robot("R1", {"PROC main()", "pEnter;", "WaitTime 1;", "pLeave;", "ENDPROC", "PROC pEnter()", "req 1", "ENDPROC",
                   "PROC pLeave()", "clr 1", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {"held-end 1 R1:pEnter:8", "clr-free 1 R1:pLeave:11"},
     {}},
    {"ZoneHeldAfterOneBranchOnly",
     {robot("R1", {"PROC main()", "IF a THEN", "req 1", "ELSE", "WaitTime 1;", "ENDIF", "clr 1", "IF b THEN", "req 1",
                   "ENDIF", "clr 1", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {},
     {"one-branch 1 R1:main:3 held 3 free 5", "one-branch 1 R1:main:9 held 9 free skip"}},
    {"HeldOnOneBranchOfIfsWithoutElse",
     {robot("R1", {"PROC main()", "req 1", "IF nMode <> 3 MoveL_CollClr 1,p1,v100,fine,tGun1;", "IF nMode = 1 THEN",
                   "req 2", "ELSEIF nMode = 2 THEN", "req 2", "ENDIF", "IF a THEN", "req 3", "ELSEIF b THEN",
                   "WaitTime 1;", "ENDIF", "clr 1,2,3", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "req 2", "req 3", "clr 1,2,3", "ENDPROC"})},
     {"req-held 2 R1:main:8(since main:6)", "clr-free 1 R1:main:15"},
     {"one-branch 1 R1:main:4 held skip free 4", "one-branch 2 R1:main:5 held 5,7 free skip",
      "one-branch 3 R1:main:10 held 10 free 12,skip"}},
    {"TestWhoseEveryCaseClears",
     {robot("R1", {"PROC main()", "req 1", "TEST nStation", "CASE 1:", "clr 1", "CASE 2, 3:", "WaitTime 1;", "clr 1",
                   "ENDTEST", "req 1", "TEST n", "CASE 1:", "clr 1", "DEFAULT:", "clr 1", "ENDTEST", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {"clr-free 1 R1:main:9", "clr-free 1 R1:main:16"},
     {}},
    // the procedure named alone, as in the other reports: no blank before the parameters, no comment
    {"RoutineHeaderOfTheRealShape",
     {robot("R1", {"PROC main()", "rMain 1;", "ENDPROC", "PROC rMain (num nMode) ! station 1", "req 1", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {"held-end 1 R1:rMain:6"},
     {"held-end 1 R1:main:3 \u2192 rMain:6"}},
    {"ReturnEndsItsBranch",
     {robot("R1", {"PROC main()", "pWork;", "clr 1", "ENDPROC", "PROC pWork()", "req 1", "IF bSkip THEN", "RETURN;",
                   "ENDIF", "WaitTime 1;", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {"held-end 1 R1:pWork:7", "clr-free 1 R1:main:4"},
     {}},
    {"LoopThatRequestsAndClearsOnlyAfterIt",
     {robot("R1", {"PROC main()", "WHILE bRun DO", "req 1", "WaitTime 1;", "ENDWHILE", "clr 1", "FOR i FROM 1 TO 3 DO",
                   "req 2", "clr 2", "ENDFOR", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1,2", "clr 1,2", "ENDPROC"})},
     {},
     {"req-held 1 R1:main:4(since main:4) loop 3"}},
    {"LateBindingFollowedWhereTheNameIsWritten",
     {robot("R1", {"PROC main()", "req 1", "%\"pStation\"%;", "clr 1", "req 1", "CallByVar \"pStation\", 2;", "clr 1",
                   "%sName%;", "ENDPROC", "PROC pStation()", "req 2", "clr 2", "ENDPROC", "PROC pStation2()", "req 3",
                   "clr 3", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 2", "req 1", "clr 1,2", "req 3", "req 1", "clr 1,3", "ENDPROC"})},
     {},
     {"opposite 1>2 R1:main:4 \u2192 pStation:12(1@main:3) R2:main:4(2@main:3)",
      "opposite 1>3 R1:main:7 \u2192 pStation2:16(1@main:6) R2:main:7(3@main:6)", "unresolved R1:main:9 %sName%"}},
    {"RecursionFollowedOneLevel",
     {robot("R1",
            {"PROC main()", "pCount;", "ENDPROC", "PROC pCount()", "req 1", "clr 1", "IF n > 0 pCount;", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {},
     {"recursion R1:main:3 \u2192 pCount:8 pCount"}},
    {"RoutineNothingCallsIsAuditedAlone",
     {robot("R1", {"PROC main()", "req 1", "clr 1", "ENDPROC", "PROC pOld()", "req 1", "pHelper;", "ENDPROC",
                   "PROC pHelper()", "req 2", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 2", "req 1", "clr 1,2", "ENDPROC"})},
     {"held-end 1 R1:pOld:7", "held-end 2 R1:pHelper:11"},
     {"opposite 1>2 R1:pOld:8 \u2192 pHelper:11(1@pOld:7) R2:main:4(2@main:3)", "held-end 1 R1:pOld:7 unreached",
      "held-end 2 R1:pOld:8 \u2192 pHelper:11 unreached"}},
    {"TrapAuditedAloneFuncAndTrapNotReadFlat",
     {robot("R1", {"PROC main()", "req 1", "clr 1", "ENDPROC", "TRAP tStop", "req 1", "req 1", "ENDTRAP"}),
      robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
     {},
     {"req-held 1 R1:tStop:8(since tStop:7)", "held-end 1 R1:tStop:7"}},
    {"CommentsAndStringsHoldNothing",
     {robot("R1", {"PROC main()", "! MoveL_CollReq 5,p1,v100,fine,tool0;", "TPWrite \"MoveL_CollReq 5,p1; pOther;\";",
                   "! pOther;", "ENDPROC", "PROC pOther()", "req 5", "ENDPROC"}),
      robot("R2", {"PROC main()", "req 5", "clr 5", "ENDPROC"})},
     {"held-end 5 R1:pOther:8"},
     {"held-end 5 R1:pOther:8 unreached"}},
};

// The name of a case becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ZoneAuditCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<audit_case>& param_info) { return param_info.param.name; });

// Three robots cover a usual entry routine, one spelled "Main", and none at all. For R1 the last
// number is 1, not 2: pCell is started on its own, and pEnter is then reached through it. R3 has
// no main, so its entry routine stays empty and pOther is the routine started alone.
TEST(ZoneAudit, EntryRoutineNamedByTheOptionsAndShownPerRobot)
{
    const std::vector<audit_backup> line{
        robot("R1", {"PROC main()", "req 1", "ENDPROC", "PROC pCell()", "pEnter;", "clr 1", "ENDPROC", "PROC pEnter()",
                     "req 1", "ENDPROC"}),
        robot("R2", {"PROC Main()", "req 1", "clr 1", "ENDPROC"}),
        robot("R3", {"PROC pOther()", "req 1", "clr 1", "ENDPROC"}),
    };
    const zone_audit from_main = audit_zones(line);
    EXPECT_EQ(traces(from_main), (std::vector<std::string>{"held-end 1 R1:main:3"}));
    EXPECT_EQ(
        from_main.robots,
        (std::vector<audit_robot>{{"R1", "R1.zip", "main", 1}, {"R2", "R2.zip", "Main", 0}, {"R3", "R3.zip", "", 1}}));
    // Starting from pCell turns the picture round: its request and clearance pair up through
    // pEnter, and now main is the unreached routine. The name is matched without regard to case,
    // and the result shows the program's spelling.
    const zone_audit from_cell = audit_zones(line, {.entry_routine = "PCELL"});
    EXPECT_EQ(traces(from_cell), (std::vector<std::string>{"held-end 1 R1:main:3 unreached"}));
    EXPECT_EQ(from_cell.robots[0].entry_routine, "pCell");
}

TEST(ZoneAudit, NestedLoopsAreFollowedWithoutDoublingPerLevel)
{
    // 60 loops inside each other: two passes each would be 2^60 bodies
    std::vector<std::string> lines{"PROC main()"};
    for (int i = 0; i < 60; ++i)
        lines.push_back("WHILE b" + std::to_string(i) + " DO");
    lines.insert(lines.end(), {"req 1", "pWork;", "clr 1", "req 2"});
    for (int i = 0; i < 60; ++i)
        lines.push_back("ENDWHILE");
    lines.insert(lines.end(), {"clr 2", "ENDPROC", "PROC pWork()", "WaitTime 1;", "ENDPROC"});
    // R2 names both zones so that no one-robot warning is added to the single finding expected.
    const zone_audit a =
        audit_zones({robot("R1", lines), robot("R2", {"PROC main()", "req 1,2", "clr 1,2", "ENDPROC"})});
    EXPECT_EQ(traces(a), std::vector<std::string>{"req-held 2 R1:main:66(since main:66) loop 62"});
}

TEST(ZoneAudit, CallsInsideDeepNestingStopBeforeTheStackDoes)
{
    // 199 routines, each calling the next from inside 100 IFs: fewer calls
    // than the call bound, but 20,000 constructs open at the deepest, which
    // overflowed the stack. Calls stop where a thousand are open.
    std::vector<std::string> lines{"PROC main()", "p0;", "ENDPROC"};
    for (int i = 0; i < 199; ++i) {
        lines.push_back("PROC p" + std::to_string(i) + "()");
        lines.insert(lines.end(), 100, "IF a THEN");
        lines.push_back("req " + std::to_string(i + 1));
        lines.push_back("clr " + std::to_string(i + 1));
        lines.push_back("p" + std::to_string(i + 1) + ";");
        lines.insert(lines.end(), 100, "ENDIF");
        lines.push_back("ENDPROC");
    }
    const zone_audit a = audit_zones({robot("R1", lines)});
    // With one robot alone the zones also bring one-robot warnings, so only the kind looked for is
    // collected.
    std::vector<std::string> deep;
    for (const audit_finding& f : a.findings)
        if (f.kind == audit_kind::calls_too_deep)
            deep.push_back(trace(a, f));
    // `front()` and `back()` below need an element, so an empty list has to end the test here.
    ASSERT_FALSE(deep.empty());
    // main and ten routines of 101 open each: p9's call of p10 is not
    // followed; each routine is 205 lines, its call on its 104th
    std::string path = "too-deep R1:main:3";
    for (int k = 0; k < 10; ++k)
        path += " → p" + std::to_string(k) + ":" + std::to_string(108 + 205 * k);
    // About 910 constructs are open at p8's call, still under a thousand, and about 1,011 at p9's,
    // which is therefore the first one not followed.
    EXPECT_EQ(deep.front(), path + " p10");
    // what was not followed is, from its own start, ten routines at a time
    EXPECT_EQ(deep.size(), 19u);
    EXPECT_TRUE(deep.back().starts_with("too-deep R1:p180:37008 → p181:37213")) << deep.back();
    EXPECT_TRUE(deep.back().ends_with(" p190 unreached")) << deep.back();
    EXPECT_EQ(a.robots.front().unreached_routines, deep.size());
    EXPECT_EQ(a.zones.size(), 199u);
}
TEST(ZoneAudit, CallsStartedWithAndWithoutAZoneHeldStopAtTheBudget)
{
    // p_i calls p_i+1 before and while it holds zone i+1: p_k starts with
    // every subset of the zones above it held, 2^k starts. Twenty levels took
    // minutes; past the budget the backup is named instead.
    auto line = [](int levels) {
        std::vector<std::string> lines{"PROC main()", "p0;", "ENDPROC"};
        for (int i = 0; i < levels; ++i) {
            const std::string next = "p" + std::to_string(i + 1) + ";", zone = std::to_string(i + 1);
            lines.insert(lines.end(),
                         {"PROC p" + std::to_string(i) + "()", next, "req " + zone, next, "clr " + zone, "ENDPROC"});
        }
        lines.insert(lines.end(), {"PROC p" + std::to_string(levels) + "()", "WaitTime 1;", "ENDPROC"});
        return std::vector<audit_backup>{robot("R1", lines)};
    };
    // main's start, then 2^k starts of p_k for k = 0..10
    EXPECT_EQ(audit_zones(line(10), {.max_routine_starts = 2048}).robots.size(), 1u);
    try {
        audit_zones(line(10), {.max_routine_starts = 2047});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.place().entry, "R1.zip");
        EXPECT_NE(e.reason().find("more than 2047 starts"), std::string::npos) << e.reason();
    }
}

// Controllers without a name are two robots when their backups are two.
TEST(ZoneAudit, NamelessRobotsAreToldApartByTheirBackups)
{
    const auto nameless = [](const std::string& entry, const std::vector<std::string>& lines) {
        return audit_backup{entry, std::nullopt,
                            read_rapid_program("RAPID/TASK1/PROGMOD/Prog.mod", test::zone_module(lines))};
    };
    const zone_audit a = audit_zones({nameless("a.zip", {"PROC main()", "req 1", "req 2", "clr 1,2", "ENDPROC"}),
                                      nameless("b.zip", {"PROC main()", "req 2", "req 1", "clr 2,1", "ENDPROC"})});
    EXPECT_EQ(traces(a), std::vector<std::string>{"opposite 1>2 (none):main:4(1@main:3) (none):main:4(2@main:3)"});
    EXPECT_TRUE(a.repeated_robots.empty());
}

// Two ticked backups of one robot: every finding of the robot would show twice.
TEST(ZoneAudit, RobotNameReadFromSeveralBackupsWarnsOnce)
{
    const std::vector<std::string> lines{"PROC main()", "req 1", "clr 1", "ENDPROC"};
    const zone_audit a = audit_zones({robot("R1", lines, "r1_a.zip"), robot("R2", lines),
                                      robot("R1", lines, "r1_b.zip"), robot("R1", lines, "r1_c.zip")});
    EXPECT_TRUE(a.findings.empty());
    EXPECT_EQ(a.repeated_robots, (std::vector<repeated_robot>{{"R1", {"r1_a.zip", "r1_b.zip", "r1_c.zip"}}}));
    EXPECT_EQ(a.count(audit_severity::warning), 1u);
}

// What the README promises of each finding's weight: a request of a zone the
// robot already holds is an error, like a cycle (a nightly job's
// --fail-on-error counts on it); the rest are warnings or notes.
TEST(ZoneAudit, EachFindingWeighsAsPromised)
{
    const std::vector<std::string> other_takes_1{"PROC main()", "req 1", "clr 1", "ENDPROC"};
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::string finding;
        audit_severity severity;
    } weights[] = {
        {"requested while held",
         {"PROC main()", "req 1", "req 1", "clr 1", "ENDPROC"},
         "req-held 1 R1:main:4(since main:3)",
         audit_severity::error},
        {"held at the end", {"PROC main()", "req 1", "ENDPROC"}, "held-end 1 R1:main:3", audit_severity::warning},
        {"cleared without request",
         {"PROC main()", "req 1", "clr 1", "clr 1", "ENDPROC"},
         "clr-free 1 R1:main:5",
         audit_severity::warning},
        {"call through a variable",
         {"PROC main()", "req 1", "%sName%;", "clr 1", "ENDPROC"},
         "unresolved R1:main:4 %sName%",
         audit_severity::note},
    };
    for (const auto& c : weights) {
        SCOPED_TRACE(c.name);
        const zone_audit a = audit_zones({robot("R1", c.lines), robot("R2", other_takes_1)});
        ASSERT_EQ(traces(a), std::vector<std::string>{c.finding});
        EXPECT_EQ(severity_of(a.findings[0].kind), c.severity);
        for (audit_severity s : {audit_severity::error, audit_severity::warning, audit_severity::note})
            EXPECT_EQ(a.count(s), s == c.severity ? 1u : 0u);
    }
}

TEST(ZoneAudit, CycleIsReportedOnceFromEveryEdge)
{
    // Three robots all taking 1 then 2, one taking 2 then 1: still one cycle.
    std::vector<audit_backup> line;
    for (const char* name : {"R1", "R2", "R3"})
        line.push_back(robot(name, {"PROC main()", "req 1", "req 2", "clr 1,2", "ENDPROC"}));
    line.push_back(robot("R4", r2_main_takes_2_then_1));
    const zone_audit a = audit_zones(line);
    EXPECT_EQ(traces(a), std::vector<std::string>{"opposite 1>2 R1:main:4(1@main:3) R4:main:4(2@main:3)"});
    EXPECT_EQ(a.count(audit_severity::error), 1u);
    EXPECT_EQ(a.count(audit_severity::warning), 0u);
}

TEST(ZoneAudit, LongerCycleWhereShorterOnesAreOneRobots)
{
    // R1 alone takes 1>2 and 2>1; the three-zone cycle 1>2>3>1 needs R2 and R3.
    const std::vector<audit_backup> line = {
        robot("R1", {"PROC main()", "req 1", "req 2", "clr 1,2", "req 2", "req 1", "clr 1,2", "ENDPROC"}),
        robot("R2", {"PROC main()", "req 2", "req 3", "clr 2,3", "ENDPROC"}),
        robot("R3", {"PROC main()", "req 3", "req 1", "clr 3,1", "ENDPROC"}),
    };
    EXPECT_EQ(traces(audit_zones(line)),
              std::vector<std::string>{"opposite 1>2>3 R1:main:4(1@main:3) R2:main:4(2@main:3) R3:main:4(3@main:3)"});
}

TEST(ZoneAudit, LongChainOfOneRobotClosedByAnother)
{
    // R1 takes k+1 while holding k for k = 1..200, R2 takes 1 holding 201:
    // one cycle through every zone, found by one search.
    std::vector<std::string> r1{"PROC main()"};
    for (int k = 1; k <= 200; ++k) {
        r1.push_back("req " + std::to_string(k));
        r1.push_back("req " + std::to_string(k + 1));
        r1.push_back("clr " + std::to_string(k) + "," + std::to_string(k + 1));
    }
    r1.push_back("ENDPROC");
    const zone_audit a =
        audit_zones({robot("R1", r1), robot("R2", {"PROC main()", "req 201", "req 1", "clr 1,201", "ENDPROC"})});
    ASSERT_EQ(a.count(audit_severity::error), 1u);
    const audit_finding& cycle = a.findings.front();
    EXPECT_EQ(cycle.zones.size(), 201u);
    EXPECT_EQ(cycle.zones.front(), 1);
    EXPECT_EQ(cycle.zones.back(), 201);
    EXPECT_EQ(a.place(cycle.cycle.back().place).robot, "R2");
}

TEST(ZoneAudit, SummaryAndOrderRelation)
{
    const std::vector<audit_backup> line = {
        robot("R1", {"PROC main()", "req 2", "req 1,3", "clr 1", "clr 2,3", "req 2", "req 1", "clr 1,2", "ENDPROC"}),
        robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"}),
        robot("R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"}, "R2b.zip"),
    };
    const zone_audit a = audit_zones(line);
    ASSERT_EQ(a.zones.size(), 3u);
    EXPECT_EQ(a.zones[0], (zone_summary{1, {"R1", "R2"}, {"R1", "R2"}, 4, 4}));
    EXPECT_EQ(a.zones[1], (zone_summary{2, {"R1"}, {"R1"}, 2, 2}));
    EXPECT_EQ(a.zones[2].zone, 3);
    // one entry per robot and pair, counting its steps
    const audit_spot at4{0, 0, 4}, at3{0, 0, 3};
    EXPECT_EQ(a.order, (std::vector<order_entry>{{{2, 1, at4, at3}, 2}, {{2, 3, at4, at3}, 1}}));
    EXPECT_EQ(a.place(at4), (audit_place{"R1", "R1.zip", "Prog", "main", 4, "RAPID/TASK1/PROGMOD/Prog.mod", {}}));
    EXPECT_EQ(traces(a), (std::vector<std::string>{"one-robot 2 R1:main:3", "one-robot 3 R1:main:4"}));
}

TEST(ZoneAudit, OrderKeepsEveryPairOfZones)
{
    // ten zones taken one after another: every earlier one held at each request
    std::vector<std::string> lines{"PROC main()"};
    for (int z = 1; z <= 10; ++z)
        lines.push_back("req " + std::to_string(z));
    lines.push_back("ENDPROC");
    const zone_audit a = audit_zones({robot("R1", lines)});
    ASSERT_EQ(a.order.size(), 45u); // 1>2, 1>3, 2>3, 1>4, ... 9>10
    EXPECT_EQ(a.order.back().first.held, 9);
    EXPECT_EQ(a.order.back().first.taken, 10);
    EXPECT_EQ(a.place(a.order.back().first.place).line, 12); // the request of zone 10
}

TEST(ZoneAudit, ManyRobotsInOneOrderStayLinear)
{
    // A hundred robots all taking 1..10 in order: no cycle, one entry per
    // robot and pair, nothing found.
    std::vector<audit_backup> line;
    std::vector<std::string> lines{"PROC main()"};
    for (int z = 1; z <= 10; ++z)
        lines.push_back("req " + std::to_string(z));
    for (int z = 1; z <= 10; ++z)
        lines.push_back("clr " + std::to_string(z));
    lines.push_back("ENDPROC");
    for (int r = 0; r < 100; ++r)
        line.push_back(robot("R" + std::to_string(r), lines));
    const zone_audit a = audit_zones(line);
    EXPECT_TRUE(a.findings.empty());
    EXPECT_EQ(a.order.size(), 100u * 45u);
}

} // namespace
} // namespace ruvex

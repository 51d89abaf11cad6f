/*
 * Checks the comparison of two backups: system data, modules, changed lines, points, spots and
 * collision zones. Most tests describe both sides as module texts, let the fixture write them as
 * real backups, and compare the lists that compare_backups returns with the expected ones, order
 * included. Small helpers build the RAPID text, and the line numbers expected below follow from
 * the layout they produce. Further tests cover unreadable modules, numbers at the end of the
 * double range, and a sink that takes the changed lines instead of the result.
 */
#include "support/fixtures.h"

#include "backup/abb_backup.h"
#include "checks/backup_changes.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ruvex {
// found by the test framework next to the type, for readable failures
inline void PrintTo(const line_change& l, std::ostream* os)
{
    *os << l.module << ":" << l.older_line << "/" << l.newer_line << (l.kind == change_kind::added ? " + " : " - ")
        << l.text << (l.procedure.empty() ? "" : " in " + l.procedure);
}
} // namespace ruvex

namespace ruvex::test {
namespace {

// Writes a full value of seventeen components with the six external axes unused. The numbers get
// the six decimals of std::to_string, so 100 becomes 100.000000. A test that needs an exponent or
// another spelling has to write its text itself.
std::string target_value(double x, double y, double z, const std::string& q = "0.5,-0.5,0.5,0.5",
                         const std::string& cf = "-1,0,-1,0")
{
    auto num = [](double v) { return std::to_string(v); };
    return "[[" + num(x) + "," + num(y) + "," + num(z) + "],[" + q + "],[" + cf +
           "],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
}

// One declaration takes exactly one line, which the tests rely on when they count lines.
std::string point(const std::string& name, const std::string& value)
{
    return "  CONST robtarget " + name + ":=" + value + ";\n";
}

std::string module_text(const std::string& name, const std::string& declarations, const std::string& body)
{
    return "MODULE " + name + "\n" + declarations + "  PROC Weld()\n" + body + "  ENDPROC\nENDMODULE\n";
}

class ChangesTest : public ::testing::Test {
protected:
    // Writes both sides and compares them. The file names end in .ext because the kind is passed
    // on its own and the extension plays no part. The names also show up in error messages, as in
    // the last test. Both sides use the same default description, so a test that gives none sees
    // no system changes.
    backup_changes compare(const std::vector<Module>& older, const std::vector<Module>& newer,
                           const SystemDesc& desc_older = {}, const SystemDesc& desc_newer = {},
                           Kind kind_older = Kind::zip, Kind kind_newer = Kind::zip, double tolerance = 0.5)
    {
        const auto a =
            make_backup(dir.path(), kind_older == Kind::folder ? "old" : "old.ext", kind_older, desc_older, older);
        const auto b =
            make_backup(dir.path(), kind_newer == Kind::folder ? "new" : "new.ext", kind_newer, desc_newer, newer);
        return compare_backups(ABB_backup(a.string(), kind_name(kind_older)),
                               ABB_backup(b.string(), kind_name(kind_newer)), tolerance);
    }
    TempDir dir;
};

// Has to look at every list of the result. A list left out here would let a false change slip
// through the tests for equal backups.
bool no_changes(const backup_changes& c)
{
    return c.system.empty() && c.modules.empty() && c.lines.empty() && c.points.empty() && c.spots.empty() &&
           c.zones.empty();
}

TEST_F(ChangesTest, ModulesAddedRemovedAndChangedWithTheirLines)
{
    const std::string main_old = "MODULE Main\n  PROC Run()\n    a;\n    b;\n    c;\n  ENDPROC\nENDMODULE\n";
    const std::string main_new = "MODULE Main\n  PROC Run()\n    a;\n    B2;\n    c;\n    d;\n  ENDPROC\nENDMODULE\n";
    // Main.mod and MAIN.MOD are one module, since paths match with case ignored.
    const auto c = compare({{"Main.mod", main_old}, {"Old.mod", "MODULE Old\nENDMODULE\n"}, {"Same.mod", "x\n"}},
                           {{"MAIN.MOD", main_new}, {"sub/New.mod", "MODULE New\n\nENDMODULE\n"}, {"Same.mod", "x\n"}});
    // Same.mod is not listed. The two numbers in a module change are lines added and lines
    // removed: 2 and 1 for the changed module, 0 and 2 for the one removed, 3 and 0 for the new
    // one, whose empty line counts.
    ASSERT_EQ(c.modules.size(), 3u);
    // ordered by path, case ignored; a changed module is named as the newer backup has it
    EXPECT_EQ(c.modules[0], (module_change{"MAIN.MOD", change_kind::changed, false, 2, 1}));
    EXPECT_EQ(c.modules[1], (module_change{"Old.mod", change_kind::removed, false, 0, 2}));
    EXPECT_EQ(c.modules[2], (module_change{"sub/New.mod", change_kind::added, false, 3, 0}));

    // removed lines name the newer line they stood in front of; added lines
    // the older one; each names the routine it stands in
    const std::vector<line_change> expected = {
        {"MAIN.MOD", 4, 4, change_kind::removed, "    b;", "Run"},
        {"MAIN.MOD", 5, 4, change_kind::added, "    B2;", "Run"},
        {"MAIN.MOD", 6, 6, change_kind::added, "    d;", "Run"},
    };
    EXPECT_EQ(c.lines, expected);
}

TEST_F(ChangesTest, AModuleReindentedThroughoutKeepsOnlyItsSharedLines)
{
    const auto c = compare({{"Main.mod", "MODULE Main\n  PROC Run()\n    a;\n    b;\n  ENDPROC\nENDMODULE\n"}},
                           {{"Main.mod", "MODULE Main\n\tPROC Run()\n\t\ta;\n\t\tb;\n\tENDPROC\nENDMODULE\n"}});
    ASSERT_EQ(c.modules.size(), 1u);
    // Blanks and tabs count when lines are compared, so only the MODULE and ENDMODULE lines are
    // shared and the four between them are both removed and added.
    EXPECT_EQ(c.modules[0], (module_change{"Main.mod", change_kind::changed, false, 4, 4}));
    // a routine's header stands in the routine, its end does not
    const std::vector<line_change> expected = {
        {"Main.mod", 2, 2, change_kind::removed, "  PROC Run()", "Run"},
        {"Main.mod", 3, 2, change_kind::removed, "    a;", "Run"},
        {"Main.mod", 4, 2, change_kind::removed, "    b;", "Run"},
        {"Main.mod", 5, 2, change_kind::removed, "  ENDPROC"},
        {"Main.mod", 6, 2, change_kind::added, "\tPROC Run()", "Run"},
        {"Main.mod", 6, 3, change_kind::added, "\t\ta;", "Run"},
        {"Main.mod", 6, 4, change_kind::added, "\t\tb;", "Run"},
        {"Main.mod", 6, 5, change_kind::added, "\tENDPROC"},
    };
    EXPECT_EQ(c.lines, expected);
}

TEST_F(ChangesTest, PointsMovedBeyondTheToleranceOrChangedInTheRestOfTheValue)
{
    const std::string decl_old = point("pMove2", target_value(100, 200, 300)) +
                                 point("pMove01", target_value(100, 200, 300)) + point("pTurn", target_value(1, 2, 3)) +
                                 point("pConf", target_value(1, 2, 3)) + point("pGone", target_value(1, 2, 3)) +
                                 point("pSame", target_value(1, 2, 3));
    // With the tolerance of 0.5 mm, pMove2 moves by 2 and is reported, while pMove01 moves by 0.1
    // and is not. pTurn and pConf keep their position but differ in rotation or configuration,
    // which counts as changed. pSame differs in blanks, in 0.50 for 0.5 and in the case of the E,
    // and its values are equal once they are read as numbers.
    const std::string decl_new = point("PMOVE2", target_value(100, 202, 300)) +
                                 point("pMove01", target_value(100.1, 200, 300)) +
                                 point("pTurn", target_value(1, 2, 3, "0,1,0,0")) +
                                 point("pConf", target_value(1, 2, 3, "0.5,-0.5,0.5,0.5", "0,0,0,0")) +
                                 point("pSame", "[[1, 2, 3],[0.50,-0.5,0.5,0.5],[-1,0,-1,0],[9e+09,9E+09,9E+09,9E+09,"
                                                "9E+09,9E+09]]") +
                                 point("pNew", target_value(7, 8, 9));
    const auto c =
        compare({{"Main.mod", module_text("Main", decl_old, "")}}, {{"Main.mod", module_text("Main", decl_new, "")}});
    struct expected_point {
        std::string name;
        change_kind kind;
    };
    // Sorted by name with case ignored, so PMOVE2 stands between pGone and pNew. It is spelled as
    // in the newer backup.
    const std::vector<expected_point> expected = {{"pConf", change_kind::changed},
                                                  {"pGone", change_kind::removed},
                                                  {"PMOVE2", change_kind::moved},
                                                  {"pNew", change_kind::added},
                                                  {"pTurn", change_kind::changed}};
    ASSERT_EQ(c.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(c.points[i].module, "Main");
        EXPECT_EQ(c.points[i].name, expected[i].name);
        EXPECT_EQ(c.points[i].kind, expected[i].kind);
    }
    const point_change& moved = c.points[2];
    // The lines below dereference both positions, so the test has to stop here if one is missing.
    ASSERT_TRUE(moved.older && moved.newer);
    EXPECT_EQ(*moved.older, (position{100, 200, 300}));
    EXPECT_EQ(*moved.newer, (position{100, 202, 300}));
    EXPECT_DOUBLE_EQ(distance(*moved.older, *moved.newer), 2);
    // Entry 1 is pGone. A removed point has no newer position but keeps the text of its older
    // value.
    EXPECT_FALSE(c.points[1].newer);
    EXPECT_TRUE(c.points[1].older_value);

    // A point counts as moved when it moved by more than the tolerance: a 2 mm
    // move is no change at all with a tolerance of 3 mm or of exactly 2 mm.
    for (const auto& [tolerance, moves] : {std::pair{3.0, false}, std::pair{2.0, false}, std::pair{1.5, true}}) {
        SCOPED_TRACE(tolerance);
        const auto c2 = compare({{"Main.mod", module_text("Main", point("p", target_value(0, 0, 0)), "")}},
                                {{"Main.mod", module_text("Main", point("p", target_value(2, 0, 0)), "")}}, {}, {},
                                Kind::zip, Kind::zip, tolerance);
        // The comparison is strictly greater: 2 > 1.5 is a move, while 2 > 2 and 2 > 3 are not.
        ASSERT_EQ(c2.points.size(), moves ? 1u : 0u);
        if (moves) {
            EXPECT_EQ(c2.points[0].kind, change_kind::moved);
        }
    }
}

TEST_F(ChangesTest, PointsAtTheEndsOfTheNumberRangeMoveAsFar)
{
    // Takes the coordinates as text, because these tests need exponents and all seventeen digits.
    auto value = [](const std::string& xyz) {
        return "[[" + xyz + "],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    };
    // The largest double is about 1.8E+308. From -1E+308 to 1E+308 is 2E+308, which overflows to
    // infinity, and infinity is still more than the tolerance. pStill has huge coordinates but
    // does not move, so it must not be listed.
    const std::string decl_old = point("pAcross", value("-1E+308,0,0")) + point("pFar", value("1E+308,1E+308,1E+308")) +
                                 point("pNear", value("1E+308,0,0")) + point("pStill", value("1E+308,-1E+308,0"));
    const std::string decl_new = point("pAcross", value("1E+308,0,0")) + point("pFar", value("-1E+308,0,0")) +
                                 point("pNear", value("1.0000000000000002E+308,0,0")) +
                                 point("pStill", value("1E+308,-1E+308,0.0"));
    const auto c =
        compare({{"Main.mod", module_text("Main", decl_old, "")}}, {{"Main.mod", module_text("Main", decl_new, "")}});
    // Three entries for four points: pStill is the one left out, with 0 and 0.0 read as the same
    // number.
    ASSERT_EQ(c.points.size(), 3u);
    // a move past the largest number is a move, its distance infinite
    EXPECT_EQ(c.points[0].name, "pAcross");
    EXPECT_EQ(c.points[0].kind, change_kind::moved);
    EXPECT_EQ(distance(*c.points[0].older, *c.points[0].newer), HUGE_VAL);
    EXPECT_EQ(c.points[1].name, "pFar");
    EXPECT_EQ(c.points[1].kind, change_kind::moved);
    // a step of one in the last digit of 1E+308 is still a distance: finite
    EXPECT_EQ(c.points[2].name, "pNear");
    EXPECT_EQ(c.points[2].kind, change_kind::moved);
    // The step is about 2E+292. Its square would overflow, so a distance taken as the plain root
    // of the sum of squares would be infinite here.
    EXPECT_TRUE(std::isfinite(distance(*c.points[2].older, *c.points[2].newer)));
    // A 3-4-5 triangle: the squares are far beyond the range of a double, yet the result, 5e307,
    // is well inside it.
    EXPECT_DOUBLE_EQ(distance(position{-3e307, 0, 0}, position{0, 4e307, 0}), 5e307);
}

TEST_F(ChangesTest, ABlockMovedToTheEndCountsOnlyTheBlock)
{
    // 10,000 lines, the first 1,500 moved to the end: 1,500 removed and 1,500 added
    std::string first, rest;
    // Every line is different, so a line can match itself and no other, and the expected counts
    // are exact.
    for (int i = 0; i < 10000; ++i)
        (i < 1500 ? first : rest) += "    MoveL p" + std::to_string(i) + ",v1000,z50,tGun1;\n";
    std::vector<line_change> streamed;
    const auto a = make_backup(dir.path(), "old.zip", Kind::zip, {}, {{"Main.mod", first + rest}});
    const auto b = make_backup(dir.path(), "new.zip", Kind::zip, {}, {{"Main.mod", rest + first}});
    // The fourth argument is the sink that gets the changed lines one at a time. The path is
    // written out here because the fixture's compare does not take one.
    const backup_changes c =
        compare_backups(ABB_backup(a.string(), "zip"), ABB_backup(b.string(), "zip"), default_tolerance_mm,
                        [&](const line_change& line) { streamed.push_back(line); });
    ASSERT_EQ(c.modules.size(), 1u);
    // The smallest difference keeps the 8,500 other lines in place. Holding on to the moved block
    // instead would report 8,500 lines on each side.
    EXPECT_EQ(c.modules[0], (module_change{"Main.mod", change_kind::changed, false, 1500, 1500, false}));
    // the lines went to the sink, in order, and are not kept
    EXPECT_TRUE(c.lines.empty());
    ASSERT_EQ(streamed.size(), 3000u);
    EXPECT_EQ(streamed.front(), (line_change{"Main.mod", 1, 1, change_kind::removed, "    MoveL p0,v1000,z50,tGun1;"}));
    // The older text has 10,000 lines, so 10001 means behind its last line: no older line follows
    // the added block.
    EXPECT_EQ(streamed.back(),
              (line_change{"Main.mod", 10001, 10000, change_kind::added, "    MoveL p1499,v1000,z50,tGun1;"}));
}

TEST_F(ChangesTest, PointValuesThatAreNoLiteralCompareAsText)
{
    // The value of p1 differs by a leading blank, which is not a change. p3 has no value on either
    // side and gives no entry.
    const auto c = compare(
        {{"Main.mod", module_text("Main", point("p1", "p0") + point("p2", "p0") + "  VAR robtarget p3;\n", "")}},
        {{"Main.mod", module_text("Main", point("p1", " p0") + point("p2", "pHome") + "  VAR robtarget p3;\n", "")}});
    ASSERT_EQ(c.points.size(), 1u);
    EXPECT_EQ(c.points[0].name, "p2");
    // Without coordinates there is nothing to measure, so a different text counts as changed and
    // not as moved, and the position stays empty.
    EXPECT_EQ(c.points[0].kind, change_kind::changed);
    EXPECT_FALSE(c.points[0].older);
}

TEST_F(ChangesTest, SystemVersionSerialAndOptions)
{
    SystemDesc older;
    older.software = {"Spot Servo", "Collision Avoidance", "World Zones"};
    older.hardware = {"IRB 6700"};
    // Starts as a copy, so the fields set below are the only differences.
    SystemDesc newer = older;
    newer.version = "6.10.02";
    newer.serial = "9999-0000";
    newer.software = {"Spot Servo", "World Zones", "PROFINET"};
    newer.hardware = {"IRB 6700", "Drive Module 2"};
    // Neither side has modules, which is no error: the system data are compared all the same.
    const auto c = compare({}, {}, older, newer);
    // Options are compared by name and not by place: World Zones goes from third to second and is
    // not reported. The version comes before the serial number, then software and hardware, with
    // removed options ahead of added ones.
    const std::vector<system_change> expected = {
        {system_field::version, change_kind::changed, "6.08.01", "6.10.02"},
        {system_field::serial_number, change_kind::changed, "1234-5678", "9999-0000"},
        {system_field::software_option, change_kind::removed, "Collision Avoidance", std::nullopt},
        {system_field::software_option, change_kind::added, std::nullopt, "PROFINET"},
        {system_field::hardware_option, change_kind::added, std::nullopt, "Drive Module 2"},
    };
    EXPECT_EQ(c.system, expected);
}

TEST_F(ChangesTest, TwoRobotsComparedNameTheirNames)
{
    SystemDesc r2;
    r2.robot = "R2";
    // Different robots may be compared. The name becomes one system change, and the equal module
    // still counts as equal.
    const auto c = compare({{"Main.mod", "a\n"}}, {{"Main.mod", "a\n"}}, {}, r2);
    ASSERT_EQ(c.system.size(), 1u);
    EXPECT_EQ(c.system[0], (system_change{system_field::robot_name, change_kind::changed, "R1", "R2"}));
    EXPECT_TRUE(c.modules.empty());
}

TEST_F(ChangesTest, BinaryModulesCompareByTheirBytes)
{
    // The length has to be given: the text holds a zero byte, and without the length the string
    // would end there. The two blobs differ in their fifth byte alone.
    const std::string blob_a("\x01\x02\x00\x7f\x80 secret", 12);
    const std::string blob_b("\x01\x02\x00\x7f\x81 secret", 12);
    const auto c = compare({{"Enc.mod", blob_a}, {"Same.mod", blob_a}, {"ToText.mod", blob_a}},
                           {{"Enc.mod", blob_b}, {"Same.mod", blob_a}, {"ToText.mod", "MODULE T\nENDMODULE\n"}});
    // Unreadable modules have no lines to count, so both numbers are 0. One unreadable side is
    // enough for the binary flag: ToText.mod has it although its newer version is text, and it is
    // marked as decrypted as well. Same.mod has equal bytes and is left out.
    const std::vector<module_change> expected = {
        {"Enc.mod", change_kind::changed, true, 0, 0},
        {"ToText.mod", change_kind::changed, true, 0, 0, false, encryption_change::decrypted}};
    EXPECT_EQ(c.modules, expected);
    EXPECT_TRUE(c.lines.empty());
}

// A module made unreadable (encrypted) in the newer backup, or readable in
// it, is shown as such; what it declares and does is known on one side only,
// so none of it is reported removed or added. Its neighbour still is.
TEST_F(ChangesTest, AModuleThatBecameEncryptedHidesNothingAndInventsNothing)
{
    const std::string blob("\x01\x02\x00\x7f\x80 secret", 12);
    // Holds points, a spot and a zone request. Each would turn up as removed or added if the
    // unreadable side were taken for an empty module.
    const std::string station =
        module_text("Station1", point("p10", target_value(1, 2, 3)) + point("p20", target_value(4, 5, 6)),
                    "    SpotL p10, gun1, 10, 2, vmax, tGun1;\n"
                    "    MoveL_CollReq 41,p20,v100,fine,tGun1;\n");
    const std::string other_old = module_text("Other", point("pGone", target_value(1, 1, 1)), "");
    const std::string other_new = module_text("Other", "", "");
    for (const bool encrypted : {true, false}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "decrypted");
        // The second pass swaps the two sides completely, so pGone goes from removed to added and
        // the module from encrypted to decrypted.
        const auto c = encrypted ? compare({{"Station1.mod", station}, {"Other.mod", other_old}},
                                           {{"Station1.mod", blob}, {"Other.mod", other_new}})
                                 : compare({{"Station1.mod", blob}, {"Other.mod", other_new}},
                                           {{"Station1.mod", station}, {"Other.mod", other_old}});
        ASSERT_EQ(c.modules.size(), 2u);
        // Entry 0 is Other.mod, which comes first by path and has lost or gained its pGone line.
        EXPECT_EQ(c.modules[1],
                  (module_change{"Station1.mod", change_kind::changed, true, 0, 0, false,
                                 encrypted ? encryption_change::encrypted : encryption_change::decrypted}));
        // p10 and p20 of the unreadable module must be missing, while pGone in the readable one
        // must still be found.
        ASSERT_EQ(c.points.size(), 1u);
        EXPECT_EQ(c.points[0].name, "pGone");
        EXPECT_EQ(c.points[0].kind, encrypted ? change_kind::removed : change_kind::added);
        EXPECT_TRUE(c.spots.empty());
        EXPECT_TRUE(c.zones.empty());
    }
}

// What real modules write, read as the rest of the program reads it: TASK and
// LOCAL declarations are points, routine parameters are not, a trailing
// comment names no zone, and 9E+9 is the 9E+09 of an unused axis.
TEST_F(ChangesTest, RealModuleLines)
{
    // the five kinds of declaration at `x`, a point with the unused axes as
    // given, and a request and clearance of zone 41 with their comments
    auto station = [](double x, const std::string& axes, const std::string& routine, const std::string& request_end,
                      const std::string& clearance_end) {
        std::string text = "MODULE Station1(NOSTEPIN)\n";
        for (const char* declaration :
             {"TASK PERS robtarget pTaskPers", "LOCAL PERS robtarget pLocalPers", "LOCAL CONST robtarget pLocalConst",
              "LOCAL VAR robtarget pLocalVar", "TASK VAR robtarget pTaskVar"})
            text += "  " + std::string(declaration) + ":=" + target_value(x, 0, 0) + ";\n";
        std::string with_axes = target_value(1, 2, 3);
        // The search finds the start of the axes group and cuts off everything from there, both
        // closing brackets included. The new axes text brings its own inner bracket, so a single
        // one is added to close the whole value.
        with_axes.replace(with_axes.rfind("[9E+09"), std::string::npos, axes + "]");
        return text + "  CONST robtarget pAxes:=" + with_axes + ";\n" + routine +
               "    MoveL_CollReq 41,p1,v100,fine,tGun1;" + request_end + "\n" +
               "    MoveL_CollClr 41,p1,v100,fine,tGun1;" + clearance_end + "\n  ENDPROC\nENDMODULE\n";
    };
    // the newer routine takes two targets, on lines of their own
    const std::string old_text = station(1000, "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]", "  PROC pWeld()\n", "", "");
    // The newer side moves the five points from 1000 to 2100, writes the unused axes as 9E+9,
    // spreads the header over three lines and puts a zone number into the comments. Only the moves
    // may be reported as changes of points or zones.
    const std::string new_text = station(2100, "[9E+9,9E+9,9E+9,9E+9,9E+9,9E+9]",
                                         "  PROC pWeld(\n    VAR robtarget arcStart,\n    VAR robtarget trans)\n",
                                         " ! old: \\Coll_B:=43", "  ! old: \\Coll_B:=43 removed");
    const auto c = compare({{"Station1.mod", old_text}}, {{"Station1.mod", new_text}});
    std::vector<std::string> moved;
    for (const point_change& p : c.points) {
        EXPECT_EQ(p.module, "Station1");
        EXPECT_EQ(p.kind, change_kind::moved) << p.name;
        moved.push_back(p.name);
    }
    // arcStart and trans are parameters and must not appear as points. pAxes must not appear
    // either: ABB_robtarget reads 9e+9 as a number and 9E+09 as the marker, but the comparison has
    // to treat them as the same unused axis.
    EXPECT_EQ(moved, (std::vector<std::string>{"pLocalConst", "pLocalPers", "pLocalVar", "pTaskPers", "pTaskVar"}));
    // Zone 43 stands in a comment, and the routine is still pWeld although its header ends two
    // lines later, so both instructions find their match.
    EXPECT_TRUE(c.zones.empty());
}

// A routine header written again with the same name ("PROC rMain (num
// nMode)" became "PROC rMain(num nMode) ! station 1") changes its line only:
// its zone instructions stay matched, and the changed lines name rMain.
TEST_F(ChangesTest, RoutineHeaderRewrittenKeepsItsProcedure)
{
    const auto station = [](const std::string& header, const std::string& body) {
        return "MODULE Station1(NOSTEPIN)\n" + header + "\n    MoveL_CollReq 41,p1,v100,fine,tGun1;\n" + body +
               "\n    MoveL_CollClr 41,p1,v100,fine,tGun1;\n  ENDPROC\nENDMODULE\n";
    };
    const auto c = compare({{"Station1.mod", station("  PROC rMain (num nMode)", "    a;")}},
                           {{"Station1.mod", station("  PROC rMain(num nMode) ! station 1", "    b;")}});
    EXPECT_TRUE(c.zones.empty());
    const std::vector<line_change> expected = {
        {"Station1.mod", 2, 2, change_kind::removed, "  PROC rMain (num nMode)", "rMain"},
        {"Station1.mod", 3, 2, change_kind::added, "  PROC rMain(num nMode) ! station 1", "rMain"},
        {"Station1.mod", 4, 4, change_kind::removed, "    a;", "rMain"},
        {"Station1.mod", 5, 4, change_kind::added, "    b;", "rMain"},
    };
    EXPECT_EQ(c.lines, expected);
}

TEST_F(ChangesTest, SameContentInAnyContainerIsNoChange)
{
    // Covers a point, a spot, a request for two zones, a subfolder and CR LF line ends, so that
    // each list of the result could show a false change.
    const std::vector<Module> modules = {
        {"Main.mod", module_text("Main", point("p1", target_value(1, 2, 3)),
                                 "    SpotL p1, gun1, 117, 2, vmax, tGun1;\n"
                                 "    MoveL_CollReq 12\\Coll_B:=14,p1,vmax,z50,tGun1;\n")},
        {"sub/Other.mod", "MODULE Other\r\nENDMODULE\r\n"}};
    const struct {
        Kind older, newer;
    } cases[] = {{Kind::zip, Kind::folder}, {Kind::folder, Kind::zip}, {Kind::tar, Kind::zip}, {Kind::zip, Kind::zip}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(kind_name(k.older)) + " against " + kind_name(k.newer));
        // A folder of its own for each pass: a and b are a file in one pass and a folder in
        // another, and the two cannot share a name.
        TempDir here;
        const auto a = make_backup(here.path(), "a", k.older, {}, modules);
        const auto b = make_backup(here.path(), "b", k.newer, {}, modules);
        EXPECT_TRUE(no_changes(
            compare_backups(ABB_backup(a.string(), kind_name(k.older)), ABB_backup(b.string(), kind_name(k.newer)))));
    }
}

TEST_F(ChangesTest, LineEndsAloneAreNoChange)
{
    // The bytes of the two modules differ on every line. The module must not even be listed as
    // changed, so the line ends have to be dropped before the texts are compared.
    const auto c = compare({{"Main.mod", "MODULE Main\r\n  x;\r\nENDMODULE\r\n"}},
                           {{"Main.mod", "MODULE Main\n  x;\nENDMODULE\n"}});
    EXPECT_TRUE(no_changes(c));
}

TEST_F(ChangesTest, SpotsAddedRemovedAndMoved)
{
    const std::string spots_old = "    SpotL s1, gun1, 1, 2, vmax, tGun1;\n"
                                  "    SpotL s2, gun1, 2, 2, vmax, tGun1;\n"
                                  "    SpotL s3, gun1, 3, 2, vmax, tGun1;\n";
    const std::string spots_new = "    SpotL S1, gun1, 1, 2, vmax, tGun1;\n"
                                  "    SpotL s2, gun1, 2, 2, vmax, tGun1;\n"
                                  "    SpotL s4, gun1, 4, 2, vmax, tGun1;\n";
    const std::string decl_old =
        point("s1", target_value(0, 0, 0)) + point("s2", target_value(0, 0, 0)) + point("s3", target_value(0, 0, 0));
    // s1 moves by 5 mm and s2 by 0.2 mm, so with the tolerance of 0.5 only s1 counts as moved.
    // Spots take their position from the point they name.
    const std::string decl_new =
        point("s1", target_value(0, 0, 5)) + point("s2", target_value(0, 0, 0.2)) + point("s4", target_value(0, 0, 0));
    const auto c = compare({{"Main.mod", module_text("Main", decl_old, spots_old)}},
                           {{"Main.mod", module_text("Main", decl_new, spots_new)}});
    // Ordered by name: S1 in its newer spelling, then s3, then s4.
    ASSERT_EQ(c.spots.size(), 3u);
    EXPECT_EQ(c.spots[0].spot, "S1");
    EXPECT_EQ(c.spots[0].kind, change_kind::moved);
    EXPECT_EQ(c.spots[0].procedure, "Weld");
    EXPECT_EQ(c.spots[0].older_line, 6);
    EXPECT_EQ(c.spots[0].newer_line, 6);
    ASSERT_TRUE(c.spots[0].newer);
    EXPECT_EQ(c.spots[0].newer->z, 5);
    EXPECT_EQ(c.spots[1].spot, "s3");
    EXPECT_EQ(c.spots[1].kind, change_kind::removed);
    EXPECT_EQ(c.spots[1].older_line, 8);
    EXPECT_FALSE(c.spots[1].newer_line);
    EXPECT_EQ(c.spots[2].spot, "s4");
    EXPECT_EQ(c.spots[2].kind, change_kind::added);
}

TEST_F(ChangesTest, CollisionInstructionsAddedAndRemoved)
{
    const std::string old_body = "    MoveL_CollReq 12\\Coll_B:=14,p1,vmax,z50,tGun1;\n"
                                 "    MoveJ_CollClr 12,p2,vmax,fine,tGun1;\n"
                                 "    MoveJ_CollClr 12,p3,vmax,fine,tGun1;\n";
    // the request now names other zones; one of two equal clearances is gone, another comes
    const std::string new_body = "    movel_collreq 12\\Coll_B:=15,p1,vmax,z50,tGun1;\n"
                                 "    MoveJ_CollClr 12,pX,v100,fine,tGun1;\n"
                                 "    MoveJ_CollClr 7,p3,vmax,fine,tGun1;\n";
    const auto c =
        compare({{"Main.mod", module_text("Main", "", old_body)}}, {{"Main.mod", module_text("Main", "", new_body)}});
    const std::vector<zone_change> expected = {
        {"Main", "Weld", "clr", {12}, change_kind::removed, 5, std::nullopt},
        {"Main", "Weld", "clr", {7}, change_kind::added, std::nullopt, 5},
        {"Main", "Weld", "req", {12, 14}, change_kind::removed, 3, std::nullopt},
        {"Main", "Weld", "req", {12, 15}, change_kind::added, std::nullopt, 3},
    };
    EXPECT_EQ(c.zones, expected);
}

TEST_F(ChangesTest, ANamedZoneFailsNamingBackupMemberAndLine)
{
    try {
        // A zone given by name cannot be compared by number, so the whole comparison fails and no
        // partial result comes back.
        compare({{"Main.mod", "MODULE Main\n"}}, {{"Main.mod", "MODULE Main\n  MoveL_CollReq nZone,p1,v,z,t;\n"}});
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message gives the member's full path inside the backup, while the change lists name
        // a module by its path below PROGMOD.
        EXPECT_STREQ(e.what(), "new.ext: RAPID/TASK1/PROGMOD/Main.mod:2: zone \"nZone\" is not a whole number");
    }
}

} // namespace
} // namespace ruvex::test

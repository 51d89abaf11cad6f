/*
 * Writes small robot backups into a temporary directory, scans them for collision zones, data
 * declarations and weld spots, and compares the records with lists written out by hand. Tests on
 * the first fixture run three times, on a zip, a tar and a folder. The member order may differ
 * between these, so a test with records from several modules sorts them or derives its expectation
 * from the member list. Scans of a whole robot are also checked against the scans of its single
 * files. The second fixture puts several backups side by side and checks what a selection of them
 * collects, in which order and from which source.
 */
#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "backup/abb_robtarget.h"
#include "error_text.h"
#include "platform/error.h"
#include "platform/testing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruvex {

// readable failures
void PrintTo(const rekord_spotu& s, std::ostream* os)
{
    *os << s.module << "/" << s.procedure << ":" << s.line << " " << s.spot_name << " = " << s.value.value_or("(none)")
        << " | " << s.gun << " | " << s.identifier << " | " << s.opening << " | " << s.speed << " | " << s.tool << " | "
        << s.workobject.value_or("(none)") << " | " << s.instruction;
}

// The PrintTo overloads stand in ruvex and not in the unnamed namespace below, because GoogleTest
// finds them by argument-dependent lookup, which would pass over an overload hidden there.
void PrintTo(const rekord_antykolizji& r, std::ostream* os)
{
    *os << r.nazwa_robota.value_or("(none)") << " " << r.module << "/" << r.procedure << ":" << r.line << " " << r.kind
        << " " << r.zone;
}

namespace {

namespace fs = std::filesystem;
using test::Kind;

// Records carry a target's value as the text of the module, so the tests compare this literal
// character by character; reformatting a number here changes both the input and the expectation.
const std::string robtarget_value = "[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                                    "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";

// The x tells declarations apart: a test that gives each target its own number can read from a
// record which declaration the value came from. value_with_x(2) starts with "[[2,0,0],".
std::string value_with_x(int x)
{
    return "[[" + std::to_string(x) + ",0,0],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
}

// Lines joined with CR LF, as the controller writes them.
std::string lines(const std::vector<std::string>& text)
{
    // The last line gets its CR LF too. An element's index plus one is its line number in the
    // records, so empty strings matter as much as the others, and no expected text may end in a
    // CR.
    std::string out;
    for (const std::string& line : text)
        out += line + "\r\n";
    return out;
}

// The length is given because the second byte is a NUL, at which a string built from the bare
// literal would end. It counts 4 control bytes and the 10 characters of " encrypted"; change it
// together with the text.
const std::string encrypted = std::string("\x01\x00\x7f\x02 encrypted", 14);

class ExtractScanTest : public ::testing::TestWithParam<Kind> {
protected:
    // Names the backup inside the temporary directory. The scans begin their error messages with
    // this name, so it also serves as the expected prefix: "R1.zip", "R1.tar" or plain "R1" for a
    // folder.
    std::string entry(const std::string& robot = "R1") const
    {
        switch (GetParam()) {
        case Kind::zip: return robot + ".zip";
        case Kind::tar: return robot + ".tar";
        case Kind::folder: return robot;
        }
        // Not reached for the three kinds above; it gives the function a result on the path after
        // the switch.
        return "";
    }

    // A member path as this kind of backup lists it.
    std::string member(const std::string& path) const
    {
        // Archives list their members with slashes, a folder with backslashes on whatever platform
        // the test runs: "RAPID/TASK1/PROGMOD/A.mod" becomes "RAPID\TASK1\PROGMOD\A.mod" for a
        // folder only.
        std::string out = path;
        if (GetParam() == Kind::folder)
            std::replace(out.begin(), out.end(), '/', '\\');
        return out;
    }

    // Serves both as the argument of the scans of one file and as the member path expected in
    // messages and lists, so the two have to agree in their separators.
    std::string module(const std::string& file) const { return member("RAPID/TASK1/PROGMOD/" + file); }

    // Member paths are passed with slashes for all three kinds; only what is read back differs.
    // The entry is named after the robot in `desc`, or R1 if it has none, so two calls for the
    // same robot in one test would aim at the same path.
    ABB_backup make(const std::vector<test::Entry>& members, const test::SystemDesc& desc = {})
    {
        const fs::path path =
            test::make_backup_with(dir_.path(), entry(desc.robot.value_or("R1")), GetParam(), desc, members);
        return ABB_backup(path.string(), test::kind_name(GetParam()));
    }

    // The program modules of `b` in member-list order.
    static std::vector<std::string> modules_of(const ABB_backup& b)
    {
        // Goes by the path alone and therefore also returns a module whose content can't be read,
        // such as Enc.mod in the tests below. Callers that scan the result file by file have to
        // leave such a module out themselves.
        std::vector<std::string> out;
        for (const std::string& m : b._lista_plikow)
            if (ABB_backup::is_program_module(m))
                out.push_back(m);
        return out;
    }

    // Builds the reference for a scan of the whole robot: the records of the single files,
    // appended in member order. Comparing with it checks the order without assuming which module
    // the container lists first.
    template <typename Record, typename PerFile>
    static std::vector<Record> joined(const ABB_backup& b, PerFile per_file)
    {
        std::vector<Record> out;
        for (const std::string& m : modules_of(b)) {
            const std::vector<Record> part = per_file(m);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // A member of the fixture, so the directory outlives the backups that the test bodies hold as
    // local objects.
    test::TempDir dir_;
};

// The kind's name becomes the end of the test name. GoogleTest accepts only letters, digits and
// underscores there and needs the names to differ, which a new Kind has to respect.
INSTANTIATE_TEST_SUITE_P(Kinds, ExtractScanTest, ::testing::Values(Kind::zip, Kind::tar, Kind::folder),
                         [](const auto& param_info) { return std::string(test::kind_name(param_info.param)); });

TEST_P(ExtractScanTest, CollisionRecordsCarryTheRecordHead)
{
    ABB_backup b = make({{"RAPID/TASK1/PROGMOD/Prog_R1.mod",
                          lines({"MODULE Prog_R1", "  ! MoveL_CollReq 3,p10,vmax,fine,tGun1;", "PROC rWeld1()",
                                 "  MoveL_CollReq 12\\Coll_B:=14,pApproach,vmax,z50,tGun1\\WObj:=wFix;", "",
                                 "\tmovej_collclr 12,pHome,vmax,fine,tGun1;", "ENDPROC",
                                 "MoveL_CollClr 5,p1,v100,fine,tGun1; ! home", "ENDMODULE"})}});
    const std::vector<rekord_antykolizji> expected = {
        {"R1", "Prog_R1", "rWeld1", 4, "req", 12},
        {"R1", "Prog_R1", "rWeld1", 4, "req", 14},
        {"R1", "Prog_R1", "rWeld1", 6, "clr", 12},
        {"R1", "Prog_R1", "", 8, "clr", 5},
    };
    EXPECT_EQ(b.lista_antykolizji_w_pliku(module("Prog_R1.mod")), expected);
    EXPECT_EQ(b.lista_antykolizji_w_robocie(), expected);
}

// Routine headers as real modules write them: the records of the collision
// list and the spot list name the procedure alone ("PROC rMain (num nMode)"
// once gave "rMain "). A TRAP names none.
TEST_P(ExtractScanTest, RoutineHeadersOfTheRealShapeNameTheProcedureAlone)
{
    // Each header shape is followed by an instruction with its own zone or spot number, so a wrong
    // procedure name can be traced to its header: 41 req for the header with a parameter, 41 clr
    // for the one spread over three lines, 42 for the TRAP, 43 for LOCAL PROC.
    ABB_backup b =
        make({{"RAPID/TASK1/PROGMOD/Station1.mod", lines({"MODULE Station1(NOSTEPIN)",
                                                          "  CONST robtarget spt1_A:=" + robtarget_value + ";",
                                                          "  PROC rMain (num nMode)",
                                                          "    MoveL_CollReq 41,p1,v100,fine,tGun1;",
                                                          "    SpotL spt1_A, gun1, 1, 2, vmax, tGun1;",
                                                          "  ENDPROC",
                                                          "  PROC pWeld(",
                                                          "      VAR robtarget arcStart,",
                                                          "      VAR robtarget trans)",
                                                          "    MoveL_CollClr 41,p1,v100,fine,tGun1;",
                                                          "  ENDPROC",
                                                          "  TRAP tStop ! comment",
                                                          "    MoveL_CollClr 42,p1,v100,fine,tGun1;",
                                                          "  ENDTRAP",
                                                          "  LOCAL PROC pLocal()",
                                                          "    MoveL_CollReq 43,p1,v100,fine,tGun1;",
                                                          "  ENDPROC",
                                                          "  PROC pService ! no parameters",
                                                          "    SpotL spt1_A, gun1, 2, 2, vmax, tGun1;",
                                                          "  ENDPROC",
                                                          "ENDMODULE"})}});
    std::vector<std::string> zones, spots;
    for (const rekord_antykolizji& r : b.lista_antykolizji_w_robocie())
        zones.push_back(r.procedure + " " + r.kind + " " + std::to_string(r.zone));
    for (const rekord_spotu& r : b.lista_spotow_w_robocie())
        spots.push_back(r.procedure + " " + r.identifier);
    // The blank in front of "clr 42" is the separator after an empty procedure name. It shows that
    // the TRAP gives no name and also that pWeld doesn't last beyond its ENDPROC.
    EXPECT_EQ(zones, (std::vector<std::string>{"rMain req 41", "pWeld clr 41", " clr 42", "pLocal req 43"}));
    EXPECT_EQ(spots, (std::vector<std::string>{"rMain 1", "pService 2"}));
}

// RobotWare 7 and today's editors write UTF-8, here with a byte-order mark and
// Korean comments ("용접 점" holds 0x90, undefined in code page 1252); the
// others are code page 1250 and UTF-8 without a mark. All read, module names
// and all, beside each other under RUVEX_ANSI_CODEPAGE=1250.
TEST_P(ExtractScanTest, Utf8AndCodePageModulesInOneBackup)
{
    // The file names differ from the names after MODULE, and the records must carry the latter. In
    // Old.mod the byte 0xB9 has no lead byte before it, so it isn't valid UTF-8 and the module can
    // only be read through the code page.
    ABB_backup b = make({
        {"RAPID/TASK1/PROGMOD/General.mod",
         "\xEF\xBB\xBF" +
             lines({"MODULE GeneralModule(NOSTEPIN)", "  ! \xEC\x9A\xA9\xEC\xA0\x91 \xEC\xA0\x90", "  PROC pWeld()",
                    "    MoveL_CollReq 7,p1,v100,fine,tGun1; ! \xEC\xA0\x90 7", "  ENDPROC", "ENDMODULE"})},
        {"RAPID/TASK1/PROGMOD/Old.mod", lines({"MODULE OldModule", "  PROC pOld()", "    ! spawanie \xB9",
                                               "    MoveL_CollClr 7,p1,v100,fine,tGun1;", "  ENDPROC", "ENDMODULE"})},
        // UTF-8 without a mark ("spawanie ą")
        {"RAPID/TASK1/PROGMOD/New.mod", lines({"MODULE NewModule", "  PROC pNew()", "    ! spawanie \xC4\x85",
                                               "    MoveL_CollReq 8,p1,v100,fine,tGun1;", "  ENDPROC", "ENDMODULE"})},
    });
    // The variable belongs to the whole process, so it is set only around the scan and removed
    // before the results are compared; left in place it would reach the tests that run later.
    platform::testing::set_environment("RUVEX_ANSI_CODEPAGE", "1250");
    std::vector<rekord_antykolizji> records;
    // EXPECT_NO_THROW catches what the scan throws and lets the test go on, so the variable is
    // removed even after a failure. A bare call would leave the test body with it still set.
    EXPECT_NO_THROW(records = b.lista_antykolizji_w_robocie());
    platform::testing::unset_environment("RUVEX_ANSI_CODEPAGE");
    // The three modules come in the order of the container's member list; sorting by module name,
    // which differs in all three, makes one expected list fit the zip, the tar and the folder.
    std::sort(records.begin(), records.end(), [](const auto& x, const auto& y) { return x.module < y.module; });
    const std::vector<rekord_antykolizji> expected = {{"R1", "GeneralModule", "pWeld", 4, "req", 7},
                                                      {"R1", "NewModule", "pNew", 4, "req", 8},
                                                      {"R1", "OldModule", "pOld", 4, "clr", 7}};
    EXPECT_EQ(records, expected);
}

TEST_P(ExtractScanTest, CollisionRecordsFollowTheMemberListAndSkipOtherMembers)
{
    // Zones 90 and 91 mark members that must not be scanned, a system module and a module of
    // another task. A.mod and B.mod give 1 and 2, where B.mod shows that a subfolder of PROGMOD
    // still counts.
    ABB_backup b = make({
        {"RAPID/TASK1/PROGMOD/A.mod", lines({"MODULE A", "MoveL_CollReq 1,p1,v100,fine,t1;", "ENDMODULE"})},
        {"RAPID/TASK1/SYSMOD/user.sys", lines({"MODULE user", "MoveL_CollReq 90,p1,v100,fine,t1;"})},
        {"RAPID/TASK2/PROGMOD/Main.mod", lines({"MoveL_CollReq 91,p1,v100,fine,t1;"})},
        {"RAPID/TASK1/PROGMOD/sub/B.mod", lines({"MODULE B", "", "MoveJ_CollClr 2,p1,v100,fine,t1;"})},
        {"RAPID/TASK1/PROGMOD/Enc.mod", encrypted},
    });
    // The order is checked against the member list first; the zones are sorted afterwards only to
    // show which modules took part.
    const auto all = b.lista_antykolizji_w_robocie();
    EXPECT_EQ(all, joined<rekord_antykolizji>(b, [&](const std::string& m) {
                  return m.ends_with("Enc.mod") ? std::vector<rekord_antykolizji>{} : b.lista_antykolizji_w_pliku(m);
              }));
    std::vector<int> zones;
    for (const auto& r : all)
        zones.push_back(r.zone);
    std::sort(zones.begin(), zones.end());
    EXPECT_EQ(zones, (std::vector<int>{1, 2}));
    // An unreadable module doesn't end the scan of the robot. It is noted here under its member
    // path, and the records of the other modules are still returned.
    EXPECT_EQ(b._passed_over_modules, std::vector<std::string>{module("Enc.mod")});
}

TEST_P(ExtractScanTest, NamedZoneEndsTheScanNamingBackupMemberAndLine)
{
    ABB_backup b =
        make({{"RAPID/TASK1/PROGMOD/Main.mod",
               lines({"MODULE Main", "MoveL_CollReq 1,p1,v100,fine,t1;", "MoveL_CollReq nZone,p1,v100,fine,t1;"})}});
    // The parts are the entry, the member path with the separators of its kind, and the line, for
    // example "R1.zip: RAPID/TASK1/PROGMOD/Main.mod:3: ..." for the zip.
    const std::string message = entry() + ": " + module("Main.mod") + ":3: zone \"nZone\" is not a whole number";
    EXPECT_EQ(test::error_text<Error>([&] { b.lista_antykolizji_w_pliku(module("Main.mod")); }), message);
    EXPECT_EQ(test::error_text<Error>([&] { b.lista_antykolizji_w_robocie(); }), message);
}

// The data list keeps a line's text but drops the indentation and a leading LOCAL or TASK. The
// three lists by type are narrower: they hold only declarations of their own type, split into
// storage word, name and value. pSys is missing from all results because it stands in a system
// module.
TEST_P(ExtractScanTest, DataLinesAndTheThreeDeclarationLists)
{
    const std::string wobj = "[FALSE,TRUE,\"\",[[0,0,0],[1,0,0,0]],[[0,0,0],[1,0,0,0]]]";
    ABB_backup b = make({
        {"RAPID/TASK1/PROGMOD/Station1.mod",
         lines({"MODULE Station1", "CONST robtarget p10:=" + robtarget_value + ";",
                "  LOCAL PERS tooldata tGun1:=[TRUE,[[0,0,200],[1,0,0,0]]];", "TASK PERS wobjdata wTask:=" + wobj + ";",
                "PERS wobjdata wFix:=" + wobj + ";", "VAR num nCount:=0;", "PROC Weld1()", "\tVAR robtarget pTemp;",
                "  varCount:=varCount+1;", "ENDPROC", "ENDMODULE"})},
        {"RAPID/TASK1/SYSMOD/user.sys", lines({"MODULE user", "CONST robtarget pSys:=" + robtarget_value + ";"})},
    });
    const std::vector<rekord_danych> data = {
        {"R1", "Station1", "", 2, "CONST robtarget p10:=" + robtarget_value + ";"},
        {"R1", "Station1", "", 3, "PERS tooldata tGun1:=[TRUE,[[0,0,200],[1,0,0,0]]];"},
        {"R1", "Station1", "", 4, "PERS wobjdata wTask:=" + wobj + ";"},
        {"R1", "Station1", "", 5, "PERS wobjdata wFix:=" + wobj + ";"},
        {"R1", "Station1", "", 6, "VAR num nCount:=0;"},
        {"R1", "Station1", "Weld1", 8, "VAR robtarget pTemp;"},
        {"R1", "Station1", "Weld1", 9, "varCount:=varCount+1;"},
    };
    EXPECT_EQ(b.lista_danych_w_pliku(module("Station1.mod")), data);
    EXPECT_EQ(b.lista_danych_w_robocie(), data);
    // The storage word comes out in lower case, and the value without the closing semicolon. A
    // declaration with no value, like pTemp, gives nullopt and not an empty string.
    EXPECT_EQ(b.lista_robtargetow_w_robocie(),
              (std::vector<rekord_deklaracji>{{"R1", "Station1", "", "const", "p10", robtarget_value},
                                              {"R1", "Station1", "Weld1", "var", "pTemp", std::nullopt}}));
    EXPECT_EQ(b.lista_tooli_w_robocie(), (std::vector<rekord_deklaracji>{
                                             {"R1", "Station1", "", "pers", "tGun1", "[TRUE,[[0,0,200],[1,0,0,0]]]"}}));
    EXPECT_EQ(b.lista_workobjektow_w_robocie(),
              (std::vector<rekord_deklaracji>{{"R1", "Station1", "", "pers", "wTask", wobj},
                                              {"R1", "Station1", "", "pers", "wFix", wobj}}));
}

// Real modules declare targets with TASK and LOCAL in front of the storage
// word, and spread routine headers over several lines; the parameters there
// are no declarations, and the header's routine is still the procedure.
TEST_P(ExtractScanTest, DeclarationPrefixesAndMultiLineParameterLists)
{
    // The x of a declaration equals the number of the spot that uses it, from pTaskPers with 1 to
    // pTaskVar with 5. The parameters arcStart, trans and pBase look like declarations on their
    // own lines, so they would show up in the list if the scan lost track of the open parenthesis.
    ABB_backup b = make(
        {{"RAPID/TASK1/PROGMOD/Station1.mod", lines({"MODULE Station1(NOSTEPIN)",
                                                     "  TASK PERS robtarget pTaskPers:=" + value_with_x(1) + ";",
                                                     "  LOCAL PERS robtarget pLocalPers:=" + value_with_x(2) + ";",
                                                     "  LOCAL CONST robtarget pLocalConst:=" + value_with_x(3) + ";",
                                                     "  LOCAL VAR robtarget pLocalVar:=" + value_with_x(4) + ";",
                                                     "  TASK VAR robtarget pTaskVar:=" + value_with_x(5) + ";",
                                                     "  PROC pWeld(",
                                                     "    VAR robtarget arcStart,",
                                                     "    VAR robtarget trans)  ! the seam's ends",
                                                     "    VAR robtarget pHere;",
                                                     "    SpotL pTaskPers, gun1, 1, 2, vmax, tGun1;",
                                                     "    SpotL pLocalPers, gun1, 2, 2, vmax, tGun1;",
                                                     "    SpotL pLocalConst, gun1, 3, 2, vmax, tGun1;",
                                                     "    SpotL pLocalVar, gun1, 4, 2, vmax, tGun1;",
                                                     "    SpotL pTaskVar, gun1, 5, 2, vmax, tGun1;",
                                                     "  ENDPROC",
                                                     "  FUNC robtarget fShift(",
                                                     "    PERS robtarget pBase,",
                                                     "    num nDist)",
                                                     "    RETURN Offs(pBase,0,0,nDist);",
                                                     "  ENDFUNC",
                                                     "ENDMODULE"})}});
    std::vector<std::string> names;
    std::vector<std::string> storage;
    for (const rekord_deklaracji& d : b.lista_robtargetow_w_robocie()) {
        names.push_back(d.name);
        storage.push_back(d.storage);
    }
    // pHere must be there although the parameters before it must not: it follows the closing
    // parenthesis of the header, which has a comment behind it.
    EXPECT_EQ(names,
              (std::vector<std::string>{"pTaskPers", "pLocalPers", "pLocalConst", "pLocalVar", "pTaskVar", "pHere"}));
    EXPECT_EQ(storage, (std::vector<std::string>{"pers", "pers", "const", "var", "var", "var"}));
    const std::vector<rekord_spotu> spots = b.lista_spotow_w_robocie();
    // Stops the test on a wrong count, since the rule that ties index to value below holds for
    // just these five spots.
    ASSERT_EQ(spots.size(), 5u);
    for (std::size_t i = 0; i < spots.size(); ++i) {
        SCOPED_TRACE(spots[i].spot_name);
        EXPECT_EQ(spots[i].module, "Station1");
        EXPECT_EQ(spots[i].procedure, "pWeld");
        // spots[0] uses pTaskPers, declared with x = 1, and spots[4] uses pTaskVar with x = 5,
        // hence the index plus one.
        EXPECT_EQ(spots[i].value, value_with_x(static_cast<int>(i) + 1));
    }
}

// Equal names aren't merged in the robtarget list. The expected module at each position is read
// from the member list, since either file may come first.
TEST_P(ExtractScanTest, SameNameInTwoModulesGivesTwoRecordsInMemberOrder)
{
    ABB_backup b = make({
        {"RAPID/TASK1/PROGMOD/A.mod", lines({"MODULE A", "CONST robtarget p10:=" + value_with_x(1) + ";"})},
        {"RAPID/TASK1/PROGMOD/B.mod", lines({"MODULE B", "CONST robtarget p10:=" + value_with_x(2) + ";"})},
    });
    const auto list = b.lista_robtargetow_w_robocie();
    // The lines below index the list directly, so a wrong count has to end the test here.
    ASSERT_EQ(list.size(), 2u);
    const auto mods = modules_of(b);
    EXPECT_EQ(list[0].module, mods[0].ends_with("A.mod") ? "A" : "B");
    EXPECT_EQ(list[1].module, mods[1].ends_with("A.mod") ? "A" : "B");
}

TEST_P(ExtractScanTest, SpotOfTheWorkedExample)
{
    std::vector<std::string> text(45, "");
    text[0] = "MODULE Station1";
    text[11] = "CONST robtarget spt117_A:=" + robtarget_value + ";";
    text[30] = "PROC Weld1()";
    text[39] = "    SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;";
    // The target is found whatever its case, yet the record keeps the spelling used here. The
    // blanks and the tab at the end are cut from the instruction text, the comment is kept.
    text[40] = "\tspotl spt117_a, gun1, 118, 2, vmax, tGun1; ! second pass \t ";
    text[41] = "ENDPROC";
    text[42] = "SpotL pMissing, gun1, 119, 2, vmax, tGun1;";
    text[44] = "ENDMODULE";
    ABB_backup b = make({{"RAPID/TASK1/PROGMOD/Station1.mod", lines(text)}});

    const std::vector<rekord_spotu> expected = {
        {"R1", "Station1", "Weld1", 40, "spt117_A", robtarget_value, "gun1", "117", "2", "vmax", "tGun1", "wobjFix",
         "SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;"},
        {"R1", "Station1", "Weld1", 41, "spt117_a", robtarget_value, "gun1", "118", "2", "vmax", "tGun1", std::nullopt,
         "spotl spt117_a, gun1, 118, 2, vmax, tGun1; ! second pass"},
        {"R1", "Station1", "", 43, "pMissing", std::nullopt, "gun1", "119", "2", "vmax", "tGun1", std::nullopt,
         "SpotL pMissing, gun1, 119, 2, vmax, tGun1;"},
    };
    EXPECT_EQ(b.lista_spotow_w_pliku(module("Station1.mod")), expected);
    EXPECT_EQ(b.lista_spotow_w_robocie(), expected);

    // Gives the same spots paired with the member they were read from, which spot_target needs to
    // name the place in its message.
    const auto with_files = b.spots_with_members();
    ASSERT_EQ(with_files.size(), 3u);
    for (const auto& [plik, spot] : with_files)
        EXPECT_EQ(plik, module("Station1.mod"));

    // Turns the recorded literal into numbers: 2749.04 is the first number of robtarget_value, and
    // the external axis is compared with a component made from the text "9E+09".
    const ABB_robtarget r = spot_target(b.entry_name(), with_files[0].first, with_files[0].second);
    EXPECT_EQ(r._x, robtarget_component(2749.04));
    EXPECT_EQ(r._eax_f, robtarget_component(std::string("9E+09")));
    EXPECT_EQ(test::error_text<Error>([&] { spot_target(b.entry_name(), with_files[2].first, with_files[2].second); }),
              entry() + ": " + module("Station1.mod") +
                  ":43: spot \"pMissing\": target has no robtarget value in the program modules");
}

// A spot takes its value from the first declaration of the name in the program modules, in member
// order and regardless of case. That declaration decides even if it has no value, and declarations
// in system modules or other tasks don't count.
TEST_P(ExtractScanTest, TargetLookupTakesTheFirstDeclarationOfTheName)
{
    // P10 gets x = 2 from the earlier p10 and not 3. pNoValue stays empty because its VAR line
    // comes before the CONST with x = 1. pOther is found in another module despite LOCAL. pSys and
    // pTask2 are declared only outside the program modules searched, and pNone nowhere.
    ABB_backup b = make({
        {"RAPID/TASK1/PROGMOD/Main.mod",
         lines({"MODULE Main", "VAR robtarget pNoValue;", "CONST robtarget pNoValue:=" + value_with_x(1) + ";",
                "CONST robtarget p10 := " + value_with_x(2) + ";", "CONST robtarget P10:=" + value_with_x(3) + ";",
                "PROC rMain()", "  SpotL P10,g,1,2,v,t;", "  SpotL pNoValue,g,2,2,v,t;", "  SpotL pSys,g,3,2,v,t;",
                "  SpotL pTask2,g,4,2,v,t;", "  SpotL pNone,g,5,2,v,t;", "  SpotL pOther,g,6,2,v,t;",
                "  SpotL pTwice,g,7,2,v,t;", "ENDPROC"})},
        {"RAPID/TASK1/SYSMOD/user.sys", lines({"CONST robtarget pSys:=" + value_with_x(4) + ";"})},
        {"RAPID/TASK2/PROGMOD/Main.mod", lines({"CONST robtarget pTask2:=" + value_with_x(5) + ";"})},
        {"RAPID/TASK1/PROGMOD/Other.mod", lines({"LOCAL CONST robtarget pOther:=" + value_with_x(6) + ";",
                                                 "CONST robtarget pTwice:=" + value_with_x(7) + ";"})},
        {"RAPID/TASK1/PROGMOD/Third.mod", lines({"PROC r()", "VAR robtarget pTwice:=" + value_with_x(8) + ";"})},
        {"RAPID/TASK1/PROGMOD/Enc.mod", encrypted},
    });
    const auto mods = modules_of(b);
    // pTwice is declared in both Other.mod and Third.mod, so its value depends on which one the
    // container lists first: x = 7 or x = 8. The result of find_if is dereferenced directly, which
    // requires at least one of the two to be in the member list.
    const bool other_first = std::find_if(mods.begin(), mods.end(), [](const std::string& m) {
                                 return m.ends_with("Other.mod") || m.ends_with("Third.mod");
                             })->ends_with("Other.mod");
    // One value for each spot of Main.mod, in line order; as no other module has spots, this order
    // is the same for all containers. The first value begins with a blank because the text after
    // ":=" is taken as it stands.
    const std::vector<optional_text> expected = {" " + value_with_x(2),
                                                 std::nullopt,
                                                 std::nullopt,
                                                 std::nullopt,
                                                 std::nullopt,
                                                 value_with_x(6),
                                                 value_with_x(other_first ? 7 : 8)};

    const auto spots = b.lista_spotow_w_robocie();
    std::vector<optional_text> values;
    for (const rekord_spotu& s : spots)
        values.push_back(s.value);
    EXPECT_EQ(values, expected);

    // the one-pass scan agrees with a search of the robtarget list for every spot
    const auto robtargets = b.lista_robtargetow_w_robocie();
    for (const rekord_spotu& s : spots) {
        SCOPED_TRACE(s.spot_name);
        optional_text literal;
        for (const rekord_deklaracji& d : robtargets) {
            std::string a = d.name, c = s.spot_name;
            std::transform(a.begin(), a.end(), a.begin(), ::tolower);
            std::transform(c.begin(), c.end(), c.begin(), ::tolower);
            // The search ends at the first match even if that has no value, as for pNoValue. Going
            // on to a later declaration with a value would be a different rule from the one the
            // scan follows.
            if (a == c) {
                literal = d.value;
                break;
            }
        }
        EXPECT_EQ(s.value, literal);
    }
    EXPECT_EQ(spots, joined<rekord_spotu>(b, [&](const std::string& m) {
                  return m.ends_with("Enc.mod") ? std::vector<rekord_spotu>{} : b.lista_spotow_w_pliku(m);
              }));
    // Several scans have run on `b` by now, two of them over the whole robot, and the unreadable
    // module is still listed just once.
    EXPECT_EQ(b._passed_over_modules, std::vector<std::string>{module("Enc.mod")});
}

// Stands for a row of the backup list chosen by the user. Only the entry name, the container kind
// and, if given, the robot name are filled in; the other fields keep their defaults.
rekord_backupu ticked(const std::string& name, const std::string& kind, optional_text robot = std::nullopt)
{
    rekord_backupu r;
    r.entry_name = name;
    r.container = kind;
    r.nazwa_robota = std::move(robot);
    return r;
}

class SelectedRobotsTest : public ::testing::Test {
protected:
    // Writes a backup with a single program module, Main.mod, which is read back as
    // RAPID/TASK1/PROGMOD/Main.mod. Entry name and robot name are separate, so two entries can
    // belong to the same robot.
    fs::path backup(const std::string& name, Kind kind, const std::string& robot, const std::string& text)
    {
        test::SystemDesc desc;
        desc.robot = robot;
        return test::make_backup(dir_.path(), name, kind, desc, {{"Main.mod", text}});
    }

    test::TempDir dir_;
};

// The records follow the order of the selection, not that of the names or of creation: R2 is
// chosen first and comes first. R1 appears under two entries, and both contribute.
TEST_F(SelectedRobotsTest, RecordsFollowTheEntriesWithRobotNamesReadAgain)
{
    backup("R1_new.zip", Kind::zip, "R1", lines({"MODULE A", "MoveL_CollReq 1\\Coll_B:=2,p1,v100,fine,t1;"}));
    backup("R2", Kind::folder, "R2", lines({"MODULE B", "MoveJ_CollClr 3,p1,v100,fine,t1;"}));
    backup("R1_old.tar", Kind::tar, "R1", lines({"MODULE C", "", "MoveJ_CollReq 4,p1,v100,fine,t1;"}));
    // The default description names the robot R1, so the record from R3.zip carries R1. Its
    // Main.mod has no MODULE line, which leaves the module name empty.
    test::make_backup_with(dir_.path(), "R3.zip", Kind::zip, {},
                           {{"RAPID/TASK1/PROGMOD/Enc.mod", encrypted},
                            {"RAPID/TASK1/PROGMOD/Main.mod", lines({"MoveL_CollClr 5,p1,v100,fine,t1;"})}});
    ABB_backups scan(dir_.str());

    // the robot name in a record comes from system.xml, not from the entry
    const std::vector<rekord_backupu> selected = {ticked("R2", "folder", "stale"), ticked("R1_new.zip", "zip"),
                                                  ticked("R1_old.tar", "tar"), ticked("R3.zip", "zip")};
    const std::vector<rekord_antykolizji> expected = {
        {"R2", "B", "", 2, "clr", 3}, {"R1", "A", "", 2, "req", 1}, {"R1", "A", "", 2, "req", 2},
        {"R1", "C", "", 3, "req", 4}, {"R1", "", "", 1, "clr", 5},
    };
    EXPECT_EQ(scan.lista_antykolizji_dla_wybranych_robotow(selected), expected);
    const auto collected = scan.collisions_of_selected_robots(selected);
    EXPECT_EQ(collected.records, expected);
    // Across several backups a member path alone is ambiguous, so the entry name is put in front
    // of it.
    EXPECT_EQ(collected.passed_over_modules, std::vector<std::string>{"R3.zip: RAPID/TASK1/PROGMOD/Enc.mod"});
    // where each run of records was read, for errors about them (a folder's
    // member path is joined with backslashes)
    const std::string main_mod = "RAPID/TASK1/PROGMOD/Main.mod";
    // Each source starts with the index of its first record and holds until the next one begins.
    // R1_new.zip covers records 1 and 2, the two zones of one instruction, so R1_old.tar starts at
    // 3. The unreadable Enc.mod gives no record and therefore no source.
    EXPECT_EQ(collected.sources, (std::vector<record_source>{{0, "R2", "RAPID\\TASK1\\PROGMOD\\Main.mod"},
                                                             {1, "R1_new.zip", main_mod},
                                                             {3, "R1_old.tar", main_mod},
                                                             {4, "R3.zip", main_mod}}));
    // Index 2 lies inside a run and index 4 is the start of one; both have to lead to the source
    // with the greatest start not above the index.
    EXPECT_EQ(source_of(collected.sources, 2)->entry, "R1_new.zip");
    EXPECT_EQ(source_of(collected.sources, 4)->entry, "R3.zip");

    EXPECT_TRUE(scan.lista_antykolizji_dla_wybranych_robotow({}).empty());
    EXPECT_TRUE(scan.collisions_of_selected_robots({}).passed_over_modules.empty());
}

// The error from R2.zip ends the call, and the record already due from R1.zip isn't returned. The
// message names the entry at fault, which a caller with many selected backups couldn't tell
// otherwise.
TEST_F(SelectedRobotsTest, OneNamedZoneEndsTheWholeCollection)
{
    backup("R1.zip", Kind::zip, "R1", lines({"MoveL_CollReq 1,p1,v100,fine,t1;"}));
    backup("R2.zip", Kind::zip, "R2", lines({"MODULE B", "MoveL_CollReq nZone,p1,v100,fine,t1;"}));
    ABB_backups scan(dir_.str());
    EXPECT_EQ(test::error_text<Error>([&] {
                  scan.lista_antykolizji_dla_wybranych_robotow({ticked("R1.zip", "zip"), ticked("R2.zip", "zip")});
              }),
              "R2.zip: RAPID/TASK1/PROGMOD/Main.mod:2: zone \"nZone\" is not a whole number");
}

} // namespace
} // namespace ruvex

/*
 * Checks how single RAPID source lines are sorted into kinds and which member paths count as
 * program modules. Each table row of the first part becomes a test of its own: the line goes
 * through ABB_backup::klucz, and the kind and the remaining text are compared separately. The
 * second part runs its paths through ABB_backup::is_program_module in one loop. The tables also
 * pin down loose matches, such as a keyword that is merely the start of a longer word, so a
 * stricter matcher would fail here.
 */
#include "backup/abb_backup.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ruvex {
namespace {

// An absent kind means the line was not recognised, and its text is then still returned as
// payload. An absent payload is not the same as an empty one: "MODULE" gives an empty name, while
// "ENDMODULE" carries no text at all.
struct ClassifyCase {
    std::string line;
    std::optional<line_kind> kind;
    std::optional<std::string> payload;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing parameter, so it has
// to stay in the namespace of ClassifyCase. Without it the report would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const ClassifyCase& c)
{
    return os << '"' << c.line << '"';
}

class KluczTest : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(KluczTest, ClassifiesLine)
{
    const ClassifyCase& c = GetParam();
    const linia_zkluczowana k = ABB_backup::klucz(c.line);
    EXPECT_EQ(k.kind, c.kind);
    EXPECT_EQ(k.payload, c.payload);
}

using rl = line_kind;

// Prefixes are treated unequally. LOCAL is dropped wherever it begins the line, so "localX := 1;"
// leaves "X := 1;", but TASK goes only in front of a declaration, so "TASK := 1;" stays whole.
// PROC needs a real space after it, and a tab there leaves the line without a kind. VAR needs
// none, which is why "variant:=1;" counts as data.
INSTANTIATE_TEST_SUITE_P(
    Lines, KluczTest,
    ::testing::Values(
        ClassifyCase{"MODULE Prog_R1", rl::module, "Prog_R1"},
        ClassifyCase{"MODULE Prog_R1(SYSMODULE)", rl::module, "Prog_R1"},
        ClassifyCase{"MODULE GeneralModule(NOSTEPIN)", rl::module, "GeneralModule"},
        ClassifyCase{"MODULE CalibData (SYSMODULE, NOSTEPIN) ! tools", rl::module, "CalibData"},
        ClassifyCase{"MODULE Prog_R1 ! main program", rl::module, "Prog_R1"}, ClassifyCase{"MODULE", rl::module, ""},
        ClassifyCase{"  module Prog_R1\r\n", rl::module, "Prog_R1"},
        // the character after the keyword is skipped even when it is no space
        ClassifyCase{"moduleCount := 1;", rl::module, "ount := 1;"},
        // a multi-byte character after the keyword is skipped whole
        ClassifyCase{"MODULE\xC3\xA9X", rl::module, "X"}, ClassifyCase{"ENDMODULE", rl::endmodule, std::nullopt},
        ClassifyCase{"LOCAL PROC rInit()", rl::proc, "rInit"},
        // the name alone, as real headers write it: no blank before the parameters, no comment
        ClassifyCase{"PROC rMain (num nMode)", rl::proc, "rMain"}, ClassifyCase{"PROC rMain", rl::proc, "rMain"},
        ClassifyCase{"  PROC pWeld(\r\n", rl::proc, "pWeld"},
        ClassifyCase{"PROC pService ! no parameters", rl::proc, "pService"},
        ClassifyCase{"PROC rInit() ! first", rl::proc, "rInit"},
        ClassifyCase{"LOCAL PROC pLocal()", rl::proc, "pLocal"},
        // no kind for the other routines: the scans read no procedure name from them
        ClassifyCase{"TRAP tStop ! comment", std::nullopt, "TRAP tStop ! comment"},
        ClassifyCase{"FUNC num fCount()", std::nullopt, "FUNC num fCount()"},
        ClassifyCase{"proc  rMain()\n", rl::proc, "rMain"},
        ClassifyCase{"PROC\trMain()", std::nullopt, "PROC\trMain()"},
        ClassifyCase{"ENDPROC", rl::endproc, std::nullopt}, ClassifyCase{"\tEndProc\r\n", rl::endproc, std::nullopt},
        ClassifyCase{"LOCAL PERS tooldata tGun1:=[...];", rl::data, "PERS tooldata tGun1:=[...];"},
        ClassifyCase{"VAR num nCount:=0;", rl::data, "VAR num nCount:=0;"},
        ClassifyCase{"CONST robtarget p10:=[...];", rl::data, "CONST robtarget p10:=[...];"},
        ClassifyCase{"variant:=1;", rl::data, "variant:=1;"},
        ClassifyCase{"TASK PERS wobjdata wFix:=[...];", rl::data, "PERS wobjdata wFix:=[...];"},
        ClassifyCase{"  TASK VAR robtarget pTemp;", rl::data, "VAR robtarget pTemp;"},
        ClassifyCase{"LOCAL CONST robtarget p1:=[...];", rl::data, "CONST robtarget p1:=[...];"},
        ClassifyCase{"taskCount := taskCount + 1;", std::nullopt, "taskCount := taskCount + 1;"},
        ClassifyCase{"TASK := 1;", std::nullopt, "TASK := 1;"},
        ClassifyCase{"! MoveL_CollReq 3,p10,vmax,fine,tGun1;", rl::comment, std::nullopt},
        ClassifyCase{"MoveL_CollReq 3,p10,vmax,fine,tGun1; ! zone 3", rl::coll,
                     "MoveL_CollReq 3,p10,vmax,fine,tGun1; ! zone 3"},
        ClassifyCase{"  MOVEJ_COLLREQ 1,p1,v100,z10,tool0;", rl::coll, "MOVEJ_COLLREQ 1,p1,v100,z10,tool0;"},
        ClassifyCase{"MoveJ_CollClr 1;", rl::coll, "MoveJ_CollClr 1;"},
        ClassifyCase{"movel_collclr 2;", rl::coll, "movel_collclr 2;"},
        ClassifyCase{"SpotL p20,vmax,gun1,spot1,tGun1;", rl::spot, "SpotL p20,vmax,gun1,spot1,tGun1;"},
        ClassifyCase{"MoveL p10,v100,fine,tool0;", std::nullopt, "MoveL p10,v100,fine,tool0;"},
        ClassifyCase{"FUNC num fCalc()", std::nullopt, "FUNC num fCalc()"}, ClassifyCase{"LOCAL", std::nullopt, ""},
        ClassifyCase{"localX := 1;", std::nullopt, "X := 1;"}, ClassifyCase{"", std::nullopt, ""},
        ClassifyCase{" \t \r\n", std::nullopt, ""},
        // no-break space from code page 1252 is white space too
        ClassifyCase{"\xC2\xA0"
                     "ENDPROC",
                     rl::endproc, std::nullopt}));

struct ModulePathCase {
    std::string path;
    bool selected;
};

TEST(IsProgramModule, SelectsOnlyTask1ProgramModules)
{
    // Letter case is ignored, but the folder prefix has to begin the path, end in a separator and
    // use one kind of separator throughout. So the bare directory entry "RAPID/TASK1/PROGMOD/" is
    // selected, while the same text without its final slash, or with a backslash in the middle, is
    // not.
    const ModulePathCase cases[] = {
        {"RAPID/TASK1/PROGMOD/Main.mod", true},
        {"rapid\\task1\\progmod\\old\\Test.bak", true},
        {"RAPID\\TASK1\\PROGMOD\\Main.mod", true},
        {"RAPID/TASK1/PROGMOD/", true},
        {"RAPID/TASK2/PROGMOD/Main.mod", false},
        {"RAPID/TASK1/SYSMOD/user.sys", false},
        {"RAPID/TASK1/PROGMOD", false},
        {"BACKUP/RAPID/TASK1/PROGMOD/Main.mod", false},
        {"RAPID/TASK1\\PROGMOD/Main.mod", false},
    };
    for (const ModulePathCase& c : cases)
        EXPECT_EQ(ABB_backup::is_program_module(c.path), c.selected) << c.path;
}

} // namespace
} // namespace ruvex

/*
 * Checks the reader that turns RAPID source into a rapid_program: routines, the calls and
 * collision zone instructions in them, and the choices and loops around these. The program is
 * stored as flat arrays that refer to each other by index, so outline and outlines first print it
 * as short text, and most tests compare that text with the expected one. A table of small modules
 * covers the language cases. Further tests feed the reader line by line across two members, check
 * its errors, and read complete backups of the three kinds.
 */
#include "backup/rapid_program.h"

#include "backup/abb_backup.h"
#include "platform/error.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruvex {
namespace {

using test::Kind;

// One routine as a line of text: "main: call pA@3 if@4{@4[req 1@5] @6~[]}",
// a construct's children in braces, a branch's statements in brackets, "~"
// marking the way round an IF without ELSE.
std::string outline(const rapid_program& p, std::uint32_t first, std::uint32_t end)
{
    // Statements lie in one array with a construct directly before its contents. The children of
    // the construct at i are therefore the range from i + 1 up to its end, and the recursion
    // prints just that range.
    std::string t;
    // No step in the loop header: how far to move depends on the statement and is worked out at
    // the bottom of the body.
    for (std::uint32_t i = first; i < end;) {
        const rapid_statement& s = p.statements[i];
        if (!t.empty())
            t += ' ';
        const std::string at = "@" + std::to_string(s.line);
        // For a request or clearance, value and end delimit a range in p.zones, not in
        // p.statements. MoveL_CollReq 2\Coll_B:=3 has two entries there and prints as "2,3".
        auto zones = [&] {
            std::string z;
            for (std::uint32_t k = s.value; k < s.end; ++k)
                z += (k == s.value ? "" : ",") + std::to_string(p.zones[k]);
            return z;
        };
        // The meaning of value follows the kind: an index into p.routines for a call, an index
        // into p.names for an unresolved one, and for a branch a flag that is nonzero on the way
        // round.
        switch (s.kind) {
        case statement_kind::request: t += "req " + zones() + at; break;
        case statement_kind::clearance: t += "clr " + zones() + at; break;
        case statement_kind::call: t += "call " + p.routines[s.value].name + at; break;
        case statement_kind::call_unresolved: t += "unresolved " + p.names[s.value] + at; break;
        case statement_kind::choice: t += "choice" + at + "{" + outline(p, i + 1, s.end) + "}"; break;
        case statement_kind::branch: t += at + (s.value ? "~" : "") + "[" + outline(p, i + 1, s.end) + "]"; break;
        case statement_kind::loop: t += "loop" + at + "{" + outline(p, i + 1, s.end) + "}"; break;
        case statement_kind::return_: t += "return" + at; break;
        case statement_kind::exit_: t += "exit" + at; break;
        case statement_kind::raise_: t += "raise" + at; break;
        }
        // Only these three kinds have an end that points into p.statements. Jumping to the end of
        // a request would use a zone index as a statement index. For "loop@3{req 1@4}" with the
        // loop at i, its end is i + 2, past the request that the recursion has already printed.
        const bool construct =
            s.kind == statement_kind::choice || s.kind == statement_kind::branch || s.kind == statement_kind::loop;
        i = construct ? s.end : i + 1;
    }
    return t;
}

// Gives one string per routine, in the order of p.routines. A routine without statements has first
// equal to end and prints as "pA@10: ", with the space after the colon kept, so expected texts
// need that space too.
std::vector<std::string> outlines(const rapid_program& p)
{
    std::vector<std::string> t;
    for (const rapid_routine& r : p.routines) {
        const char* kind = r.kind == routine_kind::proc ? "" : r.kind == routine_kind::func ? "func " : "trap ";
        t.push_back(kind + r.name + "@" + std::to_string(r.line) + ": " + outline(p, r.first, r.end));
    }
    return t;
}

// The lines of a module around routine bodies, numbered from line 1.
std::string module(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

// The lines go through module() and the reader; routines is what outlines() must return, one entry
// per routine in source order.
struct program_case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> routines;
};

class RapidProgramTest : public ::testing::TestWithParam<program_case> {};

TEST_P(RapidProgramTest, ReadsRoutinesCallsAndConstructs)
{
    const program_case& c = GetParam();
    EXPECT_EQ(outlines(read_rapid_program("RAPID/TASK1/PROGMOD/M.mod", module(c.lines))), c.routines);
}

// When adding a case, count lines from MODULE as 1. In the IF case the first IF is on 3, ELSEIF on
// 5 and ELSE on 7, giving branches @3, @5 and @7; the second IF on 10 has no ELSE, so its empty
// way round carries the line of its ENDIF, 12. A statement over several lines has the number of
// its first line. A plain instruction that names no routine of the program leaves nothing behind,
// whereas a late-bound call whose target is not a literal name is kept as unresolved.
const program_case program_cases[] = {
    {"calls of every shape, built-ins and assignments dropped",
     {"MODULE M", "PROC main()", "  pA;", "  pB 1, \"x\";", "  pC\\Fast;", "  MoveL p10, v100, fine, tool0;",
      "  nCount := nCount + 1;", "  pA{1} := 2;", "ENDPROC", "PROC pA()", "ENDPROC", "LOCAL PROC pB(num n, string s)",
      "ENDPROC", "PROC pC(\\switch Fast)", "ENDPROC", "ENDMODULE"},
     {"main@2: call pA@3 call pB@4 call pC@5", "pA@10: ", "pB@12: ", "pC@14: "}},
    {"late binding: literal names followed, variables noted",
     {"MODULE M", "PROC main()", "  %\"pStation\"%;", "  CallByVar \"pStation\", 2;", "  %sName%;",
      "  CallByVar \"pStation\", nNum;", "  % \"pstation2\" % ;", "ENDPROC", "PROC pStation()", "ENDPROC",
      "PROC pStation2()", "ENDPROC", "ENDMODULE"},
     {"main@2: call pStation@3 call pStation2@4 unresolved %sName%@5 unresolved CallByVar \"pStation\",nNum@6 "
      "call pStation2@7",
      "pStation@9: ", "pStation2@11: "}},
    {"IF, ELSEIF, ELSE; an IF without ELSE goes round at its ENDIF",
     {"MODULE M", "PROC main()", "  IF a = 1 THEN", "    MoveL_CollReq 1,p1,v100,fine,tool0;", "  ELSEIF a = 2 THEN",
      "    MoveL_CollReq 2\\Coll_B:=3,p1,v100,fine,tool0;", "  ELSE", "    pX;", "  ENDIF", "  IF b THEN",
      "    MoveJ_CollClr 1,p1,v100,fine,tool0;", "  ENDIF", "ENDPROC", "PROC pX()", "ENDPROC", "ENDMODULE"},
     {"main@2: choice@3{@3[req 1@4] @5[req 2,3@6] @7[call pX@8]} choice@10{@10[clr 1@11] @12~[]}", "pX@14: "}},
    {"one-line IF: the instruction after the condition, its way round on the same line",
     {"MODULE M", "PROC main()", "  IF nMode > 1 pX;", "  IF NOT bDone MoveL_CollReq 4,p1,v100,fine,tool0;",
      "  IF Abs(n) = 3 RETURN;", "  IF s = \"a\" %\"pX\"%;", "ENDPROC", "PROC pX()", "ENDPROC", "ENDMODULE"},
     {"main@2: choice@3{@3[call pX@3] @3~[]} choice@4{@4[req 4@4] @4~[]} choice@5{@5[return@5] @5~[]} "
      "choice@6{@6[call pX@6] @6~[]}",
      "pX@8: "}},
    {"TEST with and without DEFAULT: no way round a TEST",
     {"MODULE M", "PROC main()", "  TEST nStation", "  CASE 1, 2:", "    MoveL_CollClr 1,p1,v100,fine,tool0;",
      "  CASE 3:", "    pX;", "  DEFAULT:", "    EXIT;", "  ENDTEST", "  TEST n", "  CASE 1:",
      "    MoveL_CollClr 2,p1,v100,fine,tool0;", "  ENDTEST", "ENDPROC", "PROC pX()", "ENDPROC", "ENDMODULE"},
     {"main@2: choice@3{@4[clr 1@5] @6[call pX@7] @8[exit@9]} choice@11{@12[clr 2@13]}", "pX@16: "}},
    {"loops, RETURN, RAISE; constructs that hold nothing dropped",
     {"MODULE M",
      "PROC main()",
      "  WHILE TRUE DO",
      "    MoveL_CollReq 1,p1,v100,fine,tool0;",
      "  ENDWHILE",
      "  FOR i FROM 1 TO 3 DO",
      "    IF i = 2 THEN",
      "      RAISE ERR_X;",
      "    ENDIF",
      "  ENDFOR",
      "  FOR i FROM 1 TO 3 DO",
      "    MoveL p1,v100,fine,tool0;",
      "  ENDFOR",
      "  IF a THEN",
      "    n := 1;",
      "  ELSE",
      "    WaitTime 1;",
      "  ENDIF",
      "  RETURN;",
      "ENDPROC",
      "ENDMODULE"},
     {"main@2: loop@3{req 1@4} loop@6{choice@7{@7[raise@8] @9~[]}} return@19"}},
    {"comments and strings hold instructions and names without effect",
     {"MODULE M", "PROC main()", "  ! MoveL_CollReq 3,p1,v100,fine,tool0;", "  ! pX;",
      "  TPWrite \"pX; MoveL_CollReq 4,p1\";", "  TPWrite \"say \"\"pX;\"\" ! MoveL_CollReq 5\"; ! pX;",
      "  pY; ! MoveL_CollReq 6,p1,v100,fine,tool0;", "ENDPROC", "PROC pX()", "ENDPROC", "PROC pY()", "ENDPROC",
      "ENDMODULE"},
     {"main@2: call pY@7", "pX@9: ", "pY@11: "}},
    {"statements and conditions over several lines",
     {"MODULE M", "PROC main()", "  pX 1,", "     2;", "  IF a = 1 AND", "     b = 2 THEN", "    MoveL_CollReq 7,",
      "      p1,v100,fine,tool0;", "  ENDIF", "ENDPROC", "PROC pX(num a, num b)", "ENDPROC", "ENDMODULE"},
     {"main@2: call pX@3 choice@5{@5[req 7@7] @9~[]}", "pX@11: "}},
    {"FUNC and TRAP, LOCAL routines, the error handler not read",
     {"MODULE M", "LOCAL FUNC num fCount(num n)", "  MoveL_CollReq 8,p1,v100,fine,tool0;", "  RETURN n;", "ENDFUNC",
      "TRAP tStop", "  MoveL_CollClr 8,p1,v100,fine,tool0;", "ENDTRAP", "PROC main()",
      "  MoveL_CollReq 9,p1,v100,fine,tool0;", "ERROR", "  MoveL_CollClr 9,p1,v100,fine,tool0;", "  RETRY;", "ENDPROC",
      "ENDMODULE"},
     {"func fCount@2: req 8@3 return@4", "trap tStop@6: clr 8@7", "main@9: req 9@10"}},
    {"labels, GOTO and declarations are passed over",
     {"MODULE M", "VAR num nCount := 0;", "CONST robtarget p1 := [[1,2,3],[1,0,0,0],",
      "  [0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];", "PROC main()", "  VAR num n;", "  lStart:", "  pX;",
      "  GOTO lStart;", "ENDPROC", "PROC pX()", "ENDPROC", "ENDMODULE"},
     {"main@5: call pX@8", "pX@11: "}},
    {"a one-line IF whose instruction would be a construct's keyword is read as nothing",
     {"MODULE M", "PROC main()", "  WHILE b DO", "    IF c ENDWHILE;", "    MoveL_CollReq 1,p1,v100,fine,tool0;",
      "    IF d ELSE;", "  ENDWHILE", "ENDPROC", "ENDMODULE"},
     {"main@2: loop@3{req 1@5}"}},
    {"statements between TEST and its first CASE are not run",
     {"MODULE M", "PROC main()", "  TEST n", "  pX;", "  MoveL_CollReq 1,p1,v100,fine,tool0;", "  CASE 1:",
      "    MoveL_CollReq 2,p1,v100,fine,tool0;", "  ENDTEST", "ENDPROC", "PROC pX()", "ENDPROC", "ENDMODULE"},
     {"main@2: choice@3{@6[req 2@7]}", "pX@10: "}},
    {"an unclosed construct ends with its routine",
     {"MODULE M", "PROC main()", "  IF a THEN", "    MoveL_CollReq 1,p1,v100,fine,tool0;", "ENDPROC", "ENDMODULE"},
     {"main@2: choice@3{@3[req 1@4] @5~[]}"}},
};

// Tests are named by index, since GoogleTest allows only letters, digits and underscores in these
// names and the descriptions contain spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, RapidProgramTest, ::testing::ValuesIn(program_cases),
                         [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

TEST(RapidProgram, CallsResolveInAnyCaseAndPreferTheCallersModule)
{
    // Drives the reader by hand: begin_member, then its lines, for each member in turn, and finish
    // once at the end. A calls pStation before B has been started, so that call cannot be tied to
    // its routine while A is being read.
    rapid_program_reader reader;
    reader.begin_member("RAPID/TASK1/PROGMOD/A.mod");
    int n = 0;
    for (const char* l : {"MODULE A", "PROC main()", "  PSTATION;", "  pLocal;", "ENDPROC", "LOCAL PROC pLocal()",
                          "ENDPROC", "ENDMODULE"})
        reader.line(++n, l);
    reader.begin_member("RAPID/TASK1/PROGMOD/B.mod");
    n = 0;
    for (const char* l :
         {"MODULE B", "PROC pStation()", "  pLocal;", "ENDPROC", "LOCAL PROC pLocal()", "ENDPROC", "ENDMODULE"})
        reader.line(++n, l);
    const rapid_program p = reader.finish();
    // Routines are numbered across members in reading order: 0 main, 1 the pLocal of A, 2
    // pStation, 3 the pLocal of B. The checks below rely on these indexes.
    ASSERT_EQ(p.routines.size(), 4u);
    ASSERT_EQ(p.modules.size(), 2u);
    EXPECT_EQ(p.modules[1].member, "RAPID/TASK1/PROGMOD/B.mod");
    EXPECT_EQ(p.modules[1].name, "B");
    EXPECT_EQ(outlines(p), (std::vector<std::string>{"main@2: call pStation@3 call pLocal@4",
                                                     "pLocal@6: ", "pStation@2: call pLocal@3", "pLocal@5: "}));
    // each pLocal call goes to its own module's routine
    EXPECT_EQ(p.statements[p.routines[0].first + 1].value, 1u);
    // The outline shows only the name pLocal for both calls, so the index has to be compared to
    // see which of the two routines was taken.
    EXPECT_EQ(p.statements[p.routines[2].first].value, 3u);
    // Lookup ignores case as the calls do, and an unknown name gives nullopt rather than an error.
    EXPECT_EQ(p.find_routine("PSTATION"), 2u);
    EXPECT_EQ(p.find_routine("pNone"), std::nullopt);
}

TEST(RapidProgram, ZoneThatIsNoNumberFailsAsTheCollisionScanDoes)
{
    try {
        read_rapid_program("M.mod", module({"MODULE M", "PROC main()", "  MoveL_CollReq nZone,p1,v100,fine,tool0;",
                                            "ENDPROC", "ENDMODULE"}));
        FAIL() << "no error";
    } catch (const Error& e) {
        // Reading from text leaves the error without a place, although a member name was passed
        // in. Reading from a backup fills in member and line, which the backup test below checks.
        EXPECT_TRUE(e.unplaced());
        EXPECT_EQ(e.reason(), "zone \"nZone\" is not a whole number");
    }
}

TEST(RapidProgram, NestingDeeperThanAnyProgramIsAnError)
{
    std::vector<std::string> lines{"MODULE M", "PROC main()"};
    // Opens 600 IFs inside each other and closes none. The reader's limit on nesting has to stay
    // below this count for the test to hold.
    for (int i = 0; i < 600; ++i)
        lines.push_back("IF a THEN");
    EXPECT_THROW(read_rapid_program("M.mod", module(lines)), Error);
}

class RapidProgramBackupTest : public ::testing::TestWithParam<Kind> {
protected:
    test::TempDir dir_;

    // A folder backup's member paths are joined with backslashes.
    std::string member(const std::string& file) const
    {
        return GetParam() == Kind::folder ? "RAPID\\TASK1\\PROGMOD\\" + file : "RAPID/TASK1/PROGMOD/" + file;
    }

    // Archives carry their kind as the extension, as in "R1.zip"; a folder has the bare robot
    // name.
    std::string name(const std::string& robot) const
    {
        return GetParam() == Kind::folder ? robot : robot + "." + test::kind_name(GetParam());
    }
};

TEST_P(RapidProgramBackupTest, ReadsEveryModuleOfTaskOneAndPlacesErrors)
{
    // The call in Main.mod leads to a routine in Station.mod, so it resolves only if both modules
    // end up in one program. Secret.mod starts with a NUL, hence the explicit length: 4 control
    // bytes and 6 letters make 10.
    const std::vector<test::Module> modules{
        {"Main.mod", module({"MODULE Main", "PROC main()", "  pStation1;", "ENDPROC", "ENDMODULE"})},
        {"Station.mod", module({"MODULE Station", "PROC pStation1()", "  MoveL_CollReq 1,p1,v100,fine,tool0;",
                                "ENDPROC", "ENDMODULE"})},
        {"Secret.mod", std::string("\0\1\2\3binary", 10)},
    };
    // Unlike the in-memory archives of the module scan tests, every kind is written to disk here
    // and opened by its path.
    const auto path = test::make_backup(dir_.path(), name("R1"), GetParam(), {}, modules);
    const ABB_backup backup(path.string(), test::kind_name(GetParam()));
    std::vector<std::string> passed_over;
    const rapid_program p = read_rapid_program(backup, passed_over);
    EXPECT_EQ(outlines(p), (std::vector<std::string>{"main@2: call pStation1@3", "pStation1@2: req 1@3"}));
    // The binary module is reported through the caller's vector and gets no entry in p.modules,
    // which is why two modules are expected from three members.
    EXPECT_EQ(passed_over, std::vector<std::string>{member("Secret.mod")});
    ASSERT_EQ(p.modules.size(), 2u);
    EXPECT_EQ(p.modules[1].name, "Station");

    // Named R2 because both backups are made in the same directory.
    const auto bad = test::make_backup(
        dir_.path(), name("R2"), GetParam(), {},
        {{"Main.mod", module({"MODULE Main", "PROC main()", "", "  MoveL_CollReq nZone,p1,v100,fine,tool0;", "ENDPROC",
                              "ENDMODULE"})}});
    const ABB_backup broken(bad.string(), test::kind_name(GetParam()));
    try {
        read_rapid_program(broken, passed_over);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.place().member, member("Main.mod"));
        EXPECT_EQ(e.place().line, 4);
    }
}

// Runs the backup tests once per kind, with the kind's name as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Kinds, RapidProgramBackupTest, ::testing::Values(Kind::zip, Kind::tar, Kind::folder),
                         [](const auto& param_info) { return std::string(test::kind_name(param_info.param)); });

} // namespace
} // namespace ruvex

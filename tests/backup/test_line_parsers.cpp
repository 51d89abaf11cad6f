/*
 * Checks the functions that take one RAPID line apart: collision zones, comment removal, whole
 * numbers, data declarations and spot welds. Each test walks a table of lines and compares the
 * complete result, so a field that changes by accident shows up as well. The functions answer bad
 * input in different ways, and the tables fix which one does what: a line of another sort gives no
 * result, a malformed zone throws an Error that quotes it, and an incomplete declaration or spot
 * line still gives a record with empty or absent parts.
 */
#include "backup/abb_backup.h"
#include "backup/parse_declaration.h"
#include "backup/parse_spot.h"
#include "backup/rapid_text.h"
#include "error_text.h"
#include "platform/error.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace ruvex {
namespace {

// An absent expectation means the line is no collision instruction. That is different from an
// instruction whose zone cannot be read, which throws and has its own test below.
struct ZoneCase {
    const char* line;
    std::optional<collision_instruction> expected;
};

TEST(AntykolizjaInfo, ReadsKindAndZones)
{
    // The first zone is the plain number after the instruction name, and the others follow from
    // Coll_B to Coll_E. Letters that are left out leave no gap: "7\Coll_D:=9" gives {7, 9}, with
    // nothing standing in for B and C.
    const ZoneCase cases[] = {
        {"MoveL_CollReq 12\\Coll_B:=14,pApproach,vmax,z50,tGun1\\WObj:=wFix;", collision_instruction{"req", {12, 14}}},
        {"MoveJ_CollClr 12,pHome,vmax,fine,tGun1;", collision_instruction{"clr", {12}}},
        {"MoveL_CollReq 3\\Coll_B:=4\\Coll_C:=5,p20,vmax,z10,tGun1\\WObj:=wFix\\Coll_Desc:=stZoneInfo;",
         collision_instruction{"req", {3, 4, 5}}},
        {"MoveL_CollReq 7\\Coll_D:=9,p20,vmax,z10,tGun1;", collision_instruction{"req", {7, 9}}},
        {"MoveJ_CollReq 21\\Coll_Desc:=stInfo,p30,vmax,z10,tGun1;", collision_instruction{"req", {21}}},
        {"movej_collreq  8 \\coll_b:= 9 ,p1,vmax,fine,tGun1;", collision_instruction{"req", {8, 9}}},
        {"MoveL_CollReq 1\\Coll_B:=2\\Coll_C:=3\\Coll_D:=4\\Coll_E:=5,p1,v100,fine,tGun1;",
         collision_instruction{"req", {1, 2, 3, 4, 5}}},
        {"MoveJ_CollReq 1\\Coll_E:=5,p1,v100,fine,tGun1;", collision_instruction{"req", {1, 5}}},
        {"\t   MOVEL_COLLCLR 4,p1,v100,fine,tGun1;\r\n", collision_instruction{"clr", {4}}},
        {"moveL_collClr 4,p1,v100,fine,tGun1;\n", collision_instruction{"clr", {4}}},
        {"\xC2\xA0MoveL_CollClr 4,p1,v100,fine,tGun1;", collision_instruction{"clr", {4}}},
        // the one character after the name is dropped whole, also when it is a no-break space
        {"MoveL_CollReq\xC2\xA0"
         "12\\Coll_B:=14,p1,v100,fine,tGun1;",
         collision_instruction{"req", {12, 14}}},
        {"MoveJ_CollClr\t7,p1,v100,fine,tGun1;", collision_instruction{"clr", {7}}},
        {"MoveL_CollClr 6,p1,v100,fine,tGun1; ! back home, zone 7", collision_instruction{"clr", {6}}},
        // a trailing comment names no zone, not even through a zone argument
        {"MoveL_CollClr 41,p1,v100,fine,tGun1;  ! old: \\Coll_B:=43 removed", collision_instruction{"clr", {41}}},
        {"MoveL_CollReq 41,p1,v100,fine,tGun1; ! old: \\Coll_B:=43", collision_instruction{"req", {41}}},
        {"MoveL_CollReq +3,p1,v100,fine,tGun1;", collision_instruction{"req", {3}}},
        // nothing inside the description counts, commas and zone words included
        {"MoveL_CollReq 2\\Coll_Desc:=\"a, b \\Coll_B:=7\",p1,v100,fine,tGun1;", collision_instruction{"req", {2}}},
        // the value of an argument in front of Coll_B is not taken for its zone
        {"MoveL_CollReq 1\\V:=500\\Coll_B:=2,p1,v100,z10,tGun1;", collision_instruction{"req", {1, 2}}},
        {"MoveL p10,v100,fine,tGun1;", std::nullopt},
        {"! MoveL_CollReq 3,p10,vmax,fine,tGun1;", std::nullopt},
        {"MoveL_Coll 3,p10;", std::nullopt},
        {"", std::nullopt},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ABB_backup::antykolizja_info(c.line), c.expected);
    }
}

TEST(AntykolizjaInfo, ZoneThatIsNoWholeNumberIsAnError)
{
    // The message quotes the zone text as written, up to the comma or backslash, so "3 4" is
    // reported in one piece. Digits outside the int range get a message of their own with the
    // limit. The 23-digit case would overflow a 64-bit integer too, so the range cannot be judged
    // by converting to a wider type first.
    const std::pair<const char*, const char*> cases[] = {
        {"MoveL_CollReq nZone,p1,v100,fine,tGun1;", "zone \"nZone\" is not a whole number"},
        {"MoveL_CollReq 3\\Coll_B:=nZoneB,p1,v100,fine,tGun1;", "zone \"nZoneB\" is not a whole number"},
        {"MoveJ_CollClr 3 4,p1,v100,fine,tGun1;", "zone \"3 4\" is not a whole number"},
        {"MoveJ_CollClr 2.5,p1,v100,fine,tGun1;", "zone \"2.5\" is not a whole number"},
        {"MoveJ_CollClr 99999999999,p1,v100,fine,tGun1;", "zone \"99999999999\" is too large (at most 2147483647)"},
        {"MoveJ_CollClr 2147483648,p1,v100,fine,tGun1;", "zone \"2147483648\" is too large (at most 2147483647)"},
        {"MoveJ_CollClr 99999999999999999999999,p1,v100,fine,tGun1;",
         "zone \"99999999999999999999999\" is too large (at most 2147483647)"},
        {"MoveJ_CollClr -2147483649,p1,v100,fine,tGun1;", "zone \"-2147483649\" is too small (at least -2147483648)"},
        {"MoveJ_CollClr ,p1,v100,fine,tGun1;", "zone \"\" is not a whole number"},
        {"MoveJ_CollClr", "zone \"\" is not a whole number"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(test::error_text<Error>([&] { ABB_backup::antykolizja_info(line); }), message);
    }
}

TEST(StripComment, CutsFromTheFirstExclamationMarkOutsideAString)
{
    // The cut removes nothing but the comment, so blanks in front of the exclamation mark stay and
    // a caller that needs trimmed text has to trim it. In the doubled-quote row the string is
    // still open at "hi!", so that mark is kept, and the cut falls at the one after the semicolon.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"MoveL_CollClr 41,p1,v100,fine,tGun1;  ! old: \\Coll_B:=43 removed", "MoveL_CollClr 41,p1,v100,fine,tGun1;  "},
        {"! MoveL_CollReq 3,p10,vmax,fine,tGun1;", ""},
        {"TPWrite \"Done!\"; ! shown", "TPWrite \"Done!\"; "},
        // a doubled quote stands for one inside the string
        {"TPWrite \"say \"\"hi!\"\"\"; !", "TPWrite \"say \"\"hi!\"\"\"; "},
        {"SpotL p1, gun1, 1, 2, vmax, tGun1;", "SpotL p1, gun1, 1, 2, vmax, tGun1;"},
        {"", ""},
    };
    for (const auto& [line, code] : cases)
        EXPECT_EQ(strip_comment(line), code) << line;
}

TEST(ParseWholeNumber, AcceptsOnlyWholeDecimalNumbers)
{
    // Blanks around the number and a single sign are accepted, but not a blank between sign and
    // digits. Here 2147483648, one above INT_MAX, gives the same empty result as "12a": the
    // function does not tell why it refused.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12", 12},
        {" -3 ", -3},
        {"+7", 7},
        {"0", 0},
        {"-2147483648", INT_MIN},
        {"", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
        {"2147483648", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_whole_number(text), expected);
    }
}

// type_word selects the data type that is wanted. A valid declaration of another type gives no
// record, so the same tooldata line appears with three type words and three expectations.
struct DeclarationCase {
    const char* line;
    std::string_view type_word;
    std::optional<rekord_deklaracji> expected;
};

// The robot, module and procedure names have to match those in the rekord_danych built in the loop
// below, because they are copied into the result and compared along with the parsed parts.
rekord_deklaracji decl(std::string storage, std::string name, optional_text value = std::nullopt)
{
    return {"R1", "Prog_R1", "rMain", std::move(storage), std::move(name), std::move(value)};
}

TEST(ParseDeclaration, TakesStorageNameAndValueApart)
{
    // The value is the text between ":=" and the final semicolon with its blanks kept, so "p10 :=
    // [[1,2,3]] ;" gives " [[1,2,3]] ". The storage word comes back in lower case, while the name
    // keeps its spelling.
    const std::string value = "[[1,2,3],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    // No value and an empty value are kept apart: "VAR robtarget pTemp;" has none, while "p1:=;"
    // has an empty one. A colon without the equals sign still starts a value.
    const DeclarationCase cases[] = {
        {"CONST robtarget p10:=[[1,2,3],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];", robtarget_type,
         decl("const", "p10", value)},
        {"CONST robtarget p10 := [[1,2,3]] ;", robtarget_type, decl("const", "p10", " [[1,2,3]] ")},
        {"VAR robtarget pTemp;", robtarget_type, decl("var", "pTemp")},
        {"Var robtarget pTemp;", robtarget_type, decl("var", "pTemp")},
        {"var RobTarget pTemp;", robtarget_type, decl("var", "pTemp")},
        {"PERS tooldata tGun1:=[TRUE,[[0,0,200],[1,0,0,0]]];", tooldata_type,
         decl("pers", "tGun1", "[TRUE,[[0,0,200],[1,0,0,0]]]")},
        {"PERS tooldata tGun1:=[TRUE,[[0,0,200],[1,0,0,0]]];", robtarget_type, std::nullopt},
        {"PERS tooldata tGun1:=[TRUE,[[0,0,200],[1,0,0,0]]];", wobjdata_type, std::nullopt},
        {"PERS wobjdata wFix:=[FALSE,TRUE,\"\",[[0,0,0],[1,0,0,0]]];", wobjdata_type,
         decl("pers", "wFix", "[FALSE,TRUE,\"\",[[0,0,0],[1,0,0,0]]]")},
        {"VAR num nCount:=0;", robtarget_type, std::nullopt},
        {"varCount:=varCount+1;", robtarget_type, std::nullopt},
        // comments are cut off first, a "!" inside a string is not one
        {"VAR robtarget pTemp; ! note: see := below;", robtarget_type, decl("var", "pTemp")},
        {"CONST robtarget p1:=[[1,2,3]]; ! was [[4,5,6]];", robtarget_type, decl("const", "p1", "[[1,2,3]]")},
        {"PERS wobjdata w1:=[FALSE,TRUE,\"cell!1\",[[0,0,0]]];", wobjdata_type,
         decl("pers", "w1", "[FALSE,TRUE,\"cell!1\",[[0,0,0]]]")},
        // shapes one line cannot hold whole still give a record
        {"CONST robtarget p1:=[[1,2,3],", robtarget_type, decl("const", "p1", "[[1,2,3],")},
        {"VAR robtarget p1:[[1,2,3]];", robtarget_type, decl("var", "p1", "[[1,2,3]]")},
        {"VAR robtarget p1", robtarget_type, decl("var", "p1")},
        {"VAR robtarget", robtarget_type, decl("var", "")},
        {"CONST robtarget p1:=;", robtarget_type, decl("const", "p1", "")},
    };
    for (const DeclarationCase& c : cases) {
        SCOPED_TRACE(c.line);
        const rekord_danych data{"R1", "Prog_R1", "rMain", 12, c.line};
        EXPECT_EQ(parse_declaration(data, c.type_word), c.expected);
    }
}

// Arguments that are missing from the line come back as empty strings, so these fields are plain
// text and must not be null. The work object alone can be absent.
struct SpotCase {
    const char* line;
    const char* name;
    const char* gun;
    const char* identifier;
    const char* opening;
    const char* speed;
    const char* tool;
    optional_text workobject;
};

TEST(ParseSpot, TakesTheArgumentsApart)
{
    // The line is split at commas, and backslash arguments are looked at in the tool part alone.
    // "p1\ID:=3" therefore stays whole as the name, and "tGun1\Conc", which has no equals sign,
    // gives the tool without a work object. With "SpotL p1, g, 117;" the parts after the
    // identifier are simply empty.
    const SpotCase cases[] = {
        {"SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;", "spt117_A", "gun1", "117", "2", "vmax", "tGun1",
         "wobjFix"},
        {"SpotL spt117_A, gun1, 117, 2, vmax, tGun1;", "spt117_A", "gun1", "117", "2", "vmax", "tGun1", std::nullopt},
        {"spotl P10,g,1,2,v1000,t1 ;", "P10", "g", "1", "2", "v1000", "t1", std::nullopt},
        // after several backslash arguments the last "=" gives the work object
        {"SpotL p1,g,1,2,v1000,tGun1\\WObj:=wobj1\\TLoad:=load0;", "p1", "g", "1", "2", "v1000", "tGun1", "load0"},
        {"SpotL p1,g,1,2,v1000,tGun1 \\WObj := wobj1 ;", "p1", "g", "1", "2", "v1000", "tGun1", "wobj1"},
        // a trailing comment takes no part
        {"SpotL p1,g,1,2,v1000,tGun1\\WObj:=w1; ! moved \\ again = x", "p1", "g", "1", "2", "v1000", "tGun1", "w1"},
        {"SpotL p1,g,1,2,v1000,tGun1; ! \\WObj:=w2", "p1", "g", "1", "2", "v1000", "tGun1", std::nullopt},
        // shapes left open: nothing fails, missing parts stay empty
        {"SpotL p1,g,1,2,v1000,tGun1\\WObj:=w1", "p1", "g", "1", "2", "v1000", "tGun1", "w1"},
        {"SpotL p1,g,1,2,v1000,tGun1\\Conc;", "p1", "g", "1", "2", "v1000", "tGun1", std::nullopt},
        {"SpotL p1\\ID:=3,g,1,2,v1000,tGun1;", "p1\\ID:=3", "g", "1", "2", "v1000", "tGun1", std::nullopt},
        {"SpotL p1, g, 117;", "p1", "g", "117", "", "", "", std::nullopt},
        {"SpotL p1;", "p1", "", "", "", "", "", std::nullopt},
        {"SpotL p1,g,1,2,v1000;", "p1", "g", "1", "2", "v1000", "", std::nullopt},
        {"SpotL", "", "", "", "", "", "", std::nullopt},
    };
    // parse_spot does not find these values in the line; it takes them from the header and puts
    // them in front of the parsed fields.
    const record_header head{"R1", "Station1", "Weld1", 40};
    for (const SpotCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The members are filled by position. The fixed empty value between name and gun is a
        // field that parse_spot leaves unset, and the last one is the source line as given,
        // including a trailing comment that the other fields ignore.
        const rekord_spotu expected{"R1",         "Station1", "Weld1", 40,     c.name,       std::nullopt, c.gun,
                                    c.identifier, c.opening,  c.speed, c.tool, c.workobject, c.line};
        EXPECT_EQ(parse_spot(head, c.line), expected);
    }
}

} // namespace
} // namespace ruvex

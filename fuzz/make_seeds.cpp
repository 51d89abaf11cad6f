// Writes the seed corpora of the fuzz targets: one folder per target below the
// folder given as the only argument, built with the same helpers as the tests.

#include "support/fixtures.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ruvex::test;

namespace {

// Each entry serves twice: alone as a seed for three line targets, and joined with the others by
// seed_module. A change here therefore alters both kinds of corpus.
const std::vector<std::string> rapid_lines = {
    "MODULE Prog_R1",
    "MODULE Prog_R1(SYSMODULE, NOSTEPIN)",
    "ENDMODULE",
    "  PROC rWeld1()",
    "  LOCAL PROC rHome(num n)",
    "  ENDPROC",
    "  ! MoveL_CollReq 3,p10,vmax,fine,tGun1;",
    "  MoveL_CollReq 12\\Coll_B:=14,pApproach,vmax,z50,tGun1\\WObj:=wFix;",
    "  MoveJ_CollReq 1\\Coll_B:=2\\Coll_C:=3,p1,v100,fine,t1;",
    "  MoveL_CollClr 12,pLeave,vmax,z50,tGun1;",
    "  MoveJ_CollClr 7 ! leave",
    "  MoveL_CollReq nZone,p1,v100,fine,t1;",
    "  SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;",
    "  SpotL pMissing, gun1, 119, 2, vmax, tGun1;",
    "  SpotL Offs(p1,0,0,10), gun1, 1, 2, v100, t1;",
    "  PERS wobjdata wobjFix:=[FALSE,TRUE,\"\",[[1,2,3],[1,0,0,0]],[[0,0,0],[1,0,0,0]]];",
    "  PERS tooldata tGun1:=[TRUE,[[10.5,0,300],[1,0,0,0]],[25,[0,0,100],[1,0,0,0],0,0,0]];",
    "  CONST robtarget spt117_A:=[[1200.5,-300,850],[0.5,0.5,-0.5,0.5],[0,-1,0,1],"
    "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];",
    "  LOCAL VAR robtarget pTmp;",
    "  CONST string sName:=\"a ! not a comment\"; ! a comment",
    "  VAR num nCount:=0;",
};

// The values vary one thing at a time: the external axes, then the number notation (exponents in
// both cases, an explicit plus sign), and last a position with two coordinates where the others
// have three.
const std::vector<std::string> robtargets = {
    "[[1200.5,-300,850],[0.5,0.5,-0.5,0.5],[0,-1,0,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]",
    "[[0,0,0],[1,0,0,0],[0,0,0,0],[1,2,3,4,5,6]]",
    "[[1e3,-2.5E-1,+3],[1,0,0,0],[0,0,0,0],[9E9,9E+09,9E+09,9E+09,9E+09,9E+09]]",
    "[[1,2],[1,0,0,0],[0,0,0,0]]",
};

// Creates the target's folder on the way, so callers can name a new corpus simply by writing into
// it.
void write(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    write_file(file, bytes);
}

// Keeps the list's order and ends each line with CR LF. ENDMODULE thus comes before the routines
// and declarations, which makes the text varied input for a reader rather than a well-formed
// module.
std::string seed_module()
{
    std::string text;
    for (const std::string& line : rapid_lines)
        text += line + "\r\n";
    return text;
}

// Starts from the default description and takes out one group of optional parts per variant: the
// serial, the options, then path and version. The last two documents are written by hand to bring
// in empty elements, a bare attribute and a CDATA section.
std::vector<std::string> system_xmls()
{
    SystemDesc no_serial;
    no_serial.serial.reset();
    SystemDesc no_options;
    no_options.software.clear();
    no_options.hardware.clear();
    SystemDesc no_version;
    no_version.path.reset();
    no_version.version.reset();
    return {
        system_xml(),
        system_xml(no_serial),
        system_xml(no_options),
        system_xml(no_version),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<System><Robot>R1</Robot><Serial/><Sw><V path=\"p\"/></Sw>"
        "<Opts><O descr=\"A\"/></Opts><Hw/></System>",
        "<System><a>x<![CDATA[y]]></a><b/><c/><d/></System>",
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument is accepted; with any other count the program returns 2 before it
    // writes anything.
    if (argc != 2) {
        std::cerr << "usage: make_seeds <output folder>\n";
        return 2;
    }
    const fs::path out = argv[1];
    int n = 0;
    for (const std::string& line : rapid_lines) {
        // The counter moves once per line, not once per target, so the same name holds the same
        // line in all three folders. It restarts at 0 for each later corpus that numbers its
        // seeds.
        const std::string name = "seed" + std::to_string(n++);
        for (const char* target : {"klucz", "antykolizja_info", "rapid_parse"})
            write(out / target / name, line);
    }
    n = 0;
    for (const std::string& value : robtargets)
        write(out / "robtarget" / ("seed" + std::to_string(n++)), value);

    n = 0;
    // The bytes cover distinct cases: 0xFF, which UTF-8 never uses, control characters, an
    // escape-like _x0041_, U+FFFF, and a lead byte cut off at the end. The literal is split after
    // \x01 because the following b is a hex digit and would otherwise become part of the escape.
    for (const std::string& text : {std::string("Spot Servo"), std::string("R1_\xFF.zip"),
                                    std::string("a\x01"
                                                "b\x1B[2J _x0041_ \xEF\xBF\xBF"),
                                    std::string("\xC3\xA9t\xC3")})
        write(out / "workbook_text" / ("seed" + std::to_string(n++)), text);

    n = 0;
    for (const std::string& xml : system_xmls())
        write(out / "system_xml" / ("seed" + std::to_string(n++)), xml);

    write(out / "language" / "delivered", read_file(data_dir() / "language.xml"));
    // The second text has an entry for aa but none for bb, and its content spans a CR LF, while
    // the first mixes an entity, CDATA and a tab.
    write(out / "language" / "small",
          "<l><languages><A>aa</A><B>bb</B></languages><active>aa</active>"
          "<texts><text index=\"1\"><aa>one &amp; <![CDATA[1]]></aa><bb>eins\ttab</bb></text>"
          "<text index=\"2\"><aa>two\r\nlines</aa></text></texts></l>\r\n");

    n = 0;
    // One seed per separator. The comma file has a coordinate that is no number and repeats
    // identifier 117; the semicolon file adds a byte order mark, quoted fields, decimal commas and
    // a blank line; the tab file has a doubled quote inside an identifier and short number forms
    // such as .5 and -0.
    for (const std::string& csv :
         {std::string("id,x,y,z,robot\n117,2749.04,-525.98,1126,R1\n118,x,0,0,R2\n117,1,2,3,R1\n"),
          std::string("\xEF\xBB\xBFPunkt;X [mm];Y;Z;Roboter\r\n\"117\";\"2749,04\";-525,98;1126;\"R\xC3\xB3\"\r\n\r\n"),
          std::string("spot\tx\ty\tz\n1\t1e3\t.5\t-0\n\"2\"\"\"\t1\t2\t3\n")})
        write(out / "plan_csv" / ("seed" + std::to_string(n++)), csv);
    // a workbook as small as the plan reader takes: shared and inline strings, numbers
    write(out / "plan_xlsx" / "seed0",
          zip_bytes({{"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Plan\" sheetId=\"1\" "
                                         "r:id=\"rId1\"/></sheets></workbook>"},
                     {"xl/_rels/workbook.xml.rels",
                      "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                     {"xl/sharedStrings.xml", "<sst><si><t>id</t></si><si><r><t>x</t></r></si><si><t>R1</t>"
                                              "<rPh><t>r</t></rPh></si></sst>"},
                     {"xl/worksheets/sheet1.xml",
                      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\">"
                      "<v>1</v></c><c r=\"C1\" t=\"inlineStr\"><is><t>y</t></is></c><c t=\"inlineStr\"><is><t>z"
                      "</t></is></c></row><row r=\"3\"><c r=\"A3\"><v>117</v></c><c r=\"B3\"><v>2749.04</v></c>"
                      "<c r=\"C3\"><v>-525.98</v></c><c r=\"D3\" t=\"str\"><v>1126</v></c><c r=\"E3\" t=\"s\">"
                      "<v>2</v></c></row></sheetData></worksheet>"}}));

    write(out / "rapid_program" / "seed_module", seed_module());
    // Reaches pStation by a plain call, by name in a string, through CallByVar and from a one-line
    // IF, and lets pStation call itself between req 2 and clr 2. In main, the RETURN branch leaves
    // after req 1 without passing clr 1, and EXIT ends the DEFAULT case.
    write(out / "rapid_program" / "calls", zone_module({"PROC main()",     "pStation;",
                                                        "%\"pStation\"%;", "CallByVar \"pStation\", 2;",
                                                        "%sName%;",        "WHILE b DO",
                                                        "req 1",           "IF a THEN",
                                                        "RETURN;",         "ELSE",
                                                        "clr 1",           "ENDIF",
                                                        "ENDWHILE",        "TEST n",
                                                        "CASE 1:",         "req 2",
                                                        "DEFAULT:",        "EXIT;",
                                                        "ENDTEST",         "IF c pStation;",
                                                        "ENDPROC",         "PROC pStation()",
                                                        "req 2",           "pStation;",
                                                        "clr 2",           "ENDPROC",
                                                        "TRAP tStop",      "RAISE;",
                                                        "ENDTRAP"}));

    // the zone audit: a robot's modules cut at form feeds, the first byte's
    // low bit for two robots taking them in turn
    const std::string r1 = zone_module({"PROC main()", "req 1", "pPass;", "clr 1", "ENDPROC"}) + "\f" +
                           zone_module({"PROC pPass()", "req 2", "req 1", "clr 1", "clr 2", "ENDPROC"});
    // Here req 1 and req 2 sit inside a loop, so the audit also meets them on a path that comes
    // round again.
    const std::string r2 =
        zone_module({"PROC main()", "FOR i FROM 1 TO 3 DO", "req 1", "req 2", "clr 2", "clr 1", "ENDFOR", "ENDPROC"});
    // The prefix is built by count because the literal "\0" converted to a string would be empty,
    // and the target would then take the first letter of the module as its flag byte.
    write(out / "zone_audit" / "one_robot", std::string(1, '\0') + r1);
    // Modules are dealt out in turn: the first goes to robot one, r2 to robot two, and the third
    // back to robot one. That is why pPass stands last: it lands in the same program as the main
    // that calls it.
    write(out / "zone_audit" / "two_robots",
          std::string(1, '\1') + zone_module({"PROC main()", "req 1", "pPass;", "clr 1", "ENDPROC"}) + "\f" + r2 +
              "\f" + zone_module({"PROC pPass()", "req 2", "clr 2", "ENDPROC"}));
    // Reads back the calls seed, so it has to come after the write that creates it. Unless that
    // text holds a form feed, robot one receives all of it and robot two's program stays empty.
    write(out / "zone_audit" / "calls", std::string(1, '\1') + read_file(out / "rapid_program" / "calls"));

    // the line diff: small (a few repeating lines, 0xF0 up a line of its own,
    // 0xFF between the sides) and large (generated from the header bytes)
    write(out / "line_diff" / "seed0", std::string("\x00\x01\x02\x01\xF0\x03\xFF\x00\x02\x01\xF1\x03\x01", 13));
    // The explicit length of 10, six header bytes and four letters, keeps the zero bytes that
    // would otherwise end the string early.
    write(out / "line_diff_large" / "similar", std::string("\x07\x80\x00\x10\x00\x20seed", 10));
    // The letters are appended separately because the a of "apart" is a hex digit and would be
    // read as part of the last \x00 escape.
    write(out / "line_diff_large" / "apart", std::string("\x07\xFF\xF0\xFF\x00\x00", 6) + "apart");

    const std::vector<Module> modules = {{"Main.mod", seed_module()}, {"Empty.mod", ""}};
    // The folder name doubles as the archive's extension, so both kinds get the same contents
    // under matching names.
    for (const auto& [kind, folder] : {std::pair{Kind::zip, "zip"}, std::pair{Kind::tar, "tar"}}) {
        TempDir tmp;
        const std::string ext = std::string(".") + folder;
        const fs::path plain = make_backup(tmp.path(), std::string("plain") + ext, kind, {}, modules);
        // The odd archive adds an explicit folder entry, a module that starts with control bytes
        // (length 9 keeps its leading zero), and one whose lines end in a bare CR.
        const fs::path odd = make_backup_with(tmp.path(), std::string("odd") + ext, kind, {},
                                              {{"RAPID/TASK1/PROGMOD/", "", true},
                                               {"RAPID/TASK1/PROGMOD/Bin.mod", std::string("\0\1\2MODULE", 9)},
                                               {"RAPID/TASK1/PROGMOD/Cr.mod", "MODULE A\rPROC p()\rENDPROC\r"}});
        write(out / folder / "plain", read_file(plain));
        write(out / folder / "odd", read_file(odd));
    }
    return 0;
}

/*
 * Checks the weld-spot workbook by building small backups on disk, running the report over them
 * and reading the saved file back. The RAPID text is put together from declarations and SpotL
 * lines, stored as a backup, and picked out for the report by the record that entry() returns.
 * Constructing the report does the whole job, so a backup has to exist before that and the
 * workbook can be read only afterwards. The cases go from one complete row through layout, number,
 * type and order to spots that end the report and must leave the target as it was.
 */
#include "report_fixture.h"

#include "platform/error.h"
#include "reports/abb_spotinfo_excel.h"

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

// The groups of a robtarget are position, orientation, axis configuration and external axes. The
// three position numbers are expected in columns B to D, and the whole string as the comment on C.
const std::string value_117 = "[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                              "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";

std::string declaration(const std::string& name, const std::string& value = value_117)
{
    return "CONST robtarget " + name + ":=" + value + ";\n";
}

// The id is separate from the name, so a test can let the two differ. Left out, it stays "117"
// whatever the name says.
std::string spot_line(const std::string& name, const std::string& id = "117")
{
    return "    SpotL " + name + ", gun1, " + id + ", 2, vmax, tGun1\\WObj:=wobjFix;\n";
}

// A module whose declarations come first and whose SpotL lines stand in Weld1.
std::string module(const std::vector<std::string>& declarations, const std::vector<std::string>& spots)
{
    std::string text = "MODULE Station1\n";
    for (const std::string& d : declarations)
        text += d;
    text += "  PROC Weld1()\n";
    for (const std::string& s : spots)
        text += s;
    return text + "  ENDPROC\nENDMODULE\n";
}

// The backups folder belongs to the fixture, so entries made in one test lie side by side and go
// away with it.
class SpotTest : public ReportTest {
protected:
    // Writes the backup first and then fills in the two fields that select it. The container name
    // comes from the same kind the backup was made with, so record and disk cannot disagree.
    rekord_backupu entry(const std::string& name, Kind kind, const std::string& robot,
                         const std::vector<Module>& modules)
    {
        SystemDesc desc;
        desc.robot = robot;
        make_backup(backups.path(), name, kind, desc, modules);
        rekord_backupu r;
        r.entry_name = name;
        r.container = kind_name(kind);
        return r;
    }
    // Passes the entries on in the order given, which is the order the rows are expected in. The
    // returned report matters only to tests that ask it for skipped modules or its folder.
    ABB_SpotInfo_Excel write(const std::vector<rekord_backupu>& entries)
    {
        return ABB_SpotInfo_Excel(backups.str(), target(), entries, opener);
    }
    TempDir backups;
};

TEST_F(SpotTest, WorkedExampleRow)
{
    // Kept without indentation and newline, because the comment on I3 must show the instruction
    // without the blanks it has in the module.
    const std::string instruction = "SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;";
    const auto e = entry("R1.zip", Kind::zip, "ZA0712_05R03",
                         {{"Main.mod", module({declaration("spt117_A")}, {"    " + instruction + "\n"})}});
    write({e});
    const Xlsx book(target());
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"GPS Spot"});
    const Sheet s = book.sheet("GPS Spot");

    // The same 117 appears twice with different types: a number in A, taken from the name, and
    // text in F, taken from the instruction's id.
    EXPECT_TRUE(s.cell("A3").is_number(117));
    EXPECT_TRUE(s.cell("B3").is_number(2749.04));
    EXPECT_TRUE(s.cell("C3").is_number(-525.98));
    EXPECT_TRUE(s.cell("D3").is_number(1126));
    EXPECT_TRUE(s.cell("E3").is_text("A"));
    EXPECT_TRUE(s.cell("F3").is_text("117"));
    EXPECT_TRUE(s.cell("G3").is_text("ZA0712_05R03"));
    EXPECT_TRUE(s.cell("H3").is_text("Station1"));
    EXPECT_TRUE(s.cell("I3").is_text("Weld1"));
    EXPECT_TRUE(s.cell("J3").is_number(4)); // MODULE, declaration, PROC, SpotL
    // Style 0 is the workbook's default cell format, so data cells must carry no formatting of
    // their own.
    for (int col = 1; col <= 10; ++col)
        EXPECT_EQ(s.cell(column_letters(col) + "3").style, 0) << col;

    const auto comments = s.comments();
    // ASSERT stops the test here, since at() below would throw on a missing comment.
    ASSERT_EQ(comments.size(), 3u);
    EXPECT_EQ(comments.at("A3").text, "spt117_A");
    EXPECT_EQ(comments.at("C3").text, value_117);
    EXPECT_EQ(comments.at("I3").text, instruction);
    EXPECT_EQ(comments.at("C3").width_px, 800);
    EXPECT_EQ(comments.at("C3").height_px, 20);
    EXPECT_EQ(comments.at("I3").width_px, 800);
    EXPECT_EQ(comments.at("I3").height_px, 20);
    // the library's default box
    EXPECT_EQ(comments.at("A3").width_px, 128);
    EXPECT_EQ(comments.at("A3").height_px, 74);
}

// The columns form: the same cells, and the three comments' texts in columns
// K to M of the same row, under captions of their own; no comment at all.
TEST_F(SpotTest, ColumnsFormCarriesTheCommentTextsInColumns)
{
    write_language(workdir.path(), {{226, text_of_index(226)}, {227, text_of_index(227)}, {228, text_of_index(228)}});
    const auto e = entry("R1.zip", Kind::zip, "ZA0712_05R03",
                         {{"Main.mod", module({declaration("spt117_A"), declaration("spt118_B")},
                                              {spot_line("spt117_A"), spot_line("spt118_B", "118")})}});
    // Both forms are written from the same entry to different files, so the first workbook can
    // serve as the expected value for the second.
    write({e});
    const Sheet with_comments = Xlsx(target()).sheet("GPS Spot");
    const fs::path columns = out.path() / "columns.xlsx";
    ABB_SpotInfo_Excel(backups.str(), columns.string(), {e}, opener, {}, {}, spot_texts::columns);
    const Sheet in_columns = Xlsx(columns).sheet("GPS Spot");

    EXPECT_TRUE(in_columns.comments().empty());
    // Ten data columns plus three for the texts make thirteen, so the filter has to reach M.
    EXPECT_EQ(in_columns.autofilter(), "A2:M2");
    for (int k = 0; k < 3; ++k) {
        // Column 11 is K, so k = 0, 1, 2 pairs K, L, M with texts 226, 227, 228.
        const std::string ref = column_letters(11 + k) + "2";
        EXPECT_TRUE(in_columns.cell(ref).is_text(text_of_index(226 + k))) << ref;
        EXPECT_EQ(in_columns.style(ref).rotation, 90) << ref;
    }
    const auto comments = with_comments.comments();
    // Two spots with three comments each.
    ASSERT_EQ(comments.size(), 6u);
    for (const std::string row : {"3", "4"}) {
        for (int col = 1; col <= 10; ++col) {
            const std::string ref = column_letters(col) + row;
            // Text and number are compared as optional values, so a cell that has neither in one
            // form must have neither in the other.
            EXPECT_EQ(in_columns.cell(ref).text, with_comments.cell(ref).text) << ref;
            EXPECT_EQ(in_columns.cell(ref).number, with_comments.cell(ref).number) << ref;
        }
        EXPECT_TRUE(in_columns.cell("K" + row).is_text(comments.at("A" + row).text)) << row;
        EXPECT_TRUE(in_columns.cell("L" + row).is_text(comments.at("C" + row).text)) << row;
        EXPECT_TRUE(in_columns.cell("M" + row).is_text(comments.at("I" + row).text)) << row;
    }
    EXPECT_TRUE(in_columns.cell("K4").is_text("spt118_B"));
}

TEST_F(SpotTest, SheetLayoutWithoutSpots)
{
    const auto e = entry("R1", Kind::folder, "R1", {{"Main.mod", module({}, {})}});
    write({e});
    const Sheet s = Xlsx(target()).sheet("GPS Spot");
    for (int col = 1; col <= 10; ++col) {
        const std::string ref = column_letters(col) + "2";
        // Captions are texts 48 to 57: column A takes 47 + 1, column J takes 47 + 10.
        EXPECT_TRUE(s.cell(ref).is_text(text_of_index(47 + col))) << ref;
        EXPECT_EQ(s.style(ref).rotation, 90) << ref;
    }
    EXPECT_EQ(s.rows_with_cells(), (std::vector<int>{1, 2}));
    // No stored height leaves the row to the spreadsheet program, which can then fit the rotated
    // captions.
    EXPECT_EQ(s.row_height(2), std::nullopt);
    EXPECT_EQ(s.autofilter(), "A2:J2");
    EXPECT_EQ(s.frozen_at(), "A3");
    const std::pair<const char*, double> widths[] = {{"A", 10}, {"D", 10}, {"E", 5},  {"F", 5},
                                                     {"G", 15}, {"H", 15}, {"I", 25}, {"J", 5}};
    for (auto [col, width] : widths)
        EXPECT_EQ(s.column_width(col), width) << col;
    // A report without a single spot is still written and opened, once.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(SpotTest, SpotNumberAndType)
{
    struct Case {
        std::string name;
        double number;
        std::optional<std::string> type;
    };
    // The type is whatever follows the first underscore, later underscores included, and an empty
    // rest counts as no type. Since spot_line() keeps the id at 117, the 7 expected for spt007_A
    // can come only from the name, with its leading zeros dropped.
    const Case cases[] = {
        {"spt117_A", 117, "A"},         {"spt117", 117, std::nullopt}, {"spt117_A_B", 117, "A_B"},
        {"spt117_", 117, std::nullopt}, {"spt007_A", 7, "A"},
    };
    std::vector<std::string> declarations, spots;
    for (const Case& c : cases) {
        declarations.push_back(declaration(c.name));
        spots.push_back(spot_line(c.name));
    }
    write({entry("R1.tar", Kind::tar, "R1", {{"Main.mod", module(declarations, spots)}})});
    const Sheet s = Xlsx(target()).sheet("GPS Spot");
    int row = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows follow the order of the SpotL lines, so the cases fill rows 3 to 7 in turn.
        const std::string r = std::to_string(row++);
        EXPECT_TRUE(s.cell("A" + r).is_number(c.number));
        if (c.type)
            EXPECT_TRUE(s.cell("E" + r).is_text(*c.type));
        else
            EXPECT_FALSE(s.cell("E" + r).present);
    }
}

TEST_F(SpotTest, UnusedAxisMarkerStandsAsText)
{
    // 9E+09 is the RAPID marker for an axis not in use. As a number it would read as a real
    // coordinate, so the cell keeps the text while its neighbour 1.5 stays numeric.
    const std::string value = "[[9E+09,1.5,-2],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    write({entry("R1.zip", Kind::zip, "R1",
                 {{"Main.mod", module({declaration("spt1_A", value)}, {spot_line("spt1_A")})}})});
    const Sheet s = Xlsx(target()).sheet("GPS Spot");
    EXPECT_TRUE(s.cell("B3").is_text("9E+09"));
    EXPECT_TRUE(s.cell("C3").is_number(1.5));
}

TEST_F(SpotTest, BackupsInTableOrderAndSkippedModules)
{
    // The length 14 is given because the text holds a zero byte; without it the string would end
    // after two bytes. The spot numbers run against the order of the entries, 2 before 1, so
    // sorting by number would show.
    const auto first = entry("R1_new.zip", Kind::zip, "R1",
                             {{"A.mod", module({declaration("spt2_A")}, {spot_line("spt2_A")})},
                              {"Crypt.mod", std::string("\x01\x02\0\x03 encrypted", 14)}});
    const auto second =
        entry("R1_old", Kind::folder, "R1", {{"A.mod", module({declaration("spt1_A")}, {spot_line("spt1_A")})}});
    const ABB_SpotInfo_Excel report = write({first, second});
    const Sheet s = Xlsx(target()).sheet("GPS Spot");
    EXPECT_TRUE(s.cell("A3").is_number(2));
    EXPECT_TRUE(s.cell("A4").is_number(1));
    EXPECT_EQ(s.rows_with_cells(), (std::vector<int>{1, 2, 3, 4}));
    // A skipped module is reported by entry and member path, and the spots of the readable module
    // beside it still get their row.
    EXPECT_EQ(report.passed_over_modules(), std::vector<std::string>{"R1_new.zip: RAPID/TASK1/PROGMOD/Crypt.mod"});
    EXPECT_EQ(report._folder, backups.str());
}

TEST_F(SpotTest, SpotsThatCannotBeShownEndTheReport)
{
    struct Case {
        const char* what;
        std::string module_text;
        std::string spot; // the name the message must hold
        const char* why;
    };
    // The first three fail on the value of the spot, the last three on its name. In "s_117" digits
    // do follow, but behind an underscore that comes too early for a number to stand before it.
    const Case cases[] = {
        {"no declaration", module({}, {spot_line("spt5_A")}), "spt5_A", "no robtarget value"},
        {"declaration without value", module({"VAR robtarget spt5_A;\n"}, {spot_line("spt5_A")}), "spt5_A",
         "no robtarget value"},
        {"value does not parse", module({declaration("spt5_A", "[[1,2,x],[1,0,0,0]]")}, {spot_line("spt5_A")}),
         "spt5_A", "is not a number"},
        {"number not numeric", module({declaration("sptAB_A")}, {spot_line("sptAB_A")}), "sptAB_A",
         "not a whole number"},
        {"name too short", module({declaration("spt")}, {spot_line("spt")}), "spt", "no spot number"},
        {"underscore early", module({declaration("s_117")}, {spot_line("s_117")}), "s_117", "no spot number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case keeps the equally named R1.zip files apart; entry()
        // would put them all into the shared one.
        TempDir dir;
        SystemDesc desc;
        // Good.mod holds a spot that could be shown, so the case also proves that one bad spot
        // ends the report as a whole.
        make_backup(dir.path(), "R1.zip", Kind::zip, desc,
                    {{"Good.mod", module({declaration("spt1")}, {spot_line("spt1")})}, {"Bad.mod", c.module_text}});
        rekord_backupu r;
        r.entry_name = "R1.zip";
        r.container = "zip";
        // The target exists beforehand with known content, so a later comparison shows whether a
        // failed report touched it.
        write_file(target(), "left by the save dialog");
        opened.clear();
        try {
            ABB_SpotInfo_Excel(dir.str(), target(), {r}, opener);
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string msg = e.what();
            // backup, member and line of the SpotL, then the spot
            EXPECT_EQ(msg.rfind("R1.zip: RAPID/TASK1/PROGMOD/Bad.mod:", 0), 0u) << msg;
            EXPECT_NE(msg.find("\"" + c.spot + "\""), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.why), std::string::npos) << msg;
        }
        EXPECT_EQ(read_file(target()), "left by the save dialog");
        EXPECT_TRUE(opened.empty());
        // Only the target itself may be there: a failed report leaves no half-written file beside
        // it.
        EXPECT_EQ(file_names(out.path()).size(), 1u);
    }
}

} // namespace
} // namespace ruvex::test

/*
 * Runs ABB_Changes_Excel against real backups in a temporary directory and reads the workbook it
 * makes back cell by cell. A test first calls entry(), which writes a backup and returns the
 * record that names it, then passes pairs of records (older first) to write(), and opens target()
 * as an Xlsx. The base fixture supplies the output path and the opener, whose calls show up in
 * opened. On the report sheets row 2 holds the captions and data starts in row 3, so expected
 * cells are fixed references: a column inserted in the report shifts the letters in these checks.
 * Failure tests put old content at target() first and check that it survives.
 */
#include "report_fixture.h"

#include "platform/error.h"
#include "reports/abb_changes_excel.h"
#include "reports/report_workbook.h"

#include <map>
#include <sstream>

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

// Builds a robtarget value with identity orientation, zero configuration and unused external axes,
// so two results differ in position only. std::to_string writes six decimals, so y = 2 appears in
// the module as 2.000000; checks on the module's text must build it with this function too.
std::string target_at(double x, double y, double z)
{
    return "[[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
           "],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
}

// Adds a directory of backups and two helpers to the report fixture. GoogleTest makes a new
// fixture object for each test, so the backups and the language file of one test do not reach the
// next.
class ChangesExcelTest : public ReportTest {
protected:
    // Works on a copy of the language file, which lets a test rewrite its texts without touching
    // the committed table.
    ChangesExcelTest()
    {
        // the report's own texts: the committed table, English active (removed
        // first: MinGW's copy_file does not overwrite)
        fs::remove(workdir.path() / "language.xml");
        fs::copy_file(data_dir() / "language.xml", workdir.path() / "language.xml");
    }

    // Makes the backup and its record from the same name, kind and robot, so that the report finds
    // on disk what the record describes. desc is taken by value because its robot is overwritten
    // here: a robot set by the caller has no effect. The time goes into the record only, not into
    // make_backup.
    rekord_backupu entry(const std::string& name, Kind kind, const std::string& robot, timestamp time,
                         const std::vector<Module>& modules, SystemDesc desc = {})
    {
        desc.robot = robot;
        make_backup(backups.path(), name, kind, desc, modules);
        rekord_backupu r;
        r.entry_name = name;
        r.container = kind_name(kind);
        r.nazwa_robota = robot;
        r.time = time;
        return r;
    }
    // Every entry of the pairs must already exist under backups, unless its test wants the
    // failure. The tolerance is the distance in millimetres that the summary repeats in its last
    // column; the 2 mm move of the first test lies above the default 0.5.
    void write(const std::vector<backup_pair>& pairs, double tolerance = 0.5)
    {
        ABB_Changes_Excel(backups.str(), target(), pairs, tolerance, opener);
    }
    TempDir backups;
};

// One robot with a change of every kind, and a second robot without an older backup. The three
// containers (zip, folder, tar) go through the same report.
TEST_F(ChangesExcelTest, SummaryFirstThenOneSheetPerKindOfChange)
{
    const std::string older_main = "MODULE Main\n  CONST robtarget p1:=" + target_at(0, 0, 0) +
                                   ";\n  PROC Run()\n    SpotL p1, gun1, 1, 2, vmax, tGun1;\n"
                                   "    MoveL_CollReq 3,p1,vmax,z50,tGun1;\n  ENDPROC\nENDMODULE\n";
    const std::string newer_main = "MODULE Main\n  CONST robtarget p1:=" + target_at(0, 2, 0) +
                                   ";\n  PROC Run()\n    SpotL p1, gun1, 1, 2, vmax, tGun1;\n"
                                   "    MoveL_CollReq 4,p1,vmax,z50,tGun1;\n  ENDPROC\nENDMODULE\n";
    // Only the version is set; the older backup keeps the default description, whose version the
    // System sheet shows as 6.08.01.
    SystemDesc updated;
    updated.version = "6.10.02";
    const auto r1_old = entry("R1_old.zip", Kind::zip, "R1", {2024, 1, 1, 8, 0, 0}, {{"Main.mod", older_main}});
    const auto r1_new =
        entry("R1_new", Kind::folder, "R1", {2024, 2, 1, 9, 30, 5}, {{"Main.mod", newer_main}}, updated);
    const auto r2 = entry("R2.tar", Kind::tar, "R2", {2024, 2, 1, 8, 0, 0}, {});
    write({{r1_old, r1_new}, {std::nullopt, r2}});

    ASSERT_EQ(opened.size(), 1u);
    const Xlsx book(target());
    const std::vector<std::string> names = {"Summary", "System", "Modules", "Lines", "Points", "Spots", "Zones"};
    EXPECT_EQ(book.sheet_names(), names);
    EXPECT_EQ(book.active_sheet(), 0);
    EXPECT_EQ(book.core("dc:title"), "Ruvex backup changes");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Sheet s = book.sheet(name);
        EXPECT_EQ(s.frozen_at(), "A3");
        EXPECT_EQ(s.pictures().size(), 1u);
        EXPECT_TRUE(s.hyperlink("D1").rfind("http", 0) == 0);
        EXPECT_TRUE(s.cell("A2").is_text("Robot"));
        // every caption's column has its width, the count columns too, and
        // the wrapped captions show whole: the longest word on one line
        // beside the filter button, the row as high as the lines
        int col = 1;
        // Walks the captions until the first empty cell of row 2, so col ends one past the last
        // caption and col - 1 is the last column for the check after the loop.
        for (; s.cell(column_letters(col) + "2").text; ++col) {
            const std::string caption = *s.cell(column_letters(col) + "2").text;
            EXPECT_TRUE(s.column_width(column_letters(col))) << column_letters(col);
            // A missing width becomes 0, which makes the word check below fail instead of passing
            // unnoticed.
            const double width = s.column_width(column_letters(col)).value_or(0);
            std::istringstream words(caption);
            for (std::string word; words >> word;)
                EXPECT_LE(text_width(word, true) + 2.5, width) << word;
            // A row without a height of its own is taken as 15 points high, the usual default, so
            // a caption on one line needs no explicit height.
            EXPECT_GE(s.row_height(2).value_or(15), lines_height(wrapped_lines(caption, width - 2.5, true))) << caption;
        }
        // and the texts of the rows (on the summary the two pairs, above its notes)
        expect_texts_fit(s, 2, col - 1, name == "Summary" ? 4 : 0);
    }

    const Sheet summary = book.sheet("Summary");
    const struct {
        std::string ref;
        std::string text;
    } header[] = {{"B2", "Older backup"},   {"D2", "Newer backup"},     {"F2", "System"},
                  {"G2", "Modules: added"}, {"I2", "Modules: changed"}, {"J2", "Lines: added"},
                  {"N2", "Points: moved"},  {"R2", "Spots: moved"},     {"T2", "Zone instructions: removed"},
                  {"U2", "Tolerance (mm)"}};
    for (const auto& h : header)
        EXPECT_TRUE(summary.cell(h.ref).is_text(h.text)) << h.ref;
    EXPECT_TRUE(summary.cell("A3").is_text("R1"));
    EXPECT_TRUE(summary.cell("B3").is_text("R1_old.zip"));
    // dates as date values, which sort: 1 January 2024, 8:00
    EXPECT_NEAR(summary.cell("C3").number.value_or(0), 45292 + 8.0 / 24, 1e-9);
    EXPECT_EQ(summary.style("C3").number_format, "d mmm yyyy hh:mm:ss");
    // 45323 is 1 February 2024, 31 days after 45292. The time is a fraction of a day: 9:30:05 is
    // 34205 seconds, divided by 86400.
    EXPECT_NEAR(summary.cell("E3").number.value_or(0), 45323 + (9 * 3600 + 30 * 60 + 5) / 86400.0, 1e-9);
    EXPECT_TRUE(summary.cell("D3").is_text("R1_new"));
    const struct {
        std::string ref;
        double count;
    } counts[] = {{"F3", 1}, {"G3", 0}, {"I3", 1}, {"J3", 2}, {"K3", 2},
                  {"N3", 1}, {"R3", 1}, {"S3", 1}, {"T3", 1}, {"U3", 0.5}};
    // The two changed lines count as 2 added and 2 removed, since a rewritten line is both. The
    // request is treated likewise: 3 is removed and 4 added, one each in S3 and T3, not one
    // change.
    for (const auto& c : counts)
        EXPECT_TRUE(summary.cell(c.ref).is_number(c.count)) << c.ref;
    EXPECT_TRUE(summary.cell("A4").is_text("R2"));
    EXPECT_TRUE(summary.cell("B4").is_text("no previous backup"));
    // Without an older backup there is nothing to count, and the cell stays empty rather than
    // showing 0.
    EXPECT_FALSE(summary.cell("F4").present);

    const Sheet system = book.sheet("System");
    EXPECT_TRUE(system.cell("D3").is_text("RobotWare version"));
    EXPECT_TRUE(system.cell("E3").is_text("changed"));
    EXPECT_TRUE(system.cell("F3").is_text("6.08.01"));
    EXPECT_TRUE(system.cell("G3").is_text("6.10.02"));

    const Sheet lines = book.sheet("Lines");
    EXPECT_TRUE(lines.cell("B3").is_text("R1_old.zip"));
    EXPECT_TRUE(lines.cell("C3").is_text("R1_new"));
    EXPECT_TRUE(lines.cell("D3").is_text("Main.mod"));
    EXPECT_TRUE(lines.cell("F3").is_number(2));
    EXPECT_TRUE(lines.cell("G3").is_number(2));
    EXPECT_TRUE(lines.cell("H3").is_text("removed"));
    EXPECT_TRUE(lines.cell("H4").is_text("added"));
    EXPECT_TRUE(lines.cell("F4").is_number(3));
    EXPECT_TRUE(lines.cell("G4").is_number(2));
    EXPECT_TRUE(lines.cell("I4").is_text("  CONST robtarget p1:=" + target_at(0, 2, 0) + ";"));
    EXPECT_TRUE(lines.cell("H5").is_text("removed"));
    EXPECT_TRUE(lines.cell("F5").is_number(5));
    // the routine of each line: none for the declaration, Run for the instruction
    EXPECT_FALSE(lines.cell("E3").present);
    EXPECT_TRUE(lines.cell("E5").is_text("Run"));
    EXPECT_TRUE(lines.cell("F2").is_text("Older line (an added line: before this one)"));

    const Sheet points = book.sheet("Points");
    EXPECT_TRUE(points.cell("E3").is_text("p1"));
    EXPECT_TRUE(points.cell("F3").is_text("moved"));
    EXPECT_TRUE(points.cell("H3").is_number(0)); // old Y
    EXPECT_TRUE(points.cell("K3").is_number(2)); // new Y
    EXPECT_TRUE(points.cell("N3").is_number(2)); // dY
    // The distance is the length of the difference vector: the root of 0 + 2 * 2 + 0, which is 2.
    EXPECT_TRUE(points.cell("P3").is_number(2)); // distance
    EXPECT_EQ(points.style("P3").number_format, "0.000");

    const Sheet spots = book.sheet("Spots");
    EXPECT_TRUE(spots.cell("F3").is_text("p1"));
    EXPECT_TRUE(spots.cell("G3").is_text("moved"));
    EXPECT_TRUE(spots.cell("H3").is_number(4));
    EXPECT_TRUE(spots.cell("S3").is_number(2));

    const Sheet zones = book.sheet("Zones");
    EXPECT_TRUE(zones.cell("F3").is_text("req"));
    EXPECT_TRUE(zones.cell("G3").is_text("3"));
    EXPECT_TRUE(zones.cell("H3").is_text("removed"));
    EXPECT_TRUE(zones.cell("I3").is_number(5));
    // A removed request has a line in the older module only, so the newer line stays empty; the
    // added one below has its newer line, 5.
    EXPECT_FALSE(zones.cell("J3").present);
    EXPECT_TRUE(zones.cell("H4").is_text("added"));
    EXPECT_TRUE(zones.cell("J4").is_number(5));
}

// The summary's line counts are the module sheet's totals: an added module
// counts with all its lines, a removed one too. A module encrypted in the
// newer backup says so.
TEST_F(ChangesExcelTest, SummaryLineCountsAreTheModuleSheetTotals)
{
    // The length is given because the bytes contain a zero: without it the string would end after
    // two bytes. It is 5 control and high bytes plus the 7 characters of " secret".
    const std::string blob("\x01\x02\x00\x7f\x80 secret", 12);
    std::string added = "MODULE Added\n";
    for (int i = 0; i < 40; ++i)
        added += "  ! line " + std::to_string(i) + "\n";
    // The module has 42 lines: the MODULE line, 40 comments and ENDMODULE.
    added += "ENDMODULE\n";
    const auto older = entry("R1_old.zip", Kind::zip, "R1", {2024, 1, 1, 8, 0, 0},
                             {{"Main.mod", "MODULE Main\n  a;\nENDMODULE\n"},
                              {"Gone.mod", "MODULE Gone\nENDMODULE\n"},
                              {"Secret.mod", "MODULE Secret\nENDMODULE\n"}});
    const auto newer =
        entry("R1_new.zip", Kind::zip, "R1", {2024, 2, 1, 8, 0, 0},
              {{"Main.mod", "MODULE Main\n  b;\nENDMODULE\n"}, {"Added.mod", added}, {"Secret.mod", blob}});
    write({{older, newer}});

    const Xlsx book(target());
    const Sheet summary = book.sheet("Summary");
    ASSERT_TRUE(summary.cell("J2").is_text("Lines: added"));
    ASSERT_TRUE(summary.cell("K2").is_text("Lines: removed"));
    // The totals leave no room for Secret.mod: it is compared by bytes, so its two older lines do
    // not count as removed.
    EXPECT_TRUE(summary.cell("J3").is_number(42 + 1)) << "the added module's 42 lines and one changed line";
    EXPECT_TRUE(summary.cell("K3").is_number(2 + 1)) << "the removed module's 2 lines and one changed line";

    const Sheet modules = book.sheet("Modules");
    // by path in any letter case: Added, Gone, Main, Secret
    EXPECT_TRUE(modules.cell("D6").is_text("Secret.mod"));
    // Data starts in row 3, so the four modules take rows 3 to 6: G3 below belongs to Added.mod
    // and H4 to Gone.mod.
    EXPECT_TRUE(modules.cell("F6").is_text("text, encrypted in the newer backup (compared by bytes)"));
    EXPECT_TRUE(modules.cell("G3").is_number(42));
    EXPECT_TRUE(modules.cell("H4").is_number(2));
}

// A point whose position stayed says what else of its value changed; the old
// and new values wrap in their columns, in rows high enough to show them.
TEST_F(ChangesExcelTest, ChangedPointsSayWhatChangedAndShowTheirValuesWhole)
{
    // Closes the whole value after the unused external axes. The case that changes the axes cannot
    // use it and spells out its own ending.
    const std::string ext = ",[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    const std::string old_value = "[[1,2,3],[1,0,0,0],[0,0,0,0]" + ext;
    const struct {
        const char* name;
        std::string newer;
        std::string change;
    } cases[] = {
        {"pOrient", "[[1,2,3],[0,1,0,0],[0,0,0,0]" + ext, "changed: orientation"},
        {"pConf", "[[1,2,3],[1,0,0,0],[0,-1,0,0]" + ext, "changed: configuration"},
        {"pBoth", "[[1,2,3],[0,1,0,0],[0,-1,0,0]" + ext, "changed: orientation, configuration"},
        {"pAxes", "[[1,2,3],[1,0,0,0],[0,0,0,0],[100,9E+09,9E+09,9E+09,9E+09,9E+09]]", "changed: external axes"},
        // the same numbers written otherwise
        {"pSame", "[[1,2,3],[1.0,0,0,0],[0,0,0,0]" + ext, "changed"},
    };
    std::string older = "MODULE Main\n", newer = "MODULE Main\n";
    for (const auto& c : cases) {
        older += "  CONST robtarget " + std::string(c.name) + ":=" + old_value + ";\n";
        newer += "  CONST robtarget " + std::string(c.name) + ":=" + c.newer + ";\n";
    }
    older += "ENDMODULE\n";
    newer += "ENDMODULE\n";
    const auto a = entry("A.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {{"Main.mod", older}});
    const auto b = entry("B.zip", Kind::zip, "R1", {2024, 2, 1, 0, 0, 0}, {{"Main.mod", newer}});
    write({{a, b}});
    const Sheet points = Xlsx(target()).sheet("Points");
    // Finds each point's row by its name, so the checks depend neither on the order of the rows
    // nor on whether pSame has one. The loop stops at the first row without a name.
    std::map<std::string, int> row_of;
    for (int row = 3; points.cell("E" + std::to_string(row)).text; ++row)
        row_of[*points.cell("E" + std::to_string(row)).text] = row;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!row_of.count(c.name)) {
            // the comparison may see equal numbers as no change at all
            EXPECT_EQ(std::string(c.name), "pSame");
            // Leaves before row_of[c.name], which would insert row 0 for a missing name.
            continue;
        }
        const std::string row = std::to_string(row_of[c.name]);
        EXPECT_TRUE(points.cell("F" + row).is_text(c.change)) << points.cell("F" + row).text.value_or("");
        for (const char* col : {"Q", "R"}) {
            const std::string value = *points.cell(col + row).text;
            const double width = points.column_width(col).value_or(0);
            EXPECT_TRUE(points.style(col + row).wrap) << col;
            // The full column width counts here, without the 2.5 taken off for the captions: data
            // rows have no filter button.
            EXPECT_GE(points.row_height(row_of[c.name]).value_or(15), lines_height(wrapped_lines(value, width)));
        }
    }
}

// The position in the pair decides which backup is older, not the time: R1 comes first although
// its record is dated 2024 and that of R7 2023. The robot name itself is then the first system
// difference.
TEST_F(ChangesExcelTest, TwoRobotsShowBothNames)
{
    const auto a = entry("A.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {{"Main.mod", "x\n"}});
    const auto b = entry("B.zip", Kind::zip, "R7", {2023, 1, 1, 0, 0, 0}, {{"Main.mod", "y\n"}});
    write({{a, b}});
    const Xlsx book(target());
    // The escaped bytes are the UTF-8 form of the right arrow.
    EXPECT_TRUE(book.sheet("Summary").cell("A3").is_text("R1 \xE2\x86\x92 R7"));
    EXPECT_TRUE(book.sheet("System").cell("D3").is_text("Robot name"));
    EXPECT_TRUE(book.sheet("Modules").cell("F3").is_text("text"));
    EXPECT_TRUE(book.sheet("Modules").cell("G3").is_number(1));
}

// The first backup of the pair is readable and the second is not, so the failure comes with part
// of the input in order.
TEST_F(ChangesExcelTest, ADamagedBackupFailsNamingItAndWritesNothing)
{
    const auto good = entry("good.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {});
    write_file(backups / "bad.zip", "not a zip archive");
    // Copying the good record keeps zip as the container, so the text file is opened as a zip
    // archive and fails there.
    rekord_backupu bad = good;
    bad.entry_name = "bad.zip";
    // Content from an earlier run makes it visible if the failed report replaces or empties the
    // file.
    write_file(target(), "old workbook");
    try {
        write({{good, bad}});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("bad.zip"), std::string::npos) << e.what();
    }
    EXPECT_EQ(read_file(target()), "old workbook");
    // The old workbook is the only file in the output directory, so no partly written one stays
    // beside it.
    EXPECT_EQ(file_names(out.path()), std::vector<std::string>{"report.xlsx"});
    EXPECT_TRUE(opened.empty());
}

// Differences and distances to the micrometre, so that every number reads
// back as the cell shows it without a rewrite of the sheet; a distance past
// the largest number shows as a spreadsheet shows an overflow.
TEST_F(ChangesExcelTest, MovesAreRoundedToTheMicrometreAndOverflowShowsAsNumError)
{
    // Takes the coordinates as text, unlike target_at: std::to_string would cut -525.1234567 to
    // six decimals, and the test needs the seventh.
    auto value = [](const std::string& xyz) {
        return "[[" + xyz + "],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
    };
    const std::string older = "MODULE Main\n  CONST robtarget pA:=" + value("2856.93,-525.98,1126") +
                              ";\n  CONST robtarget pB:=" + value("-1E+308,0,0") + ";\nENDMODULE\n";
    const std::string newer = "MODULE Main\n  CONST robtarget pA:=" + value("2749.04,-525.1234567,1126.0004") +
                              ";\n  CONST robtarget pB:=" + value("1E+308,0,0") + ";\nENDMODULE\n";
    const auto a = entry("A.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {{"Main.mod", older}});
    const auto b = entry("B.zip", Kind::zip, "R1", {2024, 2, 1, 0, 0, 0}, {{"Main.mod", newer}});
    write({{a, b}});
    const Xlsx book(target());
    const Sheet points = book.sheet("Points");
    EXPECT_TRUE(points.cell("E3").is_text("pA"));
    // the coordinates as the module has them, their differences to 0.001 mm
    EXPECT_TRUE(points.cell("J3").is_number(2749.04));
    EXPECT_TRUE(points.cell("K3").is_number(-525.1234567));
    // 2749.04 - 2856.93 is -107.89; the Y difference 0.8565433 rounds to 0.857 and the Z
    // difference 0.0004 to 0. The distance comes to about 107.8934, shown as 107.893.
    EXPECT_TRUE(points.cell("M3").is_number(-107.89));
    EXPECT_TRUE(points.cell("N3").is_number(0.857));
    EXPECT_TRUE(points.cell("O3").is_number(0));
    EXPECT_TRUE(points.cell("P3").is_number(107.893));
    // Points is the fifth sheet, after Summary, System, Modules and Lines. The raw XML is searched
    // because it shows the digits as stored, where an unrounded difference would leave a tail such
    // as 107.88999.
    const std::string& xml = book.bytes("xl/worksheets/sheet5.xml");
    EXPECT_NE(xml.find("<v>-107.89</v>"), std::string::npos);
    EXPECT_EQ(xml.find("107.88999"), std::string::npos);
    EXPECT_TRUE(points.cell("E4").is_text("pB"));
    EXPECT_TRUE(points.cell("F4").is_text("moved"));
    // From -1E+308 to 1E+308 is 2E+308, more than a double holds (about 1.8E+308), so both the
    // difference and the distance overflow. The point must still count as moved, and no INF may
    // reach the XML.
    EXPECT_TRUE(points.cell("M4").is_text("#NUM!"));
    EXPECT_TRUE(points.cell("P4").is_text("#NUM!"));
    EXPECT_EQ(xml.find("INF"), std::string::npos);
    // the summary says how the numbers are rounded
    const Sheet summary = book.sheet("Summary");
    // The single pair takes row 3 and row 4 stays blank, so the notes start in row 5.
    EXPECT_TRUE(summary.cell("A5").is_text("Notes"));
    EXPECT_EQ(summary.cell("A6").text.value_or("").rfind("Differences and distances are rounded to 0.001 mm", 0), 0u);
}

// Rows past a sheet's end go on to further sheets of the same kind with the
// banner and the captions again, and the summary names them: the summary too
// when its own notes take it past its end. Sheets of six rows stand in for
// the real 1,048,576 (four rows below banner and captions).
TEST_F(ChangesExcelTest, RowsPastASheetsEndContinueOnFurtherSheets)
{
    // every line rewritten: 9 removed lines, then 9 added
    std::string older, newer;
    for (int i = 0; i < 9; ++i) {
        older += "a" + std::to_string(i) + "\n";
        newer += "b" + std::to_string(i) + "\n";
    }
    const auto a = entry("A.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {{"Main.mod", older}});
    const auto b = entry("B.zip", Kind::zip, "R1", {2024, 2, 1, 0, 0, 0}, {{"Main.mod", newer}});
    // Calls the report directly because write() does not pass the last argument, the number of
    // rows a sheet may have.
    ABB_Changes_Excel(backups.str(), target(), {{a, b}}, 0.5, opener, {}, {}, {}, 6);

    const Xlsx book(target());
    // The 18 line rows at four a sheet need five sheets: four full ones and a last one with two
    // rows. Points, Spots and Zones have no rows here but keep their sheets.
    EXPECT_EQ(book.sheet_names(),
              (std::vector<std::string>{"Summary", "Summary (2)", "System", "Modules", "Lines", "Lines (2)",
                                        "Lines (3)", "Lines (4)", "Lines (5)", "Points", "Spots", "Zones"}));
    for (const char* name : {"Summary (2)", "Lines (3)", "Lines (5)"}) {
        SCOPED_TRACE(name);
        const Sheet s = book.sheet(name);
        EXPECT_TRUE(s.cell("A2").is_text("Robot"));
        EXPECT_EQ(s.frozen_at(), "A3");
        EXPECT_EQ(s.pictures().size(), 1u);
    }
    EXPECT_EQ(book.sheet("Lines (3)").autofilter(), "A2:I2");
    // four rows a sheet: a0 to a3, a4 to a7, then a8 and the first added lines
    const Sheet third = book.sheet("Lines (3)");
    EXPECT_TRUE(third.cell("I3").is_text("a8"));
    EXPECT_TRUE(third.cell("H4").is_text("added"));
    EXPECT_TRUE(third.cell("I4").is_text("b0"));
    const Sheet last = book.sheet("Lines (5)");
    // The last sheet holds rows 17 and 18 of the 18, which are b7 and b8.
    EXPECT_TRUE(last.cell("I4").is_text("b8"));
    EXPECT_FALSE(last.cell("A5").present);
    // the pair, a blank row, the notes' caption and the rounding, then a line per kind that continues
    const Sheet summary = book.sheet("Summary");
    EXPECT_TRUE(summary.cell("J3").is_number(9));
    EXPECT_TRUE(summary.cell("A5").is_text("Notes"));
    EXPECT_FALSE(summary.cell("A7").present);
    const Sheet summary2 = book.sheet("Summary (2)");
    // The 6 rows include the summary's own continuation notes: pair, blank row, caption, rounding,
    // this line and the one for Lines. Four fit on the first sheet and two go here, so the count
    // has to allow for the notes it causes.
    EXPECT_TRUE(summary2.cell("A3").is_text("Summary: 6 rows, continued on Summary (2)"));
    EXPECT_TRUE(summary2.cell("A4").is_text("Lines: 18 rows, continued on Lines (2), Lines (3), Lines (4), Lines (5)"));
    EXPECT_FALSE(summary2.cell("A5").present);
}

// A line longer than a cell holds fails naming the backup, module and line,
// before the workbook is written.
TEST_F(ChangesExcelTest, ALineLongerThanACellFailsNamingItsPlace)
{
    // Six characters before the 40000 make the 40006 of the message. The line is the second of its
    // module, hence the :2 after the path.
    const std::string long_line = "    ! " + std::string(40000, 'x');
    const auto a = entry("A.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {{"Main.mod", "MODULE Main\nENDMODULE\n"}});
    const auto b = entry("B.zip", Kind::zip, "R1", {2024, 2, 1, 0, 0, 0},
                         {{"Main.mod", "MODULE Main\n" + long_line + "\nENDMODULE\n"}});
    write_file(target(), "old workbook");
    try {
        write({{a, b}});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "B.zip: RAPID/TASK1/PROGMOD/Main.mod:2: a text of 40006 characters, more than a cell "
                               "of the changes workbook holds (32,767)");
    }
    EXPECT_EQ(read_file(target()), "old workbook");
    EXPECT_EQ(file_names(out.path()), std::vector<std::string>{"report.xlsx"});
}

// A sheet name of the language file that cannot be used names the file and
// the text, before any backup is read.
TEST_F(ChangesExcelTest, AnUnusableSheetNameNamesTheLanguageFileAndText)
{
    const auto a = entry("A.zip", Kind::zip, "R1", {2024, 1, 1, 0, 0, 0}, {});
    // The second text is the name another sheet already has, so it is a clash between two texts of
    // the table and not a fault of the text alone.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {{"Lines[1]", "Worksheet name cannot contain invalid characters: '[ ] : * ? / \\'"},
                 {"Modules", "Worksheet name is already in use."},
                 {"", "it is empty"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string xml = read_file(workdir.path() / "language.xml");
        const std::string entry_head = "<text index=\"124\">";
        const std::size_t at = xml.find(entry_head);
        const std::size_t end = xml.find("</text>", at);
        // Replaces the entry from its opening tag up to its closing tag, which stays, so the next
        // round finds the same entry again although the file was edited. All three languages get
        // the text, which keeps the result independent of the active one.
        xml.replace(at, end - at, entry_head + "<pl>" + c.text + "</pl><en>" + c.text + "</en><de>" + c.text + "</de>");
        fs::remove(workdir.path() / "language.xml");
        write_file(workdir.path() / "language.xml", xml);
        try {
            write({{std::nullopt, a}});
            FAIL() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), platform::path_to_utf8(workdir.path() / "language.xml") +
                                                 ": text 124, the sheet name \"" + c.text +
                                                 "\", cannot be used: " + c.why);
        }
        // The failure comes before there is a workbook to show, so the opener must not have been
        // called.
        EXPECT_TRUE(opened.empty());
    }
}

} // namespace
} // namespace ruvex::test

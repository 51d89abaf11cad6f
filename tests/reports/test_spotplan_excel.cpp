/*
 * Checks the workbook that compares programmed weld spots with a plan. The input is built in
 * memory, without backups or a plan file on disk; the report's constructor writes the workbook,
 * which is then read back. Its three kinds of sheet hold the findings, a summary per robot and the
 * plan rows that could not be used. One small line of two robots supplies the expected rows and
 * counts, and is used again with tiny sheets to see the tables continue. The language file has to
 * be written before the report runs, because sheet names and captions come from it.
 */
#include "report_fixture.h"

#include "reports/abb_spotplan_excel.h"
#include "reports/report_workbook.h"

#include <sstream>

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

// Gives each index a text that names it, so an expected "T72" says directly which text was used.
std::map<int, std::optional<std::string>> plan_texts()
{
    std::map<int, std::optional<std::string>> texts;
    for (int i : {72, 75, 76, 78, 79, 80, 81, 82, 89, 90, 121})
        texts[i] = text_of_index(i);
    for (int i = 270; i <= 305; ++i)
        texts[i] = text_of_index(i);
    // Set after the loop, which also covers 281 and would overwrite it. The placeholders make the
    // tolerance and the plan's file name visible in the note.
    texts[281] = "tolerance %1 plan %2";
    return texts;
}

// Y and Z are fixed at the values programmed() uses too, so the distance between two spots is
// simply their difference in X.
planned_spot planned(const std::string& id, int row, double x, std::optional<std::string> robot)
{
    planned_spot p;
    p.id = id;
    p.row = row;
    p.x = x;
    p.y = 20;
    p.z = 30;
    p.robot = std::move(robot);
    return p;
}

// The values are matched to the fields by position alone, so their order must follow the struct.
// Entry and spot name are derived: "R1" gives "R1.zip", id "2" gives "spt2_A".
programmed_spot programmed(const std::string& robot, int line, const std::string& id, double x)
{
    return {robot, robot + ".zip", "Station", "Weld", line, "spt" + id + "_A", id, "wobjCar", x, 20, 30};
}

// Two robots against a plan of three spots: a planned spot missing, one welded
// on both robots, one moved, one extra; a plan row that could not be used.
ABB_SpotPlan_Excel::input two_robots()
{
    // With a tolerance of 2, spot 1 is programmed nowhere, and spot 2 is on R1 at distance 0 and
    // on R2 at 0.5, both within tolerance but twice. Spot 3 is 12.5 - 10 = 2.5 away and so moved,
    // and 99 is in no plan.
    ABB_SpotPlan_Excel::input in;
    in.plan.file = "plan.csv";
    in.plan.spots = {planned("1", 2, 10, "R1"), planned("2", 3, 10, std::nullopt), planned("3", 4, 10, "R2")};
    in.plan.bad_rows = {{5, "X \"abc\" is not a number"}};
    in.spots = {programmed("R1", 11, "2", 10), programmed("R2", 21, "2", 10.5), programmed("R2", 22, "3", 12.5),
                programmed("R1", 12, "99", 0)};
    in.robots = {"R1", "R2"};
    in.tolerance_mm = 2;
    return in;
}

class SpotPlanExcelTest : public ReportTest {
protected:
    // Runs before each test body; a test that needs other texts writes the language file again
    // before it makes its report.
    SpotPlanExcelTest() { write_language(workdir.path(), plan_texts()); }

    // The input is taken by value and moved into the report, so a caller that moves it in must not
    // use it afterwards.
    Xlsx write(ABB_SpotPlan_Excel::input in)
    {
        ABB_SpotPlan_Excel(std::move(in), target(), opener);
        return Xlsx(target());
    }
};

TEST_F(SpotPlanExcelTest, FrameOfEverySheet)
{
    // Without spots, robots or bad rows the sheets must still appear with their captions.
    ABB_SpotPlan_Excel::input in;
    in.plan.file = "plan.csv";
    const Xlsx book = write(std::move(in));
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"T72", "T121", "T274"}));
    EXPECT_EQ(book.active_sheet(), 0);
    EXPECT_EQ(book.core("dc:title"), "Ruvex weld-spot plan check");
    EXPECT_EQ(opened, std::vector<fs::path>{target()});

    // Each entry gives sheet, filter range, first cell below the frozen part, caption row and
    // caption texts. The findings start one row lower than the others because their row 2 holds
    // the note.
    const table_sheet_expect expects[] = {
        {"T72",
         "A3:S3",
         "A4",
         3,
         {75, 76, 282, 78, 79, 80, 81, 82, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293}},
        {"T121", "A2:I2", "A3", 2, {78, 294, 295, 296, 297, 298, 299, 300, 301}},
        {"T274", "A2:C2", "A3", 2, {303, 304, 305}},
    };
    for (const table_sheet_expect& e : expects)
        expect_table_sheet(book, e);
    EXPECT_TRUE(book.sheet("T72").cell("A2").is_text("tolerance 2 plan plan.csv"));
    // the summary holds the line's row only
    EXPECT_TRUE(book.sheet("T121").cell("A3").is_text("T302"));
    EXPECT_TRUE(book.sheet("T121").cell("B3").is_number(0));
    EXPECT_EQ(book.sheet("T121").rows_with_cells().back(), 3);
    // Nothing below the captions when there is no bad row.
    EXPECT_EQ(book.sheet("T274").rows_with_cells().back(), 2);
}

TEST_F(SpotPlanExcelTest, FindingsSummaryAndBadRows)
{
    const Xlsx book = write(two_robots());

    const Sheet f = book.sheet("T72");
    // Line and plan row can use 0 for none, as both count from 1. A distance of 0 is a real
    // result, an exact hit, so none has to be -1.
    struct Row {
        int row;
        std::string severity, finding, spot, robot;
        double line; // 0: none
        double plan_row;
        double distance; // -1: none
        std::string fill;
    };
    // The fill goes with the severity: T89, T90 and T275 each have their own colour. Spot 2 gets a
    // row for each robot that welds it.
    const Row rows[] = {
        {4, "T89", "T276", "1", "", 0, 2, -1, "FFC7CE"},      {5, "T89", "T277", "2", "R1", 11, 3, 0, "FFC7CE"},
        {6, "T89", "T277", "2", "R2", 21, 3, 0.5, "FFC7CE"},  {7, "T90", "T278", "3", "R2", 22, 4, 2.5, "FFEB9C"},
        {8, "T275", "T280", "99", "R1", 12, 0, -1, "DDEBF7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        const std::string n = std::to_string(r.row);
        EXPECT_TRUE(f.cell("A" + n).is_text(r.severity));
        EXPECT_EQ(f.style("A" + n).fill_rgb, r.fill);
        EXPECT_TRUE(f.cell("B" + n).is_text(r.finding));
        EXPECT_TRUE(f.cell("C" + n).is_text(r.spot));
        // A spot that nobody programmed has no programmed side: robot, entry, line, name, work
        // object, position and distance stay empty rather than 0.
        if (r.robot.empty()) {
            for (const char* col : {"D", "E", "H", "I", "J", "P", "S"})
                EXPECT_FALSE(f.cell(col + n).present) << col;
        } else {
            EXPECT_TRUE(f.cell("D" + n).is_text(r.robot));
            EXPECT_TRUE(f.cell("E" + n).is_text(r.robot + ".zip"));
            EXPECT_TRUE(f.cell("F" + n).is_text("Station"));
            EXPECT_TRUE(f.cell("G" + n).is_text("Weld"));
            EXPECT_TRUE(f.cell("H" + n).is_number(r.line));
            EXPECT_TRUE(f.cell("I" + n).is_text("spt" + r.spot + "_A"));
            EXPECT_TRUE(f.cell("J" + n).is_text("wobjCar"));
            EXPECT_TRUE(f.cell("Q" + n).is_number(20));
            EXPECT_TRUE(f.cell("R" + n).is_number(30));
        }
        // Planned values stand in K to O. An extra spot has none, and so no distance either.
        if (r.plan_row > 0) {
            EXPECT_TRUE(f.cell("L" + n).is_number(r.plan_row));
            EXPECT_TRUE(f.cell("M" + n).is_number(10));
            EXPECT_TRUE(f.cell("N" + n).is_number(20));
            EXPECT_TRUE(f.cell("O" + n).is_number(30));
        } else {
            for (const char* col : {"K", "L", "M", "S"})
                EXPECT_FALSE(f.cell(col + n).present) << col;
        }
        // Holds for 0 as well: R1's exact hit on spot 2 must be written as a number, not left
        // blank.
        if (r.distance >= 0) {
            EXPECT_TRUE(f.cell("S" + n).is_number(r.distance));
            EXPECT_EQ(f.style("S" + n).number_format, "0.00");
        }
    }
    // The robot the plan names goes to K; column D stays empty for the same row, as it is for the
    // robot that welds.
    EXPECT_TRUE(f.cell("K4").is_text("R1"));
    EXPECT_FALSE(f.cell("K5").present); // the plan names no robot for spot 2
    EXPECT_TRUE(f.cell("P7").is_number(12.5));
    EXPECT_EQ(f.rows_with_cells().back(), 8);

    // robot, planned, programmed, matched, missing, twice, moved, other robot, extra
    const Sheet s = book.sheet("T121");
    // The last line is not the sum of the planned column: spot 2 names no robot, so it is missing
    // from both robots' 1 and counted only in the 3. Twice does add up, 1 + 1, one for each
    // robot's finding.
    const std::vector<std::vector<std::string>> summary{
        {"R1", "1", "2", "1", "1", "1", "0", "0", "1"},
        {"R2", "1", "2", "2", "0", "1", "1", "0", "0"},
        {"T302", "3", "4", "3", "1", "2", "1", "0", "1"},
    };
    for (std::size_t r = 0; r < summary.size(); ++r) {
        const std::string n = std::to_string(r + 3);
        SCOPED_TRACE("summary row " + n);
        EXPECT_TRUE(s.cell("A" + n).is_text(summary[r][0]));
        // Column A holds the name, so count c stands in column c + 1.
        for (int c = 1; c <= 8; ++c)
            EXPECT_TRUE(s.cell(column_letters(c + 1) + n).is_number(std::stod(summary[r][static_cast<std::size_t>(c)])))
                << column_letters(c + 1);
    }
    EXPECT_TRUE(s.style("A5").bold);

    const Sheet b = book.sheet("T274");
    EXPECT_TRUE(b.cell("A3").is_text("plan.csv"));
    EXPECT_TRUE(b.cell("B3").is_number(5));
    EXPECT_TRUE(b.cell("C3").is_text("X \"abc\" is not a number"));
}

// Every table goes on past a sheet's end on further sheets of its kind, with
// banner, note and captions again; the summary ends with a line for each, its
// own as well once those lines take it onto another sheet. Sheets of five
// rows stand in for the real 1,048,576.
TEST_F(SpotPlanExcelTest, TablesPastASheetsEndContinueOnFurtherSheets)
{
    auto texts = plan_texts();
    texts[311] = "rows, continued on";
    texts[314] = "Notes";
    write_language(workdir.path(), texts);
    ABB_SpotPlan_Excel::input in = two_robots();
    // Together with row 5 from two_robots() this makes four bad rows, one more than fits on a
    // sheet of five.
    for (int row = 6; row <= 8; ++row)
        in.plan.bad_rows.push_back({row, "no identifier"});
    // The last argument is the number of rows a sheet may have, banner and captions included.
    ABB_SpotPlan_Excel(std::move(in), target(), opener, {}, 5);

    const Xlsx book(target());
    // Findings have two rows left below note and captions, so five need three sheets. Bad rows
    // have three left, so four need two. The summary reaches eight rows, three of figures, a
    // blank, the caption and three lines, and also needs three sheets.
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"T72", "T72 (2)", "T72 (3)", "T121", "T121 (2)", "T121 (3)",
                                                            "T274", "T274 (2)"}));
    // The last sheet of each kind is checked, as it shows that filter, frozen rows and captions
    // are repeated to the end.
    for (const table_sheet_expect& e :
         {table_sheet_expect{"T72 (3)",
                             "A3:S3",
                             "A4",
                             3,
                             {75, 76, 282, 78, 79, 80, 81, 82, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293}},
          table_sheet_expect{"T121 (3)", "A2:I2", "A3", 2, {78, 294, 295, 296, 297, 298, 299, 300, 301}},
          table_sheet_expect{"T274 (2)", "A2:C2", "A3", 2, {303, 304, 305}}})
        expect_table_sheet(book, e);
    // two findings a sheet: the extra spot alone on the third
    const Sheet findings = book.sheet("T72 (3)");
    EXPECT_TRUE(findings.cell("A2").is_text("tolerance 2 plan plan.csv"));
    EXPECT_TRUE(findings.cell("C4").is_text("99"));
    EXPECT_FALSE(findings.cell("A5").present);
    // three rows a sheet: the robots and the line, then a blank row, the caption and the lines
    EXPECT_TRUE(book.sheet("T121").cell("A5").is_text("T302"));
    const Sheet notes = book.sheet("T121 (2)");
    EXPECT_FALSE(notes.cell("A3").present);
    EXPECT_TRUE(notes.cell("A4").is_text("Notes"));
    EXPECT_TRUE(notes.cell("A5").is_text("T72: 5 rows, continued on T72 (2), T72 (3)"));
    const Sheet more = book.sheet("T121 (3)");
    // The summary counts its own continuation rows: 8 includes this very line.
    EXPECT_TRUE(more.cell("A3").is_text("T121: 8 rows, continued on T121 (2), T121 (3)"));
    EXPECT_TRUE(more.cell("A4").is_text("T274: 4 rows, continued on T274 (2)"));
    EXPECT_FALSE(more.cell("A5").present);
    // Rows 5, 6 and 7 fill the first sheet, which leaves row 8 for the second.
    EXPECT_TRUE(book.sheet("T274 (2)").cell("B3").is_number(8));
}

// A plan file named by a long path, a bad row with a long reason and long
// captions, as the German texts are: each column as wide as its longest text
// (caption or cell) up to a bound, wrapping beyond it in rows as high as the
// lines; the captions whole over their filter buttons.
TEST_F(SpotPlanExcelTest, ColumnsAsWideAsTheirTexts)
{
    auto texts = plan_texts();
    // Text 79 heads column E and 284 column J of the findings, 298 column F of the summary.
    texts[79] = "Sicherung";
    texts[284] = "Werkobjekt des programmierten Punktes";
    texts[298] = "Doppelt geschwei\u00dft";
    write_language(workdir.path(), texts);
    ABB_SpotPlan_Excel::input in;
    in.plan.file = "/home/engineer/plans/Line ZA0712 weld spots, as planned in March.csv";
    in.plan.spots = {planned("1", 2, 10, "R1")};
    const std::string reason = "the coordinate X of this row is \"12,5 mm\", which is not a number in the plan's "
                               "format: write it with a point as its decimal separator";
    in.plan.bad_rows = {{3, reason}};
    // Identifier and position agree with the plan, while the robot is not the R1 it names.
    in.spots = {programmed("ZA0712_05R01", 11, "1", 10)};
    in.robots = {"ZA0712_05R01"};
    in.tolerance_mm = 2;
    const Xlsx book = write(std::move(in));

    const struct {
        const char* sheet;
        int caption_row, columns;
    } sheets[] = {{"T72", 3, 19}, {"T121", 2, 9}, {"T274", 2, 3}};
    for (const auto& e : sheets) {
        SCOPED_TRACE(e.sheet);
        const Sheet s = book.sheet(e.sheet);
        expect_texts_fit(s, e.caption_row, e.columns);
        for (int col = 1; col <= e.columns; ++col) {
            const std::string ref = column_letters(col) + std::to_string(e.caption_row);
            const std::string caption = s.cell(ref).text.value_or("");
            // A column without a stored width counts as 0, so any caption in it fails the check
            // below.
            const double width = s.column_width(column_letters(col)).value_or(0);
            std::istringstream words(caption);
            // Captions may wrap between words but not inside one: the longest word has to fit
            // beside the 2.5 kept free for the filter button.
            for (std::string word; words >> word;)
                EXPECT_LE(text_width(word, true) + 2.5, width) << ref << ": " << word;
            // A row without a stored height counts as 15, which passes only if the wrapped caption
            // needs no more. The lines are counted at the width left beside the button.
            EXPECT_GE(s.row_height(e.caption_row).value_or(15), lines_height(wrapped_lines(caption, width - 2.5, true)))
                << ref;
        }
    }
    const Sheet f = book.sheet("T72");
    // Names that are short enough for the bound widen their column instead of wrapping.
    EXPECT_GE(f.column_width("D").value_or(0), text_width("ZA0712_05R01"));
    EXPECT_GE(f.column_width("E").value_or(0), text_width("ZA0712_05R01.zip"));
    EXPECT_TRUE(f.style("J3").wrap); // the long caption wraps
    const Sheet b = book.sheet("T274");
    EXPECT_LE(b.column_width("A").value_or(0), 40); // the plan's path wraps
    EXPECT_TRUE(b.style("A3").wrap);
    // The reason column may grow to 80, twice the bound of the path column, before its text wraps.
    EXPECT_LE(b.column_width("C").value_or(0), 80);
    EXPECT_TRUE(b.style("C3").wrap);
    // Shows that the reason really is too long for one line, so that the wrap checked above is
    // needed.
    EXPECT_GE(wrapped_lines(reason, b.column_width("C").value_or(0)), 2u);
}

} // namespace
} // namespace ruvex::test

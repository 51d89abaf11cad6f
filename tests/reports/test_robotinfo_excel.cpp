/*
 * Checks the sheet of the robot info workbook by writing it from records built in memory and
 * reading the saved file back. Records come from backup(), pass through the fixture's write(), and
 * return as a workbook whose cells, styles and merges are compared. Columns A to D are fixed, then
 * comes one column per software option, one per hardware option, and last the entry name and kind,
 * so the last two move with the number of options. Group labels stand in row 2, headers in row 3
 * and backups from row 4 on.
 */
#include "report_fixture.h"

#include "reports/abb_robotinfo_excel.h"

namespace ruvex::test {
namespace {

// Derives the robot name and serial number from the entry, so "a.zip" gives "R_a.zip" and
// "SN-a.zip" and each row can be told apart. Version and time stamp are the same for all records.
rekord_backupu backup(const std::string& entry, std::vector<std::string> software,
                      std::vector<std::string> hardware = {})
{
    return {entry,
            "zip",
            "R_" + entry,
            "SN-" + entry,
            {"C:/x", "RobotWare", "6.08"},
            std::move(software),
            std::move(hardware),
            {2024, 3, 5, 14, 7, 9},
            true};
}

// These styles are compared as a whole, so a change to any single property of a cell's format
// makes the tests fail.
const CellStyle horizontal_header{
    false, false, 11, "", 0, "center", "", "", "", {"medium", "medium", "medium", "medium"}, ""};
const CellStyle plain_cell{false, false, 11, "", 0, "left", "", "", "", {"medium", "medium", "medium", "medium"}, ""};
// Differs from plain_cell only by its solid black fill, which marks an installed option.
const CellStyle black_cell{
    false, false, 11, "", 0, "left", "", "solid", "000000", {"medium", "medium", "medium", "medium"}, ""};
const CellStyle vertical_header{false, false, 11, "", 90, "left", "", "", "", {"medium", "medium", "medium", "medium"},
                                ""};

class RobotInfoTest : public ReportTest {
protected:
    // Runs the report and only then opens the file, at the one target path of the fixture. A
    // second call in the same test replaces the workbook of the first.
    Xlsx write(std::vector<rekord_backupu> backups)
    {
        ABB_RobotInfo_Excel(target(), std::move(backups), opener);
        return Xlsx(target());
    }
};

TEST_F(RobotInfoTest, EmptySelectionHasHeadersOnly)
{
    const Xlsx book = write({});
    EXPECT_EQ(book.sheet_names(), std::vector<std::string>{"All robots"});
    const Sheet s = book.sheet("All robots");
    // Without options nothing stands between the fixed columns and the last two, so entry name and
    // kind land in E and F.
    const char* headers[][2] = {{"A3", "T20"}, {"B3", "T25"}, {"C3", "T21"},
                                {"D3", "T22"}, {"E3", "T26"}, {"F3", "T27"}};
    for (auto [ref, text] : headers) {
        EXPECT_TRUE(s.cell(ref).is_text(text)) << ref;
        EXPECT_EQ(s.style(ref), horizontal_header) << ref;
    }
    // Row 2 holds nothing but the group labels, so it has no cells at all when there are no
    // options.
    EXPECT_EQ(s.rows_with_cells(), (std::vector<int>{1, 3}));
    EXPECT_EQ(s.merges(), std::vector<std::string>{"B1:CW1"});
    EXPECT_EQ(s.column_width("E"), 50);
    EXPECT_EQ(s.column_width("F"), 6);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RobotInfoTest, OptionMatrixMarksInstalledOptions)
{
    // The two backups share option b but no hardware. The union is a, b, c and h1, h2, which takes
    // five columns and pushes entry name and kind from E and F to J and K.
    const Xlsx book = write({backup("a.zip", {"a", "b"}, {"h1"}), backup("b.zip", {"b", "c"}, {"h2"})});
    const Sheet s = book.sheet("All robots");

    // software E..G, hardware H..I, then entry name and kind
    const char* columns[][2] = {{"E3", "a"}, {"F3", "b"}, {"G3", "c"}, {"H3", "h1"}, {"I3", "h2"}};
    for (auto [ref, option] : columns) {
        EXPECT_TRUE(s.cell(ref).is_text(option)) << ref;
        EXPECT_EQ(s.style(ref), vertical_header) << ref;
    }
    EXPECT_TRUE(s.cell("J3").is_text("T26"));
    EXPECT_TRUE(s.cell("K3").is_text("T27"));
    EXPECT_TRUE(s.cell("E2").is_text("T23"));
    EXPECT_TRUE(s.cell("H2").is_text("T24"));
    // The covered cells of a merge are checked too: each needs the style of its own for the border
    // to run around the whole merged label.
    for (const char* ref : {"E2", "F2", "G2", "H2", "I2"})
        EXPECT_EQ(s.style(ref), horizontal_header) << ref;
    EXPECT_EQ(s.merges(), (std::vector<std::string>{"B1:CW1", "E2:G2", "H2:I2"}));

    const char* marks[][2] = {{"E4", "X"}, {"F4", "X"}, {"G4", ""},  {"H4", "X"}, {"I4", ""},
                              {"E5", ""},  {"F5", "X"}, {"G5", "X"}, {"H5", ""},  {"I5", "X"}};
    for (auto [ref, mark] : marks) {
        SCOPED_TRACE(ref);
        if (*mark) {
            EXPECT_TRUE(s.cell(ref).is_text("X"));
            EXPECT_EQ(s.style(ref), black_cell);
        } else {
            // An option that is not installed still gets a cell, empty but bordered, so the grid
            // has no gaps.
            EXPECT_TRUE(s.cell(ref).is_blank());
            EXPECT_EQ(s.style(ref), plain_cell);
        }
    }
    EXPECT_TRUE(s.cell("A4").is_text("R_a.zip"));
    EXPECT_TRUE(s.cell("C4").is_text("SN-a.zip"));
    EXPECT_TRUE(s.cell("D4").is_text("6.08"));
    EXPECT_TRUE(s.cell("J5").is_text("b.zip"));
    EXPECT_TRUE(s.cell("K5").is_text("zip"));
    for (const char* ref : {"A4", "C4", "D4", "J5", "K5"})
        EXPECT_EQ(s.style(ref), plain_cell) << ref;
}

// Excel counts days, with the time of day as a fraction: 14:07:09 is 50829 seconds, and 50829 /
// 86400 is about 0.5883. The tolerance of 1e-9 days is below a tenth of a millisecond.
TEST_F(RobotInfoTest, TimeStampIsADateTimeValue)
{
    const Sheet s = write({backup("a.zip", {})}).sheet("All robots");
    const Cell b4 = s.cell("B4");
    // A date stored as text would have no number, and the value is dereferenced next, so the test
    // has to stop here.
    ASSERT_TRUE(b4.number);
    // 5 March 2024 14:07:09 as an Excel serial date
    EXPECT_NEAR(*b4.number, 45356 + (14 * 3600 + 7 * 60 + 9) / 86400.0, 1e-9);
    const CellStyle style = s.style("B4");
    EXPECT_EQ(style.number_format, "d mmm yyyy hh:mm:ss");
    EXPECT_EQ(style.border, (Border{"medium", "medium", "medium", "medium"}));
    EXPECT_EQ(style.horizontal, "");
}

TEST_F(RobotInfoTest, SheetLayout)
{
    const Sheet s = write({backup("a.zip", {"a", "b"})}).sheet("All robots");
    EXPECT_EQ(s.row_height(3), 100);
    // The filter spans only the four fixed columns; the option columns and the last two stay
    // outside it.
    EXPECT_EQ(s.autofilter(), "A3:D3");
    // Freezing at B4 keeps rows 1 to 3 and the robot name in column A in view while scrolling.
    EXPECT_EQ(s.frozen_at(), "B4");
    EXPECT_EQ(s.selected_cell(), "A3");
    const std::pair<const char*, double> widths[] = {{"A", 25},  {"B", 18},  {"C", 13}, {"D", 12},
                                                     {"E", 2.6}, {"F", 2.6}, {"G", 50}, {"H", 6}};
    for (auto [col, width] : widths)
        EXPECT_NEAR(s.column_width(col).value_or(-1), width, 0.1) << col;
}

TEST_F(RobotInfoTest, OptionListsAreTheUnionInFirstSeenOrder)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> per_backup;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"overlap", {{"a", "b"}, {"b", "c"}}, {"a", "b", "c"}},
        {"twice in one backup", {{"a", "a"}}, {"a"}},
        {"case and spaces count", {{"Opt", "opt", " opt"}}, {"Opt", "opt", " opt"}},
        {"none", {{}, {}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<rekord_backupu> backups;
        // The same list goes in as software and as hardware, so each case tests both unions at
        // once.
        for (std::size_t i = 0; i < c.per_backup.size(); ++i)
            backups.push_back(backup(std::to_string(i), c.per_backup[i], c.per_backup[i]));
        // The constructor does all the work, writing included. The object is kept here so that the
        // lists it built can be read.
        const ABB_RobotInfo_Excel report(target(), backups, opener);
        EXPECT_EQ(report._lista_opcji_softwer, c.expected);
        EXPECT_EQ(report._lista_opcji_hardware, c.expected);
        EXPECT_EQ(report._lista_backapow, backups);
    }
    // one X per option, also when the backup lists it twice
    const Sheet s = write({backup("a.zip", {"a", "a"})}).sheet("All robots");
    // With one column for the doubled option, F already holds the entry name; a second option
    // column would have moved it to G.
    EXPECT_TRUE(s.cell("E4").is_text("X"));
    EXPECT_TRUE(s.cell("F4").is_text("a.zip"));
}

TEST_F(RobotInfoTest, GroupLabels)
{
    struct Case {
        const char* what;
        std::vector<std::string> software, hardware;
        std::map<std::string, std::string> labels; // cell -> text
        std::vector<std::string> merges;
    };
    // A merge needs at least two cells, so a group with a single option gets its label in a plain
    // cell and no entry in the list of merges.
    const Case cases[] = {
        {"one software option stands alone", {"s"}, {"h1", "h2"}, {{"E2", "T23"}, {"F2", "T24"}}, {"B1:CW1", "F2:G2"}},
        {"hardware only starts at E", {}, {"h1", "h2"}, {{"E2", "T24"}}, {"B1:CW1", "E2:F2"}},
        {"one of each", {"s"}, {"h"}, {{"E2", "T23"}, {"F2", "T24"}}, {"B1:CW1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Sheet s = write({backup("a.zip", c.software, c.hardware)}).sheet("All robots");
        std::size_t cells_in_row_2 = 0;
        for (int col = 1; col <= 10; ++col)
            cells_in_row_2 += s.cell(column_letters(col) + "2").present;
        std::size_t merged_cells = 0;
        // Counts the cells a merge covers besides its first one: "F2:G2" gives G - F = 1. Banner
        // merges hold no 2 and are skipped. Only the first letter of each column is read, which
        // suffices for single-letter columns.
        for (const std::string& m : c.merges)
            if (m.find('2') != std::string::npos)
                merged_cells += static_cast<std::size_t>(column_number(m.substr(3, 1)) - column_number(m.substr(0, 1)));
        for (const auto& [ref, text] : c.labels)
            EXPECT_TRUE(s.cell(ref).is_text(text)) << ref;
        // In the first case two labels and one covered cell make three cells, E2 to G2. A stray
        // cell in A to J of row 2 would break the sum.
        EXPECT_EQ(cells_in_row_2, c.labels.size() + merged_cells);
        EXPECT_EQ(s.merges(), c.merges);
    }
}

TEST_F(RobotInfoTest, MissingValuesGiveBorderedEmptyCells)
{
    rekord_backupu b = backup("a.zip", {"a"});
    b.nazwa_robota.reset();
    b.numer_seryjny.reset();
    // The third part of the version is the one shown in column D, "6.08" in the other tests.
    b.wersja_oprogramowania[2].reset();
    // The same record given twice must yield two rows, as equal backups are not folded into one.
    const Sheet s = write({b, b}).sheet("All robots");
    for (const char* ref : {"A4", "C4", "D4", "A5"}) {
        EXPECT_TRUE(s.cell(ref).is_blank()) << ref;
        EXPECT_EQ(s.style(ref), plain_cell) << ref;
    }
    EXPECT_TRUE(s.cell("F5").is_text("a.zip"));
}

} // namespace
} // namespace ruvex::test

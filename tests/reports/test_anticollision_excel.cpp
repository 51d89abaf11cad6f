/*
 * Runs the anticollision report on small record lists and reads the written workbook back cell by
 * cell. Constructing the report does the work: it groups the records by zone, cuts the robot names
 * into columns of the list sheet, and lays out the matrix sheet with four columns per robot and a
 * band of rows per used zone. The tests follow that path, from the grouping through the list sheet
 * and the inputs that end the report with an error to the matrix's boxes, colour rules and page
 * breaks.
 */
#include "report_fixture.h"

#include "platform/error.h"
#include "reports/abb_anticollision_excel.h"

#include <algorithm>
#include <regex>
#include <set>
#include <tuple>

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

const std::string robot_x = "ZA0712_05R03";
const std::string robot_y = "ZB0813_06R04";

// The arguments are not in the record's field order (robot, module, proc, line, kind, zone): a
// call gives robot and zone first, and the return statement puts them in place.
rekord_antykolizji record(const std::string& robot, int zone, const std::string& kind = "req", int line = 10,
                          const std::string& module = "Station1", const std::string& proc = "Weld1")
{
    return {robot, module, proc, line, kind, zone};
}

class CollisionTest : public ReportTest {
protected:
    // The constructor writes the workbook, so the temporary object is enough, and the file is
    // complete when the next statement reads it. An Error from the report passes through to the
    // test.
    Xlsx write(std::vector<rekord_antykolizji> records, std::vector<optional_text> robots)
    {
        ABB_Anticollision_Excel(std::move(records), target(), std::move(robots), opener);
        return Xlsx(target());
    }
    const std::string list = text_of_index(40);
    const std::string matrix = text_of_index(41);
};

TEST_F(CollisionTest, ZoneGroupingAndFilter)
{
    // Zones 0 and 64 lie just outside the grouped range, 63 on its upper end. The four names
    // differ in the case and place of "ab", which the filters below tell apart.
    const std::vector<rekord_antykolizji> records = {
        record("AB0112_05R03", 5, "req", 5), // line equal to zone
        record("XAB212_05R03", 5, "clr", 6), record("Ab0312_05R03", 5, "req", 7),
        record("AB0112_05R03", 5, "clr", 8), record("ab0412_05R03", 0), // outside 1..63
        record("ab0412_05R03", 64),          record("AB0112_05R03", 63, "req", 9),
    };
    const ABB_Anticollision_Excel report(records, target(),
                                         {"AB0112_05R03", "XAB212_05R03", "Ab0312_05R03", "ab0412_05R03"}, opener);
    // The plain list keeps all seven records in their order, zones 0 and 64 too; the range is
    // applied in the grouping alone.
    EXPECT_EQ(report._lista_antykolizji, records);

    struct Case {
        std::string filter;
        std::vector<zone_entry> zones_5_and_63; // what zones 5 and 63 hold
    };
    const instruction_entry i5{"Station1", "Weld1", 5, "req"}, i6{"Station1", "Weld1", 6, "clr"},
        i7{"Station1", "Weld1", 7, "req"}, i8{"Station1", "Weld1", 8, "clr"}, i9{"Station1", "Weld1", 9, "req"};
    // A filter is compared with the start of the name, without regard to case: "ab" takes
    // AB0112_05R03 and Ab0312_05R03 but not XAB212_05R03, where the letters come second. An empty
    // filter leaves no robot out, and "zz" keeps the zones but empties them.
    const Case cases[] = {
        {"",
         {{5, {{"AB0112_05R03", {i5, i8}}, {"XAB212_05R03", {i6}}, {"Ab0312_05R03", {i7}}}},
          {63, {{"AB0112_05R03", {i9}}}}}},
        {"ab", {{5, {{"AB0112_05R03", {i5, i8}}, {"Ab0312_05R03", {i7}}}}, {63, {{"AB0112_05R03", {i9}}}}}},
        {"xab", {{5, {{"XAB212_05R03", {i6}}}}, {63, {}}}},
        {"zz", {{5, {}}, {63, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("filter \"" + c.filter + "\"");
        const std::vector<zone_entry> zones = report.lista_antykolizji_do_excela(c.filter);
        // A zone without records still has its entry, so zone z sits at index z - 1; the assertion
        // stops the test before a shorter list is indexed.
        ASSERT_EQ(zones.size(), 63u);
        for (int z = 1; z <= 63; ++z) {
            EXPECT_EQ(zones[z - 1].zone, z);
            if (z == 5)
                EXPECT_EQ(zones[z - 1], c.zones_5_and_63[0]);
            else if (z == 63)
                EXPECT_EQ(zones[z - 1], c.zones_5_and_63[1]);
            else
                EXPECT_TRUE(zones[z - 1].robots.empty()) << z;
        }
    }
    EXPECT_EQ(report._lista_antykolizji_do_excela, report.lista_antykolizji_do_excela());
}

TEST_F(CollisionTest, ListSheetCutsTheRobotName)
{
    const std::string eleven = "ZA0712_05R3";
    const Xlsx book = write({record(robot_x, 7, "req", 12), record(eleven, 0, "clr", 3, "", "")}, {robot_x, eleven});
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{list, matrix}));
    const Sheet s = book.sheet(list);

    EXPECT_TRUE(s.cell("A3").is_text("ZA"));
    EXPECT_TRUE(s.cell("B3").is_text("07"));
    // From here the parts are numbers: characters 5 and 6 give 1 and 2, characters 8 to 9 "05"
    // give 5 and characters 11 to 12 "03" give 3. Column B keeps its leading zero because it stays
    // text.
    EXPECT_TRUE(s.cell("C3").is_number(1));
    EXPECT_TRUE(s.cell("D3").is_number(2));
    EXPECT_TRUE(s.cell("E3").is_number(5));
    EXPECT_TRUE(s.cell("F3").is_number(3));
    EXPECT_TRUE(s.cell("G3").is_text(robot_x));
    EXPECT_TRUE(s.cell("H3").is_text("Station1"));
    EXPECT_TRUE(s.cell("I3").is_text("Weld1"));
    EXPECT_TRUE(s.cell("J3").is_number(12));
    EXPECT_TRUE(s.cell("K3").is_text("req"));
    EXPECT_TRUE(s.cell("L3").is_number(7));
    for (int col = 1; col <= 12; ++col)
        EXPECT_EQ(s.cell(column_letters(col) + "3").style, 0) << col;

    // an 11-character name: F is its last character; zone 0 still listed
    EXPECT_TRUE(s.cell("F4").is_number(3));
    EXPECT_TRUE(s.cell("L4").is_number(0));
    EXPECT_FALSE(s.cell("H4").present);
    EXPECT_FALSE(s.cell("I4").present);
    EXPECT_EQ(s.rows_with_cells(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(CollisionTest, ListSheetLayout)
{
    const Xlsx book = write({}, {});
    const Sheet s = book.sheet(list);
    // Column C takes text 46; around it the indexes run on, 29 and 30 for A and B and 31 to 39 for
    // D to L.
    const int captions[] = {29, 30, 46, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    for (int col = 1; col <= 12; ++col) {
        const std::string ref = column_letters(col) + "2";
        EXPECT_TRUE(s.cell(ref).is_text(text_of_index(captions[col - 1]))) << ref;
        const CellStyle st = s.style(ref);
        EXPECT_EQ(st.rotation, 90);
        EXPECT_EQ(st.horizontal, "left");
        EXPECT_EQ(st.border, (Border{"medium", "medium", "medium", "medium"}));
    }
    EXPECT_EQ(s.row_height(2), std::nullopt);
    EXPECT_EQ(s.autofilter(), "A2:L2");
    EXPECT_EQ(s.frozen_at(), "A3");
    EXPECT_EQ(s.rows_with_cells(), (std::vector<int>{1, 2}));
    const std::pair<const char*, double> widths[] = {{"A", 5},  {"F", 5}, {"G", 13}, {"H", 13},
                                                     {"I", 25}, {"J", 5}, {"L", 5}};
    for (auto [col, width] : widths)
        EXPECT_EQ(s.column_width(col), width) << col;
    // the matrix sheet opens first, the list stays first
    EXPECT_EQ(book.active_sheet(), 1);
    EXPECT_TRUE(book.sheet(matrix).tab_selected());
    EXPECT_FALSE(s.tab_selected());
}

TEST_F(CollisionTest, NamesThatDoNotFitEndTheReport)
{
    struct Case {
        optional_text name;
        const char* why;
    };
    // The first name ends before character 11, the next four carry an x where a digit is read, and
    // the last record has no name. "ZA0712_0xR03" has its x at 9, yet the message names 8 to 9,
    // the pair that makes one number.
    const Case cases[] = {
        {"ZA0712_05R", "10 characters"},         {"ZA07x2_05R03", "character 5"},
        {"ZA071x_05R03", "character 6"},         {"ZA0712_0xR03", "characters 8 to 9"},
        {"ZA0712_05Rx3", "characters 11 to 12"}, {std::nullopt, "without a robot name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The target exists beforehand, so the checks after the error can tell an untouched file
        // from one that was emptied, replaced or removed.
        write_file(target(), "left by the save dialog");
        opened.clear();
        // the backup and member of each record, as the collection of records gives them
        const std::vector<record_source> sources = {{0, "R1.zip", "RAPID/TASK1/PROGMOD/Main.mod"},
                                                    {1, "R2.tar", "RAPID/TASK1/PROGMOD/Mod.mod"}};
        try {
            ABB_Anticollision_Excel({record(robot_x, 1), {c.name, "Mod", "Proc", 37, "clr", 2}}, target(),
                                    {robot_x, c.name}, opener, sources);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("R2.tar: RAPID/TASK1/PROGMOD/Mod.mod:37: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.why), std::string::npos) << msg;
            if (c.name) {
                EXPECT_NE(msg.find(*c.name), std::string::npos) << msg;
            }
            EXPECT_NE(msg.find("line 37"), std::string::npos) << msg;
        }
        EXPECT_EQ(read_file(target()), "left by the save dialog");
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(CollisionTest, RobotNotInTheListEndsTheReport)
{
    write_file(target(), "left by the save dialog");
    try {
        // robot_y has a record but is not in the robot list, so the matrix has no block for it.
        // The report must fail and name robot and zone, not drop the record silently.
        ABB_Anticollision_Excel({record(robot_x, 1), record(robot_y, 4, "req", 21)}, target(), {robot_x}, opener);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find(robot_y), std::string::npos) << msg;
        EXPECT_NE(msg.find("zone 4"), std::string::npos) << msg;
    }
    EXPECT_EQ(read_file(target()), "left by the save dialog");
    EXPECT_TRUE(opened.empty());
}

TEST_F(CollisionTest, SheetNamesAWorkbookCannotHoldEndTheReport)
{
    struct Case {
        const char* what;
        std::map<int, std::optional<std::string>> texts;
        std::string named; // the message names the language file and the text
    };
    // A missing text gives the sheet name "-----", so with both missing the second sheet clashes
    // with the first and text 41 is blamed. Excel compares sheet names without regard to case,
    // limits them to 31 characters and forbids some characters, the colon among them.
    const Case cases[] = {
        {"both missing", {{40, std::nullopt}, {41, std::nullopt}}, "text 41, the sheet name \"-----\""},
        {"same but for case", {{40, "Zones"}, {41, "ZONES"}}, "text 41, the sheet name \"ZONES\""},
        {"forbidden character", {{41, "a:b"}}, "text 41, the sheet name \"a:b\""},
        {"32 characters", {{40, std::string(32, 'x')}}, "text 40, the sheet name \"" + std::string(32, 'x') + "\""},
        {"empty", {{40, ""}}, "text 40, the sheet name \"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_language(workdir.path(), c.texts);
        write_file(target(), "left by the save dialog");
        opened.clear();
        try {
            ABB_Anticollision_Excel({record(robot_x, 1)}, target(), {robot_x}, opener);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string expected =
                platform::path_to_utf8(workdir.path() / "language.xml") + ": " + c.named + ", cannot be used: ";
            EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
        }
        EXPECT_EQ(read_file(target()), "left by the save dialog");
        EXPECT_TRUE(opened.empty());
        // The one file is the target itself, so a failed report leaves no temporary file beside
        // it.
        EXPECT_EQ(file_names(out.path()).size(), 1u);
    }
    // 31 characters are fine
    write_language(workdir.path(), {{40, std::string(31, 'x')}});
    EXPECT_NO_THROW(ABB_Anticollision_Excel({}, target(), {}, opener));
}

TEST_F(CollisionTest, MatrixWithoutRobotsHoldsItsBannerOnly)
{
    const Sheet s = write({}, {}).sheet(matrix);
    EXPECT_EQ(s.rows_with_cells(), std::vector<int>{1});
    // Row 2 gets its height and the panes freeze at B4 even with no robots; this part of the
    // layout does not depend on them.
    EXPECT_EQ(s.row_height(2), 80);
    EXPECT_EQ(s.frozen_at(), "B4");
    EXPECT_TRUE(s.gridlines_hidden());
    EXPECT_FALSE(s.cell("A1").present);
    EXPECT_TRUE(s.all_rules().empty());
}

TEST_F(CollisionTest, MatrixTitleBar)
{
    const Sheet s = write({}, {robot_x, robot_y}).sheet(matrix);
    // The first two merges lie in the banner row. After them each robot name spans its four
    // columns, robot k (from 0) starting at column 2 + 4k: B for the first, F for the second.
    EXPECT_EQ(s.merges(), (std::vector<std::string>{"B1:C1", "D1:CW1", "B2:E2", "F2:I2"}));
    EXPECT_TRUE(s.cell("B2").is_text(robot_x));
    EXPECT_TRUE(s.cell("F2").is_text(robot_y));
    const CellStyle name = s.style("B2");
    EXPECT_TRUE(name.bold);
    EXPECT_EQ(name.font_size, 32);
    EXPECT_EQ(name.horizontal, "center");
    EXPECT_EQ(name.vertical, "center");
    EXPECT_EQ(name.border, (Border{"medium", "medium", "medium", "medium"}));
    EXPECT_EQ(s.style("I2"), name); // the border runs along the whole merge
    for (int col = 2; col <= 9; ++col) {
        const std::string ref = column_letters(col) + "3";
        EXPECT_TRUE(s.cell(ref).is_text(text_of_index(42 + (col - 2) % 4))) << ref;
        EXPECT_EQ(s.style(ref).border, (Border{"medium", "medium", "medium", "medium"})) << ref;
    }
    const std::pair<const char*, double> widths[] = {{"B", 14}, {"C", 24}, {"D", 5}, {"E", 5},
                                                     {"F", 14}, {"G", 24}, {"H", 5}, {"I", 5}};
    for (auto [col, width] : widths)
        EXPECT_EQ(s.column_width(col), width) << col;
    EXPECT_EQ(s.column_width("A"), std::nullopt);
    EXPECT_EQ(s.row_height(2), 80);
    EXPECT_EQ(s.row_height(3), std::nullopt);
    EXPECT_EQ(s.selected_cell(), "A2");
}

// The box of a block, cell by cell: which border sides each cell carries.
Border box_border(const Sheet& s, const std::string& ref)
{
    // A cell the sheet does not store counts as one without borders, so the inner cells of a box
    // match an empty Border whether or not they are stored.
    const Cell c = s.cell(ref);
    return c.present ? s.style(ref).border : Border{};
}

TEST_F(CollisionTest, ZoneBandsWithBoxesAndValues)
{
    // zone 2: X three times, Y once; zone 5: X once; zones 3 and 4 unused
    const Xlsx book = write({record(robot_x, 2, "req", 11, "M1", "P1"), record(robot_y, 2, "clr", 21, "M2", "P2"),
                             record(robot_x, 2, "clr", 12, "M1", "P1"), record(robot_x, 2, "req", 13, "M1", ""),
                             record(robot_x, 5, "clr", 14, "M3", "P3")},
                            {robot_x, robot_y});
    const Sheet s = book.sheet(matrix);

    // A band has as many rows as its busiest robot has instructions: zone 2 takes max(3, 1) = 3,
    // rows 4 to 6, and zone 5 follows at row 7. Zones without records take no rows.
    EXPECT_TRUE(s.cell("A4").is_number(2));
    EXPECT_TRUE(s.cell("A7").is_number(5));
    const CellStyle zone = s.style("A4");
    EXPECT_TRUE(zone.bold);
    EXPECT_EQ(zone.horizontal, "center");
    EXPECT_EQ(zone.vertical, "center");
    EXPECT_EQ(zone.border, (Border{"medium", "medium", "medium", "medium"}));
    EXPECT_EQ(s.style("A7"), zone);
    const auto merges = s.merges();
    EXPECT_NE(std::find(merges.begin(), merges.end(), "A4:A6"), merges.end());
    EXPECT_EQ(std::find(merges.begin(), merges.end(), "A7:A7"), merges.end());
    EXPECT_EQ(s.rows_with_cells(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    // values: X in B..E, Y in F..I
    EXPECT_TRUE(s.cell("B4").is_text("M1"));
    EXPECT_TRUE(s.cell("C4").is_text("P1"));
    EXPECT_TRUE(s.cell("D4").is_number(11));
    EXPECT_TRUE(s.cell("E4").is_text("req"));
    EXPECT_TRUE(s.cell("E5").is_text("clr"));
    EXPECT_TRUE(s.cell("D6").is_number(13));
    EXPECT_FALSE(s.cell("C6").text.has_value()); // empty procedure
    EXPECT_TRUE(s.cell("F4").is_text("M2"));
    EXPECT_TRUE(s.cell("I4").is_text("clr"));
    EXPECT_TRUE(s.cell("B7").is_text("M3"));

    // The sides stand as left, right, top, bottom. No cell of a block is expected to carry a top
    // side; the line above a band is the bottom side of the row over it.
    const Border none{}, left{"medium", "", "", ""}, right{"", "medium", "", ""}, bottom{"", "", "", "medium"},
        bottom_left{"medium", "", "", "medium"}, bottom_right{"", "medium", "", "medium"};
    struct Expect {
        const char* row;
        Border b, c, d, e;
    };
    const Expect rows[] = {
        {"4", left, none, none, right},
        {"5", left, none, none, right},
        {"6", bottom_left, bottom, bottom, bottom_right},
        {"7", bottom_left, bottom, bottom, bottom_right},
    };
    for (const Expect& r : rows)
        for (int block = 0; block < 2; ++block) {
            SCOPED_TRACE(std::string("row ") + r.row + ", block " + std::to_string(block + 1));
            // Block 0 with offset 0 gives column 2, B; block 1 with offset 3 gives 2 + 4 + 3 = 9,
            // I.
            auto ref = [&](int offset) { return column_letters(2 + 4 * block + offset) + r.row; };
            EXPECT_EQ(box_border(s, ref(0)), r.b);
            EXPECT_EQ(box_border(s, ref(1)), r.c);
            EXPECT_EQ(box_border(s, ref(2)), r.d);
            EXPECT_EQ(box_border(s, ref(3)), r.e);
        }
    // Y's block is an empty box below its one instruction
    EXPECT_TRUE(s.cell("F5").is_blank());
    EXPECT_TRUE(s.cell("I6").is_blank());
}

TEST_F(CollisionTest, TypeCellColoursItsInstructionRow)
{
    const Xlsx book = write({record(robot_x, 3, "clr"), record(robot_x, 3, "req")}, {robot_x});
    const Sheet s = book.sheet(matrix);
    struct Row {
        const char* row;
        std::string value, fill, font;
    };
    const Row rows[] = {{"4", "clr", "C6EFCE", "006100"}, {"5", "req", "FFC7CE", "9C0006"}};
    // each cell as stored: clr on E, D, C, B, then req on E, D, C, B
    const std::string order = "EDCBEDCB";
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("row ") + r.row);
        const std::string type_cell = std::string("E") + r.row;
        std::vector<std::pair<int, std::string>> by_priority;
        for (const char* col : {"B", "C", "D", "E"}) {
            const std::string ref = col + std::string(r.row);
            const std::vector<Rule> rules = s.rules_on(ref);
            ASSERT_EQ(rules.size(), 2u) << ref;
            for (std::size_t k = 0; k < 2; ++k) {
                const std::string value = k == 0 ? "clr" : "req";
                EXPECT_EQ(rules[k].type, "expression");
                // SEARCH gives an error when the text is not found, so the formula is true on a
                // hit. It points at column E from all four columns, which colours the whole row by
                // its type.
                EXPECT_EQ(rules[k].formula, "NOT(ISERROR(SEARCH(\"" + value + "\"," + type_cell + ")))") << ref;
                EXPECT_EQ(rules[k].fill_rgb, value == "clr" ? "C6EFCE" : "FFC7CE");
                EXPECT_EQ(rules[k].font_rgb, value == "clr" ? "006100" : "9C0006");
                by_priority.emplace_back(rules[k].priority, std::string(col));
            }
            EXPECT_EQ(s.rule_colours(ref), std::pair(r.fill, r.font)) << ref;
        }
        // Priority comes first in each pair, so the sort puts the eight rules in the order they
        // are evaluated, and the joined column letters can be compared as one string.
        std::sort(by_priority.begin(), by_priority.end());
        std::string seen;
        for (auto& [priority, col] : by_priority)
            seen += col;
        EXPECT_EQ(seen, order);
    }
    // no rule outside instruction rows
    for (const char* ref : {"A4", "B3", "E3", "B6", "E6", "F4"})
        EXPECT_TRUE(s.rules_on(ref).empty()) << ref;
}

// Every cell of the worked example shows the colour of its own row's type
// cell, with the eight rules stored once for the sheet however many rows.
// Spreadsheet programs measure a rule's relative references from different
// corners of its range list: Excel from the first range's top-left cell,
// LibreOffice from the range first by column then row, others from the
// top-left corner of all ranges. They agree only when the first range starts
// at that corner.
void expect_first_range_at_corner(const Rule& rule)
{
    static const std::regex cell(R"(([A-Z]+)([0-9]+))");
    int first_col = 0, first_row = 0, least_col = 1 << 30, least_row = 1 << 30;
    bool first = true;
    // Each corner of each range is a match: "B4:E6 B8" yields B4, E6 and B8. The first match is
    // the top-left cell of the first range.
    for (auto it = std::sregex_iterator(rule.sqref.begin(), rule.sqref.end(), cell); it != std::sregex_iterator();
         ++it) {
        const int col = column_number((*it)[1]), row = std::stoi((*it)[2]);
        if (first)
            std::tie(first_col, first_row) = std::pair{col, row};
        first = false;
        least_col = std::min(least_col, col);
        least_row = std::min(least_row, row);
    }
    EXPECT_EQ(std::pair(first_col, first_row), std::pair(least_col, least_row)) << rule.sqref;
}

TEST_F(CollisionTest, ColoursPerCellFromRulesStoredPerBlock)
{
    // zone 2: X three times, Y once; zone 5: X once and Y twice; zone 4 unused
    const Xlsx book = write({record(robot_x, 2, "req", 11, "M1", "P1"), record(robot_y, 2, "clr", 21, "M2", "P2"),
                             record(robot_x, 2, "clr", 12, "M1", "P1"), record(robot_x, 2, "req", 13, "M1", ""),
                             record(robot_x, 5, "clr", 14, "M3", "P3"), record(robot_y, 5, "req", 22, "M4", "P4"),
                             record(robot_y, 5, "clr", 23, "M4", "P4")},
                            {robot_x, robot_y, robot_x});
    const Sheet s = book.sheet(matrix);
    // eight for each block that holds instructions: X and Y, not the repeated X
    EXPECT_EQ(s.all_rules().size(), 16u);
    for (const Rule& rule : s.all_rules())
        expect_first_range_at_corner(rule);

    const std::pair<std::string, std::string> green{"C6EFCE", "006100"}, red{"FFC7CE", "9C0006"};
    using colours = std::optional<std::pair<std::string, std::string>>;
    const colours none;
    // row by row, blocks X (B..E), Y (F..I) and the repeated X (J..M)
    const std::vector<std::pair<int, std::vector<colours>>> rows = {
        {4, {red, green, none}}, {5, {green, none, none}}, {6, {red, none, none}},
        {7, {green, red, none}}, {8, {none, green, none}},
    };
    // Zone 2 fills rows 4 to 6 and zone 5 rows 7 and 8, as Y has two instructions there; in row 8
    // X's block is an empty box.
    for (const auto& [row, blocks] : rows)
        for (std::size_t block = 0; block < blocks.size(); ++block)
            for (int offset = 0; offset < 4; ++offset) {
                const std::string ref = column_letters(2 + 4 * static_cast<int>(block) + offset) + std::to_string(row);
                EXPECT_EQ(s.rule_colours(ref), blocks[block]) << ref;
                // A missing colour could also mean a rule that covers the cell but does not match,
                // so such cells must lie outside the rule ranges altogether.
                if (!blocks[block]) {
                    EXPECT_TRUE(s.rules_on(ref).empty()) << ref;
                }
            }
    for (const char* ref : {"A4", "A7", "B3", "E2", "B9"})
        EXPECT_TRUE(s.rules_on(ref).empty()) << ref;
}

// A long line: every instruction cell still shows its own row's colour,
// through rules in the order of a single row.
TEST_F(CollisionTest, ColoursPerCellOnALongMatrix)
{
    const int robots = 40;
    std::vector<rekord_antykolizji> records;
    std::vector<optional_text> names;
    // Robot 17 becomes ZA0017_05R03: 12 characters and the terminator fit the 16 bytes, and digits
    // stand wherever the report cuts a number.
    auto name = [](int r) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "ZA%04d_05R03", r);
        return std::string(buf);
    };
    for (int r = 0; r < robots; ++r)
        names.push_back(name(r));
    // robot r has 1 + (r + z) % 2 instructions in zone z, the kinds alternating
    for (int z = 1; z <= 63; ++z)
        for (int r = 0; r < robots; ++r)
            for (int i = 0; i <= (r + z) % 2; ++i)
                records.push_back(record(name(r), z, (r + z + i) % 3 ? "req" : "clr", 100 * z + i));
    const Xlsx book = write(records, names);
    const Sheet s = book.sheet(matrix);
    const std::vector<Rule> rules = s.all_rules();
    // Here the count follows the robots, 8 * 40 = 320, not the 126 rows of the 63 bands.
    EXPECT_EQ(rules.size(), 8u * robots);
    for (const Rule& rule : rules)
        expect_first_range_at_corner(rule);

    const std::pair<std::string, std::string> green{"C6EFCE", "006100"}, red{"FFC7CE", "9C0006"};
    int row = 4;
    // Of two neighbouring robots one has two instructions in any zone, so each band is two rows
    // high and zone z starts at row 4 + 2 * (z - 1).
    for (int z = 1; z <= 63; ++z, row += 2)
        for (int r : {0, 1, 17, robots - 1})
            for (int i = 0; i < 2; ++i) {
                // The same sum as in the loop that made the records: robot 0 in zone 1 has 1 % 2 =
                // 1, so both rows are filled; robot 1 in zone 1 has 0, so its second row is an
                // empty box.
                const bool instruction = i <= (r + z) % 2;
                for (int offset = 0; offset < 4; ++offset) {
                    const std::string ref = column_letters(2 + 4 * r + offset) + std::to_string(row + i);
                    SCOPED_TRACE(ref);
                    const auto colours = s.rule_colours(ref);
                    if (!instruction) {
                        EXPECT_TRUE(s.rules_on(ref).empty());
                        continue;
                    }
                    // The kind is req unless the sum divides by 3: robot 1 with i = 0 gives 2 in
                    // zone 1, red, and 3 in zone 2, green.
                    EXPECT_EQ(colours, (r + z + i) % 3 ? red : green);
                    const std::vector<Rule> on = s.rules_on(ref);
                    ASSERT_EQ(on.size(), 2u);
                    EXPECT_EQ(on[0].formula, "NOT(ISERROR(SEARCH(\"clr\"," + column_letters(5 + 4 * r) +
                                                 std::to_string(row + i) + ")))");
                    // the cell's rules keep the precedence of one row: clr before req
                    EXPECT_LT(on[0].priority, on[1].priority);
                    EXPECT_EQ(on[1].fill_rgb, "FFC7CE");
                }
            }
}

// A page break falls between zone bands, so a merged zone number is not cut
// across two pages: bands of six and of thirty rows, the longer taller than
// a page.
TEST_F(CollisionTest, PageBreaksFallBetweenZoneBands)
{
    std::vector<rekord_antykolizji> records;
    // Zones 1 to 8 take six rows each, so zone 9 starts at row 4 + 48 = 52 and, after its 30 rows,
    // zone 10 at row 82.
    for (int z = 1; z <= 20; ++z)
        for (int i = 0; i < (z == 9 ? 30 : 6); ++i)
            records.push_back(record(robot_x, z, i % 2 ? "clr" : "req", 100 * z + i));
    const Sheet s = write(records, {robot_x, robot_y}).sheet(matrix);
    // the first row of each band, counted from 1
    std::set<int> band_starts;
    // The zone numbers are the merges that start in column A: "A4:A9" gives 4. A band of one row
    // has no merge and would be missed, but each band here has at least six.
    for (const std::string& m : s.merges())
        if (m.front() == 'A')
            band_starts.insert(std::stoi(m.substr(1, m.find(':') - 1)));
    ASSERT_EQ(band_starts.size(), 20u);
    const pugi::xml_node ws = s.xml().child("worksheet");
    // two robots fit a page at 100 %, which is left unwritten
    const int scale = ws.child("pageSetup").attribute("scale").as_int(100);
    // what an A4 landscape page holds below the title rows 2 and 3, in the sheet's points
    const double page = (595.3 - 2 * 0.75 * 72) * 100 / scale - 95;
    std::vector<int> breaks;
    for (const pugi::xml_node b : ws.child("rowBreaks").children("brk"))
        breaks.push_back(b.attribute("id").as_int());
    // Without this a sheet with no breaks would pass, as the loop below would have nothing to
    // check.
    ASSERT_FALSE(breaks.empty());
    int top = 4; // the first band row of the first page
    for (int b : breaks) {
        SCOPED_TRACE(b);
        // a break above row b + 1 (counted from 1): the row starts a band
        EXPECT_TRUE(band_starts.count(b + 1));
        // the rows since the last break fit a page, unless one band is taller
        const bool tall = b + 1 > 4 + 8 * 6 && top <= 4 + 8 * 6;
        // At 100 % a page holds 595.3 - 108 - 95 = 392.3 points. Zone 9 alone needs 30 * 15 = 450,
        // so a stretch that runs across it is not measured.
        if (!tall) {
            // At 100 % the first page has 392.3 - 85 = 307.3 points, room for three bands of 90; a
            // later page has room for four.
            EXPECT_LE((b + 1 - top) * 15.0, page - (top == 4 ? 85 : 0));
        }
        top = b + 1;
    }
}

TEST_F(CollisionTest, RepeatedRobotNameGetsEmptyBlocks)
{
    // Both blocks carry the same name, and the instruction goes to the first one alone; filling
    // both would show it twice.
    const Sheet s = write({record(robot_x, 1, "req", 11)}, {robot_x, robot_x}).sheet(matrix);
    EXPECT_TRUE(s.cell("B2").is_text(robot_x));
    EXPECT_TRUE(s.cell("F2").is_text(robot_x));
    EXPECT_TRUE(s.cell("D4").is_number(11));
    for (const char* ref : {"F4", "G4", "H4", "I4"})
        EXPECT_TRUE(s.cell(ref).is_blank()) << ref;
    EXPECT_TRUE(s.rules("I4").empty());
}

} // namespace
} // namespace ruvex::test

/*
 * Checks that a weld plan, given as CSV text or as an .xlsx workbook, is read into the same spots
 * whatever its spelling. Plans are passed as bytes together with a file name, and the last test
 * reads one from disk. Results are flattened to text, one line per spot or bad row, so one
 * comparison covers row numbers, values and order. Rows that cannot be used are collected in the
 * plan while the others are still read; a plan that cannot be read as a whole throws an Error
 * whose text is compared.
 */
#include "checks/weld_plan.h"

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <string>
#include <variant>
#include <vector>

namespace ruvex {
namespace {

using cell = std::variant<std::string, double>;
using table = std::vector<std::vector<cell>>;

// "id x y z robot" of every spot, in order, as one text a failure shows whole.
std::string spots_text(const weld_plan& plan)
{
    std::string t;
    for (const planned_spot& s : plan.spots) {
        // %g prints at most six significant digits, about 13 characters with sign and exponent, so
        // three values and two blanks fit well within 96. The coordinates used here, such as
        // 2749.04, need no more digits than that.
        char xyz[96];
        std::snprintf(xyz, sizeof xyz, "%g %g %g", s.x, s.y, s.z);
        // An absent robot or gun shows as "-". The empty gun cell of spot 118 is expected to read
        // as absent, not as an empty name.
        t += std::to_string(s.row) + ":" + s.id + " " + xyz + " " + s.robot.value_or("-") + " " + s.gun.value_or("-") +
             "\n";
    }
    return t;
}

std::string bad_rows_text(const weld_plan& plan)
{
    std::string t;
    for (const bad_plan_row& b : plan.bad_rows)
        t += std::to_string(b.row) + ": " + b.reason + "\n";
    return t;
}

// What every spelling of the small plan below reads as.
const std::string small_plan = "2:117 2749.04 -525.98 1126 R01, left G1\n"
                               "3:118 -0.5 1000 0 R02 -\n";

struct csv_case {
    const char* name;
    std::string bytes;
};

// A comma can be a delimiter, a decimal sign or plain text, and the cases mix these roles. With
// semicolons, 2749,04 is one number and "R01, left" needs no quotes; with comma as the delimiter
// both have to be quoted to stay whole. Headers match in several languages, in either case and
// with a unit behind them, and a column that is not known, such as Bemerkung, is passed over.
TEST(WeldPlanCsv, EveryDelimiterDecimalAndEncodingReadsTheSamePlan)
{
    const std::vector<csv_case> cases{
        {"comma", "id,x,y,z,robot,gun\n117,2749.04,-525.98,1126,\"R01, left\",G1\n118,-0.5,1e3,0,R02,\n"},
        {"semicolon, decimal comma", "Punkt;X;Y;Z;Roboter;Zange\n117;2749,04;-525,98;1126;R01, left;G1\n"
                                     "118;-0,5;1000;0;R02;\n"},
        {"tab, CRLF, BOM", "\xEF\xBB\xBFspot\tx\ty\tz\tstation\tgun\r\n117\t2749.04\t-525.98\t1126\tR01, left\tG1\r\n"
                           "118\t-.5\t1000\t0\tR02\t\r\n"},
        // read as program modules are: the mark dropped, the rest not UTF-8 ("Schweißpunkt" in code page 1252)
        {"BOM, code page 1252", "\xEF\xBB\xBFid;x;y;z;robot;gun;Bemerkung\n"
                                "117;2749.04;-525.98;1126;R01, left;G1;Schwei\xDFpunkt\n118;-0.5;1000;0;R02;;\n"},
        {"quoted numbers with decimal commas", "\"id\",\"x\",\"y\",\"z\",\"robot\",\"gun\"\n"
                                               "\"117\",\"2749,04\",\"-525,98\",\"1126\",\"R01, left\",\"G1\"\n"
                                               "\"118\",\" -0,5 \",\"+1000\",\"0\",\"R02\",\"\"\n"},
        {"any column order and case, units", "Z [mm];ROBOT;X (mm);ID;y;Gun\n1126;R01, left;2749,04;117;-525,98;G1\n"
                                             "0;R02;-0,5;118;1000;\n"},
    };
    for (const csv_case& c : cases) {
        SCOPED_TRACE(c.name);
        const weld_plan plan = read_weld_plan("plan.csv", c.bytes);
        EXPECT_EQ(spots_text(plan), small_plan);
        EXPECT_EQ(bad_rows_text(plan), "");
        // Rows are counted from 1, so the first spot of these plans is on row 2.
        EXPECT_EQ(plan.header_row, 1);
    }
}

TEST(WeldPlanCsv, AnsiCodePageWhenTheBytesAreNoUtf8)
{
    // "Łódź" in Windows-1250
    const std::string bytes = "id;x;y;z;robot\n117;1;2;3;\xA3\xF3\x64\x9F\n";
    platform::testing::set_environment("RUVEX_ANSI_CODEPAGE", "1250");
    const weld_plan plan = read_weld_plan("plan.csv", bytes);
    // The variable belongs to the whole process. It is removed before the assertion below, which
    // leaves the test when it fails, because a later test expects code page 1252.
    platform::testing::unset_environment("RUVEX_ANSI_CODEPAGE");
    ASSERT_EQ(plan.spots.size(), 1u);
    EXPECT_EQ(plan.spots[0].robot, "\xC5\x81\xC3\xB3\x64\xC5\xBA");
    // the same plan in UTF-8 is taken as it stands
    EXPECT_EQ(read_weld_plan("plan.csv", "id;x;y;z;robot\n117;1;2;3;\xC5\x81\xC3\xB3\x64\xC5\xBA\n").spots[0].robot,
              "\xC5\x81\xC3\xB3\x64\xC5\xBA");
}

// A row number counts records, not lines of text. The blank row 3 is counted but not reported, and
// the quoted Z of row 5 spans two lines, yet the record after it is row 6. The row "5;1;2" is too
// short, so its Z reads as empty. A repeated identifier makes the later row the bad one: row 2
// keeps spot 1 and row 7 is reported.
TEST(WeldPlanCsv, BadRowsAreNamedByRowAndTheOthersRead)
{
    // row 3 blank, row 5 a quoted field over two lines: rows as a spreadsheet shows them
    const std::string bytes = "id;x;y;z\n"
                              "1;1;2;3\n"
                              "\n"
                              "2;abc;2;3\n"
                              "\"3\";1;2;\"4\n5\"\n"
                              ";1;2;3\n"
                              "1;7;8;9\n"
                              "4;1,5;2.5;1.234,5\n"
                              "5;1;2\n"
                              "6;1;2;3\n";
    const weld_plan plan = read_weld_plan("plan.csv", bytes);
    EXPECT_EQ(bad_rows_text(plan), "4: X \"abc\" is not a number\n"
                                   "5: Z \"4\n5\" is not a number\n"
                                   "6: no spot identifier\n"
                                   "7: identifier \"1\" is on row 2 already\n"
                                   "8: Z \"1.234,5\" is not a number\n"
                                   "9: Z \"\" is not a number\n");
    EXPECT_EQ(spots_text(plan), "2:1 1 2 3 - -\n10:6 1 2 3 - -\n");
}

TEST(WeldPlanCsv, DuplicatesIgnoreCaseOnlyWhenNamesAreMatched)
{
    // The two identifiers differ only in case, so they are two spots by default and a duplicate
    // once case is ignored. The message quotes the later row's own spelling.
    const std::string bytes = "name,x,y,z\nspt117_A,1,2,3\nSPT117_a,1,2,3\n";
    EXPECT_EQ(read_weld_plan("plan.csv", bytes).bad_rows.size(), 0u);
    plan_options by_name;
    by_name.ids_ignore_case = true;
    EXPECT_EQ(bad_rows_text(read_weld_plan("plan.csv", bytes, by_name)),
              "3: identifier \"SPT117_a\" is on row 2 already\n");
}

// The row named is where the trouble starts. Two blank lines before the header put it on row 3,
// and an unclosed quote is reported on row 2, where its record begins, although the quote runs on
// into the next line.
TEST(WeldPlanCsv, PlanThatCannotBeReadIsAnErrorNamingFileAndRow)
{
    struct failing {
        const char* name;
        std::string bytes;
        plan_options options;
        std::string message;
    };
    plan_options chosen;
    // Only the identifier gets a chosen header here; x, y and z are still found by their usual
    // names, so the message complains of "Spot No" alone.
    chosen.columns = parse_plan_columns("id=Spot No");
    const std::vector<failing> cases{
        {"no identifier nor Z",
         "\n\nNr;X;Y\n1;2;3\n",
         {},
         "plan.csv:3: no column for the spot identifier (id, spot, spot id, spot_id, punkt, name, nazwa), the Z (z); "
         "the header row holds \"Nr\", \"X\", \"Y\" (--plan-columns names other headers)"},
        {"chosen header missing", "id;x;y;z\n", chosen,
         "plan.csv:1: no column for \"Spot No\" (the spot identifier column given); the header row holds \"id\", "
         "\"x\", \"y\", \"z\" (--plan-columns names other headers)"},
        {"empty", "\n \n", {}, "plan.csv: the plan holds no header row"},
        {"unterminated quote", "id;x;y;z\n1;2;3;\"4\n2;3;4;5\n", {}, "plan.csv:2: not a readable CSV row: "},
        {"stray quote", "id;x;y;z\n1;2\"x;3;4\n", {}, "plan.csv:2: not a readable CSV row: "},
        // the line of the byte named, as for a program module
        {"no code page", "id;x;y;z\n1;2;3;\x81\n", {}, "plan.csv:2: neither UTF-8 nor the ANSI code page 1252: "},
    };
    for (const failing& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_weld_plan("plan.csv", c.bytes, c.options);
            // Reached only when nothing was thrown; without it a plan that is wrongly accepted
            // would pass.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Only the beginning is compared, because some messages go on with a detail that the
            // case leaves open. The full text is printed when the comparison fails.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

TEST(WeldPlanCsv, ChosenColumnsReplaceTheUsualNames)
{
    // Blanks around the commas and equals signs are dropped, while the one inside "Spot No" stays.
    // A column that is not mentioned, here the gun, remains unset.
    const plan_columns columns = parse_plan_columns("id=Spot No, x=East,y = North,z=Up,robot=Cell");
    EXPECT_EQ(columns.id, "Spot No");
    EXPECT_EQ(columns.y, "North");
    EXPECT_EQ(columns.gun, std::nullopt);
    plan_options options;
    options.columns = columns;
    // "id" is there, but the chosen column wins
    const weld_plan plan = read_weld_plan("plan.csv", "id;spot no;east;north;up;cell\nx;117;1;2;3;R1\n", options);
    EXPECT_EQ(spots_text(plan), "2:117 1 2 3 R1 -\n");

    // Three ways to be wrong: no equals sign, a column key that does not exist, and a header left
    // empty.
    for (const char* wrong : {"id", "id=a,w=b", "x="}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(parse_plan_columns(wrong), Error);
    }
}

// One comma or one point may serve as the decimal sign, so 1,5E-1 gives 0.15, but 1.234,5 has two
// separators and is refused, not guessed at. Text left over after the number, an overflow such as
// 1e999, and the words and hex forms that C's strtod would accept give no value.
TEST(WeldPlanNumber, PointOrCommaAndNothingElse)
{
    struct number_case {
        const char* text;
        std::optional<double> value;
    };
    const std::vector<number_case> cases{
        {"2749.04", 2749.04},
        {"2749,04", 2749.04},
        {" -525,98 ", -525.98},
        {"+3", 3},
        {".5", 0.5},
        {"1e3", 1000},
        {"1,5E-1", 0.15},
        {"", std::nullopt},
        {"1.234,5", std::nullopt},
        {"1,234,5", std::nullopt},
        {"12 mm", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.text);
        // The comparison is exact, without a tolerance, so the parser has to round to the same
        // double as the compiler does for the literal.
        EXPECT_EQ(parse_plan_number(c.text), c.value);
    }
}

// An .xlsx plan as a spreadsheet program would write it: libxlsxwriter with
// shared strings, or with inline strings (its constant-memory mode).
std::string xlsx_plan(const test::TempDir& dir, const std::vector<std::pair<std::string, table>>& sheets,
                      bool inline_strings)
{
    const std::string file = (dir / "plan.xlsx").string();
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter flushes a row once a later one is begun, so cells have
    // to be written row by row, as the loops below do.
    options.constant_memory = inline_strings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
    for (const auto& [name, rows] : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                // The type held by the variant decides the cell type. An empty string writes no
                // cell at all, which is how a gap in a row is made.
                if (const double* n = std::get_if<double>(&rows[r][c]))
                    worksheet_write_number(ws, row, col, *n, nullptr);
                else if (!std::get<std::string>(rows[r][c]).empty())
                    worksheet_write_string(ws, row, col, std::get<std::string>(rows[r][c]).c_str(), nullptr);
            }
    }
    // Closing is what writes the file, and it also frees the workbook with its sheets; the bytes
    // can be read back only after it.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return test::read_file(dir / "plan.xlsx");
}

TEST(WeldPlanXlsx, SharedAndInlineStringsAndNumbers)
{
    // Spot 117 is a numeric cell and has to give the identifier "117", while 118 has text cells
    // for its identifier and for an X with a decimal comma. Both kinds occur in one column.
    const table rows{
        {"Punkt", "X", "Y", "Z", "Station", "Gun"},
        {117.0, 2749.04, -525.98, 1126.0, "R01, left", "G1"},
        {},
        {"118", "-0,5", 1000.0, 0.0, "R02", ""},
        {"119", "abc", 1.0, 2.0},
    };
    for (const bool inline_strings : {false, true}) {
        SCOPED_TRACE(inline_strings ? "inline strings" : "shared strings");
        test::TempDir dir;
        const std::string bytes = xlsx_plan(dir, {{"Plan", rows}, {"Other", {{"id"}}}}, inline_strings);
        // The extension is matched without regard to case. No sheet is chosen, so the first one,
        // "Plan", is read and "Other" is ignored.
        const weld_plan plan = read_weld_plan("plan.XLSX", bytes);
        // row 3 is empty: the spreadsheet's row numbers stay
        EXPECT_EQ(spots_text(plan), "2:117 2749.04 -525.98 1126 R01, left G1\n4:118 -0.5 1000 0 R02 -\n");
        EXPECT_EQ(bad_rows_text(plan), "5: X \"abc\" is not a number\n");
    }
}

TEST(WeldPlanXlsx, ChosenSheet)
{
    test::TempDir dir;
    const std::string bytes = xlsx_plan(
        dir, {{"Notes", {{"nothing here"}}}, {"Spots 2024", {{"id", "x", "y", "z"}, {"7", 1.0, 2.0, 3.0}}}}, false);
    plan_options options;
    options.sheet = "Spots 2024";
    EXPECT_EQ(spots_text(read_weld_plan("plan.xlsx", bytes, options)), "2:7 1 2 3 - -\n");
    // A sheet name has to match in full: "Spots" is only the beginning of "Spots 2024", so it is
    // an error that lists the sheets in workbook order.
    options.sheet = "Spots";
    try {
        read_weld_plan("plan.xlsx", bytes, options);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "plan.xlsx: no sheet \"Spots\"; the workbook holds \"Notes\", \"Spots 2024\"");
    }
    // the first sheet holds no plan
    EXPECT_THROW(read_weld_plan("plan.xlsx", bytes), Error);
    // no workbook at all
    EXPECT_THROW(read_weld_plan("plan.xlsx", "id;x;y;z\n"), Error);
}

TEST(WeldPlanFile, ReadFromDiskNamedByItsPath)
{
    test::TempDir dir;
    test::write_file(dir / "plan.csv", "id,x,y,z\n1,2,3,x\n");
    const weld_plan plan = read_weld_plan_file(dir / "plan.csv");
    // The plan carries the whole path in UTF-8, not just the file name.
    EXPECT_EQ(plan.file, platform::path_to_utf8(dir / "plan.csv"));
    EXPECT_EQ(bad_rows_text(plan), "2: Z \"x\" is not a number\n");
}

} // namespace
} // namespace ruvex

// What every workbook shares: banner rows, document properties, the hand-over
// and the promise that a failed report leaves the chosen path alone.

#include "report_fixture.h"

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "reports/abb_anticollision_excel.h"
#include "reports/abb_robotinfo_excel.h"
#include "reports/abb_spotinfo_excel.h"
#include "reports/report_workbook.h"

#include <cmath>
#include <functional>
#include <limits>

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

using write_report = std::function<void(const std::string& target, const report_opener& opener)>;

// Pairs a report's label with a callable that evens out the different argument orders of the three
// report constructors. The label also serves as the stem of the workbook's file name, so it must
// be usable in a path.
struct ReportKind {
    const char* name;
    write_report write;
};

// Each report with an empty selection: the frame is all there is.
const ReportKind reports[] = {
    {"robot info", [](const std::string& t, const report_opener& o) { ABB_RobotInfo_Excel(t, {}, o); }},
    {"collision", [](const std::string& t, const report_opener& o) { ABB_Anticollision_Excel({}, t, {}, o); }},
    {"spot list", [](const std::string& t,
                     const report_opener& o) { ABB_SpotInfo_Excel(fs::temp_directory_path().string(), t, {}, o); }},
};

// Searches the list above by name and throws std::logic_error for an unknown one, so a mistyped
// case fails its test instead of checking nothing. The reference stays valid because the list
// lives for the whole run.
const ReportKind& report(const std::string& name)
{
    for (const ReportKind& r : reports)
        if (name == r.name)
            return r;
    throw std::logic_error(name);
}

using FrameTest = ReportTest;

TEST_F(FrameTest, EveryBannerRowHasItsPictureMergesAndLink)
{
    struct Case {
        const char* report;
        std::string sheet;
        int logo_col; // counted from 0
        std::vector<std::string> merges;
        std::string link_cell;
        std::string selected;
    };
    const Case cases[] = {
        {"robot info", "All robots", 0, {"B1:CW1"}, "B1", "A3"},
        {"collision", text_of_index(40), 0, {"E1:CW1"}, "E1", "A2"},
        {"collision", text_of_index(41), 1, {"B1:C1", "D1:CW1"}, "D1", "A2"},
        {"spot list", "GPS Spot", 0, {"A1:C1", "D1:CW1"}, "D1", "A3"},
    };
    const auto [png_w, png_h] = png_size(workdir.path() / "vantrel_full_dark_logo_small.png");
    const long long emu_per_px = 9525;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheet);
        const std::string file = target(std::string(c.report) + ".xlsx");
        report(c.report).write(file, opener);
        const Xlsx book(file);
        const Sheet sheet = book.sheet(c.sheet);

        EXPECT_EQ(sheet.row_height(1), 85);
        for (const std::string& m : c.merges)
            EXPECT_NE(std::find(sheet.merges().begin(), sheet.merges().end(), m), sheet.merges().end()) << m;

        const auto pictures = sheet.pictures();
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0].col, c.logo_col);
        EXPECT_EQ(pictures[0].row, 0);
        EXPECT_EQ(pictures[0].col_offset_emu, 10 * emu_per_px);
        EXPECT_EQ(pictures[0].row_offset_emu, 10 * emu_per_px);
        EXPECT_EQ(pictures[0].edit_as, "absolute");
        EXPECT_NEAR(pictures[0].width_emu, 0.7 * png_w * emu_per_px, emu_per_px);
        EXPECT_NEAR(pictures[0].height_emu, 0.7 * png_h * emu_per_px, emu_per_px);
        // Drawn to its lower corner: with row 1 taken at 85 points the picture
        // ends inside it, not stretched over the rows below.
        EXPECT_EQ(pictures[0].to_row, 0);
        EXPECT_NEAR(pictures[0].to_row_offset_emu, (10 + 0.7 * png_h) * emu_per_px, emu_per_px);
        EXPECT_EQ(book.bytes(pictures[0].image_member), read_file(workdir.path() / "vantrel_full_dark_logo_small.png"));

        EXPECT_EQ(sheet.hyperlink(c.link_cell), settings::full_web_address);
        EXPECT_TRUE(sheet.cell(c.link_cell).is_text(settings::adres_www));
        const CellStyle link = sheet.style(c.link_cell);
        EXPECT_TRUE(link.bold);
        EXPECT_TRUE(link.italic);
        EXPECT_EQ(link.font_size, 72);
        EXPECT_EQ(link.horizontal, "left");
        EXPECT_EQ(link.border, Border{});

        // nothing else in row 1: the picture lies over it
        for (int col = 1; col <= 101; ++col) {
            const std::string ref = column_letters(col) + "1";
            if (ref != c.link_cell) {
                EXPECT_FALSE(sheet.cell(ref).present) << ref;
            }
        }
        EXPECT_EQ(sheet.selected_cell(), c.selected);
    }
    // no cell style was added for the links
    const Xlsx book(target("robot info.xlsx"));
    EXPECT_EQ(book.bytes("xl/styles.xml").find("Hyperlink"), std::string::npos);
}

TEST_F(FrameTest, DocumentPropertiesOfEachReport)
{
    struct Case {
        const char* report;
        std::string title, subject, keywords, comments;
    };
    const std::string site = settings::adres_www;
    const Case cases[] = {
        {"robot info", "Ruvex robots info", "package/info", "package, Ruvex, ABB, robots",
         "Created by software " + site + "/software"},
        {"collision", "Ruvex robots info with anticollision", "package/anticollision",
         "package, anticollision, Ruvex, ABB, robots", "Created by software " + site},
        {"spot list", "Ruvex spot info", "package/info", "package, Ruvex, ABB, robots",
         "Created by software " + site + "/software"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        const std::string file = target(std::string(c.report) + ".xlsx");
        report(c.report).write(file, opener);
        const Xlsx book(file);
        EXPECT_EQ(book.core("dc:title"), c.title);
        EXPECT_EQ(book.core("dc:subject"), c.subject);
        EXPECT_EQ(book.core("dc:creator"), settings::author);
        EXPECT_EQ(book.core("cp:keywords"), c.keywords);
        EXPECT_EQ(book.core("dc:description"), c.comments);
        EXPECT_EQ(book.core("cp:category"), "Help tool");
        EXPECT_EQ(book.app("Manager"), settings::author);
        EXPECT_EQ(book.app("Company"), "Vantrel");
    }
}

// A defined name of the workbook that belongs to one sheet, "" when missing.
std::string defined_name(const Xlsx& book, const std::string& name, int sheet_index)
{
    // localSheetId is the sheet's position counted from 0. A name valid for the whole workbook has
    // no such attribute and reads as -1 here, so it never matches a sheet.
    for (const pugi::xml_node n : book.xml("xl/workbook.xml")->child("workbook").child("definedNames").children())
        if (n.attribute("name").value() == name && n.attribute("localSheetId").as_int(-1) == sheet_index)
            return n.text().get();
    return "";
}

TEST_F(FrameTest, EverySheetPrintsA4LandscapeAcrossItsUsedColumnsWithItsCaptions)
{
    // four robots, zones 5 and 7: the list has three rows, the matrix two
    const std::vector<optional_text> robots = {"ZA0712_05R01", "ZA0712_05R02", "ZA0712_05R03", "ZA0712_05R04"};
    const std::vector<rekord_antykolizji> records = {{"ZA0712_05R01", "M", "P", 10, "req", 5},
                                                     {"ZA0712_05R04", "M", "P", 11, "clr", 5},
                                                     {"ZA0712_05R02", "M", "P", 12, "req", 7}};
    ABB_Anticollision_Excel(records, target("zones.xlsx"), robots, opener);
    report("robot info").write(target("robot info.xlsx"), opener);
    report("spot list").write(target("spot list.xlsx"), opener);

    struct Case {
        const char* file;
        int sheet_index;
        std::string area, titles;
        // pages across the sheet is fitted to, or 0 for a fixed scale
        int pages_wide;
        int scale;
        // manual breaks left of these columns (counted from 0)
        std::vector<int> column_breaks;
    };
    const std::string list = text_of_index(40), matrix = text_of_index(41);
    const Case cases[] = {
        // no backups: the captions are all there is
        {"robot info.xlsx", 0, "'All robots'!$A$1:$F$3", "'All robots'!$2:$3", 1, 0, {}},
        {"zones.xlsx", 0, list + "!$A$1:$L$5", list + "!$2:$2", 1, 0, {}},
        // the zone column on every page, three robots to a page width at a
        // scale that fits them, the fourth robot on the next page across
        {"zones.xlsx", 1, matrix + "!$A$1:$Q$5", matrix + "!$A:$A," + matrix + "!$2:$3", 0, 80, {13}},
        {"spot list.xlsx", 0, "'GPS Spot'!$A$1:$J$2", "'GPS Spot'!$2:$2", 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ", sheet " + std::to_string(c.sheet_index));
        const Xlsx book(target(c.file));
        EXPECT_EQ(defined_name(book, "_xlnm.Print_Area", c.sheet_index), c.area);
        EXPECT_EQ(defined_name(book, "_xlnm.Print_Titles", c.sheet_index), c.titles);
        const Sheet sheet = book.sheet(book.sheet_names().at(c.sheet_index));
        const pugi::xml_node ws = sheet.xml().child("worksheet");
        const pugi::xml_node setup = ws.child("pageSetup");
        EXPECT_STREQ(setup.attribute("orientation").value(), "landscape");
        EXPECT_EQ(setup.attribute("paperSize").as_int(), 9); // A4
        const bool fitted = ws.child("sheetPr").child("pageSetUpPr").attribute("fitToPage").as_bool();
        if (c.pages_wide > 0) {
            EXPECT_TRUE(fitted);
            EXPECT_EQ(setup.attribute("fitToWidth").as_int(1), c.pages_wide);
            EXPECT_EQ(setup.attribute("fitToHeight").as_int(1), 0);
        } else {
            // a fitted print would drop the manual breaks
            EXPECT_FALSE(fitted);
            EXPECT_EQ(setup.attribute("scale").as_int(), c.scale);
        }
        std::vector<int> breaks;
        for (const pugi::xml_node b : ws.child("colBreaks").children("brk"))
            breaks.push_back(b.attribute("id").as_int());
        EXPECT_EQ(breaks, c.column_breaks);
        EXPECT_FALSE(ws.child("printOptions").attribute("gridLines").as_bool());
    }
}

TEST_F(FrameTest, FinishedWorkbookIsHandedOverOnceUnderItsOwnPath)
{
    for (const ReportKind& r : reports) {
        SCOPED_TRACE(r.name);
        // The list gathers what the opener receives, so it is emptied before each report to make
        // the count of one hold for that report alone.
        opened.clear();
        fs::create_directories(out / "with blanks");
        const std::string file = target("with blanks/" + std::string(r.name) + " report.xlsx");
        // A file already stands at the path, as after a save dialog, so the report has to replace
        // it and not merely create it.
        write_file(file, "left by the save dialog");
        r.write(file, opener);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], fs::path(file));
        EXPECT_NO_THROW(Xlsx{file});
    }
    // no temporary file stays behind
    EXPECT_EQ(file_names(out / "with blanks").size(), std::size(reports));
}

// Every number reads back as the number written, however many digits it needs
// (the library writes 16); one no reader takes as a number shows as a
// spreadsheet shows an overflow. In memory and streamed alike.
TEST_F(FrameTest, NumbersReadBackExactlyAndNonFiniteOnesAsNumError)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> exact = {2749.04 - 2856.93,  0.1 + 0.2, 117, -0.001, 1.7976931348623157e308, 5e-324,
                                       -107.88999999999999};
    for (cell_storage storage : {cell_storage::in_memory, cell_storage::streamed}) {
        SCOPED_TRACE(storage == cell_storage::streamed ? "streamed" : "in memory");
        const std::string file = target("numbers.xlsx");
        {
            report_workbook book(platform::path_from_utf8(file), storage);
            lxw_worksheet* sheet = book.add_sheet("Numbers");
            const std::vector<double> non_finite = {inf, -inf, std::nan("")};
            for (std::size_t i = 0; i < exact.size(); ++i) {
                book.write_number(sheet, static_cast<lxw_row_t>(i), 0, exact[i]);
                if (i < non_finite.size())
                    book.write_number(sheet, static_cast<lxw_row_t>(i), 1, non_finite[i]);
            }
            book.close_and_open(nullptr);
        }
        const Xlsx book(file);
        const Sheet sheet = book.sheet("Numbers");
        for (std::size_t i = 0; i < exact.size(); ++i)
            EXPECT_TRUE(sheet.cell("A" + std::to_string(i + 1)).is_number(exact[i])) << exact[i];
        for (const char* ref : {"B1", "B2", "B3"})
            EXPECT_TRUE(sheet.cell(ref).is_text("#NUM!")) << ref;
        EXPECT_EQ(book.bytes("xl/worksheets/sheet1.xml").find("INF"), std::string::npos);
        EXPECT_EQ(book.bytes("xl/worksheets/sheet1.xml").find("nan"), std::string::npos);
    }
}

// The note above a table's captions (the audit's reading of the program, the
// plan's file and frame) ran on past the printed page and over the next
// pages' repeated columns: wider than column A, it wraps within the columns
// one page shows, in a row as high as its lines; a short one stays as it is.
TEST_F(FrameTest, LongNoteAboveTheCaptionsWrapsWithinThePrintedPage)
{
    const std::string long_note =
        "Each robot's program of task 1 is followed from its entry routine (main) through its calls, through every "
        "branch of IF and TEST, and through every loop twice. A routine that nothing reaches, every TRAP and every "
        "FUNC is followed on its own with no zone held. Calls through variables, error handlers and GOTO are not "
        "followed; a TEST without DEFAULT is taken to cover every case.";
    for (cell_storage storage : {cell_storage::in_memory, cell_storage::streamed}) {
        SCOPED_TRACE(storage == cell_storage::streamed ? "streamed" : "in memory");
        const std::string file = target("notes.xlsx");
        {
            report_workbook book(platform::path_from_utf8(file), storage);
            // sixteen columns of 20: six fit an A4 landscape page at full size
            const std::vector<std::string> captions(16, "Caption");
            const std::vector<double> widths(16, 20);
            book.add_table_sheet({"Long", 2, captions, widths, 1, nullptr, long_note});
            book.add_table_sheet({"Short", 2, captions, widths, 1, nullptr, "Plan: plan.csv"});
            book.close_and_open(nullptr);
        }
        const Xlsx book(file);
        const Sheet wide = book.sheet("Long");
        EXPECT_TRUE(wide.cell("A2").is_text(long_note));
        EXPECT_EQ(wide.merges(), (std::vector<std::string>{"E1:CW1", "A2:F2"}));
        EXPECT_TRUE(wide.style("A2").wrap);
        EXPECT_EQ(wide.style("A2").vertical, "top");
        EXPECT_GE(wide.row_height(2).value_or(15), lines_height(wrapped_lines(long_note, 6 * 20)));
        EXPECT_GT(wide.row_height(2).value_or(15), lines_height(1));
        const Sheet narrow = book.sheet("Short");
        EXPECT_TRUE(narrow.cell("A2").is_text("Plan: plan.csv"));
        EXPECT_EQ(narrow.merges(), std::vector<std::string>{"E1:CW1"});
        EXPECT_FALSE(narrow.style("A2").wrap);
        EXPECT_FALSE(narrow.row_height(2));
    }
}

// A row of a streamed sheet written after a later one is our own fault and
// says so, naming the sheet and both rows; a cell past the sheet's end is
// named as that, streamed or not.
TEST_F(FrameTest, RowWrittenOutOfOrderIsNamedApartFromACellPastTheEnd)
{
    using write_at = std::function<void(report_workbook&, lxw_worksheet*, lxw_row_t)>;
    const struct {
        const char* what; // as the message names it before the row
        write_at write;
    } writes[] = {
        {"text in B3", [](report_workbook& b, lxw_worksheet* s, lxw_row_t r) { b.write_text(s, r, 1, "x"); }},
        {"number in B3", [](report_workbook& b, lxw_worksheet* s, lxw_row_t r) { b.write_number(s, r, 1, 2.5); }},
        {"row height", [](report_workbook& b, lxw_worksheet* s, lxw_row_t r) { b.set_row_height(s, r, 30); }},
    };
    const auto reason = [&](cell_storage storage, const std::function<void(report_workbook&, lxw_worksheet*)>& write) {
        report_workbook book(platform::path_from_utf8(target("order.xlsx")), storage);
        lxw_worksheet* sheet = book.add_sheet("Lines");
        book.write_text(sheet, 4, 0, "row 5");
        try {
            write(book, sheet);
        } catch (const Error& e) {
            return e.reason();
        }
        return std::string("no error");
    };
    for (const auto& w : writes)
        EXPECT_EQ(reason(cell_storage::streamed, [&](report_workbook& b, lxw_worksheet* s) { w.write(b, s, 2); }),
                  std::string(w.what) +
                      ": row 3 of the sheet \"Lines\" written after row 5, out of order (a fault of this program, "
                      "not of its input: the rows of a streamed sheet go top to bottom)");
    for (cell_storage storage : {cell_storage::in_memory, cell_storage::streamed})
        EXPECT_EQ(reason(storage, [](report_workbook& b, lxw_worksheet* s) { b.write_text(s, LXW_ROW_MAX, 1, "x"); }),
                  "text in B1048577: past the last row or column of a sheet (1,048,576 rows, 16,384 columns)");
    EXPECT_TRUE(file_names(out.path()).empty()) << "a temporary file was left behind";
}

// Polish letters in the workbook's name, in its folder and in the working
// directory the language file and the banner picture are read from.
TEST_F(FrameTest, NonAsciiPathsAreWrittenAndHandedOver)
{
    const std::string name = "raport_\xC5\xBC\xC3\xB3\xC5\x82w.xlsx"; // raport_żółw.xlsx
    const std::string line = "Linia_\xC5\x81\xC3\xB3\x64\xC5\xBA";    // Linia_Łódź
    const fs::path folder = out.path() / platform::path_from_utf8(line);
    const fs::path wd = out.path() / platform::path_from_utf8(line + "_dane");
    fs::create_directories(folder);
    fs::create_directories(wd);
    for (const auto& e : fs::directory_iterator(workdir.path()))
        fs::copy_file(e.path(), wd / e.path().filename());
    struct restore_workdir {
        fs::path previous;
        ~restore_workdir()
        {
            std::error_code ec;
            fs::current_path(previous, ec);
        }
    } restore{fs::current_path()};
    fs::current_path(wd);

    for (const ReportKind& r : reports) {
        SCOPED_TRACE(r.name);
        for (const fs::path& file : {out.path() / platform::path_from_utf8(name),
                                     folder / platform::path_from_utf8(std::string(r.name) + " " + name)}) {
            SCOPED_TRACE(platform::path_to_utf8(file));
            opened.clear();
            r.write(platform::path_to_utf8(file), opener);
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], file);
            EXPECT_NO_THROW(Xlsx{file});
        }
    }
    EXPECT_EQ(file_names(folder).size(), std::size(reports)) << "a temporary file was left behind";
}

TEST_F(FrameTest, FailureLeavesTheFileAtThePathAndOpensNothing)
{
    // One way of making a report fail. The arrange step has to run after the working directory is
    // filled and before the report is written, and the path it returns is the one handed to the
    // report.
    struct Failure {
        const char* what;
        // breaks the working dir or the output folder; returns the target
        std::function<fs::path(const fs::path& workdir, const fs::path& out)> arrange;
    };
    const Failure failures[] = {
        {"missing language file",
         [](const fs::path& wd, const fs::path& o) {
             fs::remove(wd / "language.xml");
             return o / "report.xlsx";
         }},
        {"missing banner picture",
         [](const fs::path& wd, const fs::path& o) {
             fs::remove(wd / "vantrel_full_dark_logo_small.png");
             return o / "report.xlsx";
         }},
        {"target cannot be replaced",
         [](const fs::path&, const fs::path& o) {
             // a non-empty folder of that name cannot be renamed over
             fs::create_directories(o / "report.xlsx" / "inside");
             return o / "report.xlsx";
         }},
    };
    for (const ReportKind& r : reports)
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(r.name) + ", " + f.what);
            // Both folders are made anew for each pair of report and failure, since arranging a
            // failure deletes inputs or blocks the target and would spoil the next round.
            ScopedWorkdir wd;
            write_language(wd.path());
            TempDir dir;
            const fs::path file = f.arrange(wd.path(), dir.path());
            // In the last failure the target is itself a folder, so no placeholder can be written
            // there and there is no content to compare afterwards.
            const bool folder = fs::is_directory(file);
            if (!folder)
                write_file(file, "left by the save dialog");
            opened.clear();
            EXPECT_THROW(r.write(file.string(), opener), Error);
            EXPECT_TRUE(opened.empty());
            if (!folder) {
                EXPECT_EQ(read_file(file), "left by the save dialog");
            }
            // The one entry left is either the placeholder file or the blocking folder; a second
            // one would be a leftover of the failed write.
            EXPECT_EQ(file_names(dir.path()).size(), 1u) << "a temporary file was left behind";
        }
}

// How a table's rows fall on sheets: at the real sheet's end below banner and
// captions, at a lowered one as the tests take it, at least one sheet.
TEST(ContinuedTable, SheetsAndTheirNames)
{
    const struct {
        std::size_t rows;
        lxw_row_t head_rows;
        std::size_t sheet_rows;
        std::size_t sheets;
    } cases[] = {
        {0, 2, sheet_row_limit, 1},
        {1'048'574, 2, sheet_row_limit, 1},
        {1'048'575, 2, sheet_row_limit, 2},
        {2 * 1'048'573, 3, sheet_row_limit, 2},
        {9, 2, 6, 3},
        {8, 2, 6, 2},
    };
    for (const auto& c : cases) {
        const continued_table table{"Lines", c.rows, c.head_rows, c.sheet_rows};
        EXPECT_EQ(table.sheets(), c.sheets) << c.rows << " rows below " << c.head_rows << " of " << c.sheet_rows;
    }
    const continued_table lines{"Lines", 9, 2, 6};
    EXPECT_EQ(lines.sheet_name(0), "Lines");
    EXPECT_EQ(lines.sheet_name(2), "Lines (3)");
}

// The notes name each table that continues; the one they are written below
// counts them, and a sheet more that they take is named as well.
TEST(ContinuedTable, NotesCountTheirOwnRows)
{
    std::vector<continued_table> tables = {{"Summary", 3, 2, 6}, {"Lines", 5, 2, 6}, {"Points", 4, 2, 6}};
    // one line for the lines, two lead rows before it: the summary takes 6 rows, two sheets, so a line of its own
    EXPECT_EQ(continuation_notes(tables, "rows, continued on", 0, 2),
              (std::vector<std::string>{"Summary: 7 rows, continued on Summary (2)",
                                        "Lines: 5 rows, continued on Lines (2)"}));
    EXPECT_EQ(tables[0].rows, 3u + 2 + 2);
    // without a holder nothing grows; nothing continues, no line
    std::vector<continued_table> small = {{"Findings", 4, 3, 7}, {"Order", 5, 2, 7}};
    EXPECT_TRUE(continuation_notes(small, "rows, continued on").empty());
    EXPECT_EQ(small[0].rows, 4u);
}

// The writer begins each sheet with its name, hands out its rows below the head
// rows and finishes each one with its last row; a miscounted table is our fault.
TEST(ContinuedTable, WriterBeginsAndFinishesEachSheet)
{
    std::vector<std::string> events;
    lxw_worksheet sheets[3]{};
    std::size_t begun = 0;
    const auto writer = [&](std::size_t rows) {
        return continued_writer(
            {"Order", rows, 2, 5},
            [&](const std::string& name) {
                events.push_back("begin " + name);
                return &sheets[begun++ % 3];
            },
            [&](lxw_worksheet* s, lxw_row_t last) {
                events.push_back("end " + std::to_string(s - sheets) + " at " + std::to_string(last));
            });
    };
    continued_writer out = writer(7);
    std::vector<std::string> places;
    for (int i = 0; i < 7; ++i) {
        const auto [s, row] = out.next_row();
        places.push_back(std::to_string(s - sheets) + ":" + std::to_string(row));
    }
    EXPECT_THROW(out.next_row(), std::logic_error);
    out.finish();
    EXPECT_EQ(places, (std::vector<std::string>{"0:2", "0:3", "0:4", "1:2", "1:3", "1:4", "2:2"}));
    EXPECT_EQ(events, (std::vector<std::string>{"begin Order", "end 0 at 4", "begin Order (2)", "end 1 at 4",
                                                "begin Order (3)", "end 2 at 2"}));
    // a table without rows still gets its sheet, captions only
    events.clear();
    begun = 0;
    continued_writer empty = writer(0);
    empty.finish();
    EXPECT_EQ(events, (std::vector<std::string>{"begin Order", "end 0 at 1"}));
    continued_writer short_of_rows = writer(2);
    short_of_rows.next_row();
    EXPECT_THROW(short_of_rows.finish(), std::logic_error);
}

// The check a written workbook passes before it replaces its target: every
// part there and none empty, as a full disk leaves them behind a close the
// library takes for a success.
TEST(WrittenWorkbook, IsRefusedWhenAPartIsMissingOrEmpty)
{
    const std::vector<Entry> whole = {{"[Content_Types].xml", "<Types/>"},
                                      {"xl/workbook.xml", "<workbook/>"},
                                      {"xl/styles.xml", "<styleSheet/>"},
                                      {"xl/worksheets/sheet1.xml", "<worksheet/>"},
                                      {"xl/worksheets/sheet2.xml", "<worksheet/>"}};
    auto with = [&](const std::string& name, std::optional<std::string> content) {
        std::vector<Entry> parts;
        for (const Entry& e : whole)
            if (e.name != name)
                parts.push_back(e);
            else if (content)
                parts.push_back({name, *content});
        return parts;
    };
    const struct {
        const char* what;
        std::vector<Entry> parts;
        std::size_t sheets;
        std::string fault;
    } cases[] = {
        {"whole", whole, 2, ""},
        {"an empty part", with("xl/styles.xml", ""), 2, "xl/styles.xml is empty"},
        {"an empty sheet", with("xl/worksheets/sheet2.xml", ""), 2, "xl/worksheets/sheet2.xml is empty"},
        {"a sheet missing", with("xl/worksheets/sheet2.xml", std::nullopt), 2, "xl/worksheets/sheet2.xml is missing"},
        {"the workbook part missing", with("xl/workbook.xml", std::nullopt), 2, "xl/workbook.xml is missing"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / (std::string(c.what) + ".xlsx");
        make_zip(file, c.parts);
        EXPECT_EQ(written_workbook_fault(file, c.sheets), c.fault);
    }
    write_file(dir / "cut.xlsx", "PK\x03\x04 cut short");
    EXPECT_NE(written_workbook_fault(dir / "cut.xlsx", 1), "");
}

} // namespace
} // namespace ruvex::test

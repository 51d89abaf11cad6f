#include "report_fixture.h"

#include <algorithm>

#include "backup/abb_backups.h"
#include "platform/error.h"
#include "reports/abb_zoneaudit_excel.h"
#include "reports/report_workbook.h"

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;

// "T<index>" for the audit's texts, with the explanations showing their arguments.
std::map<int, std::optional<std::string>> audit_texts()
{
    std::map<int, std::optional<std::string>> texts;
    for (int i = 70; i <= 109; ++i)
        texts[i] = text_of_index(i);
    for (int i = 330; i <= 349; ++i)
        texts[i] = text_of_index(i);
    texts[339] = "held %1 from %2";
    texts[224] = text_of_index(224);
    texts[96] = "%1 takes %2 holding %3 since %4; %5 takes %6";
    texts[97] = "%1 again %2 since %3";
    texts[98] = "held %1 in %2";
    texts[99] = "free %1 in %2";
    texts[100] = "only %1 by %2";
    return texts;
}

audit_backup backup(const std::string& entry, const std::string& robot, const std::vector<std::string>& lines)
{
    return {entry, robot, read_rapid_program("RAPID/TASK1/PROGMOD/Prog.mod", zone_module(lines))};
}

// The findings' explanations, row by row.
std::vector<std::string> explanations_of(const Sheet& findings)
{
    std::vector<std::string> explanations;
    for (int row = 4; findings.cell("N" + std::to_string(row)).text; ++row)
        explanations.push_back(*findings.cell("N" + std::to_string(row)).text);
    return explanations;
}

class ZoneAuditExcelTest : public ReportTest {
protected:
    // The language file has to exist before the export runs; the base class is built first, so
    // workdir is ready here.
    ZoneAuditExcelTest() { write_language(workdir.path(), audit_texts()); }

    Xlsx write(std::vector<audit_backup> line, audit_options options = {})
    {
        ABB_ZoneAudit_Excel(std::move(line), target(), opener, {}, std::move(options));
        return Xlsx(target());
    }
};

TEST_F(ZoneAuditExcelTest, EmptySelectionGivesHeadersOnly)
{
    const Xlsx book = write({});
    EXPECT_EQ(book.sheet_names(), (std::vector<std::string>{"T72", "T73", "T74"}));
    EXPECT_EQ(book.active_sheet(), 0);
    EXPECT_EQ(book.core("dc:title"), "Ruvex zone audit");
    EXPECT_EQ(opened, std::vector<fs::path>{target()});

    struct Expect {
        std::string sheet, filter, frozen;
        int header_row;
        std::vector<int> headers;
    };
    const Expect expects[] = {
        {"T72", "A3:P3", "A4", 3, {75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 330, 331}},
        {"T73", "A2:F2", "A3", 2, {102, 103, 104, 105, 106, 332}},
        {"T74", "A2:J2", "A3", 2, {107, 108, 78, 79, 80, 81, 82, 109, 333, 330}},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.sheet);
        const Sheet s = book.sheet(e.sheet);
        EXPECT_EQ(s.autofilter(), e.filter);
        EXPECT_EQ(s.frozen_at(), e.frozen);
        EXPECT_EQ(s.merges(), std::vector<std::string>{"E1:CW1"});
        EXPECT_EQ(s.hyperlink("E1").empty(), false);
        EXPECT_EQ(s.pictures().size(), 1u);
        for (std::size_t k = 0; k < e.headers.size(); ++k)
            EXPECT_TRUE(s.cell(column_letters(static_cast<int>(k) + 1) + std::to_string(e.header_row))
                            .is_text(text_of_index(e.headers[k])))
                << "column " << k + 1;
        // nothing below the headers, but on the order sheet the word that it is empty
        EXPECT_EQ(s.rows_with_cells().back(), e.header_row + (e.sheet == "T74"));
    }
    EXPECT_TRUE(book.sheet("T72").cell("A2").is_text("T348"));
    EXPECT_TRUE(book.sheet("T74").cell("A3").is_text(text_of_index(224)));
}

// Long explanations, captions and names, as the Polish and German texts and
// a line's folder names are: every column as wide as its longest text
// (caption or cell) up to a bound, wrapping beyond it, its rows as high as
// the lines (a spreadsheet program need not grow them).
TEST_F(ZoneAuditExcelTest, LongTextsGetTheirRowsAndColumns)
{
    auto texts = audit_texts();
    texts[100] = "Zone %1 is named only by robot %2 among the chosen backups: its partner may not be chosen, "
                 "or the zone number may be mistyped in one of the modules of this robot.";
    texts[85] = "Modul des anderen Roboters";
    texts[88] = "Eine Erkl\u00e4rung, die l\u00e4nger ist als jede Spalte sein darf, damit sie umbricht";
    write_language(workdir.path(), texts);
    const std::string entry = "ZA0712_05R01 Backup 2024-03-11 before the line stop of the March shift";
    const Sheet f = write({backup(entry, "ZA0712_05R01", {"PROC main()", "req 7", "clr 7", "ENDPROC"})}).sheet("T72");
    const std::string explanation = f.cell("N4").text.value_or("");
    EXPECT_NE(explanation.find("ZA0712_05R01"), std::string::npos) << explanation;
    const double width = f.column_width("N").value_or(0);
    EXPECT_GE(wrapped_lines(explanation, width), 3u);
    EXPECT_GE(f.row_height(4).value_or(15), lines_height(wrapped_lines(explanation, width)));
    // captions: the German "its module" widens its column, the longest wraps
    EXPECT_GE(f.column_width("K").value_or(0), text_width(*texts[85], true));
    EXPECT_LE(f.column_width("N").value_or(0), 60);
    EXPECT_GE(f.row_height(3).value_or(15), lines_height(wrapped_lines(*texts[88], width - 2.5, true)));
    EXPECT_TRUE(f.style("N3").wrap);
    // cells: the robot's name widens its column, the module's short one leaves
    // its column as narrow as its caption, the entry wraps at the bound
    EXPECT_GE(f.column_width("D").value_or(0), text_width("ZA0712_05R01"));
    EXPECT_LE(f.column_width("F").value_or(0), text_width("T80", true) + 4);
    EXPECT_LE(f.column_width("E").value_or(0), 40);
    EXPECT_TRUE(f.style("E4").wrap);
    EXPECT_GE(wrapped_lines(entry, f.column_width("E").value_or(0)), 2u);
    expect_texts_fit(f, 3, 16);
}

// Fifty robots take zone 2 while holding 1, one takes 1 while holding 2: the
// cycle's row names one robot per step, and says how many share the step and
// that all of them stand together on the order sheet, grouped by the pair.
TEST_F(ZoneAuditExcelTest, AStepManyRobotsShareSaysHowManyAndWhere)
{
    auto texts = audit_texts();
    texts[231] = "all %1 in %2 take %3 holding %4";
    write_language(workdir.path(), texts);
    std::vector<audit_backup> line;
    for (int r = 1; r <= 50; ++r)
        line.push_back(backup("r" + std::to_string(r) + ".zip", "R" + std::to_string(r),
                              {"PROC main()", "req 1", "req 2", "clr 2", "clr 1", "ENDPROC"}));
    line.push_back(backup("odd.zip", "ODD", {"PROC main()", "req 2", "req 1", "clr 1", "clr 2", "ENDPROC"}));
    const Xlsx book = write(std::move(line));
    const Sheet f = book.sheet("T72");
    const std::vector<std::string> explanations = explanations_of(f);
    const auto has = [&](const std::string& part) {
        return std::any_of(explanations.begin(), explanations.end(),
                           [&](const std::string& e) { return e.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(has("all 50 in 50 take 2 holding 1")) << testing::PrintToString(explanations);
    // the step only one robot takes says nothing more
    EXPECT_FALSE(has("take 1 holding 2"));

    // the order sheet: the fifty together, then the one
    const Sheet o = book.sheet("T74");
    for (int row = 3; row < 3 + 50; ++row)
        EXPECT_TRUE(o.cell("A" + std::to_string(row)).is_number(1)) << row;
    EXPECT_TRUE(o.cell("A53").is_number(2));
    EXPECT_TRUE(o.cell("C53").is_text("ODD"));
}

// An IF without ELSE that takes none of its branches has no line of its own:
// named by its IF, not by the IF's line again (one-line IF) or its ENDIF.
TEST_F(ZoneAuditExcelTest, HeldOnOneBranchOfAnIfWithoutElseSaysWhenItIsSkipped)
{
    auto texts = audit_texts();
    texts[343] = "%1 held after %2, free after %3";
    texts[410] = "%1 held after %2, free when %3 skipped";
    texts[411] = "%1 free after %2, held when %3 skipped";
    write_language(workdir.path(), texts);
    const Xlsx book =
        write({backup("r1.zip", "R1",
                      {"PROC main()", "req 1", "IF nMode <> 3 MoveL_CollClr 1,p1,v100,fine,tGun1;", "IF nMode = 1 THEN",
                       "req 2", "ELSEIF nMode = 2 THEN", "req 2", "ENDIF", "IF a THEN", "req 3", "ELSEIF b THEN",
                       "WaitTime 1;", "ENDIF", "clr 1,2,3", "ENDPROC"}),
               backup("r2.zip", "R2", {"PROC main()", "req 1", "req 2", "req 3", "clr 1,2,3", "ENDPROC"})});
    const Sheet f = book.sheet("T72");
    const std::vector<std::string> explanations = explanations_of(f);
    // with ELSEIF on both sides the branches with lines show the fault
    EXPECT_EQ(explanations,
              (std::vector<std::string>{"1 free after 4, held when 4 skipped", "2 held after 5, 7, free when 5 skipped",
                                        "3 held after 10, free after 12"}));
}

TEST_F(ZoneAuditExcelTest, FindingsZonesAndOrder)
{
    // R1's opposite order only through its call of pStation; zone 3 held when main ends
    const Xlsx book = write({
        backup("r1.zip", "R1",
               {"PROC main()", "pStation;", "req 3", "ENDPROC", "PROC pStation()", "req 1", "req 2", "clr 1,2",
                "ENDPROC"}),
        backup("r2.zip", "R2", {"PROC main()", "req 2", "req 1", "clr 2,1", "ENDPROC"}),
    });

    const Sheet f = book.sheet("T72");
    struct Row {
        int row;
        std::string severity, finding, robot, entry, module, procedure;
        double line;
        std::string other_robot;
        double other_line;
        std::string explanation, path, other_path;
    };
    const std::string station = "main:3 \u2192 pStation:8";
    const Row rows[] = {
        {4, "T89", "T91", "R1", "r1.zip", "Prog", "pStation", 8, "R2", 4, "R1 takes 2 holding 1 since 7; R2 takes 1",
         station, "main:4"},
        {5, "T89", "T91", "R2", "r2.zip", "Prog", "main", 4, "R1", 8, "R2 takes 1 holding 2 since 3; R1 takes 2",
         "main:4", station},
        {6, "T90", "T93", "R1", "r1.zip", "Prog", "main", 4, "", 0, "held 3 from main", "main:4", ""},
        {7, "T90", "T95", "R1", "r1.zip", "Prog", "main", 4, "", 0, "only 3 by R1", "main:4", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(r.row));
        const std::string n = std::to_string(r.row);
        EXPECT_TRUE(f.cell("A" + n).is_text(r.severity));
        EXPECT_TRUE(f.cell("B" + n).is_text(r.finding));
        EXPECT_TRUE(f.cell("D" + n).is_text(r.robot));
        EXPECT_TRUE(f.cell("E" + n).is_text(r.entry));
        EXPECT_TRUE(f.cell("F" + n).is_text(r.module));
        EXPECT_TRUE(f.cell("G" + n).is_text(r.procedure));
        EXPECT_TRUE(f.cell("H" + n).is_number(r.line));
        if (r.other_robot.empty()) {
            EXPECT_FALSE(f.cell("I" + n).present);
            EXPECT_FALSE(f.cell("M" + n).present);
        } else {
            EXPECT_TRUE(f.cell("I" + n).is_text(r.other_robot));
            EXPECT_TRUE(f.cell("M" + n).is_number(r.other_line));
        }
        EXPECT_TRUE(f.cell("N" + n).is_text(r.explanation));
        if (r.path.empty())
            EXPECT_FALSE(f.cell("O" + n).present);
        else
            EXPECT_TRUE(f.cell("O" + n).is_text(r.path));
        if (r.other_path.empty())
            EXPECT_FALSE(f.cell("P" + n).present);
        else
            EXPECT_TRUE(f.cell("P" + n).is_text(r.other_path));
    }
    EXPECT_EQ(f.rows_with_cells().back(), 7);
    EXPECT_TRUE(f.cell("C4").is_text("1 \u2192 2 \u2192 1"));
    EXPECT_TRUE(f.cell("C6").is_number(3));
    EXPECT_EQ(f.style("A4").fill_rgb, "FFC7CE");
    EXPECT_EQ(f.style("A6").fill_rgb, "FFEB9C");
    // readable on a printed page: explanations wrap, every other text fits its column
    EXPECT_TRUE(f.style("N4").wrap);
    EXPECT_TRUE(f.style("N6").wrap);
    expect_texts_fit(f, 3, 16);

    const Sheet z = book.sheet("T73");
    EXPECT_TRUE(z.cell("A3").is_number(1));
    EXPECT_TRUE(z.cell("B3").is_text("R1, R2"));
    EXPECT_TRUE(z.cell("C3").is_text("R1, R2"));
    EXPECT_TRUE(z.cell("D3").is_number(2));
    EXPECT_TRUE(z.cell("E3").is_number(2));
    EXPECT_TRUE(z.cell("A5").is_number(3));
    EXPECT_TRUE(z.cell("B5").is_text("R1"));
    EXPECT_FALSE(z.cell("C5").present);
    EXPECT_TRUE(z.cell("E5").is_number(0));
    EXPECT_TRUE(z.cell("F3").is_text("R1: main; R2: main"));

    const Sheet o = book.sheet("T74");
    EXPECT_EQ(o.rows_with_cells(), (std::vector<int>{1, 2, 3, 4}));
    const std::pair<std::string, double> order_cells[] = {{"A3", 1}, {"B3", 2}, {"G3", 8}, {"H3", 7}, {"I3", 1},
                                                          {"A4", 2}, {"B4", 1}, {"G4", 4}, {"H4", 3}, {"I4", 1}};
    for (const auto& [ref, value] : order_cells)
        EXPECT_TRUE(o.cell(ref).is_number(value)) << ref;
    EXPECT_TRUE(o.cell("C4").is_text("R2"));
    EXPECT_TRUE(o.cell("D4").is_text("r2.zip"));
    EXPECT_TRUE(o.cell("J3").is_text(station));
    EXPECT_TRUE(o.cell("J4").is_text("main:4"));
    expect_texts_fit(z, 2, 6);
    expect_texts_fit(o, 2, 10);
}

TEST_F(ZoneAuditExcelTest, FlatReadingAsBefore)
{
    const Xlsx book =
        write({backup("r1.zip", "R1", {"PROC pEnter()", "req 1", "ENDPROC", "PROC main()", "pEnter;", "ENDPROC"}),
               backup("r2.zip", "R2", {"PROC main()", "req 1", "clr 1", "ENDPROC"})},
              {.flat = true});
    const Sheet f = book.sheet("T72");
    EXPECT_TRUE(f.cell("A2").is_text("T101"));
    EXPECT_TRUE(f.cell("B4").is_text("T93"));
    EXPECT_TRUE(f.cell("G4").is_text("pEnter"));
    EXPECT_TRUE(f.cell("N4").is_text("held 1 in pEnter"));
    EXPECT_FALSE(f.cell("O4").present);
    EXPECT_EQ(book.sheet("T73").autofilter(), "A2:E2");
}

TEST_F(ZoneAuditExcelTest, CellTooLongIsNamedByTheInstructionAndNothingIsWritten)
{
    // a cycle through 5,000 zones: its zones text passes a cell's 32,767 characters
    std::vector<std::string> chain{"PROC main()"};
    for (int k = 1; k < 5000; ++k) {
        chain.push_back("req " + std::to_string(k));
        chain.push_back("req " + std::to_string(k + 1));
        chain.push_back("clr " + std::to_string(k) + "," + std::to_string(k + 1));
    }
    chain.push_back("ENDPROC");
    try {
        write({backup("r1.zip", "R1", chain),
               backup("r2.zip", "R2", {"PROC main()", "req 5000", "req 1", "clr 1,5000", "ENDPROC"})});
        FAIL() << "written";
    } catch (const Error& e) {
        EXPECT_EQ(e.place().entry, "r1.zip");
        EXPECT_EQ(e.place().member, "RAPID/TASK1/PROGMOD/Prog.mod");
        EXPECT_EQ(e.place().line, 4);
        EXPECT_NE(e.reason().find("32,767"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(file_names(out.path()).empty());
    EXPECT_TRUE(opened.empty());
}

// Every table of the audit goes on past a sheet's end on further sheets of
// its kind, named in the findings' note, which every findings sheet repeats.
TEST_F(ZoneAuditExcelTest, TablesPastASheetsEndContinueOnFurtherSheets)
{
    // sheets of five rows stand in for the real 1,048,576: three rows below
    // banner and captions (two below the findings' note)
    auto texts = audit_texts();
    texts[311] = "rows, continued on";
    write_language(workdir.path(), texts);
    // one robot takes 1 to 4 and keeps them: six pairs of zones, four zones held at the end, four named by it only
    ABB_ZoneAudit_Excel({backup("r1.zip", "R1", {"PROC main()", "req 1", "req 2", "req 3", "req 4", "ENDPROC"})},
                        target(), opener, {}, {}, {}, 5);
    const Xlsx book(target());
    EXPECT_EQ(book.sheet_names(),
              (std::vector<std::string>{"T72", "T72 (2)", "T72 (3)", "T72 (4)", "T73", "T73 (2)", "T74", "T74 (2)"}));
    // each sheet of a kind with the banner, the note and the captions again
    for (const char* name : {"T72 (4)", "T73 (2)", "T74 (2)"}) {
        SCOPED_TRACE(name);
        const Sheet s = book.sheet(name);
        EXPECT_EQ(s.pictures().size(), 1u);
        // the findings' long note wraps over the columns of a page
        const std::vector<std::string> merges = std::string(name) == "T72 (4)"
                                                    ? std::vector<std::string>{"E1:CW1", "A2:P2"}
                                                    : std::vector<std::string>{"E1:CW1"};
        EXPECT_EQ(s.merges(), merges);
    }
    const std::string note = "T348 T72: 8 rows, continued on T72 (2), T72 (3), T72 (4). T73: 4 rows, continued on "
                             "T73 (2). T74: 6 rows, continued on T74 (2).";
    EXPECT_TRUE(book.sheet("T72").cell("A2").is_text(note)) << book.sheet("T72").cell("A2").text.value_or("");
    const Sheet last_findings = book.sheet("T72 (4)");
    EXPECT_TRUE(last_findings.cell("A2").is_text(note));
    EXPECT_TRUE(last_findings.cell("A3").is_text("T75"));
    EXPECT_EQ(last_findings.frozen_at(), "A4");
    EXPECT_TRUE(last_findings.cell("A5").present);
    EXPECT_FALSE(last_findings.cell("A6").present);
    // the order by its pairs of zones: (1, 2), (1, 3), (1, 4) on the first sheet, the rest on the second
    const Sheet order = book.sheet("T74 (2)");
    EXPECT_TRUE(order.cell("A2").is_text("T107"));
    EXPECT_EQ(order.autofilter(), "A2:J2");
    EXPECT_TRUE(order.cell("A3").is_number(2));
    EXPECT_TRUE(order.cell("B3").is_number(3));
    EXPECT_TRUE(order.cell("A5").is_number(3));
    EXPECT_TRUE(order.cell("B5").is_number(4));
    EXPECT_FALSE(order.cell("A6").present);
    EXPECT_TRUE(book.sheet("T74").cell("B5").is_number(4));
}

TEST_F(ZoneAuditExcelTest, SheetNamesThatCannotStandWriteNothing)
{
    auto texts = audit_texts();
    texts[72] = std::nullopt; // both "-----"
    texts[73] = std::nullopt;
    write_language(workdir.path(), texts);
    try {
        ABB_ZoneAudit_Excel({}, target(), opener);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // named by the language file and the text, not the workbook
        EXPECT_EQ(std::string(e.what()).rfind(platform::path_to_utf8(workdir.path() / "language.xml") +
                                                  ": text 73, the sheet name \"-----\", cannot be used: ",
                                              0),
                  0u)
            << e.what();
    }
    EXPECT_TRUE(file_names(out.path()).empty());
    EXPECT_TRUE(opened.empty());
}

TEST(ZoneAuditBackups, ProgramsOfZipTarAndFolderBackupsAreFollowedAlike)
{
    // R1 (ZIP) and R3 (folder) take 2 holding 1 only through calls; R2 (TAR) the other way round
    TempDir dir;
    const std::vector<std::string> through_calls{"PROC main()",   "pStation1;", "ENDPROC", "PROC pStation1()",
                                                 "req 1",         "pPass2;",    "clr 1",   "ENDPROC",
                                                 "PROC pPass2()", "req 2",      "clr 2",   "ENDPROC"};
    SystemDesc desc;
    desc.robot = "R1";
    make_backup(dir.path(), "R1.zip", Kind::zip, desc,
                {{"Station.mod", zone_module(through_calls)}, {"Secret.mod", std::string("\0\1\2", 3)}});
    desc.robot = "R2";
    make_backup(dir.path(), "R2.tar", Kind::tar, desc,
                {{"Station.mod", zone_module({"PROC main()", "req 2", "req 1", "clr 1,2", "ENDPROC"})}});
    desc.robot = "R3";
    make_backup(dir.path(), "R3", Kind::folder, desc, {{"Station.mod", zone_module(through_calls)}});
    const ABB_backups scan(dir.str());
    std::vector<std::string> passed_over;
    const zone_audit a = audit_zones(audit_backups_of(scan, scan._lista_backupow, &passed_over));
    EXPECT_EQ(passed_over.size(), 1u);
    ASSERT_EQ(a.findings.size(), 1u);
    const audit_finding& cycle = a.findings.front();
    EXPECT_EQ(cycle.zones, (std::vector<int>{1, 2}));
    const audit_place first = a.place(cycle.cycle.front().place);
    EXPECT_EQ(first.entry, "R1.zip");
    EXPECT_EQ(call_path_text(first), "main:3 \u2192 pStation1:7 \u2192 pPass2:11");
    EXPECT_EQ(a.place(cycle.cycle.back().place).entry, "R2.tar");
    ASSERT_EQ(a.robots.size(), 3u);
    for (const audit_robot& r : a.robots)
        EXPECT_EQ(r.entry_routine, "main") << r.entry;
    // the third robot's order is the first one's: the pair of zones has one entry per robot
    EXPECT_EQ(a.order.size(), 3u);
}

TEST(ZoneAuditSummary, CountsErrorsAndWarnings)
{
    zone_audit a;
    EXPECT_EQ(audit_summary(a), "0 errors, 0 warnings");
    a.findings.resize(3);
    a.findings[1].kind = audit_kind::held_at_end;
    EXPECT_EQ(audit_summary(a), "2 errors, 1 warning");
    // notes are not counted
    a.findings[2].kind = audit_kind::call_unresolved;
    EXPECT_EQ(audit_summary(a), "1 error, 1 warning");
}

} // namespace
} // namespace ruvex::test

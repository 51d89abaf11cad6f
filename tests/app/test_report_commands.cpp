/*
 * Drives a window's report commands from start to finish: backups are built in a temporary folder
 * and listed, a command runs, and the dialogs, boxes and files it left are compared with what is
 * expected. The tests talk to the window through rec, which feeds it queued answers and records
 * its requests, so answers must be queued before the command runs; an empty queue counts as
 * cancel. Two tables of member function pointers run the same checks over several reports, and the
 * single tests cover what is special to one report. Many expected counts come from the one sample
 * module shared by the backups, so a change to its text reaches into several tests.
 */
#include "gui_support.h"

#include "app/okno.h"
#include "lang/language.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/xlsx_reader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace ruvex::test {
namespace {

using command = void (okno::*)();

// Eight lines of text, since the two literals of the robtarget join into one. Zones 3 and 7 are
// requested but only 3 is cleared, and spot 117 is welded once. The line counts, the audit's
// warnings and the plan comparison below all rest on these facts.
const char* const collision_module =
    "MODULE Station1\n"
    "  CONST robtarget spt117_A:=[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],"
    "[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];\n"
    "  PROC Weld1()\n"
    "    MoveL_CollReq 3\\Coll_B:=7,p10,vmax,z50,tGun1;\n"
    "    SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;\n"
    "    MoveL_CollClr 3,p30,vmax,z50,tGun1;\n"
    "  ENDPROC\n"
    "ENDMODULE\n";

// The collision report reads line, station and robot numbers out of the name.
SystemDesc robot(const char* name)
{
    // Only the robot name is set; the other fields keep their defaults.
    SystemDesc desc;
    desc.robot = name;
    return desc;
}

// Gives the tests windows whose folder is already listed, plus an empty folder for the workbooks.
class ReportCommandTest : public GuiTest {
protected:
    okno* listed_window() { return listed_window(rec.services()); }
    // Lists a zip and a tar that hold the same module under two robot names. Spot 117 is therefore
    // welded by two robots, and zones 3 and 7 are named by both.
    okno* listed_window(window_services services)
    {
        okno* w = open_window(std::move(services));
        make_backup(backups.path(), "R1_backup.zip", Kind::zip, robot("ST0112_34_56"),
                    {{"Main.mod", collision_module}});
        make_backup(backups.path(), "R2_backup.tar", Kind::tar, robot("ST0112_34_57"),
                    {{"Main.mod", collision_module}});
        // The backups must exist before the folder is chosen, because the listing is made from
        // what is there at that moment.
        choose_folder(w, backups.path());
        // Later checks count errors from zero, so the listing must add none. EXPECT is used
        // because ASSERT can only return from a void function.
        EXPECT_TRUE(rec.errors().empty());
        return w;
    }

    // One backup with a readable and an encrypted module, listed.
    okno* window_with_encrypted_module()
    {
        // The folder gets one backup only, so there is one robot and nothing earlier to compare it
        // with; the findings in named_reports depend on that.
        okno* w = open_window();
        std::string binary = "\x01\x02\x00\x00\xff\xfe encrypted";
        binary.append(200, '\0');
        make_backup(backups.path(), "R1_backup.zip", Kind::zip, robot("ST0112_34_56"),
                    {{"Main.mod", collision_module}, {"Secret.mod", binary}});
        choose_folder(w, backups.path());
        return w;
    }

    // Kept apart from the listed folder, so a test can ask whether it is empty or holds exactly
    // one file.
    TempDir out;
};

// One row of the table behind EveryReportTest; a new row runs through all five of its tests.
struct ReportCase {
    const char* name;
    command run;
    // The proposed name is this text followed directly by the fourteen digits of the time stamp.
    const char* prefix;
    const char* sheet;      // a sheet name the workbook must hold
    bool asks_plan = false; // a weld-spot plan is chosen before the save dialog
};

// Rows that leave out the last value get asks_plan false from its default initializer.
const ReportCase report_cases[] = {
    {"RobotInfo", &okno::zapisz_info_o_robotach, "Vantrel_RobotInfo_", "All robots"},
    {"Anticollision", &okno::zapisz_info_o_antykolizjach, "Vantrel_Anticolision_table_", "en40"},
    {"SpotList", &okno::zapisz_info_o_spotach, "Vantrel_GPS_spot_list_", "GPS Spot"},
    {"ZoneAudit", &okno::write_zone_audit, "Vantrel_ZoneAudit_", "Findings"},
    {"Changes", &okno::write_changes, "Vantrel_Changes_", "Summary"},
    {"SpotPlan", &okno::compare_with_plan, "Vantrel_SpotPlan_", "Findings", true},
};

// The base fixture already brings in the gtest Test class, so only the parameter interface is
// added; TestWithParam would bring in a second Test base.
class EveryReportTest : public ReportCommandTest, public ::testing::WithParamInterface<ReportCase> {
protected:
    // The listed window, with a plan to choose where the report asks for one.
    okno* ready()
    {
        if (GetParam().asks_plan) {
            // Semicolons separate the cells and the comma is the decimal sign: 2749,04 stands for
            // the 2749.04 of spt117_A in collision_module. The planned place is thus the welded
            // one.
            write_file(plan.path() / "plan.csv", "id;x;y;z\n117;2749,04;-525,98;1126\n");
            // Queued ahead of the command, because the plan is asked for before the save dialog
            // opens.
            rec.open_answers.push_back(to_qstring(plan.path() / "plan.csv"));
        }
        return listed_window();
    }
    // A folder of its own: plan.csv in out would break the checks that out is empty or holds a
    // single file.
    TempDir plan;
};

TEST_P(EveryReportTest, DialogProposesATimeStampedNameInTheListedFolder)
{
    okno* w = ready();
    (w->*GetParam().run)(); // no answer queued: cancel

    ASSERT_EQ(rec.save_requests.size(), 1u);
    EXPECT_EQ(rec.save_requests[0].title, "Save report");
    EXPECT_EQ(rec.save_requests[0].folder, to_qstring(backups.path()));
    // The stamp is the clock value that rec starts with, 2024-03-05 09:07:04. The proposal has no
    // extension; .xlsx is added after the dialog.
    EXPECT_EQ(rec.save_requests[0].proposed_name, QString(GetParam().prefix) + "20240305090704");
    EXPECT_EQ(rec.save_requests[0].filter, "Excel workbook (*.xlsx)");
    // Cancelled: nothing written, nothing opened.
    EXPECT_TRUE(rec.opened.empty());
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

// The typed name becomes report.xlsx, and that same path must be the one handed over for opening.
TEST_P(EveryReportTest, WritesTheWorkbookAndHandsItOver)
{
    okno* w = ready();
    rec.save_answers.push_back(to_qstring(out / "report")); // typed without an extension
    (w->*GetParam().run)();

    // The streamed message is evaluated only when the assertion fails, so errors()[0] is not
    // reached while the list is empty. The same pattern is used in the tests below.
    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    const std::filesystem::path written = out / "report.xlsx";
    ASSERT_EQ(rec.opened, std::vector<std::filesystem::path>{written});
    const std::vector<std::string> sheets = Xlsx(written).sheet_names();
    EXPECT_NE(std::find(sheets.begin(), sheets.end(), GetParam().sheet), sheets.end());
    // Only the workbook is left: no probe or temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.path()), std::filesystem::directory_iterator()), 1);
}

// Refusing the overwrite does not end the command: the first request gets old.xlsx and a no, the
// second finds the queue empty and cancels, which makes two save requests and one question.
TEST_P(EveryReportTest, DeclinedOverwriteLeavesTheFileAlone)
{
    okno* w = ready();
    write_file(out / "old.xlsx", "previous workbook");
    rec.save_answers.push_back(to_qstring(out / "old.xlsx"));
    rec.overwrite_answers.push_back(false);
    (w->*GetParam().run)(); // the dialog opens again; no answer: cancel

    EXPECT_EQ(rec.overwrite_questions, std::vector<QString>{to_qstring(out / "old.xlsx")});
    EXPECT_EQ(read_file(out / "old.xlsx"), "previous workbook");
    EXPECT_EQ(rec.save_requests.size(), 2u);
    EXPECT_TRUE(rec.opened.empty());
    EXPECT_TRUE(rec.messages.empty());
}

// Three answers give three requests but only two questions, because new.xlsx does not exist yet
// and needs no consent.
TEST_P(EveryReportTest, NoToReplacingOpensTheDialogAgainWithTheTypedName)
{
    okno* w = ready();
    std::filesystem::create_directories(out / "sub");
    write_file(out / "sub" / "old.xlsx", "previous workbook");
    // typed without the extension, refused twice, then a new name
    rec.save_answers = {to_qstring(out / "sub" / "old"), to_qstring(out / "sub" / "old"),
                        to_qstring(out / "sub" / "new")};
    rec.overwrite_answers = {false, false};
    (w->*GetParam().run)();

    ASSERT_EQ(rec.save_requests.size(), 3u);
    // Request 0 is the original proposal; requests 1 and 2 must carry over the folder and the name
    // from the refused answer.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(rec.save_requests[i].title, rec.save_requests[0].title);
        // Both sides are brought to forward slashes, as the folder may arrive with the platform's
        // own separators.
        EXPECT_EQ(QDir::fromNativeSeparators(rec.save_requests[i].folder),
                  QDir::fromNativeSeparators(to_qstring(out / "sub")));
        // The name comes back as typed, without the .xlsx that was added for the overwrite
        // question.
        EXPECT_EQ(rec.save_requests[i].proposed_name, "old");
    }
    EXPECT_EQ(rec.overwrite_questions.size(), 2u);
    EXPECT_EQ(read_file(out / "sub" / "old.xlsx"), "previous workbook");
    EXPECT_EQ(rec.opened, std::vector<std::filesystem::path>{out / "sub" / "new.xlsx"});
}

// The missing parent folder is reported as one error naming the file; the command must not create
// the folder to make the path work.
TEST_P(EveryReportTest, TargetThatCannotBeWrittenFailsAtOnce)
{
    okno* w = ready();
    rec.save_answers.push_back(to_qstring(out / "no_such_folder" / "report.xlsx"));
    (w->*GetParam().run)();

    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("report.xlsx")) << rec.errors()[0].text.toStdString();
    EXPECT_TRUE(rec.opened.empty());
    EXPECT_FALSE(std::filesystem::exists(out / "no_such_folder"));
}

INSTANTIATE_TEST_SUITE_P(Okno, EveryReportTest, ::testing::ValuesIn(report_cases),
                         [](const ::testing::TestParamInfo<ReportCase>& param_info) {
                             // Becomes the last part of the test's name, as in
                             // Okno/EveryReportTest.WritesTheWorkbookAndHandsItOver/RobotInfo.
                             // Names must be unique and hold only letters, digits and underscores,
                             // or gtest rejects them.
                             return std::string(param_info.param.name);
                         });

// Single digits are padded with a zero, so 9:07:04 on 5 March 2024 ends in 05090704 and the text
// keeps its fourteen digits. Names built from it then sort by time.
TEST(TimestampText, YearThenTwoDigitsEach)
{
    const std::pair<platform::LocalTime, const char*> cases[] = {
        {{2024, 3, 5, 9, 7, 4}, "20240305090704"},
        {{1999, 12, 31, 23, 59, 59}, "19991231235959"},
        {{2030, 1, 1, 0, 0, 0}, "20300101000000"},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(timestamp_text(time), text);
}

// The Checks menu's setting writes the spot list with its texts in columns:
// no comments, the spot name beside the row's other cells.
TEST_F(ReportCommandTest, SpotListTextsInColumnsFromTheChecksMenu)
{
    okno* w = listed_window();
    QAction* columns = nullptr;
    // The entry is looked up by its text, so its place in the menu may change without breaking
    // this test.
    for (QAction* a : w->checks_menu()->actions())
        if (plain(a->text()) == "Spot list: texts in columns")
            columns = a;
    ASSERT_NE(columns, nullptr);
    EXPECT_TRUE(columns->isCheckable());
    // The setting starts switched off, so it has to be ticked before the command runs.
    EXPECT_FALSE(columns->isChecked());
    columns->setChecked(true);
    rec.save_answers.push_back(to_qstring(out / "spots.xlsx"));
    w->zapisz_info_o_spotach();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    const Sheet s = Xlsx(out / "spots.xlsx").sheet("GPS Spot");
    EXPECT_TRUE(s.comments().empty());
    // The headings stand in row 2 and the first spot in row 3, which is why K3 is read below.
    EXPECT_EQ(s.autofilter(), "A2:M2");
    // Stops here if the cell holds no text, because the next line dereferences it.
    ASSERT_TRUE(s.cell("K3").text);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with spt.
    EXPECT_EQ(s.cell("K3").text->rfind("spt", 0), 0u) << *s.cell("K3").text;
}

TEST_F(ReportCommandTest, ClockDecidesTheProposedName)
{
    okno* w = listed_window();
    // Set after the window is open and listed: the name must follow the clock at the time of the
    // command, not at the time of opening.
    rec.clock_value = {2018, 9, 5, 7, 3, 9};
    EXPECT_EQ(w->data_godzina_tekst(), "20180905070309");
    // Goes through the menu this time; the action at index 1 must lead to the robot inventory, as
    // the prefix below shows.
    w->subMenu->actions().at(1)->trigger();
    ASSERT_EQ(rec.save_requests.size(), 1u);
    EXPECT_EQ(rec.save_requests[0].proposed_name, "Vantrel_RobotInfo_20180905070309");
}

// A typed name that already has an extension is used as it stands, even one other than .xlsx, so
// no second name appears beside it.
TEST_F(ReportCommandTest, NameWithItsOwnExtensionIsKept)
{
    okno* w = listed_window();
    rec.save_answers.push_back(to_qstring(out / "inventory.report"));
    w->zapisz_info_o_robotach();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    EXPECT_EQ(rec.opened, std::vector<std::filesystem::path>{out / "inventory.report"});
    EXPECT_FALSE(std::filesystem::exists(out / "inventory.report.xlsx"));
}

// The typed path old does not exist, but old.xlsx does. The question must therefore be asked about
// the completed name, or the existing workbook would be replaced without consent.
TEST_F(ReportCommandTest, ExtensionAddedAfterTheDialogIsCheckedForOverwrite)
{
    okno* w = listed_window();
    write_file(out / "old.xlsx", "previous workbook");
    rec.save_answers.push_back(to_qstring(out / "old"));
    rec.overwrite_answers.push_back(true);
    w->zapisz_info_o_robotach();

    EXPECT_EQ(rec.overwrite_questions.size(), 1u);
    ASSERT_EQ(rec.opened, std::vector<std::filesystem::path>{out / "old.xlsx"});
    // The old content was plain text, so finding this part inside the file shows that it was
    // really replaced.
    EXPECT_TRUE(Xlsx(out / "old.xlsx").has("xl/workbook.xml"));
}

// Even with consent to overwrite, the old file may give way only to a finished report.
TEST_F(ReportCommandTest, FailedReportKeepsTheOldWorkbookAndTheTicks)
{
    okno* w = listed_window();
    const auto& list = w->backupy->_lista_backupow;
    ASSERT_EQ(list.size(), 2u);
    // The order of the listing is not assumed. The check boxes share their index with the list of
    // backups, so r1 serves for both.
    const std::size_t r1 = list[0].entry_name == "R1_backup.zip" ? 0 : 1;
    // With R1 unticked only R2 is left to fail, and the ticks form an uneven pattern: if R1 is
    // listed first, 0 and 1. A report that reset them all to one value would be noticed.
    w->tabela_checkow[r1]->setChecked(false);
    std::vector<int> ticks(2, 1);
    ticks[r1] = 0;

    write_file(out / "zones.xlsx", "previous workbook");
    // The ticked backup goes bad between the listing and the report.
    write_file(backups / "R2_backup.tar", "no longer an archive");
    rec.save_answers.push_back(to_qstring(out / "zones.xlsx"));
    rec.overwrite_answers.push_back(true);
    w->zapisz_info_o_antykolizjach();

    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("R2_backup.tar")) << rec.errors()[0].text.toStdString();
    EXPECT_EQ(read_file(out / "zones.xlsx"), "previous workbook");
    EXPECT_TRUE(rec.opened.empty());
    EXPECT_EQ(w->tabela_checkow_var, ticks);
}

// In both halves the user agrees to the overwrite and the command still refuses, so consent does
// not lift the protection of these targets.
TEST_F(ReportCommandTest, RefusesABackupOfTheFolderAndAFifoAsTarget)
{
    okno* w = listed_window();
    const std::string backup_bytes = read_file(backups / "R1_backup.zip");
    rec.save_answers.push_back(to_qstring(backups / "R1_backup.zip"));
    rec.overwrite_answers.push_back(true);
    w->zapisz_info_o_robotach();
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("is a backup of the listed folder"))
        << rec.errors()[0].text.toStdString();
    EXPECT_EQ(read_file(backups / "R1_backup.zip"), backup_bytes);

    // the window's append probe would wait on a FIFO for a reader
    if (const std::string why = platform::testing::make_fifo(out / "pipe.xlsx"); !why.empty())
        GTEST_SKIP() << why;
    // Reached only where a FIFO could be made; elsewhere the test is skipped here, after the check
    // on the backup has already run.
    rec.save_answers.push_back(to_qstring(out / "pipe.xlsx"));
    rec.overwrite_answers.push_back(true);
    w->zapisz_info_o_robotach();
    // Errors add up over both commands, so the second refusal is at index 1.
    ASSERT_EQ(rec.errors().size(), 2u);
    EXPECT_TRUE(rec.errors()[1].text.contains("not a regular file")) << rec.errors()[1].text.toStdString();
    // The target must still be a FIFO, not a regular file put in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(out / "pipe.xlsx"));
    EXPECT_TRUE(rec.opened.empty());
}

// Here the target is new, so a failure must leave nothing behind, while the test above asks for an
// existing file to survive.
TEST_F(ReportCommandTest, FailedReportLeavesNoEmptyNewFile)
{
    okno* w = listed_window();
    write_file(backups / "R1_backup.zip", "no longer an archive");
    rec.save_answers.push_back(to_qstring(out / "zones"));
    w->zapisz_info_o_antykolizjach();

    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("R1_backup.zip")) << rec.errors()[0].text.toStdString();
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(ReportCommandTest, RobotWithTwoTickedBackupsIsNamedTwice)
{
    okno* w = open_window();
    make_backup(backups.path(), "old.zip", Kind::zip, robot("ST0112_34_56"), {{"Main.mod", collision_module}});
    make_backup(backups.path(), "new.tar", Kind::tar, robot("ST0112_34_56"), {{"Main.mod", collision_module}});
    choose_folder(w, backups.path());
    // Ticks both by hand, so the result does not depend on which of the two counts as the newer.
    for (QCheckBox* box : w->tabela_checkow)
        box->setChecked(true);
    rec.save_answers.push_back(to_qstring(out / "zones"));
    w->zapisz_info_o_antykolizjach();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    const Sheet matrix = Xlsx(out / "zones.xlsx").sheet("en41");
    // Each backup takes four columns: the first is named in B, the second in F, and a third would
    // start in J. The same robot must keep two blocks and not be merged into one.
    EXPECT_TRUE(matrix.cell("B2").is_text("ST0112_34_56"));
    EXPECT_TRUE(matrix.cell("F2").is_text("ST0112_34_56"));
    EXPECT_FALSE(matrix.cell("J2").present);
}

TEST_F(ReportCommandTest, ComparisonTakesEachTickedBackupWithItsPrevious)
{
    okno* w = open_window();
    make_backup(backups.path(), "old.zip", Kind::zip, robot("ST0112_34_56"), {{"Main.mod", "MODULE Main\n"}});
    // Puts a second between the two backups, so that new.tar is clearly the later one and old.zip
    // its previous.
    next_second();
    make_backup(backups.path(), "new.tar", Kind::tar, robot("ST0112_34_56"), {{"Main.mod", collision_module}});
    choose_folder(w, backups.path());
    rec.save_answers.push_back(to_qstring(out / "changes"));
    w->write_changes(); // the newest backup is ticked

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    const Sheet summary = Xlsx(out / "changes.xlsx").sheet("Summary");
    // Pairs start in row 3, with the previous backup in B and the ticked one in D. An absent A4
    // shows there is just one pair.
    EXPECT_TRUE(summary.cell("B3").is_text("old.zip"));
    EXPECT_TRUE(summary.cell("D3").is_text("new.tar"));
    EXPECT_FALSE(summary.cell("A4").present);
}

// Robot A has a changed pair, B an unchanged pair and C a single backup. Hence 1 of 2: C is left
// out of the total and counted on the line for robots without a previous backup.
TEST_F(ReportCommandTest, ComparisonBoxCountsTheRobotsThatChangedWithTheirChanges)
{
    okno* w = open_window();
    const std::string same = "MODULE Main\n  PROC p()\n  ENDPROC\nENDMODULE\n";
    make_backup(backups.path(), "A_old.zip", Kind::zip, robot("ST0112_34_56"),
                {{"Main.mod", "MODULE Main\n"}, {"Gone.mod", "MODULE Gone\nENDMODULE\n"}});
    make_backup(backups.path(), "B_old.zip", Kind::zip, robot("ST0112_34_57"), {{"Main.mod", same}});
    next_second();
    make_backup(backups.path(), "A_new.tar", Kind::tar, robot("ST0112_34_56"), {{"Main.mod", collision_module}});
    make_backup(backups.path(), "B_new.zip", Kind::zip, robot("ST0112_34_57"), {{"Main.mod", same}});
    make_backup(backups.path(), "C_only.zip", Kind::zip, robot("ST0112_34_58"), {{"Main.mod", same}});
    choose_folder(w, backups.path());
    rec.save_answers.push_back(to_qstring(out / "changes"));
    w->write_changes();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Compare with previous backups");
    // A's one line gave way to eight (9 changed lines) and a module of two lines went, with a point, a spot
    // and two collision instructions
    EXPECT_EQ(rec.messages[0].text.toStdString(),
              "Robots changed: 1 of 2\n"
              "Without a previous backup: 1\n"
              "\n"
              "ST0112_34_56 (A_new.tar): Modules 2, Lines 11, Points 1, Spots 1, Changed zones 2");
    // the summary's lines added and removed (columns J and K), the removed module's with them
    const Sheet summary = Xlsx(out / "changes.xlsx").sheet("Summary");
    int row = 3; // A's pair among the three
    // Stops at row 6 if A's pair is not found; the number checks below then fail instead of the
    // loop running on.
    while (row < 6 && !summary.cell("B" + std::to_string(row)).is_text("A_old.zip"))
        ++row;
    EXPECT_TRUE(summary.cell("J" + std::to_string(row)).is_number(8));
    // One line of the old Main.mod plus the two of Gone.mod make 3 removed. With the 8 added that
    // gives the 11 lines named in the box.
    EXPECT_TRUE(summary.cell("K" + std::to_string(row)).is_number(1 + 2));
}

TEST_F(ReportCommandTest, AuditBoxCountsErrorsAndWarnings)
{
    okno* w = open_window();
    // Requests two zones and clears them in reverse order, so both are released at the end and no
    // warning about a held zone can appear. procedure(1, 2) gives request 1, request 2, clear 2,
    // clear 1.
    const auto procedure = [](int first, int second) {
        const std::string a = std::to_string(first), b = std::to_string(second);
        return "MODULE Main\n  PROC Weld()\n    MoveL_CollReq " + a + ",p1,v1,z1,t1;\n    MoveL_CollReq " + b +
               ",p1,v1,z1,t1;\n    MoveL_CollClr " + b + ",p1,v1,z1,t1;\n    MoveL_CollClr " + a +
               ",p1,v1,z1,t1;\n  ENDPROC\nENDMODULE\n";
    };
    // two robots taking zones 1 and 2 in opposite order: one deadlock risk, nothing else
    make_backup(backups.path(), "R1.zip", Kind::zip, robot("ST0112_34_56"), {{"Main.mod", procedure(1, 2)}});
    // R1 can hold zone 1 while waiting for 2, and R2 can hold 2 while waiting for 1. Both robots
    // name both zones, so no warning about a zone with a single user is added.
    make_backup(backups.path(), "R2.zip", Kind::zip, robot("ST0112_34_57"), {{"Main.mod", procedure(2, 1)}});
    choose_folder(w, backups.path());
    rec.save_answers.push_back(to_qstring(out / "audit"));
    w->write_zone_audit();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Audit collision zones");
    // The wording follows the count: singular for 1, plural for 0.
    EXPECT_EQ(rec.messages[0].text, "1 error, 0 warnings");
}

TEST_F(ReportCommandTest, PlanIsChosenFirstAndTheBoxCountsWhatWasFound)
{
    okno* w = listed_window(); // two robots welding spot 117, far from where this plan has it
    // Spot 117 is planned at 1, 2, 3, and the row of 118 has a letter where a number belongs.
    write_file(out / "plan.csv", "id;x;y;z\n117;1;2;3\n118;x;2;3\n");

    // no plan chosen: no save dialog, nothing written
    w->compare_with_plan();
    // With no answer queued the plan dialog is cancelled, and the command must end before it
    // reaches the save dialog.
    ASSERT_EQ(rec.open_requests.size(), 1u);
    EXPECT_EQ(rec.open_requests[0].title, "Choose the plan");
    EXPECT_EQ(rec.open_requests[0].folder, to_qstring(backups.path()));
    EXPECT_EQ(rec.open_requests[0].filter, "Plans (*.csv *.xlsx)");
    EXPECT_TRUE(rec.save_requests.empty());
    EXPECT_TRUE(rec.messages.empty());

    rec.open_answers.push_back(to_qstring(out / "plan.csv"));
    rec.save_answers.push_back(to_qstring(out / "check"));
    w->compare_with_plan();
    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    // Still only one request in total, which confirms that the cancelled run above asked for none.
    ASSERT_EQ(rec.save_requests.size(), 1u);
    EXPECT_EQ(rec.save_requests[0].proposed_name, "Vantrel_SpotPlan_20240305090704");
    EXPECT_EQ(rec.opened, std::vector<std::filesystem::path>{out / "check.xlsx"});
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Compare spots with a weld-spot plan");
    // Both robots weld 117, so it counts once as twice and two times as moved. The unreadable row
    // of 118 is a bad row and not a missing spot, which keeps missing at 0.
    EXPECT_TRUE(
        rec.messages[0].text.startsWith("Missing: 0, twice: 1, moved: 2, other robot: 0, extra: 0, bad rows: 1"))
        << rec.messages[0].text.toStdString();

    // the plan as the workbook: refused, the plan as it was
    const std::string plan = read_file(out / "plan.csv");
    // The same file answers both dialogs, and the overwrite is agreed to, so only the command's
    // own check can keep the plan from being replaced.
    rec.open_answers.push_back(to_qstring(out / "plan.csv"));
    rec.save_answers.push_back(to_qstring(out / "plan.csv"));
    rec.overwrite_answers.push_back(true);
    w->compare_with_plan();
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("is the weld-spot plan")) << rec.errors()[0].text.toStdString();
    EXPECT_EQ(read_file(out / "plan.csv"), plan);
}

// An empty selection is not an error: the workbook is still written and handed over.
TEST_F(ReportCommandTest, NothingTickedStillWritesAReport)
{
    okno* w = listed_window();
    for (QCheckBox* box : w->tabela_checkow)
        box->setChecked(false);
    rec.save_answers.push_back(to_qstring(out / "empty"));
    w->zapisz_info_o_antykolizjach();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    EXPECT_EQ(rec.opened, std::vector<std::filesystem::path>{out / "empty.xlsx"});
}

// Every report command with the name that titles its boxes, whether it
// reads program modules (and so can pass one over), and what its box says it
// found in the one backup of window_with_encrypted_module (the checks only).
struct NamedReport {
    const char* name;
    command run;
    const char* title;
    // False for Changes too: the single backup has no previous one to be compared with, so its box
    // is expected to name no module.
    bool reads_modules;
    // Null where the report has no findings to tell; such a report shows no box at all if nothing
    // was passed over and the workbook could be opened.
    const char* findings;
};

// compare_with_plan has no row here, because it asks for a plan first and the tests on this table
// queue none.
const NamedReport named_reports[] = {
    {"RobotInfo", &okno::zapisz_info_o_robotach, "Robot inventory", false, nullptr},
    {"Anticollision", &okno::zapisz_info_o_antykolizjach, "Zone table", true, nullptr},
    {"SpotList", &okno::zapisz_info_o_spotach, "Spot weld list", true, nullptr},
    // zones 3 and 7 named by one robot only, 7 still held at the end
    {"ZoneAudit", &okno::write_zone_audit, "Audit collision zones", true, "0 errors, 3 warnings"},
    {"Changes", &okno::write_changes, "Compare with previous backups", false,
     "Robots changed: 0 of 0\nWithout a previous backup: 1"},
};

// The box's text after what the report found, which leads it.
QString after_findings(const shown_message& box, const NamedReport& report)
{
    if (!report.findings)
        return box.text;
    // A blank line parts the findings from the rest, so "0 errors, 3 warnings" is cut off together
    // with two line breaks and the remainder starts at "Passed over:".
    const QString lead = QString(report.findings) + "\n\n";
    EXPECT_TRUE(box.text.startsWith(lead)) << box.text.toStdString();
    return box.text.mid(lead.size());
}

// A fixture can carry only one parameter type, so this table needs a class beside EveryReportTest.
class NamedReportTest : public ReportCommandTest, public ::testing::WithParamInterface<NamedReport> {};

TEST_P(NamedReportTest, PassedOverModulesAreNamedOnceWithTheSavedPath)
{
    okno* w = window_with_encrypted_module();
    rec.save_answers.push_back(to_qstring(out / "report"));
    (w->*GetParam().run)();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    ASSERT_EQ(rec.opened.size(), 1u);
    if (!GetParam().reads_modules) {
        // a check's box says what it found, and only that
        if (GetParam().findings) {
            ASSERT_EQ(rec.messages.size(), 1u);
            EXPECT_EQ(rec.messages[0].text, GetParam().findings);
        } else {
            EXPECT_TRUE(rec.messages.empty());
        }
        // The checks below concern the box about passed-over modules, which these reports do not
        // show.
        return;
    }
    // Findings, passed-over modules and saved path share a single box; a second one would fail
    // here.
    ASSERT_EQ(rec.messages.size(), 1u);
    const shown_message& box = rec.messages[0];
    EXPECT_EQ(box.kind, message_kind::information);
    EXPECT_EQ(box.title, GetParam().title);
    EXPECT_TRUE(after_findings(box, GetParam()).startsWith("Passed over:\n")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("R1_backup.zip: ")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Secret.mod")) << box.text.toStdString();
    EXPECT_FALSE(box.text.contains("Main.mod"));
    // Named once, however many times the report comes across the module.
    EXPECT_EQ(box.text.count("Secret.mod"), 1);
    EXPECT_TRUE(box.text.endsWith("Saved as:\n" + QDir::toNativeSeparators(to_qstring(out / "report.xlsx"))))
        << box.text.toStdString();
}

// Without a program to open the workbook, each report in the table must show a box, even the robot
// inventory, which is silent otherwise. The order is findings, the missing program, passed-over
// modules, then the saved path.
TEST_P(NamedReportTest, WithoutASpreadsheetProgramTheBoxSaysWhereTheWorkbookIs)
{
    okno* w = window_with_encrypted_module();
    rec.spreadsheet_program = false;
    rec.save_answers.push_back(to_qstring(out / "report"));
    (w->*GetParam().run)();

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    EXPECT_TRUE(rec.opened.empty());
    EXPECT_TRUE(std::filesystem::exists(out / "report.xlsx"));
    // one box, the passed-over modules in it where there are any
    ASSERT_EQ(rec.messages.size(), 1u);
    const shown_message& box = rec.messages[0];
    EXPECT_EQ(box.kind, message_kind::information);
    EXPECT_EQ(box.title, GetParam().title);
    EXPECT_TRUE(after_findings(box, GetParam()).startsWith("No spreadsheet program.\n\n")) << box.text.toStdString();
    // Compares two truth values: the module must be named when the report reads modules and must
    // be absent when it does not.
    EXPECT_EQ(box.text.contains("Secret.mod"), GetParam().reads_modules);
    EXPECT_TRUE(box.text.endsWith("Saved as:\n" + QDir::toNativeSeparators(to_qstring(out / "report.xlsx"))))
        << box.text.toStdString();
}

// The title tells which report failed, and it is the same title the report's box has on success.
TEST_P(NamedReportTest, FailureIsTitledWithTheReportsName)
{
    okno* w = window_with_encrypted_module();
    rec.save_answers.push_back(to_qstring(out / "no_such_folder" / "report.xlsx"));
    (w->*GetParam().run)();

    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_EQ(rec.errors()[0].title, GetParam().title);
    EXPECT_TRUE(rec.errors()[0].text.startsWith("Report not written:\n\n")) << rec.errors()[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Okno, NamedReportTest, ::testing::ValuesIn(named_reports),
                         [](const ::testing::TestParamInfo<NamedReport>& param_info) {
                             return std::string(param_info.param.name);
                         });

TEST_F(ReportCommandTest, BoxesComeInTheWindowsLanguage)
{
    // Written before the window opens, so that the window comes up with the Polish texts.
    write_file(workdir.path() / "language.xml", language_file("pl"));
    okno* w = window_with_encrypted_module();
    rec.save_answers.push_back(to_qstring(out / "zones"));
    w->zapisz_info_o_antykolizjach();

    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].title, "Tabela stref");
    EXPECT_TRUE(rec.messages[0].text.startsWith("Pominiete:\n")) << rec.messages[0].text.toStdString();
    EXPECT_TRUE(rec.messages[0].text.contains("Zapisano jako:\n")) << rec.messages[0].text.toStdString();
}

// The shipped language table, not the test's own: in every language the Checks
// menu stands before Help with both entries named, and both entries write their
// workbook with the sheet names of that language.
TEST_F(ReportCommandTest, ShippedTextsNameTheChecksInEveryLanguage)
{
    const std::string shipped = read_file(data_dir() / "language.xml");
    const std::string active = "<active>en</active>";
    // Without this stop, a missing tag would make find return npos, and the replace below would
    // throw.
    ASSERT_NE(shipped.find(active), std::string::npos);
    for (const std::string code : {"pl", "en", "de"}) {
        SCOPED_TRACE(code);
        std::string file = shipped;
        // Works on a fresh copy in each round; the shipped text keeps en as its active language,
        // so the tag is found again for the next code.
        file.replace(file.find(active), active.size(), "<active>" + code + "</active>");
        write_file(workdir.path() / "language.xml", file);
        // Loads the same file the window will use, so menu texts and sheet names are compared by
        // index with no wording written into the test.
        language texts(platform::path_to_utf8(workdir.path() / "language.xml"));
        auto text = [&](int index) { return QString::fromStdString(texts[index]); };

        okno* w = listed_window();
        QStringList titles;
        for (QAction* a : w->menuBar()->actions())
            titles << plain(a->text());
        // The Checks menu is third and Help last, so the indexes 2 and 3 below rely on this count.
        ASSERT_EQ(titles.size(), 4);
        EXPECT_EQ(titles[2], text(70));
        EXPECT_EQ(titles[3], text(3));
        ASSERT_NE(w->checks_menu(), nullptr);
        const QList<QAction*> entries = w->checks_menu()->actions();
        ASSERT_EQ(entries.size(), 5); // the three checks, a separator, the spot list's setting
        EXPECT_EQ(plain(entries[0]->text()), text(71));
        EXPECT_EQ(plain(entries[1]->text()), text(120));
        EXPECT_EQ(plain(entries[2]->text()), text(270));
        // Index 3 is the separator, so the spot list's setting is at 4.
        EXPECT_EQ(plain(entries[4]->text()), text(225));
        // Also covers texts the menu does not show; an empty text or a row of dashes counts as not
        // named.
        for (const QString& t : {text(70), text(71), text(120), text(270), text(271), text(272), text(273), text(225)})
            EXPECT_FALSE(t.isEmpty() || t == "-----") << t.toStdString();

        const std::pair<int, int> reports[] = {{0, 72}, {1, 121}}; // entry, its first sheet's name
        for (const auto& [entry, sheet] : reports) {
            // The language code in the name, as in pl_0.xlsx, keeps the three rounds apart in the
            // shared folder. No file exists twice, so no overwrite question needs an answer.
            const std::filesystem::path written = out / (code + "_" + std::to_string(entry) + ".xlsx");
            rec.save_answers.push_back(to_qstring(written));
            entries[entry]->trigger();
            ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
            EXPECT_EQ(Xlsx(written).sheet_names().at(0), texts[sheet]);
        }
        // Closes this round's window before the next language file is written and another window
        // opens.
        w->close();
    }
}

} // namespace
} // namespace ruvex::test

/*
 * Drives run_cli inside the test process with argument lists and judges the exit code, both output
 * streams and the workbook left on disk. The backups are made on the spot from short module texts,
 * so an expected zone count, spot name or line number can be worked out from the text a test
 * builds. CliLine shares one folder of four backups that its tests must leave as it is, while
 * CliFailure and CliPlan build a new folder for each test. Exit codes carry much of the meaning: 0
 * done, 1 the run failed, 2 wrong usage, 3 an error found under --fail-on-error, 4 damaged backups
 * left out. Workbooks are mostly searched as raw XML text, and read cell by cell where the
 * position matters.
 */
#include "backup/abb_backups.h"
#include "cli/cli.h"
#include "cli_support.h"
#include "platform/testing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using test::data_rows;
using test::Kind;
using test::lines_of;
using test::Module;
using test::split_tabs;
using test::SystemDesc;
using test::workbook_text;

// What one run hands back in memory; a workbook it wrote has to be checked on disk by the test
// itself.
struct Result {
    // No test expects -1, so a Result that was not filled in cannot pass for a finished run.
    int code = -1;
    std::string out;
    std::string err;
};

// The arguments start with the command, without a program name in front. String streams take the
// place of the terminal. Most tests leave env at its default and compare stderr exactly, so they
// rely on progress being off there.
Result run(const std::vector<std::string>& args, const cli_environment& env = {})
{
    std::ostringstream out, err;
    Result r;
    r.code = run_cli(args, out, err, env);
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Looks at the first two bytes only: an .xlsx file is a ZIP archive, and those begin with PK. The
// existence check comes first, so a missing file gives false and is not read. Whether the content
// makes sense is left to the tests that open the workbook.
bool is_workbook(const fs::path& file)
{
    return fs::exists(file) && test::read_file(file).rfind("PK", 0) == 0;
}

// Builds a module that welds one spot and requests two zones but clears just the first. With 101
// and 1 it declares spt101_A, requests zones 1 and 2, welds spot 101 and clears zone 1, so zone 2
// is still held at the end. The audit counts further down depend on that leftover zone.
std::string module_text(const std::string& name, int first_spot, int zone)
{
    // The same name goes into the robtarget declaration and into the SpotL line. If the two
    // differed, the spot report would fail on an unresolved target instead of listing the spot.
    const std::string spot = "spt" + std::to_string(first_spot) + "_A";
    return "MODULE " + name +
           "\r\n"
           "    CONST robtarget " +
           spot +
           ":=[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
           "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];\r\n"
           "    PROC Weld1()\r\n"
           "        MoveL_CollReq " +
           std::to_string(zone) + "\\Coll_B:=" + std::to_string(zone + 1) +
           ",pApproach,vmax,z50,tGun1\\WObj:=wFix;\r\n"
           "        SpotL " +
           spot + ", gun1, " + std::to_string(first_spot) +
           ", 2, vmax, tGun1\\WObj:=wobjFix;\r\n"
           "        MoveJ_CollClr " +
           std::to_string(zone) +
           ",pHome,vmax,fine,tGun1;\r\n"
           "    ENDPROC\r\n"
           "ENDMODULE\r\n";
}

// The serial number takes the last two characters of the name: ZA0712_05R01 gives 6700-01. The
// name must have at least two characters, or substr throws. Two backups made with the same name
// pass for the same robot, which is how R01 gets an older and a newer one.
SystemDesc robot(const std::string& name, const std::string& version = "6.08.01")
{
    SystemDesc d;
    d.robot = name;
    d.serial = "6700-" + name.substr(name.size() - 2);
    d.version = version;
    return d;
}

// A line of four backups: robot R01 twice (older TAR, newer ZIP), R02 as a
// folder and R03 as a ZIP. Built once: the older backup costs a second.
class CliLine : public ::testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite. The zones 1, 3 and 5 are
    // spaced so that no two robots share one: R01 uses 1 and 2, R02 uses 3 and 4, R03 uses 5 and
    // 6.
    static void SetUpTestSuite()
    {
        // Held by pointer because the folder has to outlive the fixture object, which is made anew
        // for each test; TearDownTestSuite deletes it.
        line_ = new test::TempDir;
        const fs::path dir = line_->path();
        test::make_backup(dir, "R01_old.tar", Kind::tar, robot("ZA0712_05R01", "6.07.01"),
                          {{"Station1.mod", module_text("Station1", 101, 1)}});
        // The order of R01's two backups hangs on their dates, which are the files' own. Without
        // the pause both could fall into the same second, and which one is the newest would no
        // longer be certain. The older one must therefore be made first.
        test::next_second();
        test::make_backup(dir, "R01_new.zip", Kind::zip, robot("ZA0712_05R01"),
                          {{"Station1.mod", module_text("Station1", 111, 1)}});
        test::make_backup(dir, "R02", Kind::folder, robot("ZA0712_05R02"),
                          {{"Station2.mod", module_text("Station2", 201, 3)}});
        test::make_backup(dir, "R03.zip", Kind::zip, robot("ZA0712_06R03"),
                          {{"Station3.mod", module_text("Station3", 301, 5)}});
    }
    static void TearDownTestSuite()
    {
        delete line_;
        line_ = nullptr;
    }

    std::string folder() const { return line_->str(); }
    // Scans the folder again on each call. The tests take the scan order and the newest flags from
    // here instead of writing an order down.
    std::vector<rekord_backupu> scanned() const { return ABB_backups(folder())._lista_backupow; }

    // entry names that the robot info workbook written by `args` lists
    std::vector<std::string> reported_entries(std::vector<std::string> args)
    {
        const fs::path out = out_ / "info.xlsx";
        // The calls within one test share this path. Without the removal, a run that wrote nothing
        // would be judged by the workbook of the case before it. Removing a file that is not there
        // is no error.
        fs::remove(out);
        std::vector<std::string> full = {"robot-info", folder(), "-o", out.string()};
        full.insert(full.end(), args.begin(), args.end());
        const Result r = run(full);
        EXPECT_EQ(r.code, 0) << r.err;
        const std::string text = workbook_text(out);
        std::vector<std::string> found;
        // A name counts when it is the whole text of an XML element, between > and <, so a path
        // that merely contains R02 is no match. The result comes out in scan order whatever the
        // order of the rows, and a name listed twice appears once.
        for (const rekord_backupu& b : scanned())
            if (text.find(">" + b.entry_name + "<") != std::string::npos)
                found.push_back(b.entry_name);
        return found;
    }

    // Puts the test into a working directory that holds language.xml and the pictures, which the
    // reports read when no --data is given.
    test::ScopedWorkdir workdir_;
    test::TempDir out_;
    // Shared by the tests of this suite, so none of them may change what is in it. Their output
    // goes to out_, which is new for each test.
    static test::TempDir* line_;
};

test::TempDir* CliLine::line_ = nullptr;

TEST_F(CliLine, ListPrintsOneTabSeparatedLinePerBackupInScanOrder)
{
    const Result r = run({"list", folder()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // newest flag, robot, version, serial number, date, container, entry; the
    // dates are the files' own, so only their form is known here. The older
    // backup of R01 was written a second before the newer one.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"R01_old.tar", {"0", "ZA0712_05R01", "6.07.01", "6700-01", "tar"}},
        {"R01_new.zip", {"1", "ZA0712_05R01", "6.08.01", "6700-01", "zip"}},
        {"R02", {"1", "ZA0712_05R02", "6.08.01", "6700-02", "folder"}},
        {"R03.zip", {"1", "ZA0712_06R03", "6.08.01", "6700-03", "zip"}},
    };
    // Month and day carry no leading zero and neither do hour, minute and second: a month written
    // 3 matches and 03 does not, an hour 0 matches and 00 does not. A colon stands between the
    // first two parts of the time and a blank before the third. regex_match needs the whole field
    // to fit.
    const std::regex date(R"(\d{4}-[1-9]\d?-[1-9]\d? (0|[1-9]\d?):(0|[1-9]\d?) (0|[1-9]\d?)')");
    std::vector<std::string> entries;
    for (const std::string& line : lines_of(r.out)) {
        const std::vector<std::string> f = split_tabs(line);
        // An assertion that ends the test, because the lines below index up to f[6]. split_tabs
        // keeps empty fields, so a field without a value still counts towards the seven.
        ASSERT_EQ(f.size(), 7u) << line;
        entries.push_back(f[6]);
        const auto it = expected.find(f[6]);
        ASSERT_NE(it, expected.end()) << line;
        // Field 4, the date, is left out of this comparison and matched by its form below. The
        // inner parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[2], f[3], f[5]}), it->second) << line;
        EXPECT_TRUE(std::regex_match(f[4], date)) << line;
    }
    // The loop accepts whatever lines are there, so the number is needed to notice a missing
    // backup. Together with the comparison against the scan below it also rules out a backup
    // printed twice.
    EXPECT_EQ(entries.size(), expected.size()) << r.out;
    // in the order the folder scan lists them
    std::vector<std::string> scan_order;
    for (const rekord_backupu& b : scanned())
        scan_order.push_back(b.entry_name);
    EXPECT_EQ(entries, scan_order);
}

// Tells which backups a report takes: by default the newest of each robot, with --all the older
// ones too, with --entry those named. An entry named twice is no error, and a slash or backslash
// at its end is ignored.
TEST_F(CliLine, SelectionFollowsNewestFlagsAllAndEntryNames)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected; // in scan order, filled below where it depends on it
    };
    // For this line newest holds R01_new.zip, R02 and R03.zip, and all holds R01_old.tar as well,
    // both in the order of the scan.
    std::vector<std::string> all, newest;
    for (const rekord_backupu& b : scanned()) {
        all.push_back(b.entry_name);
        if (b.newest)
            newest.push_back(b.entry_name);
    }
    std::vector<std::string> two; // R03.zip and R01_old.tar, in scan order
    for (const std::string& e : all)
        if (e == "R03.zip" || e == "R01_old.tar")
            two.push_back(e);
    const Case cases[] = {
        {{}, newest},
        {{"--all"}, all},
        {{"--entry", "R03.zip", "--entry", "R01_old.tar"}, two},
        {{"--entry", "R02"}, {"R02"}},
        {{"--entry", "R02", "--entry", "R02"}, {"R02"}},
        // as tab completion writes a folder's name
        {{"--entry", "R02/"}, {"R02"}},
        {{"--entry", "R02\\"}, {"R02"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // reported_entries gives its names in scan order, so this compares which backups were
        // chosen and not the order of the rows. That is why the case naming R03.zip before
        // R01_old.tar expects the list called two.
        EXPECT_EQ(reported_entries(c.args), c.expected);
    }
    // Three robots, one newest backup each. The expected list of the first case comes from the
    // scan itself, so without this number a scan that flags too few backups could go unnoticed.
    EXPECT_EQ(newest.size(), 3u);
}

TEST_F(CliLine, UnknownEntryIsAUsageErrorAndWritesNothing)
{
    const fs::path out = out_ / "x.xlsx";
    // R02 exists and R9.zip does not. One wrong name must refuse the whole request instead of
    // reporting the names that were found.
    const Result r = run({"spots", folder(), "-o", out.string(), "--entry", "R02", "--entry", "R9.zip"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    // rfind with position 0 tests for a prefix: the message has to start with the program's name.
    EXPECT_EQ(r.err.rfind("ruvex: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("R9.zip"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliLine, EachReportPrintsTheWrittenPathAndWritesAWorkbook)
{
    for (const char* command : {"robot-info", "collisions", "spots", "changes"}) {
        SCOPED_TRACE(command);
        // The blank in the file name is deliberate: the path must be printed as it is, without
        // quotes, followed by one line end.
        const fs::path out = out_ / (std::string(command) + " report.xlsx");
        const Result r = run({command, folder(), "-o", out.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, out.string() + "\n");
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(is_workbook(out));
    }
}

TEST_F(CliLine, CollisionAndSpotReportsHoldTheSelectedRobots)
{
    const fs::path coll = out_ / "coll.xlsx";
    // The 3, 4 and 5 expected below are sheet rows, not zones: data starts at row 3, and R02 has
    // three collision entries, the request for zone 3, the request for zone 4 and the clearance of
    // zone 3.
    ASSERT_EQ(run({"collisions", folder(), "-o", coll.string(), "--entry", "R02"}).code, 0);
    // zones 3 and 4 of the request, zone 3 of the clearance
    EXPECT_EQ(data_rows(coll), (std::vector<int>{3, 4, 5}));
    EXPECT_NE(workbook_text(coll).find("ZA0712_05R02"), std::string::npos);

    const fs::path spots = out_ / "spots.xlsx";
    ASSERT_EQ(run({"spots", folder(), "-o", spots.string(), "--all"}).code, 0);
    // With --all the older backup of R01 is read too, so its spt101_A has to appear beside
    // spt111_A of the newer one.
    const std::string text = workbook_text(spots);
    for (const char* spot : {"spt101_A", "spt111_A", "spt201_A", "spt301_A"})
        EXPECT_NE(text.find(spot), std::string::npos) << spot;

    // the same texts in columns of their own instead of comments
    const fs::path columns = out_ / "columns.xlsx";
    ASSERT_EQ(run({"spots", folder(), "-o", columns.string(), "--all", "--values-in-columns"}).code, 0);
    const test::Xlsx with_comments(spots), in_columns(columns);
    const test::Sheet a = with_comments.sheet("GPS Spot"), b = in_columns.sheet("GPS Spot");
    // The option moves the texts instead of copying them, so no comment may remain on the sheet.
    EXPECT_TRUE(b.comments().empty());
    const auto comments = a.comments();
    // Without this the loop below would pass on a sheet that has no comments at all.
    ASSERT_FALSE(comments.empty());
    for (const auto& [ref, comment] : comments) {
        // Takes the reference apart as one column letter and a row, so it holds for columns A to Z
        // only. A comment at A3 has to be found as the text of K3, one at C3 in L3, and one in
        // another column in column M of its row.
        const std::string row = ref.substr(1);
        const std::string col = ref[0] == 'A' ? "K" : ref[0] == 'C' ? "L" : "M";
        EXPECT_TRUE(b.cell(col + row).is_text(comment.text)) << ref;
    }
}

TEST_F(CliLine, AuditWritesTheWorkbookAndSumsUpOnStderr)
{
    // Each robot requests its zone and the next, clears only the first: three
    // zones held at the end, six zones of one robot each, no error.
    for (bool fail_on_error : {false, true}) {
        SCOPED_TRACE(fail_on_error);
        // The second round writes over the workbook of the first without --force: replacing an
        // existing workbook needs no permission, while a file that is no workbook does.
        const fs::path out = out_ / "audit.xlsx";
        std::vector<std::string> args = {"audit", folder(), "-o", out.string()};
        if (fail_on_error)
            args.push_back("--fail-on-error");
        const Result r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, out.string() + "\n");
        // The nine are made up of three zones still held at the end (2, 4 and 6) and six zones
        // that a single robot uses (1 to 6). Warnings alone leave the exit code at 0 even with
        // --fail-on-error.
        EXPECT_EQ(r.err, "ruvex: 0 errors, 9 warnings\n");
        EXPECT_TRUE(is_workbook(out));
        const std::string text = workbook_text(out);
        for (const char* entry : {"R01_new.zip", "R02", "R03.zip"})
            EXPECT_NE(text.find(std::string(">") + entry + "<"), std::string::npos) << entry;
        // Without --all or --entry the audit takes the newest backups, so the older one of R01
        // must not be listed.
        EXPECT_EQ(text.find(">R01_old.tar<"), std::string::npos);
    }
}

TEST(CliAudit, FailOnErrorExitsWithThreeAndStillWritesTheWorkbook)
{
    test::ScopedWorkdir workdir;
    test::TempDir line, out;
    // Requests two zones one after the other and clears both in one instruction. R01 takes 1 and
    // then 2, R02 takes 2 and then 1, so each can hold what the other waits for: the one error.
    // Both zones are shared and cleared, which leaves nothing to warn about.
    auto module = [](int first, int second) {
        return "MODULE Station\r\n    PROC Weld()\r\n        MoveL_CollReq " + std::to_string(first) +
               ",p1,vmax,z50,tGun1;\r\n        MoveL_CollReq " + std::to_string(second) +
               ",p2,vmax,z50,tGun1;\r\n        MoveJ_CollClr " + std::to_string(first) +
               "\\Coll_B:=" + std::to_string(second) + ",p3,vmax,fine,tGun1;\r\n    ENDPROC\r\nENDMODULE\r\n";
    };
    test::make_backup(line.path(), "R01.zip", Kind::zip, robot("ZA0712_05R01"), {{"Station.mod", module(1, 2)}});
    test::make_backup(line.path(), "R02.zip", Kind::zip, robot("ZA0712_05R02"), {{"Station.mod", module(2, 1)}});
    const fs::path file = out / "audit.xlsx";
    const Result plain = run({"audit", line.str(), "-o", file.string()});
    // An error found by the audit is a finding and not a failed run: without --fail-on-error the
    // exit code stays 0.
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.err, "ruvex: 1 error, 0 warnings\n");

    // Removed so that the check after the second run proves that this run wrote the workbook
    // although it ends with 3.
    fs::remove(file);
    const Result failing = run({"audit", line.str(), "-o", file.string(), "--fail-on-error"});
    EXPECT_EQ(failing.code, 3) << failing.err;
    EXPECT_EQ(failing.out, file.string() + "\n");
    EXPECT_EQ(failing.err, "ruvex: 1 error, 0 warnings\n");
    ASSERT_TRUE(is_workbook(file));
    EXPECT_NE(workbook_text(file).find("ZA0712_05R02"), std::string::npos);
}

TEST(CliAudit, FollowsTheProgramFromMainOrTheNamedRoutineOrReadsItFlat)
{
    // R01 takes 2 while holding 1 only through its call of pPass2; R02 takes
    // them the other way round.
    test::ScopedWorkdir workdir;
    // The outcome depends on how R01 is read. Following the call in pStation1, zone 2 is requested
    // while zone 1 is held, which crosses the order of R02. Read flat, line after line, zone 1 is
    // cleared before the request for zone 2 in pPass2 comes up, and no conflict is left.
    test::TempDir line, out;
    test::make_backup(line.path(), "R01.zip", Kind::zip, robot("ZA0712_05R01"),
                      {{"Station.mod", test::zone_module({"PROC main()", "pStation1;", "ENDPROC", "PROC pStation1()",
                                                          "req 1", "pPass2;", "clr 1", "ENDPROC", "PROC pPass2()",
                                                          "req 2", "clr 2", "ENDPROC"})}});
    test::make_backup(line.path(), "R02.tar", Kind::tar, robot("ZA0712_05R02"),
                      {{"Station.mod", test::zone_module({"PROC main()", "req 2", "req 1", "clr 1,2", "ENDPROC"})}});
    struct Case {
        std::vector<std::string> options;
        std::string summary;
        const char* shown; // in the workbook; none: no call path at all
    };
    const Case cases[] = {
        {{}, "ruvex: 1 error, 0 warnings\n", "main:3 \u2192 pStation1:7 \u2192 pPass2:11"},
        // a routine no program has: said on stderr for each backup, as on the Zones sheet
        {{"--entry-routine", "pCell"},
         "ruvex: R01.zip: no routine pCell: every routine is audited as an entry of its own\n"
         "ruvex: R02.tar: no routine pCell: every routine is audited as an entry of its own\n"
         "ruvex: 1 error, 0 warnings\n",
         "no pCell"},
        {{"--entry-routine", "PPASS2"},
         "ruvex: R02.tar: no routine PPASS2: every routine is audited as an entry of its own\n"
         "ruvex: 1 error, 0 warnings\n",
         "no PPASS2"},
        {{"--flat"}, "ruvex: 0 errors, 0 warnings\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        const fs::path file = out / "audit.xlsx";
        // The cases share one file name, so an earlier workbook must not stand in for one that was
        // not written.
        fs::remove(file);
        std::vector<std::string> args{"audit", line.str(), "-o", file.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Result r = run(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, c.summary);
        ASSERT_TRUE(is_workbook(file));
        const std::string text = workbook_text(file);
        if (c.shown)
            EXPECT_NE(text.find(c.shown), std::string::npos) << c.shown;
        else
            EXPECT_EQ(text.find("\u2192"), std::string::npos);
    }
}

TEST_F(CliLine, ChangesComparesWithThePreviousBackupOrTheGivenPair)
{
    const fs::path out = out_ / "changes.xlsx";
    // Without --from and --to each newest backup is compared with the one before it of the same
    // robot.
    ASSERT_EQ(run({"changes", folder(), "-o", out.string()}).code, 0);
    {
        // The braces end the life of this book before the same path is written again below.
        const test::Xlsx book(out);
        const test::Sheet summary = book.sheet("Summary");
        // one row per newest backup; only R01 has an older one
        std::map<std::string, std::string> older_of;
        // Rows 1 and 2 are the banner and the header, so three newest backups fill rows 3 to 5.
        // Keying by the newer entry makes the check independent of the row order. A cell without
        // text becomes an empty string and shows up as a difference.
        for (int row = 3; row <= 5; ++row)
            older_of[summary.cell("D" + std::to_string(row)).text.value_or("")] =
                summary.cell("B" + std::to_string(row)).text.value_or("");
        const std::map<std::string, std::string> expected = {
            {"R01_new.zip", "R01_old.tar"}, {"R02", "no previous backup"}, {"R03.zip", "no previous backup"}};
        EXPECT_EQ(older_of, expected);
        // There is no fourth row: R01_old.tar appears as the older side of R01 and gets no row of
        // its own.
        EXPECT_FALSE(summary.cell("A6").present);
        const test::Sheet system = book.sheet("System");
        // Column F holds the older value and G the newer one: R01_old.tar was made with 6.07.01,
        // and R01_new.zip has the default version of robot().
        EXPECT_TRUE(system.cell("D3").is_text("RobotWare version"));
        EXPECT_TRUE(system.cell("F3").is_text("6.07.01"));
        EXPECT_TRUE(system.cell("G3").is_text("6.08.01"));
        // spt101_A became spt111_A
        const test::Sheet spots = book.sheet("Spots");
        // A spot is followed by its name, so the change from 101 to 111 is a removal and an
        // addition, not a renaming.
        EXPECT_TRUE(spots.cell("F3").is_text("spt101_A"));
        EXPECT_TRUE(spots.cell("G3").is_text("removed"));
        EXPECT_TRUE(spots.cell("F4").is_text("spt111_A"));
        EXPECT_TRUE(spots.cell("G4").is_text("added"));
    }

    // two robots, in the order given, whatever their dates
    ASSERT_EQ(
        run({"changes", folder(), "-o", out.string(), "--from", "R03.zip", "--to", "R02/", "--tolerance", "3"}).code,
        0);
    const test::Xlsx book(out);
    const test::Sheet summary = book.sheet("Summary");
    // The three escaped bytes are the UTF-8 form of the arrow. The blank after the last one also
    // ends the hex escape, which would otherwise take in any hex digits that follow.
    EXPECT_TRUE(summary.cell("A3").is_text("ZA0712_06R03 \xE2\x86\x92 ZA0712_05R02"));
    EXPECT_TRUE(summary.cell("B3").is_text("R03.zip"));
    EXPECT_TRUE(summary.cell("D3").is_text("R02"));
    // The value of --tolerance is stored in the sheet as a number, not as text.
    EXPECT_TRUE(summary.cell("U3").is_number(3));
    // A given pair makes exactly one row, whatever else the folder holds.
    EXPECT_FALSE(summary.cell("A4").present);
}

TEST_F(CliLine, ChangesOfAnUnknownEntryIsAUsageError)
{
    const fs::path out = out_ / "x.xlsx";
    // One name of the pair exists and the other does not. As with --entry, that is wrong usage
    // with exit code 2, and nothing is written.
    const Result r = run({"changes", folder(), "-o", out.string(), "--from", "R02", "--to", "R9.zip"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no backup \"R9.zip\""), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliLine, OpenHandsTheWorkbookToTheOpenerAndOnlyThen)
{
    std::vector<fs::path> opened;
    cli_environment env;
    // Takes the place of the program that would show the workbook and merely records the path. It
    // is set for both runs, so the empty list after the first one shows that --open decides, not
    // the presence of an opener.
    env.opener = [&](const fs::path& p) { opened.push_back(p); };
    const fs::path out = out_ / "open.xlsx";
    ASSERT_EQ(run({"robot-info", folder(), "-o", out.string()}, env).code, 0);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(run({"robot-info", folder(), "-o", out.string(), "--open"}, env).code, 0);
    // Has to end the test when it fails, because opened[0] is read next.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], out);
}

TEST_F(CliLine, ProgressGoesToStderrOnlyWhenAsked)
{
    cli_environment env;
    env.progress = true;
    const Result shown = run({"list", folder()}, env);
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.err.find("scanning"), std::string::npos);
    // Progress must not change stdout: the listing is the same with and without it, so it can
    // still be piped into another program.
    EXPECT_EQ(shown.out, run({"list", folder()}).out);

    // a report tells each backup it reads on the same line, and clears it before it ends
    const fs::path out = out_ / "spots.xlsx";
    const Result report = run({"spots", folder(), "-o", out.string(), "--all"}, env);
    EXPECT_EQ(report.code, 0) << report.err;
    // The listing has one line per backup and the report runs with --all, so both count the same
    // four backups.
    const std::size_t count = lines_of(run({"list", folder()}).out).size();
    // A carriage return followed by the escape sequence that erases to the end of the line lets
    // each message replace the one before. The blank searched for after the total keeps 1/4 from
    // matching a longer number such as 1/40.
    EXPECT_NE(report.err.find("\r\033[Kruvex: reading 1/" + std::to_string(count) + " "), std::string::npos)
        << report.err;
    EXPECT_NE(report.err.find("ruvex: reading " + std::to_string(count) + "/" + std::to_string(count) + " "),
              std::string::npos);
    // The last four characters are the carriage return and the three of the erase sequence, so no
    // progress text is left on the terminal when the command ends.
    EXPECT_EQ(report.err.substr(report.err.size() - 4), "\r\033[K");
    const Result quiet = run({"spots", folder(), "-o", out.string(), "--all"});
    EXPECT_EQ(quiet.code, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST(CliData, ReportsReadTheirDataFromTheDataFolderWithoutChangingDirectory)
{
    // the tests' own working directory holds no language.xml
    ASSERT_FALSE(fs::exists("language.xml"));
    // No ScopedWorkdir here, unlike in the other report tests: the data files must be absent from
    // the working directory, or the first run below would succeed and show nothing about --data.
    test::TempDir line, out;
    test::make_backup(line.path(), "R01.zip", Kind::zip, robot("ZA0712_05R01"),
                      {{"Station.mod", "MODULE Station\n    MoveL_CollReq 1,p1,vmax,z50,tGun1;\nENDMODULE\n"}});
    const fs::path file = out / "zones.xlsx";

    const Result without = run({"collisions", line.str(), "-o", file.string()});
    EXPECT_EQ(without.code, 1);
    EXPECT_NE(without.err.find("language.xml"), std::string::npos) << without.err;
    EXPECT_FALSE(fs::exists(file));

    for (const char* command : {"robot-info", "collisions", "spots", "audit", "changes"}) {
        SCOPED_TRACE(command);
        // Each command writes to the same path, so the file of the one before has to go first.
        fs::remove(file);
        const Result r = run({command, line.str(), "-o", file.string(), "--data", test::data_dir().string()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, file.string() + "\n");
        EXPECT_TRUE(fs::is_regular_file(file));
    }

    const Result empty = run({"spots", line.str(), "-o", file.string(), "--data", ""});
    EXPECT_EQ(empty.code, 2);
    // Only the first line is compared because the usage follows it. An empty folder name is
    // refused as wrong usage and does not fall back to the working directory.
    EXPECT_EQ(lines_of(empty.err).at(0), "ruvex: --data DIR is empty");
}

TEST(Cli, UsageErrorsExitWithTwoAndTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", "x"},
        {"list"},
        {"list", "a", "b"},
        {"list", "a", "-o", "x.xlsx"},
        {"list", "a", "--all"},
        {"robot-info", "a"},
        {"robot-info", "a", "-o"},
        {"robot-info", "a", "-o", ""},
        {"collisions", "a", "-o", "x.xlsx", "-o", "y.xlsx"},
        {"collisions", "a", "-o", "x.xlsx", "--all", "--entry", "e"},
        {"spots", "a", "-o", "x.xlsx", "--entry"},
        {"spots", "a", "-o", "x.xlsx", "--bogus"},
        {"spots", "", "-o", "x.xlsx"},
        {"spots", "a", "-o", "x.xlsx", "--fail-on-error"},
        {"list", "a", "--fail-on-error"},
        {"audit", "a"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e"},
        {"changes", "a", "-o", "x.xlsx", "--to", "e"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e", "--to", "f", "--all"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e", "--to", "f", "--entry", "g"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e", "--to", "f", "--from", "g"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e", "--to", "f", "--to", "f"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e", "--to", "e"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e/", "--to", "e"},
        {"changes", "a", "-o", "x.xlsx", "--from", "e", "--to", "e\\"},
        {"changes", "a", "-o", "x.xlsx", "--tolerance", "abc"},
        {"changes", "a", "-o", "x.xlsx", "--tolerance", "-1"},
        {"changes", "a", "-o", "x.xlsx", "--tolerance", "nan"},
        {"changes", "a", "-o", "x.xlsx", "--tolerance"},
        {"spots", "a", "-o", "x.xlsx", "--tolerance", "1"},
        {"robot-info", "a", "-o", "x.xlsx", "--from", "e", "--to", "f"},
        {"list", "a", "--from", "e"},
        {"collisions", "a", "-o", "x.xlsx", "--flat"},
        {"spots", "a", "-o", "x.xlsx", "--entry-routine", "main"},
        {"audit", "a", "-o", "x.xlsx", "--entry-routine"},
        {"audit", "a", "-o", "x.xlsx", "--entry-routine", ""},
        {"audit", "a", "-o", "x.xlsx", "--entry-routine", "main", "--entry-routine", "pCell"},
        {"audit", "a", "-o", "x.xlsx", "--entry-routine", "main", "--flat"},
        {"plan", "a", "-o", "x.xlsx"},
        {"plan", "a", "-o", "x.xlsx", "--plan"},
        {"plan", "a", "-o", "x.xlsx", "--plan", ""},
        {"plan", "a", "-o", "x.xlsx", "--plan", "p.csv", "--plan", "q.csv"},
        {"plan", "a", "-o", "x.xlsx", "--plan", "p.csv", "--match", "spot"},
        {"plan", "a", "-o", "x.xlsx", "--plan", "p.csv", "--plan-columns", "w=East"},
        {"plan", "a", "-o", "x.xlsx", "--plan", "p.csv", "--plan-columns", "id"},
        {"plan", "a", "-o", "x.xlsx", "--plan", "p.csv", "--tolerance", "-2"},
        {"plan", "a", "--plan", "p.csv"},
        {"spots", "a", "-o", "x.xlsx", "--plan", "p.csv"},
        {"audit", "a", "-o", "x.xlsx", "--match", "id"},
        {"changes", "a", "-o", "x.xlsx", "--plan-sheet", "Plan"},
        {"collisions", "a", "-o", "x.xlsx", "--values-in-columns"},
        {"list", "a", "--values-in-columns"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("ruvex: ", 0), 0u) << r.err;
        // Tests that the usage text itself is printed after the message, starting with its first
        // command.
        EXPECT_NE(r.err.find("usage: ruvex list FOLDER"), std::string::npos) << r.err;
    }
}

TEST(Cli, HelpAndVersionGoToStdout)
{
    const Result help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("ruvex collisions FOLDER -o FILE"), std::string::npos);
    // The help is laid out in columns, so the blanks after audit are part of the text searched
    // for. A change to the options or to the alignment has to be made here too.
    EXPECT_NE(
        help.out.find("ruvex audit      FOLDER -o FILE [--all | --entry NAME ...] [--open] [--force] [--skip-damaged]"),
        std::string::npos);
    EXPECT_NE(help.out.find("[--fail-on-error]"), std::string::npos);
    EXPECT_NE(help.out.find("3 audit or plan --fail-on-error found an error"), std::string::npos);
    EXPECT_NE(help.out.find("4 done, but --skip-damaged left a backup out"), std::string::npos);
    EXPECT_EQ(help.err, "");
    const Result version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    // Written out in full, so a change of the program's version needs a change here as well.
    EXPECT_EQ(version.out, "ruvex 0.7.3\n");
}

TEST(Cli, ListLeavesFieldsWithoutValueEmpty)
{
    test::TempDir dir;
    // A backup whose robot name, serial number and version are unknown is still listed. The fields
    // stay in place as empty text between their TABs, so whoever splits the line finds the
    // container and the entry where they always are. Without an older backup beside it, it counts
    // as the newest.
    SystemDesc bare;
    bare.robot = std::nullopt;
    bare.serial = std::nullopt;
    bare.version = std::nullopt;
    test::make_backup(dir.path(), "bare.zip", Kind::zip, bare);
    const Result r = run({"list", dir.str()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> f = split_tabs(lines_of(r.out).at(0));
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0], "1");
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[2], "");
    EXPECT_EQ(f[3], "");
    EXPECT_EQ(f[5], "zip");
    EXPECT_EQ(f[6], "bare.zip");
}

// Names from a backup and the printed output path cannot drive the terminal:
// their control characters are written out, as in messages.
TEST(Cli, ListAndThePrintedPathWriteControlCharactersOut)
{
    test::TempDir dir;
    SystemDesc desc;
    desc.robot = "R1\x1B[2J\tA";
    desc.serial = "12\x07";
    test::make_backup(dir.path(), "R1.zip", Kind::zip, desc);
    const Result r = run({"list", dir.str()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> f = split_tabs(lines_of(r.out).at(0));
    // The robot name contains a TAB. Printed as it is, it would split the line into eight fields,
    // so the seven show that it was written out.
    ASSERT_EQ(f.size(), 7u) << r.out;
    // A control character becomes a backslash, an x and two hex digits: ESC turns into \x1B and
    // TAB into \x09. The printable characters around it stay as they are.
    EXPECT_EQ(f[1], "R1\\x1B[2J\\x09A");
    EXPECT_EQ(f[3], "12\\x07");

    // where the file system takes such a name
    const fs::path odd = dir / "out\x1B]0;x\x07";
    std::error_code ec;
    // With an error code passed in, create_directories does not throw but returns false when the
    // system refuses the name. The skip ends the test here, after the listing has already been
    // checked.
    if (!fs::create_directories(odd, ec))
        GTEST_SKIP() << "this file system takes no control characters in names";
    // Needed from here on: list gets along without the data files, while robot-info reads them.
    test::ScopedWorkdir workdir;
    const fs::path target = odd / "report.xlsx";
    const Result written = run({"robot-info", dir.str(), "-o", target.string()});
    ASSERT_EQ(written.code, 0) << written.err;
    // What is written out is the printed path alone. The folder on disk keeps its raw control
    // characters, and the report was written into that folder.
    EXPECT_EQ(written.out, (dir / "out\\x1B]0;x\\x07" / "report.xlsx").string() + "\n");
}

TEST(Cli, ListOfAFolderWithoutBackupsIsEmpty)
{
    test::TempDir dir;
    // A file that does not look like a backup is passed over. That differs from a damaged .zip,
    // which fails the scan.
    test::write_file(dir / "notes.txt", "not a backup");
    const Result r = run({"list", dir.str()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

// Failures of the scan or of a report: exit 1, one line naming the backup,
// and whatever stood at FILE before is still there.
class CliFailure : public ::testing::Test {
protected:
    // One sound backup to start from, so that a failure comes from what the test adds or takes
    // away.
    void SetUp() override
    {
        test::make_backup(line_.path(), "R01.zip", Kind::zip, robot("ZA0712_05R01"),
                          {{"Station1.mod", module_text("Station1", 101, 1)}});
    }

    // Checks the form common to failures: exit code 1, nothing on stdout and one line on stderr
    // that starts with the program's name and contains each given part. A usage text after the
    // message would break the line count, so wrong usage does not pass here. Files are left for
    // the caller to check.
    void expect_failure(const std::vector<std::string>& args, const std::vector<std::string>& named)
    {
        // Failures are reported at the lines of this helper, so the arguments are added to show
        // which call was meant.
        SCOPED_TRACE(testing::PrintToString(args));
        const Result r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("ruvex: ", 0), 0u) << r.err;
        EXPECT_EQ(lines_of(r.err).size(), 1u) << r.err;
        for (const std::string& part : named)
            EXPECT_NE(r.err.find(part), std::string::npos) << "missing " << part << " in " << r.err;
    }

    test::ScopedWorkdir workdir_;
    // Unlike the static folder of the same name in CliLine, this one belongs to a single test,
    // which may add damaged backups and remove them again.
    test::TempDir line_;
    test::TempDir out_;
};

TEST_F(CliFailure, CorruptBackupFailsEveryCommandAndLeavesNoFile)
{
    // The ending .zip is enough for the scan to take the file for a backup, and its content then
    // fails to open. The sound R01 beside it does not save the run.
    test::write_file(line_ / "R02.zip", "this is no zip archive");
    expect_failure({"list", line_.str()}, {"R02.zip"});
    for (const char* command : {"robot-info", "collisions", "spots", "audit"}) {
        const fs::path out = out_ / (std::string(command) + ".xlsx");
        expect_failure({command, line_.str(), "-o", out.string()}, {"R02.zip"});
        EXPECT_FALSE(fs::exists(out)) << command;
    }
    EXPECT_TRUE(fs::is_empty(out_.path())); // no temporary file left either
}

TEST_F(CliFailure, SkipDamagedNamesWhatItLeavesOutAndExitsWithFour)
{
    // R01 is good; R02's archive is no archive (the listing fails on it); R03
    // lists but has a collision line the collision and audit reports cannot
    // read; R04 is good.
    test::write_file(line_ / "R02.zip", "this is no zip archive");
    test::make_backup(line_.path(), "R03.tar", Kind::tar, robot("ZA0712_05R03"),
                      {{"Main.mod", "MODULE Main\n  MoveL_CollReq nZone,p1,v100,fine,t1;\nENDMODULE\n"}});
    test::make_backup(line_.path(), "R04", Kind::folder, robot("ZA0712_05R04"),
                      {{"Station4.mod", module_text("Station4", 401, 4)}});
    // Both texts are compared as the start of a line, so the message may go on after them. R02 is
    // found during the scan and R03 when its modules are read, which fixes their order on stderr.
    const std::string r02 = "ruvex: R02.zip: not a readable ZIP archive";
    const std::string r03 = "ruvex: R03.tar: RAPID/TASK1/PROGMOD/Main.mod:2: zone \"nZone\" is not a whole number";
    struct Case {
        const char* command;
        std::vector<std::string> left_out; // the lines on stderr, in order
        std::vector<std::string> reported; // entries or robots in the output
        std::vector<std::string> missing;  // and not in it
    };
    const Case cases[] = {
        {"list", {r02}, {"R01.zip", "R03.tar", "R04"}, {"R02.zip"}},
        {"robot-info", {r02}, {">R01.zip<", ">R03.tar<", ">R04<"}, {">R02.zip<"}},
        {"collisions", {r02, r03}, {"ZA0712_05R01", "ZA0712_05R04"}, {"ZA0712_05R03"}},
        {"spots", {r02}, {">101<", ">401<"}, {}},
        {"audit", {r02, r03}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const fs::path out = out_ / (std::string(c.command) + ".xlsx");
        std::vector<std::string> args = {c.command, line_.str(), "--skip-damaged"};
        // list takes neither an output file nor --all and would refuse them as wrong usage.
        if (std::string(c.command) != "list")
            args.insert(args.end(), {"-o", out.string(), "--all"});
        const Result r = run(args);
        // 4 tells a run that finished but left something out from a complete one (0) and from a
        // failed one (1). The output is still written.
        EXPECT_EQ(r.code, 4) << r.err;
        std::vector<std::string> err_lines = lines_of(r.err);
        // the audit's summary line follows
        if (std::string(c.command) == "audit" && !err_lines.empty())
            err_lines.pop_back();
        // Ends the test on a difference, because the loop below indexes err_lines by the length of
        // left_out.
        ASSERT_EQ(err_lines.size(), c.left_out.size()) << r.err;
        for (std::size_t i = 0; i < c.left_out.size(); ++i)
            EXPECT_EQ(err_lines[i].rfind(c.left_out[i], 0), 0u) << err_lines[i];
        // The listing itself is the output of list; the other commands are judged by the text of
        // their workbook.
        const std::string output = std::string(c.command) == "list" ? r.out : workbook_text(out);
        if (std::string(c.command) != "list") {
            EXPECT_EQ(r.out, out.string() + "\n");
        }
        for (const std::string& text : c.reported)
            EXPECT_NE(output.find(text), std::string::npos) << text;
        for (const std::string& text : c.missing)
            EXPECT_EQ(output.find(text), std::string::npos) << text;
    }

    // Without the option one damaged backup ends the run, as in the window.
    expect_failure({"list", line_.str()}, {"R02.zip"});
    // With R02 gone the scan succeeds, so the failure now has to come from reading the modules of
    // R03.
    fs::remove(line_ / "R02.zip");
    expect_failure({"collisions", line_.str(), "-o", (out_ / "c.xlsx").string(), "--all"}, {"R03.tar"});
    // Nothing damaged: exit 0.
    fs::remove(line_ / "R03.tar");
    // The option alone does not change the exit code: 4 needs a backup that was really left out.
    const Result clean = run({"collisions", line_.str(), "-o", (out_ / "c.xlsx").string(), "--skip-damaged"});
    EXPECT_EQ(clean.code, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
}

TEST_F(CliFailure, SkipDamagedFailsAPairThatNamesADamagedBackup)
{
    test::write_file(line_ / "R02.zip", "this is no zip archive");
    // A comparison needs both sides, so leaving one out cannot give a partial result. The run
    // fails with 1 and not with 4, and no workbook is written.
    const Result r = run({"changes", line_.str(), "-o", (out_ / "c.xlsx").string(), "--skip-damaged", "--from",
                          "R02.zip", "--to", "R01.zip"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ruvex: R02.zip: was left out as damaged"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out_ / "c.xlsx"));
}

TEST_F(CliFailure, BadModuleLineFailsTheReportAndKeepsTheOldFile)
{
    const std::string bad = "MODULE Bad\r\n    PROC p()\r\n        MoveL_CollReq nZone,p1,vmax,z50,tGun1;\r\n"
                            "    ENDPROC\r\nENDMODULE\r\n";
    test::make_backup(line_.path(), "R02.zip", Kind::zip, robot("ZA0712_05R02"), {{"Bad.mod", bad}});
    const fs::path out = out_ / "coll.xlsx";
    test::write_file(out, "the report of yesterday");
    // --force: the old file is no workbook, and it is the report that must fail here
    expect_failure({"collisions", line_.str(), "-o", out.string(), "--force"},
                   {"R02.zip", "RAPID/TASK1/PROGMOD/Bad.mod", ":3"});
    // The old content must survive byte for byte, so nothing may be written to the target before
    // the backups have been read without an error.
    EXPECT_EQ(test::read_file(out), "the report of yesterday");
}

// A code-page setting the program does not understand, or one the system
// cannot convert, ends each report that reads modules before it reads one,
// naming the setting; the modules here are plain ASCII and need no code page.
TEST_F(CliFailure, WrongCodePageSettingFailsTheReportsNamingIt)
{
    for (const char* value : {"CP1250", "windows-1250", "abc", "0", "12345"}) {
        // The environment belongs to the whole process. The setting has to be taken back after the
        // commands have run, or later tests in the same process would fail on it.
        platform::testing::set_environment("RUVEX_ANSI_CODEPAGE", value);
        for (const char* command : {"collisions", "spots", "audit", "changes"}) {
            const fs::path out = out_ / (std::string(command) + ".xlsx");
            expect_failure({command, line_.str(), "-o", out.string()},
                           {"ruvex: RUVEX_ANSI_CODEPAGE=" + std::string(value) + ": "});
            EXPECT_FALSE(fs::exists(out)) << command;
        }
        platform::testing::unset_environment("RUVEX_ANSI_CODEPAGE");
    }
}

TEST_F(CliFailure, UnresolvedSpotTargetFailsTheSpotReport)
{
    // SpotL names spt5_A, but the module declares no robtarget of that name, so the spot has no
    // position to report.
    const std::string text = "MODULE M\r\n    PROC p()\r\n        SpotL spt5_A, gun1, 5, 2, vmax, tGun1;\r\n"
                             "    ENDPROC\r\nENDMODULE\r\n";
    test::make_backup(line_.path(), "R02.zip", Kind::zip, robot("ZA0712_05R02"), {{"M.mod", text}});
    const fs::path out = out_ / "spots.xlsx";
    expect_failure({"spots", line_.str(), "-o", out.string()}, {"spt5_A"});
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliFailure, MissingFolderAndFolderAsOutputFail)
{
    expect_failure({"list", (line_ / "nowhere").string()}, {"nowhere"});
    // A folder stands where the workbook should go. Its name ends in .xlsx, so the ending cannot
    // be the reason for the refusal.
    fs::create_directories(out_ / "dir.xlsx");
    expect_failure({"robot-info", line_.str(), "-o", (out_ / "dir.xlsx").string()}, {"dir.xlsx"});
}

TEST_F(CliFailure, MissingLanguageFileFailsTheReport)
{
    // Taken out of this test's own working directory; the data folder of the tests keeps its copy.
    fs::remove(workdir_.path() / "language.xml");
    const fs::path out = out_ / "info.xlsx";
    expect_failure({"robot-info", line_.str(), "-o", out.string()}, {"language.xml"});
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CliFailure, MissingDataFilesSayWhereTheyMustBe)
{
    // The same file is missing in two places, and the message must give the full path of the one
    // that was looked for. The advice differs too: with --data the program speaks of the given
    // folder, without it of the working directory and of the option.
    test::TempDir data; // holds only the picture
    fs::copy_file(workdir_.path() / "vantrel_full_dark_logo_small.png", data / "vantrel_full_dark_logo_small.png");
    fs::remove(workdir_.path() / "language.xml");
    const fs::path out = out_ / "info.xlsx";
    const std::string in_workdir = "the working directory must hold language.xml and the pictures, or --data DIR "
                                   "must name the folder that does";
    const std::string in_data = "the folder given with --data must hold language.xml and the pictures";
    struct Case {
        std::vector<std::string> extra;
        std::string file;
        std::string why;
    };
    const Case cases[] = {
        {{}, (workdir_.path() / "language.xml").string(), in_workdir},
        {{"--data", data.str()}, (data / "language.xml").string(), in_data},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"spots", line_.str(), "-o", out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        expect_failure(args, {"ruvex: " + c.file + ": not found: " + c.why});
    }
    // the picture as well
    fs::copy_file(test::data_dir() / "language.xml", data / "language.xml");
    // The folder now has language.xml and lacks the picture, so the message must name the picture
    // and not stop at the first file.
    fs::remove(data / "vantrel_full_dark_logo_small.png");
    expect_failure({"robot-info", line_.str(), "-o", out.string(), "--data", data.str()},
                   {(data / "vantrel_full_dark_logo_small.png").string() + ": not found: " + in_data});
    EXPECT_FALSE(fs::exists(out));
    // list reads neither
    EXPECT_EQ(run({"list", line_.str()}).code, 0);
}

TEST(CliSkipped, BinaryModulesAreNamedAfterTheReport)
{
    test::ScopedWorkdir workdir;
    test::TempDir line, out;
    std::string binary = "\x01RAPIDENC";
    // The zero bytes are appended as a string of known length, because a literal taken as a C
    // string would end at the first of them.
    binary += std::string(8, '\0') + "\x9c\xff\x10";
    test::make_backup(line.path(), "R03.zip", Kind::zip, robot("ZA0712_06R03"),
                      {{"Station3.mod", module_text("Station3", 301, 5)}, {"Lib.mod", binary}});
    for (const char* command : {"collisions", "spots", "audit"}) {
        SCOPED_TRACE(command);
        const fs::path file = out / (std::string(command) + ".xlsx");
        const Result r = run({command, line.str(), "-o", file.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        // Three warnings from R03 alone: zones 5 and 6 are each used by one robot, and zone 6 is
        // still held at the end.
        const std::string summary = std::string(command) == "audit" ? "ruvex: 0 errors, 3 warnings\n" : "";
        // A binary module is named on stderr but does not fail the report, unlike a line that
        // cannot be read. The line about it comes before the audit's summary.
        EXPECT_EQ(r.err, "ruvex: skipped binary module R03.zip: RAPID/TASK1/PROGMOD/Lib.mod\n" + summary);
        EXPECT_TRUE(is_workbook(file));
    }
}

// The line of the plan check: three robots in the three container kinds, each
// welding two spots; the plan misses none of the kinds of finding.
class CliPlan : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each one gets its own backups. The
    // folders are members and therefore exist before this body runs.
    CliPlan()
    {
        // The number is the first of two consecutive spots, so the line welds 100, 101, 200, 201,
        // 300 and 301.
        const std::vector<std::tuple<const char*, Kind, int>> robots{
            {"R01.zip", Kind::zip, 100}, {"R02.tar", Kind::tar, 200}, {"R03", Kind::folder, 300}};
        for (const auto& [name, kind, first] : robots) {
            // The first three characters of the entry give the end of the robot name: R01.zip
            // becomes ZA0712_05R01, and the folder R03 is used whole.
            const std::string robot_name = "ZA0712_05" + std::string(name).substr(0, 3);
            std::string module = "MODULE Station\r\n";
            // A spot's X is its own number, with Y 0 and Z 1000: spot 101 stands at 101, 0, 1000.
            // A plan row is therefore right when its X repeats the identifier, and any other value
            // is a shift that can be read off directly.
            for (int spot : {first, first + 1})
                module += "  CONST robtarget spt" + std::to_string(spot) + "_A:=[[" + std::to_string(spot) +
                          ",0,1000],[1,0,0,0],[0,0,0,0],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];\r\n";
            module += "  PROC Weld()\r\n";
            for (int spot : {first, first + 1})
                module += "    SpotL spt" + std::to_string(spot) + "_A, gun1, " + std::to_string(spot) +
                          ", 2, vmax, tGun1\\WObj:=wobjCar;\r\n";
            module += "  ENDPROC\r\nENDMODULE\r\n";
            test::make_backup(line.path(), name, kind, robot(robot_name), {{"Station.mod", module}});
        }
    }

    // Writes into out and not into the backup folder, so the plan is never among the files that
    // are scanned.
    std::string plan_file(const std::string& name, const std::string& bytes) const
    {
        test::write_file(out / name, bytes);
        return (out / name).string();
    }
    std::string target() const { return (out / "plan check.xlsx").string(); }

    test::ScopedWorkdir workdir;
    test::TempDir line, out;
};

// 100 as planned; 101 moved by 2.5 mm; 200 welded by R02 where R01 is planned;
// 201 exactly 2 mm off (not moved); 300 as planned; 301 extra; 999 missing; a bad row
const std::string faulty_plan = "Punkt;X;Y;Z;Roboter\n"
                                "100;100;0;1000;ZA0712_05R01\n"
                                "101;98,5;0;1000;ZA0712_05R01\n"
                                "200;200;0;1000;ZA0712_05R01\n"
                                "201;201;2;1000;ZA0712_05R02\n"
                                "300;300;0;1000;ZA0712_05R03\n"
                                "999;0;0;0;ZA0712_05R03\n"
                                "998;x;0;0;ZA0712_05R03\n";

TEST_F(CliPlan, CountsOnStderrBadRowsNamedAndFailOnErrorGivesThree)
{
    const std::string plan = plan_file("plan.csv", faulty_plan);
    for (const bool fail_on_error : {false, true}) {
        SCOPED_TRACE(fail_on_error);
        std::vector<std::string> args{"plan", line.str(), "--plan", plan, "-o", target()};
        if (fail_on_error)
            args.push_back("--fail-on-error");
        const Result r = run(args);
        // Missing, moved and misplaced spots count as errors, so the option turns the exit code
        // into 3 while the workbook and the messages stay the same.
        EXPECT_EQ(r.code, fail_on_error ? 3 : 0) << r.err;
        EXPECT_EQ(r.out, target() + "\n");
        EXPECT_EQ(r.err,
                  "ruvex: " + plan +
                      ":8: X \"x\" is not a number\n"
                      "ruvex: 1 missing, 0 welded twice, 1 moved, 1 on another robot, 1 extra, 1 bad plan row\n");
        ASSERT_TRUE(is_workbook(target()));
        const std::string text = workbook_text(target());
        for (const char* shown : {"R02.tar", "spt301_A", "wobjCar", "999"})
            EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }

    // a tolerance of 3 mm: 101 is no longer moved; a plan without faults exits 0 with --fail-on-error
    EXPECT_NE(run({"plan", line.str(), "--plan", plan, "-o", target(), "--tolerance", "3"}).err.find("0 moved"),
              std::string::npos);
    // Other separators and headers than in the faulty plan: commas and lower-case id, x, y, z.
    // There is no robot column, so no spot can be on another robot.
    const std::string clean = plan_file("clean.csv", "id,x,y,z\n100,100,0,1000\n101,101,0,1000\n200,200,0,1000\n"
                                                     "201,201,0,1000\n300,300,0,1000\n301,301,0,1000\n");
    const Result ok = run({"plan", line.str(), "--plan", clean, "-o", target(), "--fail-on-error"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.err, "ruvex: 0 missing, 0 welded twice, 0 moved, 0 on another robot, 0 extra, 0 bad plan rows\n");
}

TEST_F(CliPlan, MatchesTargetNamesInColumnsOfTheUsersNaming)
{
    // target names instead of identifiers, in a column of the user's naming
    const std::string by_name = plan_file("names.csv", "Target\tEast\tNorth\tUp\nSPT100_A\t100\t0\t1000\n"
                                                       "spt200_a\t200\t0\t1000\n");
    // The names are written SPT100_A and spt200_a in the plan and spt100_A and spt200_A in the
    // modules, so case must not matter. Two of the six welded spots are planned, which leaves four
    // extra.
    const Result named = run({"plan", line.str(), "--plan", by_name, "-o", target(), "--match", "name",
                              "--plan-columns", "id=Target,x=East,y=North,z=Up"});
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.err, "ruvex: 0 missing, 0 welded twice, 0 moved, 0 on another robot, 4 extra, 0 bad plan rows\n");
    // the same plan without the column names: the headers found are listed
    const Result unnamed = run({"plan", line.str(), "--plan", by_name, "-o", target(), "--match", "name"});
    // The headers are not recognised without --plan-columns. That shows once the plan is read, so
    // it is a failed run with 1 and not wrong usage with 2.
    EXPECT_EQ(unnamed.code, 1);
    EXPECT_NE(unnamed.err.find("the header row holds \"Target\", \"East\", \"North\", \"Up\""), std::string::npos)
        << unnamed.err;
}

TEST_F(CliPlan, ReadsTheNamedSheetOfAWorkbookPlan)
{
    // a workbook as small as a plan can be: a sheet of notes first, the plan second
    const auto sheet = [](const std::string& rows) {
        return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
               "</sheetData></worksheet>";
    };
    const auto text = [](const char* ref, const char* t) {
        // Inline strings keep the text in the cell, so the workbook needs no shared strings part.
        return std::string("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
    };
    const auto number = [](const char* ref, double v) {
        // to_string writes 100 as 100.000000, so the identifier has to be read as a number to
        // match spot 100.
        return std::string("<c r=\"") + ref + "\"><v>" + std::to_string(v) + "</v></c>";
    };
    // One relationship target is relative to the xl folder and the other starts at the root of the
    // archive. Both forms have to lead to their sheet.
    const std::string bytes = test::zip_bytes(
        {{"xl/workbook.xml", "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships\"><sheets><sheet name=\"Notes\" sheetId=\"1\" r:id=\"rId1\"/>"
                             "<sheet name=\"Spots\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                        "<Relationship Id=\"rId2\" Target=\"/xl/worksheets/sheet2.xml\"/>"
                                        "</Relationships>"},
         {"xl/worksheets/sheet1.xml", sheet("<row r=\"1\">" + text("A1", "made by planning") + "</row>")},
         {"xl/worksheets/sheet2.xml",
          sheet("<row r=\"1\">" + text("A1", "Spot") + text("B1", "X") + text("C1", "Y") + text("D1", "Z") + "</row>" +
                "<row r=\"2\">" + number("A2", 100) + number("B2", 100) + number("C2", 0) + number("D2", 1000) +
                "</row><row r=\"3\">" + number("A3", 101) + number("B3", 101) + number("C3", 0) + number("D3", 1000) +
                "</row>")}});
    const std::string plan = plan_file("plan.xlsx", bytes);
    const Result named = run({"plan", line.str(), "--plan", plan, "-o", target(), "--plan-sheet", "Spots"});
    EXPECT_EQ(named.code, 0) << named.err;
    // The sheet plans spots 100 and 101 where they are welded, so the four spots of R02 and R03
    // are extra.
    EXPECT_EQ(named.err, "ruvex: 0 missing, 0 welded twice, 0 moved, 0 on another robot, 4 extra, 0 bad plan rows\n");
    // the first sheet holds no plan; a sheet that is not there is named with those that are
    EXPECT_EQ(run({"plan", line.str(), "--plan", plan, "-o", target()}).code, 1);
    const Result absent = run({"plan", line.str(), "--plan", plan, "-o", target(), "--plan-sheet", "Plan"});
    EXPECT_EQ(absent.code, 1);
    // Compared in full, so the names of the sheets must be listed in the order of the workbook.
    EXPECT_EQ(absent.err, "ruvex: " + plan + ": no sheet \"Plan\"; the workbook holds \"Notes\", \"Spots\"\n");
}

TEST_F(CliPlan, NeverWritesOverThePlanAndStopsBeforeTheScanWithoutOne)
{
    const std::string plan = plan_file("plan.csv", faulty_plan);
    // --force allows replacing a file that is no workbook, but it must not reach the plan the run
    // itself reads.
    const Result over = run({"plan", line.str(), "--plan", plan, "-o", plan, "--force"});
    EXPECT_EQ(over.code, 1);
    EXPECT_EQ(over.err, "ruvex: " + plan + ": is the weld-spot plan; the workbook must go to another file\n");
    EXPECT_EQ(test::read_file(plan), faulty_plan);

    // The folder with the backups is in order, so the plan that does not exist is the one reason
    // to fail, and no workbook may be left behind.
    const std::string gone = (out / "gone.csv").string();
    const Result missing = run({"plan", line.str(), "--plan", gone, "-o", target()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "ruvex: " + gone + ": no weld-spot plan: not a file\n");
    EXPECT_FALSE(fs::exists(target()));
}

} // namespace
} // namespace ruvex

// Folders as engineers get them: backups reached through links, damaged
// folder backups left out, outputs that are links, a run ended by a signal.
// Nothing on disk is destroyed, and no link is replaced by a file.

#include "backup/abb_backups.h"
#include "cli/cli.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "reports/report_workbook.h"
#include "support/fixtures.h"
#include "support/xlsx_reader.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ruvex;
using namespace ruvex::test;

namespace {

// Drives the command line against small backup folders built on the spot, then judges exit status,
// printed text, workbook cells and what is left on disk. Most tests go through run(), which calls
// run_cli in this process with string streams; those that need a redirected standard output or a
// signal start the real program through platform::testing. Two tables of cases feed the
// parameterized tests: a builder lays out files and links, and the test then runs one command on
// them. Where a folder has to stay untouched, a snapshot is taken after the layout is complete and
// compared after the run. Tests that depend on links, signals or a network share skip themselves
// where these cannot be had.
SystemDesc line_robot(const std::string& name = "ZA0712_05R01")
{
    SystemDesc desc;
    desc.robot = name;
    return desc;
}

// A module that can be read. The modules meant to be unreadable carry a \x81 byte in a comment
// line instead.
const std::string main_module = "MODULE Main\n  PROC p()\n  ENDPROC\nENDMODULE\n";

// The statuses expected in these tests are 0 for a finished run, 1 for a refusal or failure, 2 for
// a mistake in the arguments, and 4 for a workbook written although backups were left out.
struct RunResult {
    int status;
    std::string out;
    std::string err;
};

// Standard output and standard error are kept apart because some tests compare the whole of `out`,
// where one stray message would break the match. `env` lets a test replace what the program does
// to its surroundings, such as the opener behind --open.
RunResult run(const std::vector<std::string>& args, const cli_environment& env = {})
{
    std::ostringstream out, err;
    const int status = run_cli(args, out, err, env);
    return {status, out.str(), err.str()};
}

// Every entry below `root`, links not followed: files by content, links by
// where they point, folders by name.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // The map sorts by relative path, so two snapshots compare equal whatever order the file
    // system lists its entries in.
    std::map<std::string, std::string> out;
    // The iterator's default options do not descend into linked folders, so a linked backup gives
    // one entry here and its members show up below the folder that really holds them.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        // This question has to come first: is_directory() follows links, so a link to a folder
        // would be noted as "folder", and a link to a file by that file's content. A link replaced
        // by a copy of its target would then go unnoticed.
        if (it->is_symlink())
            out[rel] = "link -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "folder";
        else
            out[rel] = read_file(it->path());
    }
    return out;
}

// A plant's layout: the listed folder `line` whose backups are links into
// `archive`, beside `out` for the workbooks.
struct LinkedLine {
    // `line`, `archive` and `out` have to be siblings below `root`, because the builders write
    // link targets such as "../archive/R1.zip", which are resolved from the folder the link lies
    // in.
    fs::path root, line, archive, out;
};

using line_builder = std::function<void(const LinkedLine&)>;

// One case of a -o path that has to be refused. `build` runs in a layout whose folders exist but
// are empty, and `target` is asked afterwards for the path to pass.
struct RefusedTarget {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    line_builder build;
    // the -o path, from the layout
    std::function<fs::path(const LinkedLine&)> target;
    std::vector<std::string> extra_args;
    // Cases without links set this to false, so that they still run on a machine where links
    // cannot be made.
    bool needs_links = true;
};

void linked_zip(const LinkedLine& l)
{
    make_backup(l.archive, "R1.zip", Kind::zip, line_robot(), {{"Main.mod", main_module}});
    // The target is relative to `line`, not to the working directory: from line/R1.zip, ".." leads
    // to the root and on to archive/R1.zip.
    fs::create_symlink("../archive/R1.zip", l.line / "R1.zip");
}

void linked_folder(const LinkedLine& l)
{
    make_backup(l.archive, "R1_folder", Kind::folder, line_robot(), {{"Main.mod", main_module}});
    // Windows tells links to folders from links to files, hence the directory variant of the call.
    fs::create_directory_symlink("../archive/R1_folder", l.line / "R1_folder");
}

// A folder backup whose system.xml no parser reads, beside a good one.
void damaged_folder(const LinkedLine& l)
{
    // The good backup of another robot leaves the run something to report on once R1 is skipped,
    // so a refusal has to come from the output path.
    make_backup(l.line, "R2.zip", Kind::zip, line_robot("ZA0712_05R02"));
    // The module itself is well formed; only system.xml is broken. That gives the table two
    // targets in a backup that is left out: the broken file and an intact one.
    make_folder(l.line / "R1", {{"system.xml", "<not xml"}, {"RAPID/TASK1/PROGMOD/Main.mod", main_module}});
}

std::vector<RefusedTarget> refused_targets()
{
    return {
        {"LinkedZipBackupByItsOwnPath", linked_zip, [](const LinkedLine& l) { return l.archive / "R1.zip"; }, {}},
        {"LinkedFolderBackupsSystemXml",
         linked_folder,
         [](const LinkedLine& l) { return l.archive / "R1_folder" / "system.xml"; },
         {}},
        {"ModuleOfALinkedFolderBackup",
         linked_folder,
         [](const LinkedLine& l) { return l.archive / "R1_folder/RAPID/TASK1/PROGMOD/Main.mod"; },
         {}},
        {"NewFileInsideALinkedFolderBackup",
         linked_folder,
         [](const LinkedLine& l) { return l.archive / "R1_folder" / "report.xlsx"; },
         {}},
        {"OutputLinkToALinkedBackup",
         [](const LinkedLine& l) {
             // Two links now meet at one file: line/R1.zip and out/report.xlsx both lead to
             // archive/R1.zip. Neither the -o path nor its folder belongs to the listed folder, so
             // the clash shows only after both links are followed.
             linked_zip(l);
             fs::create_symlink("../archive/R1.zip", l.out / "report.xlsx");
         },
         [](const LinkedLine& l) { return l.out / "report.xlsx"; },
         {}},
        {"DamagedFolderBackupLeftOut",
         damaged_folder,
         [](const LinkedLine& l) { return l.line / "R1" / "system.xml"; },
         {"--skip-damaged"},
         false},
        {"ModuleOfADamagedFolderBackupLeftOut",
         damaged_folder,
         [](const LinkedLine& l) { return l.line / "R1/RAPID/TASK1/PROGMOD/Main.mod"; },
         {"--skip-damaged"},
         false},
    };
}

class RefusedLinkedTarget : public ::testing::TestWithParam<RefusedTarget> {};

// The refusal has to hold against --force, which every case passes. Three things are checked: the
// message, the files on disk, and that the program still lists the same backups as before.
TEST_P(RefusedLinkedTarget, IsRefusedEvenWithForceAndNothingChanges)
{
    const RefusedTarget& c = GetParam();
    ScopedWorkdir workdir;
    TempDir dir;
    // The probe for links runs in each case, but its answer counts only where the case needs them.
    if (const std::string why = links_unavailable(dir.path()); c.needs_links && !why.empty())
        GTEST_SKIP() << why;
    const LinkedLine l{dir.path(), dir / "line", dir / "archive", dir / "out"};
    for (const fs::path& p : {l.line, l.archive, l.out})
        fs::create_directories(p);
    c.build(l);
    // Taken after the layout is built and from the root down, so it covers the archive and the
    // output folder as well as the listed one.
    const auto before = snapshot(dir.path());
    // The same arguments are used again after the refused run, so any difference between the two
    // texts comes from that run.
    const std::string listed_before = run({"list", l.line.string(), "--skip-damaged"}).out;

    std::vector<std::string> args = {"robot-info", l.line.string(), "-o", c.target(l).string(), "--all", "--force"};
    // Only the damaged-folder cases add anything here, namely --skip-damaged; the linked backups
    // are readable and need no such option.
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("is a backup of the listed folder"), std::string::npos) << r.err;
    // Equality also rules out additions, such as a staged file left behind or a new report.xlsx
    // inside the backup.
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_EQ(run({"list", l.line.string(), "--skip-damaged"}).out, listed_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedLinkedTarget, ::testing::ValuesIn(refused_targets()),
                         [](const ::testing::TestParamInfo<RefusedTarget>& param_info) {
                             // Without this function the cases would be numbered, and a failure
                             // would not say which layout it came from.
                             return param_info.param.name;
                         });

// A link in the output's place: the workbook goes where it points, the link stays.
struct LinkedOutput {
    const char* name;
    // makes the links below `root` and returns the -o path and where the workbook must land
    std::function<std::pair<fs::path, fs::path>(const fs::path& root)> build;
};

std::vector<LinkedOutput> linked_outputs()
{
    return {
        {"LinkToASharedWorkbook",
         [](const fs::path& root) {
             fs::create_directories(root / "shared");
             // Deliberately no workbook, so the later is_workbook() check on this path can pass
             // only if the run really replaced the content.
             write_file(root / "shared/report.xlsx", "stale workbook of last week");
             fs::create_symlink("../shared/report.xlsx", root / "out/report.xlsx");
             return std::pair{root / "out/report.xlsx", root / "shared/report.xlsx"};
         }},
        {"ChainOfLinksToAFileNotYetThere",
         [](const fs::path& root) {
             fs::create_directories(root / "shared");
             // The chain is out/first.xlsx, then out/second.xlsx, then shared/new.xlsx. The first
             // step is relative to `out` and the second absolute, so both kinds have to be
             // resolved. A link may be made before its target exists, and new.xlsx does not exist
             // until the run writes it.
             fs::create_symlink("second.xlsx", root / "out/first.xlsx");
             fs::create_symlink(root / "shared/new.xlsx", root / "out/second.xlsx");
             return std::pair{root / "out/first.xlsx", root / "shared/new.xlsx"};
         }},
    };
}

class LinkedOutputTarget : public ::testing::TestWithParam<LinkedOutput> {};

TEST_P(LinkedOutputTarget, WorkbookReplacesWhatTheLinkNamesAndTheLinkStays)
{
    ScopedWorkdir workdir;
    TempDir dir;
    if (const std::string why = links_unavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    fs::create_directories(dir / "line");
    fs::create_directories(dir / "out");
    make_backup(dir / "line", "R1.zip", Kind::zip, line_robot());
    const auto [output, lands] = GetParam().build(dir.path());
    // Read before the run, so that the later comparison catches a link that is still a link but
    // now points elsewhere.
    const fs::path link_target = fs::read_symlink(output);

    const RunResult r = run({"robot-info", (dir / "line").string(), "-o", output.string(), "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(output));
    EXPECT_EQ(fs::read_symlink(output), link_target);
    EXPECT_TRUE(is_workbook(lands));
    // In the chain case this covers second.xlsx too, which the checks on `output` alone would
    // miss. A staged file left in `out` would also fail here, being no link.
    for (const auto& e : fs::directory_iterator(dir / "out"))
        EXPECT_TRUE(e.is_symlink()) << e.path() << " is no link: a file took a link's place";
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedOutputTarget, ::testing::ValuesIn(linked_outputs()),
                         [](const ::testing::TestParamInfo<LinkedOutput>& param_info) {
                             return param_info.param.name;
                         });

TEST(LinkedOutputTarget, LoopOfLinksIsRefused)
{
    ScopedWorkdir workdir;
    TempDir dir;
    if (const std::string why = links_unavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    make_backup(dir.path(), "R1.zip", Kind::zip, line_robot());
    fs::create_directories(dir / "out");
    fs::create_symlink("b.xlsx", dir / "out/a.xlsx");
    fs::create_symlink("a.xlsx", dir / "out/b.xlsx");
    const RunResult r = run({"robot-info", dir.str(), "-o", (dir / "out/a.xlsx").string(), "--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("too many links"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "out/a.xlsx"));
    EXPECT_TRUE(fs::is_symlink(dir / "out/b.xlsx"));
}

// `-o /dev/stdout` with the output sent to a file: /dev/stdout is a link to
// /proc/self/fd/1, a link to the file. A link of the test's own stands in for
// /dev/stdout, which a run as root used to turn into a regular file.
TEST(LinkedOutputTarget, StandardOutputLinkWritesIntoTheFileTheOutputGoesTo)
{
    TempDir dir;
    // is_symlink() gives false for a path that does not exist, so systems without /proc are
    // skipped here and not failed.
    if (!fs::is_symlink("/proc/self/fd/1"))
        GTEST_SKIP() << "no /proc/self/fd here";
    if (const std::string why = links_unavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    make_backup(dir.path(), "R1.zip", Kind::zip, line_robot());
    fs::create_directories(dir / "io");
    // "self" is resolved by whichever process follows the link. In the started program it
    // therefore means that program's own standard output, captured.xlsx, and not the output of
    // this test.
    fs::create_symlink("/proc/self/fd/1", dir / "io/stdout");
    // A separate process is needed because run() only hands over string streams and leaves the
    // real descriptor 1 as it is. The last two arguments name the files that receive the program's
    // standard output and standard error.
    const int status = platform::testing::run_program(
        RUVEX_BINARY,
        {"robot-info", dir.str(), "-o", (dir / "io/stdout").string(), "--force", "--data", data_dir().string()},
        dir / "io/captured.xlsx", dir / "io/err");
    ASSERT_EQ(status, 0) << read_file(dir / "io/err");
    EXPECT_TRUE(fs::is_symlink(dir / "io/stdout"));
    EXPECT_EQ(fs::read_symlink(dir / "io/stdout"), "/proc/self/fd/1");
    EXPECT_TRUE(is_workbook(dir / "io/captured.xlsx"));
}

// Spots enough that writing the workbook takes a while: the signal comes
// while the staged file is being written.
std::string many_spots_module(int spots)
{
    // Writes all targets first and then one SpotL for each. For i = 1 the lines declare spt1_A
    // with 1 as the first coordinate and weld it with 1 as the number after gun1, so no two spots
    // are alike. Length grows with `spots`, which is how the caller sets how long the run takes.
    std::string text = "MODULE Spots\n";
    for (int i = 0; i < spots; ++i)
        text += "  CONST robtarget spt" + std::to_string(i) + "_A" + ":=[[" + std::to_string(i) +
                ",-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],[-1,-1,-1,1],"
                "[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];\n";
    text += "  PROC Weld()\n";
    for (int i = 0; i < spots; ++i)
        text += "    SpotL spt" + std::to_string(i) + "_A, gun1, " + std::to_string(i) +
                ", 2, vmax, tGun1\\WObj:=wobjFix;\n";
    return text + "  ENDPROC\nENDMODULE\n";
}

// Finds the program's temporary files by name. It is also called while the program is running,
// when files come and go, so errors end the search quietly instead of throwing.
std::vector<fs::path> staged_files(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // rfind with position 0 tests how the name starts. A name such as ".ruvex-1.tmp" matches,
        // while "spots.xlsx" fails at once.
        if (name.rfind(".ruvex-", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
            found.push_back(it->path());
    }
    return found;
}

// A report run whose staged files (the workbook, the comparison's spools)
// are being written when each ending signal comes. On Windows the signal is
// the console's Ctrl+C, which comes on a thread of its own while the library
// holds the workbook open: the program waits for the work to stop and
// remove its files.
void interrupt_each_way(const std::vector<std::string>& command, const fs::path& dir, const fs::path& target,
                        const std::vector<int>& signals)
{
    SCOPED_TRACE(command.front());
    std::vector<std::string> args = command;
    args.insert(args.end(), {"-o", target.string(), "--data", data_dir().string()});
    // This first run is left to finish, so that a whole workbook lies at `target` before any
    // signal is sent; the checks in the loop rely on it. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    ASSERT_EQ(platform::testing::run_program(RUVEX_BINARY, args, dir / "stdout", dir / "stderr"), 0)
        << read_file(dir / "stderr");
    // a staged file with bytes in it, not the empty probe made before the backups are read
    const auto writing = [&] {
        // The condition interrupt_program is given for the moment to send the signal. A staged
        // file may vanish between being listed and being measured; file_size() then returns the
        // largest possible number, which is above zero, so the error code has to be checked as
        // well.
        std::error_code ec;
        for (const fs::path& f : staged_files(target.parent_path()))
            if (fs::file_size(f, ec) > 0 && !ec)
                return true;
        return false;
    };
    for (const int signal : signals) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        // Two kinds of failure are kept apart: no value means the attempt itself did not work,
        // while false means the program ended before the signal could reach it in the middle of
        // writing. The value has to be tested for before it is read.
        const std::optional<bool> interrupted =
            platform::testing::interrupt_program(RUVEX_BINARY, args, dir / "stdout", dir / "stderr", writing, signal);
        ASSERT_TRUE(interrupted.has_value());
        EXPECT_TRUE(*interrupted) << "the run ended before its workbook was staged";
        // Looks at the folder after the program has ended, so a file of any size counts, the empty
        // probe included.
        EXPECT_TRUE(staged_files(target.parent_path()).empty());
        // the old workbook, or the new one when the signal came just after it replaced the old
        EXPECT_TRUE(is_workbook(target)) << "the target is no workbook";
    }
}

TEST(Signals, EndingSignalsRemoveTheStagedFilesAndKeepTheOldWorkbook)
{
    const std::vector<int> signals = platform::testing::ending_signals();
    if (signals.empty())
        GTEST_SKIP() << "a running program cannot be sent a signal here";
    TempDir dir;
    fs::create_directories(dir / "line");
    fs::create_directories(dir / "out");
    // Two backups of one robot, because `changes` needs an older and a newer one. Their modules
    // differ by one spot, 60000 against 60001, and both are long enough to keep either command
    // writing for a while.
    make_backup(dir / "line", "R1_old.zip", Kind::zip, line_robot(), {{"Spots.mod", many_spots_module(60000)}});
    // Backups made within the same second can end up with the same creation time, and the program
    // could then not tell by it which is the older.
    next_second();
    make_backup(dir / "line", "R1.zip", Kind::zip, line_robot(), {{"Spots.mod", many_spots_module(60001)}});
    const std::string line = (dir / "line").string();
    // The commands write to separate targets, so each call starts with its own finished workbook.
    // `signals` is known not to be empty at this point, which the call of back() below depends on.
    interrupt_each_way({"spots", line}, dir.path(), dir / "out/spots.xlsx", signals);
    // one signal is enough to show the spools go too
    interrupt_each_way({"changes", line}, dir.path(), dir / "out/changes.xlsx", {signals.back()});
}

TEST(OpenFailure, WrittenPathIsPrintedAndTheFailureSaysTheWorkbookWasWritten)
{
    ScopedWorkdir workdir;
    TempDir dir;
    make_backup(dir.path(), "R1.zip", Kind::zip, line_robot());
    // A folder apart from the backups, so the workbook is not written into the folder being
    // listed.
    TempDir out;
    const fs::path target = out / "info.xlsx";
    cli_environment env;
    // Throws in place of starting a program, so the failure is the same on every machine and
    // nothing opens on the screen.
    env.opener = [](const fs::path& p) {
        throw Error({platform::path_to_utf8(p)}, "cannot start the spreadsheet program (excel.exe): not found");
    };
    const RunResult r = run({"robot-info", dir.str(), "-o", target.string(), "--open"}, env);
    EXPECT_EQ(r.status, 1);
    // The path has to be the entire standard output even though the status is 1: a script that
    // reads it still learns where the workbook is.
    EXPECT_EQ(r.out, target.string() + "\n");
    EXPECT_NE(r.err.find("the workbook was written to " + target.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot start the spreadsheet program"), std::string::npos) << r.err;
    EXPECT_TRUE(is_workbook(target));
}

TEST(WindowsCommandLine, QuotedFolderEndingInABackslashNamesTheCauseAndTheFix)
{
    // Asks the platform layer with a sample argument that contains a quote. An empty answer means
    // such an argument has no special meaning here, and there is nothing to test.
    if (!platform::quoted_backslash_mistake("a\"b"))
        GTEST_SKIP() << "a POSIX shell hands over every argument as it was quoted";
    // "D:\Kopie\linia\" -o out.xlsx --force, as a .bat file writes it, reaches the program as two arguments
    const RunResult r = run({"spots", "D:\\Kopie\\linia\" -o out.xlsx", "--force"});
    EXPECT_EQ(r.status, 2);
    // The general complaint about a second folder would send the user looking in the wrong place,
    // so it must not appear.
    EXPECT_EQ(r.err.find("only one FOLDER"), std::string::npos) << r.err;
    // The argument arrives as D:\Kopie\linia" with the backslash already used up by the quoting
    // rules. The message has to put it back, so that the user recognizes what was typed.
    EXPECT_NE(r.err.find("D:\\Kopie\\linia\\\" ends in a backslash"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("write \"D:\\Kopie\\linia\""), std::string::npos) << r.err;
}

// A ZIP backup whose system.xml carries the modification time `mtime`, as a
// copy keeps a controller's member times.
void zip_with_member_time(const fs::path& file, const SystemDesc& desc, std::time_t mtime)
{
    const std::string xml = system_xml(desc);
    int err = 0;
    // ZIP_TRUNCATE empties an archive that is already there, which matters because copied_pair may
    // write the same two files several times.
    zip_t* za = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // The last argument, 0, leaves the buffer with the caller. libzip reads it only when the
    // archive is closed, so `xml` has to live until zip_close() has returned.
    zip_source_t* source = zip_source_buffer(za, xml.data(), xml.size(), 0);
    // Once the file is added, the archive owns the source, so it is not freed here.
    const zip_int64_t index = zip_file_add(za, "system.xml", source, 0);
    ASSERT_GE(index, 0);
    ASSERT_EQ(zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), mtime, 0), 0);
    // Nothing is written to disk before this call, so its result decides whether the backup exists
    // at all.
    ASSERT_EQ(zip_close(za), 0);
}

// The summary row of the comparison whose newer backup is `newer`.
std::map<std::string, std::string> summary_row(const fs::path& workbook, const std::string& newer)
{
    const Xlsx book(workbook);
    const Sheet summary = book.sheet("Summary");
    // Rows are told apart by column D, the newer backup; column B of the same row holds the older
    // one, or a sentence saying why there is none to compare with.
    for (int row : summary.rows_with_cells()) {
        const std::string r = std::to_string(row);
        if (summary.cell("D" + r).is_text(newer)) {
            // The columns A to D have fixed places, but the note is found by its caption in row 2,
            // up to column Z. Without such a caption the map has no "note" entry, and at("note")
            // throws in the test.
            std::map<std::string, std::string> cells;
            for (const char* col : {"A", "B", "C", "D"})
                cells[col] = summary.cell(col + r).text.value_or("");
            // the note is the last caption of the caption row
            for (char col = 'E'; col <= 'Z'; ++col)
                if (summary.cell(std::string(1, col) + "2").is_text("Note"))
                    cells["note"] = summary.cell(std::string(1, col) + r).text.value_or("");
            return cells;
        }
    }
    // ASSERT macros cannot be used in a function that returns a value. The failure is recorded and
    // an empty map returned, on which the caller's at() throws and ends the test.
    ADD_FAILURE() << "no summary row for " << newer;
    return {};
}

// Two ZIP backups of R1 made within one second, as a copied folder gives them
// one creation time each; their members' own times as given.
void copied_pair(const fs::path& line, std::time_t older_members, std::time_t newer_members)
{
    // The clock may pass to the next second between the two writes, which gives the files
    // different times. Writing both again soon succeeds, and five attempts keep the loop from
    // running on where it never does.
    for (int attempt = 0; attempt < 5; ++attempt) {
        zip_with_member_time(line / "R1_a.zip", line_robot(), older_members);
        zip_with_member_time(line / "R1_b.zip", line_robot(), newer_members);
        // Scans the folder with the program's own reader, so the times compared are the ones it
        // would order the backups by. The size is checked before the two entries are touched.
        const ABB_backups scan(line.string());
        if (scan._lista_backupow.size() == 2 && scan._lista_backupow[0].time == scan._lista_backupow[1].time)
            return;
    }
    FAIL() << "the two backups never got one creation time";
}

TEST(CopiedLine, EqualTimeStampsAreOrderedByMemberTimesAndSaySo)
{
    ScopedWorkdir workdir;
    TempDir dir;
    // The member times lie 2,700,000 seconds apart, a little over 31 days, with R1_a.zip the
    // older. They are the one thing left to order the pair by.
    copied_pair(dir.path(), 1704100000, 1706800000);
    TempDir written;
    const fs::path out = written / "changes.xlsx";
    const RunResult r = run({"changes", dir.str(), "-o", out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto newer = summary_row(out, "R1_b.zip");
    EXPECT_EQ(newer.at("B"), "R1_a.zip");
    EXPECT_NE(newer.at("note").find("ordered by the modification times of their files"), std::string::npos)
        << newer.at("note");
    // The older backup has nothing before it, so its row carries no note about how the order was
    // found.
    const auto older = summary_row(out, "R1_a.zip");
    EXPECT_EQ(older.at("B"), "no previous backup");
    EXPECT_EQ(older.at("note"), "");
}

TEST(CopiedLine, EqualMemberTimesTooNameBothBackups)
{
    ScopedWorkdir workdir;
    TempDir dir;
    // With the member times equal as well, nothing is left to decide the order. Both backups then
    // get a row as the newer one, and each row has to name the pair.
    copied_pair(dir.path(), 1704100000, 1704100000);
    TempDir out;
    const RunResult r = run({"changes", dir.str(), "-o", (out / "changes.xlsx").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* newer : {"R1_a.zip", "R1_b.zip"}) {
        const std::string older = summary_row(out / "changes.xlsx", newer).at("B");
        // Comparing rfind(..., 0) with 0 checks that the cell begins with this sentence, not
        // merely that it contains it.
        EXPECT_EQ(older.rfind("the two backups cannot be ordered", 0), 0u) << older;
        EXPECT_NE(older.find("R1_a.zip"), std::string::npos) << older;
        EXPECT_NE(older.find("R1_b.zip"), std::string::npos) << older;
    }
}

// The workbook's last sheet, "Left out": each backup it names, and why.
std::map<std::string, std::string> left_out_sheet(const fs::path& workbook)
{
    // Row 1 holds the captions and is passed over. The map is keyed by the backup's name in column
    // A, with the reason from column B as its value.
    const Xlsx book(workbook);
    EXPECT_EQ(book.sheet_names().back(), "Left out");
    const Sheet sheet = book.sheet("Left out");
    std::map<std::string, std::string> named;
    for (int row : sheet.rows_with_cells())
        if (row > 1)
            named[sheet.cell("A" + std::to_string(row)).text.value_or("")] =
                sheet.cell("B" + std::to_string(row)).text.value_or("");
    return named;
}

TEST(LeftOutBackups, ComparisonSaysTheOlderBackupCouldNotBeReadAndNamesItInTheWorkbook)
{
    ScopedWorkdir workdir;
    TempDir dir;
    // The \x81 byte makes this module unreadable for the program, while the archive around it is
    // sound. The backup is therefore found and dated, but cannot be compared.
    make_backup(dir.path(), "R1_old.zip", Kind::zip, line_robot(),
                {{"Main.mod", "MODULE Main\r\n  ! \x81\r\nENDMODULE\r\n"}});
    // Gives R1_new.zip a later creation time, so that R1_old.zip is certain to be the older of the
    // two.
    next_second();
    make_backup(dir.path(), "R1_new.zip", Kind::zip, line_robot(), {{"Main.mod", main_module}});
    write_file(dir / "R9.zip", "no zip archive");
    TempDir out;
    const RunResult r = run({"changes", dir.str(), "-o", (out / "changes.xlsx").string(), "--skip-damaged"});
    // Status 4 and not 0: the workbook is there, but it does not cover all backups. ASSERT is used
    // because the checks below open that workbook.
    ASSERT_EQ(r.status, 4) << r.err;
    const std::string older = summary_row(out / "changes.xlsx", "R1_new.zip").at("B");
    EXPECT_EQ(older.rfind("the older backup could not be read: R1_old.zip", 0), 0u) << older;
    EXPECT_NE(older.find("Main.mod"), std::string::npos) << older;

    std::map<std::string, std::string> named = left_out_sheet(out / "changes.xlsx");
    // The count has to be checked before the lookups, since operator[] adds an empty entry for a
    // name that is missing. Such an entry then fails the text check instead of throwing.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_NE(named["R9.zip"].find("not a readable ZIP archive"), std::string::npos);
    EXPECT_NE(named["R1_old.zip"].find("Main.mod"), std::string::npos);
}

TEST(LeftOutBackups, ZoneAuditNamesTheLeftOutBackupAndWarnsOfARobotReadTwice)
{
    ScopedWorkdir workdir;
    TempDir dir;
    // Both backups describe the same robot, ZA0712_05R01, which is what the warning is about.
    make_backup(dir.path(), "R1_a.zip", Kind::zip, line_robot());
    make_backup(dir.path(), "R1_b.zip", Kind::zip, line_robot());
    write_file(dir / "R9.zip", "no zip archive");
    TempDir out;
    const RunResult r = run({"audit", dir.str(), "-o", (out / "audit.xlsx").string(), "--all", "--skip-damaged"});
    ASSERT_EQ(r.status, 4) << r.err;
    // The unreadable R9.zip does not add to these counts: the single warning is the robot read
    // twice, and the left-out archive shows up in the status and on its own sheet.
    EXPECT_NE(r.err.find("0 errors, 1 warning"), std::string::npos) << r.err;
    const Xlsx book(out / "audit.xlsx");
    ASSERT_EQ(book.sheet_names().back(), "Left out");
    EXPECT_TRUE(book.sheet("Left out").cell("A2").is_text("R9.zip"));
    const Sheet findings = book.sheet(book.sheet_names().front());
    // Row 4 holds the one finding. Its explanation in column N has to name the robot and both
    // files, so that the reader can choose which backup to remove.
    EXPECT_TRUE(findings.cell("B4").is_text("Same robot read twice"));
    const std::string why = findings.cell("N4").text.value_or("");
    EXPECT_NE(why.find("ZA0712_05R01"), std::string::npos) << why;
    EXPECT_NE(why.find("R1_a.zip"), std::string::npos) << why;
    EXPECT_NE(why.find("R1_b.zip"), std::string::npos) << why;
}

TEST(LeftOutBackups, PlanCheckNamesEachLeftOutBackup)
{
    ScopedWorkdir workdir;
    TempDir dir;
    make_backup(dir.path(), "R1.zip", Kind::zip, line_robot(), {{"Station.mod", station_module}});
    // left out by the report, which reads the module, and by the listing
    make_backup(dir.path(), "R2.zip", Kind::zip, line_robot("ZA0712_05R02"),
                {{"Main.mod", "MODULE Main\r\n  ! \x81\r\nENDMODULE\r\n"}});
    write_file(dir / "R9.zip", "no zip archive");
    // Fields are parted by semicolons and the numbers use a decimal comma: 2749,04 stands for
    // 2749.04. The robot named in the row is the one whose backup can be read.
    write_file(dir / "plan.csv", "id;x;y;z;robot\n117;2749,04;-525,98;1126;ZA0712_05R01\n");
    TempDir out;
    const RunResult r = run({"plan", dir.str(), "--plan", (dir / "plan.csv").string(), "-o",
                             (out / "plan.xlsx").string(), "--skip-damaged"});
    ASSERT_EQ(r.status, 4) << r.err;
    std::map<std::string, std::string> named = left_out_sheet(out / "plan.xlsx");
    ASSERT_EQ(named.size(), 2u);
    EXPECT_NE(named["R9.zip"].find("not a readable ZIP archive"), std::string::npos);
    EXPECT_NE(named["R2.zip"].find("Main.mod"), std::string::npos);
}

// A folder of the test network share, by its local path (to build backups
// in it) and by its network path (for the program): a link under Wine's
// dosdevices/unc made by scripts/test-windows.sh, which names both in
// RUVEX_TEST_SHARE and RUVEX_TEST_SHARE_FOLDER.
class ShareFolder {
public:
    // Returns early when either variable is missing and leaves both paths empty, which is how
    // available() knows. Otherwise it starts from an empty folder, clearing what an aborted run
    // may have left. Tests pass different names, so they do not delete each other's folders.
    explicit ShareFolder(const std::string& name)
    {
        const char* unc = std::getenv("RUVEX_TEST_SHARE");
        const char* local = std::getenv("RUVEX_TEST_SHARE_FOLDER");
        if (!unc || !local)
            return;
        local_ = fs::path(local) / name;
        unc_ = std::string(unc) + "\\" + name;
        fs::remove_all(local_);
        fs::create_directories(local_);
    }
    ~ShareFolder()
    {
        // An exception leaving a destructor would end the whole test program, so errors in the
        // clean-up are dropped.
        std::error_code ec;
        if (!local_.empty())
            fs::remove_all(local_, ec);
    }
    // A copy would delete the folder in its own destructor while the original is still using it.
    ShareFolder(const ShareFolder&) = delete;
    ShareFolder& operator=(const ShareFolder&) = delete;

    bool available() const { return !local_.empty(); }
    const fs::path& local() const { return local_; }
    // `rest` below the folder, by the share's network path
    std::string unc(const std::string& rest = "") const { return rest.empty() ? unc_ : unc_ + "\\" + rest; }

private:
    fs::path local_;
    std::string unc_;
};

// Two backups on a share: a ZIP and a folder (whose members the reader
// checks against the backup's own path).
void share_line(const fs::path& line)
{
    fs::create_directories(line);
    make_backup(line, "R1.zip", Kind::zip, line_robot(), {{"Main.mod", main_module}});
    make_backup(line, "R2", Kind::folder, line_robot("ZA0712_05R02"), {{"Main.mod", main_module}});
}

// Takes the text after the last tab of each printed line as the entry's name. A line without a tab
// is kept whole, because npos + 1 wraps round to 0. Sorting leaves the order of the listing out of
// the comparison.
std::vector<std::string> listed_entries(const std::string& folder)
{
    const RunResult r = run({"list", folder});
    EXPECT_EQ(r.status, 0) << folder << ": " << r.err;
    std::vector<std::string> entries;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        entries.push_back(line.substr(line.rfind('\t') + 1));
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(NetworkShare, ListsTheSameBackupsByEveryFormOfItsPath)
{
    ShareFolder share("list");
    if (!share.available())
        GTEST_SKIP() << "no test share (made under Wine by scripts/test-windows.sh)";
    share_line(share.local() / "line");
    const std::vector<std::string> expected = {"R1.zip", "R2"};
    EXPECT_EQ(listed_entries(share.unc("line")), expected);
    // A trailing backslash on the folder must not change what is found.
    EXPECT_EQ(listed_entries(share.unc("line\\")), expected);
    // substr(2) drops the two leading backslashes, so \\host\share becomes \\?\UNC\host\share, the
    // long form of the same path.
    EXPECT_EQ(listed_entries("\\\\?\\UNC\\" + share.unc("line").substr(2)), expected);
    // the same prefix before a drive letter
    EXPECT_EQ(listed_entries("\\\\?\\" + platform::full_path(share.local() / "line").string()), expected);
}

TEST(NetworkShare, ReportsOnAShareAndRefusesItsBackupsAsOutput)
{
    ShareFolder share("report");
    if (!share.available())
        GTEST_SKIP() << "no test share (made under Wine by scripts/test-windows.sh)";
    ScopedWorkdir workdir;
    share_line(share.local() / "line");
    // Read by the local path, so the check does not depend on the network path the program is
    // given.
    const auto before = snapshot(share.local() / "line");
    for (const char* backup : {"R1.zip", "R2\\system.xml", "R2\\RAPID\\TASK1\\PROGMOD\\Main.mod"}) {
        for (const std::string& folder : {share.unc("line"), "\\\\?\\UNC\\" + share.unc("line").substr(2)}) {
            const RunResult r =
                run({"spots", folder, "-o", share.unc(std::string("line\\") + backup), "--all", "--force"});
            EXPECT_EQ(r.status, 1) << backup << " via " << folder;
            EXPECT_NE(r.err.find("is a backup of the listed folder"), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(snapshot(share.local() / "line"), before);

    // The other side of the rule: these outputs lie beside `line` and not in it, so both forms of
    // the path have to be accepted. Each name is new, and no --force is needed.
    for (const std::string& output : {share.unc("spots.xlsx"), "\\\\?\\UNC\\" + share.unc("prefixed.xlsx").substr(2)}) {
        const RunResult r = run({"spots", share.unc("line"), "-o", output, "--all"});
        EXPECT_EQ(r.status, 0) << output << ": " << r.err;
    }
    EXPECT_TRUE(is_workbook(share.local() / "spots.xlsx"));
    EXPECT_TRUE(is_workbook(share.local() / "prefixed.xlsx"));
}

TEST(NetworkShare, OpenHandsOverTheSharesPathAndAFailureStillNamesTheWorkbook)
{
    ShareFolder share("open");
    if (!share.available())
        GTEST_SKIP() << "no test share (made under Wine by scripts/test-windows.sh)";
    ScopedWorkdir workdir;
    share_line(share.local() / "line");
    // what the spreadsheet program is given: the share's own path, which exists
    const fs::path handed = platform::full_path(share.unc("line\\..\\info.xlsx"));
    // The ".." has to be resolved within the share, with the result still in network form and not
    // turned into a local path.
    EXPECT_EQ(handed, fs::path(share.unc("info.xlsx")));
    EXPECT_TRUE(fs::exists(platform::full_path(share.unc("line"))));
    // Wine has no spreadsheet program: the platform's hand-over fails
    const RunResult r = run({"robot-info", share.unc("line"), "-o", share.unc("info.xlsx"), "--open"});
    EXPECT_EQ(r.out, share.unc("info.xlsx") + "\n");
    // Either outcome is accepted, since it depends on whether the machine has a program for
    // workbooks. The printed path and the finished workbook are required in both cases.
    if (r.status != 0) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the workbook was written to " + share.unc("info.xlsx")), std::string::npos) << r.err;
    }
    EXPECT_TRUE(is_workbook(share.local() / "info.xlsx"));
}

} // namespace

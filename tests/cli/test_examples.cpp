// The committed sample line, and the real binary run on it.

#include "backup/abb_backup.h"
#include "backup/member_reader.h"
#include "cli_support.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>


namespace ruvex {
namespace {

namespace fs = std::filesystem;

const fs::path examples = RUVEX_EXAMPLES_DIR;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the built `ruvex` in the current directory, as a script would.
Outcome ruvex(const std::vector<std::string>& args)
{
    test::TempDir io;
    Outcome r;
    r.code = platform::testing::run_program(RUVEX_BINARY, args, io / "out", io / "err");
    r.out = test::read_text_output(io / "out");
    r.err = test::read_text_output(io / "err");
    return r;
}

std::string arg(const fs::path& p)
{
    return platform::path_to_utf8(p);
}

TEST(Examples, ListShowsSixBackupsOfFourRobotsInAllThreeKinds)
{
    const Outcome r = ruvex({"list", arg(examples)});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = test::lines_of(r.out);
    ASSERT_EQ(lines.size(), 6u) << r.out;
    std::map<std::string, int> kinds, robots;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = test::split_tabs(line);
        ASSERT_EQ(f.size(), 7u) << line;
        ++robots[f[1]];
        ++kinds[f[5]];
        EXPECT_EQ(f[1].size(), 12u) << f[1];
    }
    EXPECT_EQ(robots.size(), 4u);
    EXPECT_EQ(kinds.size(), 3u);
}

TEST(Examples, EveryReportHasRealContent)
{
    test::ScopedWorkdir workdir;
    test::TempDir out;
    struct Case {
        const char* command;
        std::size_t at_least; // data rows on the first sheet
    };
    for (const Case c : {Case{"robot-info", 6}, Case{"collisions", 1}, Case{"spots", 1}}) {
        SCOPED_TRACE(c.command);
        const fs::path file = out / (std::string(c.command) + ".xlsx");
        const Outcome r = ruvex({c.command, arg(examples), "--all", "-o", arg(file)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, arg(file) + "\n");
        EXPECT_GE(test::data_rows(file).size(), c.at_least);
    }
}

TEST(Examples, TheEncryptedModuleIsReportedAsSkipped)
{
    test::ScopedWorkdir workdir;
    test::TempDir out;
    const Outcome r = ruvex({"spots", arg(examples), "-o", arg(out / "s.xlsx")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "ruvex: skipped binary module ZA0712_06R04_Backup_20240605.tar: RAPID/TASK1/PROGMOD/GunLib.mod\n");
}

// A checkout gives all six backups one creation time; the comparison then
// orders a robot's two backups by their members' times, so each older
// archive's members carry the date of its name (they carried the newer ones'
// date, and `changes examples` said the R01 backups cannot be ordered).
TEST(Examples, OlderBackupsAreOlderByTheirMemberTimes)
{
    struct Case {
        const char* older;
        const char* older_kind;
        long long older_time; // 06:00 UTC of the date in its name
        const char* newer;
        const char* newer_kind;
    };
    for (const Case c :
         {Case{"ZA0712_05R01_Backup_20240311.tar", "tar", 1710136800, "ZA0712_05R01_Backup_20240605.zip", "zip"},
          Case{"ZA0712_06R03_Backup_20240115.zip", "zip", 1705298400, "ZA0712_06R03_Backup_20240605", "folder"}}) {
        SCOPED_TRACE(c.older);
        const auto older = member_reader(arg(examples / c.older), c.older_kind, c.older).newest_member_time();
        const auto newer = member_reader(arg(examples / c.newer), c.newer_kind, c.newer).newest_member_time();
        ASSERT_TRUE(older && newer);
        EXPECT_EQ(*older, c.older_time);
        EXPECT_LT(*older, *newer);
    }
}

// The plan made with the line holds one fault of each kind the plan can show;
// the command is the README's.
TEST(Examples, WeldSpotPlanShowsItsDeliberateFaults)
{
    test::ScopedWorkdir workdir;
    test::TempDir out;
    const std::string plan = arg(examples / "plan" / "weld-spots.csv");
    std::vector<std::string> args{"plan", arg(examples), "--plan", plan, "-o", arg(out / "plan.xlsx")};
    for (const char* newest : {"ZA0712_05R01_Backup_20240605.zip", "ZA0712_05R02_Backup_20240605",
                               "ZA0712_06R03_Backup_20240605", "ZA0712_06R04_Backup_20240605.tar"})
        args.insert(args.end(), {"--entry", newest});
    const Outcome r = ruvex(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "ruvex: skipped binary module ZA0712_06R04_Backup_20240605.tar: RAPID/TASK1/PROGMOD/GunLib.mod\n"
                     "ruvex: " + plan + ":34: X \"n/a\" is not a number\n"
                     "ruvex: " + plan + ":35: identifier \"101\" is on row 2 already\n"
                     "ruvex: 1 missing, 0 welded twice, 1 moved, 1 on another robot, 1 extra, 2 bad plan rows\n");
    args.push_back("--fail-on-error");
    EXPECT_EQ(ruvex(args).code, 3);
}

TEST(Examples, BinaryExitCodes)
{
    EXPECT_EQ(ruvex({"--version"}).code, 0);
    const Outcome usage = ruvex({"spots", arg(examples)});
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
    test::TempDir empty_workdir;
    const Outcome failed = ruvex({"list", arg(empty_workdir / "missing")});
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err.rfind("ruvex: ", 0), 0u);
}

// The library's own complaint about a file it cannot create reaches the
// process's stderr, beside the one line; so these run the binary.
void expect_one_line_for_an_unwritable_folder(const fs::path& folder, const std::string& why)
{
    test::ScopedWorkdir workdir;
    for (const char* command : {"robot-info", "collisions", "spots"}) {
        SCOPED_TRACE(command);
        const fs::path target = folder / "report.xlsx";
        const Outcome r = ruvex({command, arg(examples), "-o", arg(target)});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "ruvex: " + arg(target) + ": " + why + "\n");
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(Examples, MissingOutputFolderGivesOneLine)
{
    test::TempDir dir;
    expect_one_line_for_an_unwritable_folder(dir / "missing", "its folder does not exist");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(Examples, ReadOnlyOutputFolderGivesOneLine)
{
    if (!platform::testing::permissions_refuse_access())
        GTEST_SKIP() << "permission bits do not refuse this process (root, or Windows)";
    test::TempDir dir;
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    expect_one_line_for_an_unwritable_folder(dir / "locked", "no file can be created in its folder: Permission denied");
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

// Every file below `root` (or `root` itself when it is a file), by its path
// relative to `root`.
std::map<std::string, std::string> files_below(const fs::path& root)
{
    std::map<std::string, std::string> files;
    if (fs::is_regular_file(root))
        files[""] = test::read_file(root);
    else if (fs::is_directory(root))
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files[fs::relative(e.path(), root).generic_string()] = test::read_file(e.path());
    return files;
}

// What differs between the entries the generator wrote into `generated` and the
// same entries of `committed`. Anything else in `committed` (the generator's
// sources, a report a user saved there) is no difference.
std::vector<std::string> line_differences(const fs::path& committed, const fs::path& generated)
{
    std::vector<std::string> differences;
    for (const auto& entry : fs::directory_iterator(generated)) {
        const std::string name = entry.path().filename().string();
        const auto made = files_below(entry.path());
        const auto kept = files_below(committed / name);
        for (const auto& [file, bytes] : made) {
            const auto it = kept.find(file);
            if (it == kept.end())
                differences.push_back(name + "/" + file + " is missing");
            else if (it->second != bytes)
                differences.push_back(name + "/" + file + " differs");
        }
        for (const auto& [file, bytes] : kept)
            if (!made.count(file))
                differences.push_back(name + "/" + file + " is not made by the generator");
    }
    return differences;
}

// The committed backups are exactly what the generator writes.
TEST(Examples, GeneratorReproducesTheCommittedLine)
{
    test::TempDir fresh;
    test::TempDir io;
    ASSERT_EQ(platform::testing::run_program(MAKE_EXAMPLES_BINARY, {arg(fresh.path())}, io / "out", io / "err"), 0)
        << test::read_file(io / "err");
    // six backups and the plan folder
    ASSERT_EQ(std::distance(fs::directory_iterator(fresh.path()), fs::directory_iterator()), 7);
    EXPECT_EQ(line_differences(examples, fresh.path()), std::vector<std::string>{}) << "run make_examples examples/";

    // A report saved into the folder is no difference; a changed or extra
    // file inside a backup is.
    // (into a new folder: MinGW's copy refuses an existing one)
    test::TempDir scratch;
    const fs::path copy = scratch / "line";
    fs::copy(examples, copy, fs::copy_options::recursive);
    test::write_file(copy / "Vantrel_RobotInfo_20240305090704.xlsx", "a report");
    EXPECT_EQ(line_differences(copy, fresh.path()), std::vector<std::string>{});
    test::write_file(copy / "ZA0712_05R02_Backup_20240605" / "system.xml", "changed");
    test::write_file(copy / "ZA0712_05R02_Backup_20240605" / "extra.txt", "extra");
    EXPECT_EQ(line_differences(copy, fresh.path()),
              (std::vector<std::string>{"ZA0712_05R02_Backup_20240605/system.xml differs",
                                        "ZA0712_05R02_Backup_20240605/extra.txt is not made by the generator"}));
}

} // namespace
} // namespace ruvex

// The committed sample line, and the real binary run on it.

#include "backup/abb_backup.h"
#include "cli_support.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
Outcome ruvex(const std::string& args)
{
    test::TempDir io;
    const std::string cmd = std::string("'") + RUVEX_BINARY + "' " + args + " >'" + (io / "out").string() + "' 2>'" +
                            (io / "err").string() + "' </dev/null";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::read_file(io / "out");
    r.err = test::read_file(io / "err");
    return r;
}

std::string quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

TEST(Examples, ListShowsSixBackupsOfFourRobotsInAllThreeKinds)
{
    const Outcome r = ruvex("list " + quoted(examples));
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
        const Outcome r = ruvex(std::string(c.command) + " " + quoted(examples) + " --all -o " + quoted(file));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, file.string() + "\n");
        EXPECT_GE(test::data_rows(file).size(), c.at_least);
    }
}

TEST(Examples, TheEncryptedModuleIsReportedAsSkipped)
{
    test::ScopedWorkdir workdir;
    test::TempDir out;
    const Outcome r = ruvex("spots " + quoted(examples) + " -o " + quoted(out / "s.xlsx"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "ruvex: skipped binary module ZA0712_06R04_Backup_20240605.tar: RAPID/TASK1/PROGMOD/GunLib.mod\n");
}

TEST(Examples, BinaryExitCodes)
{
    EXPECT_EQ(ruvex("--version").code, 0);
    const Outcome usage = ruvex("spots " + quoted(examples));
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
    test::TempDir empty_workdir;
    const Outcome failed = ruvex("list " + quoted(empty_workdir / "missing"));
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err.rfind("ruvex: ", 0), 0u);
}

// The committed files are exactly what the generator writes.
TEST(Examples, GeneratorReproducesTheCommittedLine)
{
    test::TempDir fresh;
    ASSERT_EQ(std::system(("'" + std::string(MAKE_EXAMPLES_BINARY) + "' " + quoted(fresh.path())).c_str()), 0);
    std::map<std::string, std::string> committed, generated;
    auto collect = [](const fs::path& root, std::map<std::string, std::string>& files, bool skip_sources) {
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string rel = fs::relative(e.path(), root).generic_string();
            if (skip_sources && (rel.rfind("generator", 0) == 0 || rel == "README.md"))
                continue;
            if (e.is_regular_file())
                files[rel] = test::read_file(e.path());
        }
    };
    collect(examples, committed, true);
    collect(fresh.path(), generated, false);
    ASSERT_EQ(committed.size(), generated.size());
    for (const auto& [name, bytes] : generated) {
        ASSERT_TRUE(committed.count(name)) << name;
        EXPECT_TRUE(committed[name] == bytes) << name << " differs; run make_examples examples/";
    }
}

} // namespace
} // namespace ruvex

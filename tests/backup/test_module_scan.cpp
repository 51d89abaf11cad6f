/*
 * Checks how ABB_backup walks the program modules of a backup line by line, with the same
 * expectations for a zip, a tar and a plain folder. The fixture builds a backup of the tested kind
 * from a few short modules, and a recording visitor copies what the walk hands over into a vector
 * of Visit. The tests then compare that vector with the expected headers, kinds and text, or
 * compare a walk over the whole backup with walks over single members. Two tests at the end build
 * their own archives on disk for entries that only one format has.
 */
#include "backup/abb_backup.h"
#include "platform/error.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruvex {
namespace {

using test::Kind;
using test::Module;

// One visitor call, kept by value so that it can be looked at after the walk. The defaulted
// equality compares header, kind and text, which lets whole vectors be compared at once.
struct Visit {
    record_header head;
    std::optional<line_kind> kind;
    std::string line;
    bool operator==(const Visit&) const = default;
};

// Used by SCOPED_TRACE and by failed comparisons. The kind and the robot name are not printed, so
// two visits that differ only there look the same in a failure message.
std::ostream& operator<<(std::ostream& os, const Visit& v)
{
    return os << v.head.module << "/" << v.head.procedure << ":" << v.head.line << " " << v.line;
}

// The visitor holds a reference to out, so the vector must outlive the walk. It appends and never
// clears: a second walk with the same vector adds to the first one's visits.
ABB_backup::line_visitor collect(std::vector<Visit>& out)
{
    return [&out](const record_header& h, const linia_zkluczowana& k, const std::string& line) {
        out.push_back({h, k.kind, line});
    };
}

class ModuleScanTest : public ::testing::TestWithParam<Kind> {
protected:
    // An archive in memory, a folder on disk.
    ABB_backup make(const std::vector<Module>& modules, const std::vector<test::Entry>& extra = {})
    {
        // with extra members, the modules without a TAR's folders, the extra ones after them
        std::vector<test::Entry> members;
        if (extra.empty())
            members = test::module_members(GetParam(), modules);
        // Both arms of the conditional become one temporary vector, which the range-for keeps
        // alive; without extra members it is empty and the loop adds nothing.
        for (const Module& m : extra.empty() ? std::vector<Module>{} : modules)
            members.push_back({"RAPID/TASK1/PROGMOD/" + m.file, m.text});
        members.insert(members.end(), extra.begin(), extra.end());
        const std::vector<test::Entry> entries = test::backup_entries(GetParam(), {}, members);
        if (GetParam() != Kind::folder)
            return ABB_backup(name(), test::kind_name(GetParam()),
                              archive_bytes{test::archive_bytes(GetParam(), entries)});
        const auto path = dir_ / name();
        test::make_folder(path, entries);
        return ABB_backup(path.string(), "folder");
    }
    // The extension belongs to the backup's name and shows up in error messages, while the robot
    // name in the headers is plain R1 for all three kinds.
    std::string name() const
    {
        switch (GetParam()) {
        case Kind::zip: return "R1.zip";
        case Kind::tar: return "R1.tar";
        case Kind::folder: return "R1";
        }
        return "";
    }
    // Spells a member as the backup lists it, with backslashes for a folder. The file part is
    // appended unchanged, so a subfolder in it needs the right separator from the caller.
    static std::string member(const std::string& file)
    {
        return GetParam() == Kind::folder ? "RAPID\\TASK1\\PROGMOD\\" + file : "RAPID/TASK1/PROGMOD/" + file;
    }

    test::TempDir dir_;
};

TEST_P(ModuleScanTest, TracksModuleProcedureAndLineNumbers)
{
    // Holds the edge cases of the tracking: a blank line, a FUNC, a PROC that is never closed, and
    // a last line after ENDMODULE without a line ending.
    const std::string text = "MODULE Main\r\n"
                             "\r\n"
                             "PROC rMain()\r\n"
                             "  MoveL_CollReq 3,p10,vmax,fine,tGun1;\r\n"
                             "ENDPROC\r\n"
                             "FUNC num f()\r\n"
                             "  SpotL p20;\r\n"
                             "ENDFUNC\r\n"
                             "PROC rOpen()\r\n"
                             "ENDMODULE\r\n"
                             "  SpotL p30;";
    ABB_backup backup = make({{"Main.mod", text}});
    std::vector<Visit> visits;
    backup.walk_member(member("Main.mod"), collect(visits));
    // Must be fatal, because the loop below indexes the eleven rows of expected by visit number.
    ASSERT_EQ(visits.size(), 11u);
    struct Expected {
        int line;
        const char* module;
        const char* procedure;
        std::optional<line_kind> kind;
    };
    const Expected expected[] = {
        {1, "Main", "", line_kind::module},
        {2, "Main", "", std::nullopt},
        {3, "Main", "rMain", line_kind::proc},
        {4, "Main", "rMain", line_kind::coll},
        {5, "Main", "", line_kind::endproc},
        {6, "Main", "", std::nullopt},
        {7, "Main", "", line_kind::spot},
        {8, "Main", "", std::nullopt},
        {9, "Main", "rOpen", line_kind::proc},
        // ENDMODULE clears the module only; the open procedure stays
        {10, "", "rOpen", line_kind::endmodule},
        {11, "", "rOpen", line_kind::spot},
    };
    for (std::size_t i = 0; i < visits.size(); ++i) {
        SCOPED_TRACE(visits[i]);
        EXPECT_EQ(visits[i].head.nazwa_robota, std::optional<std::string>("R1"));
        EXPECT_EQ(visits[i].head.line, expected[i].line);
        EXPECT_EQ(visits[i].head.module, expected[i].module);
        EXPECT_EQ(visits[i].head.procedure, expected[i].procedure);
        EXPECT_EQ(visits[i].kind, expected[i].kind);
    }
    EXPECT_EQ(visits.back().line, "  SpotL p30;");
}

TEST_P(ModuleScanTest, ModuleScanSelectsTask1ModulesAndMatchesFileScans)
{
    // A.mod closes neither its procedure nor its module, so names carried over into the next
    // member would show there. The two extra members lie in another task and in SYSMOD and must
    // not be visited.
    ABB_backup backup = make(
        {{"A.mod", "MODULE A\nPROC p()\nSpotL p1;\n"},
         {"old/B.bak", "SpotL p2;\nENDMODULE\n"},
         {"C.mod", "SpotL p3;\r\n"}},
        {{"RAPID/TASK2/PROGMOD/X.mod", "MODULE X\nSpotL p9;\n"}, {"RAPID/TASK1/SYSMOD/user.sys", "MODULE user\n"}});
    std::vector<Visit> all;
    std::vector<std::string> told;
    backup.walk_modules(collect(all), [&told](const std::string& plik) { told.push_back(plik); });

    // Every member below TASK1's PROGMOD, subfolders too, and nothing else; each
    // starts with empty names although A ends inside module A. A folder lists a
    // folder's files before its subfolders, an archive as stored.
    const std::string a = member("A.mod"), b = member(GetParam() == Kind::folder ? "old\\B.bak" : "old/B.bak"),
                      c = member("C.mod");
    const std::optional<std::string> r1 = "R1";
    // a folder's files are read with universal newlines, an archive's members as stored
    const std::string crlf = GetParam() == Kind::folder ? "\n" : "\r\n";
    // Keyed by member path, because the order of the members depends on the kind of backup; the
    // expected visits are put together below in the order that was reported.
    const std::map<std::string, std::vector<Visit>> lines_of = {
        {a,
         {{{r1, "A", "", 1}, line_kind::module, "MODULE A\n"},
          {{r1, "A", "p", 2}, line_kind::proc, "PROC p()\n"},
          {{r1, "A", "p", 3}, line_kind::spot, "SpotL p1;\n"}}},
        {b,
         {{{r1, "", "", 1}, line_kind::spot, "SpotL p2;\n"}, {{r1, "", "", 2}, line_kind::endmodule, "ENDMODULE\n"}}},
        {c, {{{r1, "", "", 1}, line_kind::spot, "SpotL p3;" + crlf}}},
    };
    // The order of A and C within one directory is not fixed, so they are compared as a set; only
    // B, from the subfolder, has a certain place.
    if (GetParam() == Kind::folder) {
        ASSERT_EQ(told.size(), 3u);
        EXPECT_EQ(std::set<std::string>(told.begin(), told.begin() + 2), (std::set<std::string>{a, c}));
        EXPECT_EQ(told[2], b);
    } else {
        EXPECT_EQ(told, (std::vector<std::string>{a, b, c}));
    }
    std::vector<Visit> expected;
    for (const std::string& plik : told)
        if (lines_of.count(plik))
            expected.insert(expected.end(), lines_of.at(plik).begin(), lines_of.at(plik).end());
    EXPECT_EQ(all, expected);

    // the same as reading each member on its own
    std::vector<Visit> one_by_one;
    for (const std::string& plik : told)
        backup.walk_member(plik, collect(one_by_one));
    EXPECT_EQ(all, one_by_one);
    EXPECT_TRUE(backup._passed_over_modules.empty());
}

TEST_P(ModuleScanTest, LineErrorFromVisitorNamesBackupMemberAndLine)
{
    ABB_backup backup = make({{"Main.mod", "MODULE Main\n\nMoveL_CollReq nZone,p10;\n"}});
    const auto visitor = [](const record_header&, const linia_zkluczowana& k, const std::string&) {
        if (k.kind == line_kind::coll)
            throw Error("zone \"nZone\" is not a whole number");
    };
    const std::string expected = name() + ": " + member("Main.mod") + ":3: zone \"nZone\" is not a whole number";
    for (bool whole_backup : {false, true}) {
        try {
            if (whole_backup)
                backup.walk_modules(visitor);
            else
                backup.walk_member(member("Main.mod"), visitor);
            // ADD_FAILURE does not return from the test as FAIL would, so the second way of
            // walking is still tried.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

TEST_P(ModuleScanTest, BinaryModulesArePassedOverAndRecorded)
{
    // Split in two because a hex escape takes every hex digit that follows: in one literal, abc
    // would become part of the \x06 escape.
    std::string encrypted = "\x01\x02\x03\x04\x05\x06"
                            "abc";
    // The length is given because the string would otherwise end at the NUL: 9 characters up to
    // the first newline, then the NUL and a newline make 11.
    std::string with_nul = std::string("MODULE X\n\0\n", 11);
    ABB_backup backup = make({{"Enc.mod", encrypted}, {"Zeros.mod", with_nul}, {"Ok.mod", "MODULE Ok\nSpotL p1;\n"}});
    std::vector<Visit> visits;
    backup.walk_modules(collect(visits));
    // in member-list order (a folder lists in directory order)
    std::vector<std::string> skipped;
    for (const std::string& plik : backup._lista_plikow)
        if (plik != member("Ok.mod") && ABB_backup::is_program_module(plik))
            skipped.push_back(plik);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(backup._passed_over_modules, skipped);
    ASSERT_EQ(visits.size(), 2u);
    // Both visits come from Ok.mod; the binary modules contribute no lines.
    EXPECT_EQ(visits[0].head.module, "Ok");
    // a second scan does not record them twice
    backup.walk_modules(collect(visits));
    EXPECT_EQ(backup._passed_over_modules, skipped);
}

TEST_P(ModuleScanTest, TextModuleWithInvalidByteFailsNamingMemberAndLine)
{
    ABB_backup backup = make({{"Main.mod", "MODULE Main\n! caf\xE9\nSpotL p1; \x81\n"}});
    try {
        backup.walk_modules([](const record_header&, const linia_zkluczowana&, const std::string&) {});
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string message = e.what();
        // rfind with position 0 matches only at the start, so this tests for a prefix.
        EXPECT_EQ(message.rfind(name() + ": " + member("Main.mod") + ":3: ", 0), 0u) << message;
        EXPECT_NE(message.find("0x81"), std::string::npos) << message;
    }
    EXPECT_TRUE(backup._passed_over_modules.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModuleScanTest, ::testing::Values(Kind::zip, Kind::tar, Kind::folder),
                         [](const auto& param_info) { return std::string(test::kind_name(param_info.param)); });

TEST(ModuleScan, ZipDirectoryEntryBelowProgmodReadsAsNoLines)
{
    test::TempDir dir;
    const auto path = dir / "R1.zip";
    test::make_zip(path, {{"system.xml", test::system_xml()},
                          {"RAPID/TASK1/PROGMOD/", "", true},
                          {"RAPID/TASK1/PROGMOD/Main.mod", "MODULE Main\n"}});
    ABB_backup backup(path.string(), "zip");
    std::vector<std::string> told;
    std::vector<Visit> visits;
    backup.walk_modules(collect(visits), [&told](const std::string& plik) { told.push_back(plik); });
    // The directory entry is announced like a member but gives no visit, and it is not recorded as
    // passed over either.
    EXPECT_EQ(told, (std::vector<std::string>{"RAPID/TASK1/PROGMOD/", "RAPID/TASK1/PROGMOD/Main.mod"}));
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_TRUE(backup._passed_over_modules.empty());
}

TEST(ModuleScan, TarDuplicateNameFirstEntryWins)
{
    test::TempDir dir;
    const auto path = dir / "R1.tar";
    test::make_tar(path, {{"./system.xml", test::system_xml()},
                          {"./RAPID/TASK1/PROGMOD/Main.mod", "MODULE First\n"},
                          {"./RAPID/TASK1/PROGMOD/Main.mod", "MODULE Second\n"}});
    ABB_backup backup(path.string(), "tar");
    std::vector<Visit> all;
    backup.walk_modules(collect(all));
    std::vector<Visit> single;
    backup.walk_member("RAPID/TASK1/PROGMOD/Main.mod", collect(single));
    // The name is stored twice, so the scan gives two visits. The second must equal what a read by
    // name returns, so that both ways settle the duplicate alike. The name is asked for without
    // the leading "./" it is stored with.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].head.module, "First");
    EXPECT_EQ(all[1], single[0]);
}

} // namespace
} // namespace ruvex

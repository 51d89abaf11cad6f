/*
 * Checks how the members of a robot backup are listed, read and split into decoded lines when the
 * backup is a ZIP, a TAR or a folder. The tests build a small backup with the fixtures, open it as
 * an ABB_backup or directly as a member_reader, and ask for names and then for the content behind
 * a name. Names must be passed in the form the listing uses, which differs between the kinds. The
 * last group runs the same line tests for the three kinds and also covers the code page, which
 * comes from a process-wide environment variable and must be reset afterwards.
 */
#include "backup/abb_backup.h"
#include "backup/member_reader.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "platform/testing.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using test::Entry;
using test::Kind;
using strings = std::vector<std::string>;

// The error tests expect messages to begin with this name, so it serves both as the file name on
// disk and as the display name of an archive in memory.
std::string backup_name(Kind kind)
{
    return kind == Kind::zip ? "R1.zip" : kind == Kind::tar ? "R1.tar" : "R1";
}

// A ZIP or TAR backup named `name` read from `bytes` in memory.
ABB_backup in_memory(const std::string& name, Kind kind, std::string bytes)
{
    return ABB_backup(name, test::kind_name(kind), archive_bytes{std::move(bytes)});
}

// A backup of `kind` holding system.xml and one member `Main.mod` with `bytes`:
// an archive in memory, a folder in `dir`.
ABB_backup backup_with_module(const test::TempDir& dir, Kind kind, const std::string& bytes)
{
    const std::vector<test::Module> modules = {{"Main.mod", bytes}};
    // Archives are built and opened without touching `dir`. A folder backup lives inside it, so
    // the caller has to keep the directory until the lines have been read.
    if (kind != Kind::folder)
        return in_memory(
            backup_name(kind), kind,
            test::archive_bytes(kind, test::backup_entries(kind, {}, test::module_members(kind, modules))));
    const fs::path path = test::make_backup(dir.path(), backup_name(kind), kind, {}, modules);
    return ABB_backup(path.string(), test::kind_name(kind));
}

// A folder listing joins its names with backslashes, whatever the platform, while the archives of
// the fixtures store forward slashes. Asking with the wrong separator would name a member that is
// not listed.
std::string module_member(Kind kind)
{
    return kind == Kind::folder ? "RAPID\\TASK1\\PROGMOD\\Main.mod" : "RAPID/TASK1/PROGMOD/Main.mod";
}

TEST(ListaPlikow, ZipKeepsNamesAsStoredAndDirectoryEntries)
{
    // The entries mix separators on purpose, and one name holds the single byte 0xE9, which is not
    // valid UTF-8. The listing has to give the names back byte for byte and in stored order, since
    // the same string is used to find the member again.
    ABB_backup backup = in_memory("R1.zip", Kind::zip,
                                  test::zip_bytes({{"system.xml", test::system_xml()},
                                                   {"RAPID/", "", true},
                                                   {"RAPID/TASK1/PROGMOD/", "", true},
                                                   {"RAPID\\TASK1\\PROGMOD\\Main.mod", "MODULE Main\n"},
                                                   {"caf\xE9.txt", "x"}}));
    const strings expected = {"system.xml", "RAPID/", "RAPID/TASK1/PROGMOD/", "RAPID\\TASK1\\PROGMOD\\Main.mod",
                              "caf\xE9.txt"};
    EXPECT_EQ(backup._lista_plikow, expected);
    EXPECT_EQ(backup.lista_plikow(), expected);
    EXPECT_EQ(backup.lista_lini_w_pliku("RAPID\\TASK1\\PROGMOD\\Main.mod"), strings{"MODULE Main\n"});
    // A directory entry is listed like a file, so reading it has to give no lines instead of an
    // error; code that walks the whole list depends on that.
    EXPECT_TRUE(backup.lista_lini_w_pliku("RAPID/TASK1/PROGMOD/").empty());
}

TEST(ListaPlikow, TarCutsDotSlashAndLeavesOutDirectories)
{
    // The entry "./" would become an empty name once its prefix is cut, and it is left out with
    // the other directories. The members are then read by their shortened names, so the reader has
    // to find "./RAPID/..." from "RAPID/...".
    ABB_backup backup = in_memory("R1.tar", Kind::tar,
                                  test::tar_bytes({{"./", "", true},
                                                   {"./system.xml", test::system_xml()},
                                                   {"./RAPID", "", true},
                                                   {"./RAPID/TASK1", "", true},
                                                   {"./RAPID/TASK1/PROGMOD/Main.mod", "MODULE Main\n"},
                                                   {"./RAPID/TASK1/SYSMOD/user.sys", "MODULE user\n"}}));
    EXPECT_EQ(backup._lista_plikow,
              (strings{"system.xml", "RAPID/TASK1/PROGMOD/Main.mod", "RAPID/TASK1/SYSMOD/user.sys"}));
    EXPECT_EQ(backup.lista_lini_w_pliku("RAPID/TASK1/PROGMOD/Main.mod"), strings{"MODULE Main\n"});
    EXPECT_EQ(backup.lista_lini_w_pliku("RAPID/TASK1/SYSMOD/user.sys"), strings{"MODULE user\n"});
}

TEST(ListaPlikow, FolderOwnFilesBeforeSubfoldersJoinedByBackslashes)
{
    test::TempDir dir;
    const fs::path root = dir / "R1";
    // The empty folder adds nothing to the list, because a folder backup lists files alone.
    // Together with the link made below, four names remain.
    test::make_folder(root, {{"system.xml", test::system_xml()},
                             {"RAPID/TASK1/PROGMOD/Main.mod", "MODULE Main\n"},
                             {"RAPID/TASK1/PROGMOD/old/Test.bak", "MODULE Test\n"},
                             {"RAPID/empty", "", true}});
    // Creating links can be refused, for example to an ordinary Windows account, so this is asked
    // before the first link is made and the test is skipped with the reason.
    if (const std::string why = test::links_unavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    // a link to a folder is not followed, a link to a file is a file
    fs::create_directory_symlink(root / "RAPID", root / "RAPID/TASK1/loop");
    fs::create_symlink(root / "system.xml", root / "RAPID/TASK1/PROGMOD/link.mod");
    ABB_backup backup(root.string(), "folder");

    const strings& list = backup._lista_plikow;
    // This has to stop the test when it fails, because the lines below index up to element 3 and
    // build a range from the iterators.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], "system.xml");
    // Directory iteration has no fixed order, so the two files of PROGMOD may come either way
    // round. What is fixed is that they stand before the file in the subfolder "old", which is
    // therefore checked at index 3.
    const strings progmod(list.begin() + 1, list.begin() + 3);
    EXPECT_TRUE((progmod == strings{"RAPID\\TASK1\\PROGMOD\\Main.mod", "RAPID\\TASK1\\PROGMOD\\link.mod"}) ||
                (progmod == strings{"RAPID\\TASK1\\PROGMOD\\link.mod", "RAPID\\TASK1\\PROGMOD\\Main.mod"}))
        << list[1] << ", " << list[2];
    EXPECT_EQ(list[3], "RAPID\\TASK1\\PROGMOD\\old\\Test.bak");
    EXPECT_EQ(backup.lista_lini_w_pliku("RAPID\\TASK1\\PROGMOD\\old\\Test.bak"), strings{"MODULE Test\n"});
}

// What orders two backups whose time stamps a copy made equal.
TEST(MemberTimes, NewestMemberTimeOfEachContainerKind)
{
    test::TempDir dir;
    // the test support stores every TAR member at this time
    const fs::path tar = test::make_backup(dir.path(), "R1.tar", Kind::tar, {}, {{"Main.mod", "MODULE Main\n"}});
    EXPECT_EQ(member_reader(tar.string(), "tar", "R1.tar").newest_member_time(), 1500000000);

    const fs::path folder = test::make_backup(dir.path(), "R1", Kind::folder, {}, {{"Main.mod", "MODULE Main\n"}});
    // The newer time goes to the deeply nested module, so a reader that looks at the top folder
    // alone would answer with the time of system.xml, a year too early.
    test::set_mtime(folder / "system.xml", 2019, 5, 1, 8, 0, 0);
    test::set_mtime(folder / "RAPID/TASK1/PROGMOD/Main.mod", 2020, 5, 1, 8, 0, 0);
    const member_reader reader(folder.string(), "folder", "R1");
    EXPECT_EQ(reader.newest_member_time(), platform::modification_time(folder / "RAPID/TASK1/PROGMOD/Main.mod"));
    // Proves that the two times really differ on this file system. If setting them had no effect,
    // the comparison above could pass with the wrong file.
    EXPECT_LT(*platform::modification_time(folder / "system.xml"), *reader.newest_member_time());
}

TEST(ListaPlikow, FolderSkipsUnreadableSubfolder)
{
    // Asked first because a process that may read everything would list the locked folder too, and
    // the expectation would fail for no fault of the reader.
    if (!platform::testing::permissions_refuse_access())
        GTEST_SKIP() << "permission bits do not refuse this process (root, or Windows)";
    test::TempDir dir;
    const fs::path root = dir / "R1";
    test::make_folder(root, {{"system.xml", test::system_xml()}, {"locked/secret.mod", "x"}, {"open/a.mod", "y"}});
    // The listing has to pass over this folder and go on to "open" without an error, so one locked
    // folder does not hide the rest of the backup.
    fs::permissions(root / "locked", fs::perms::none);
    ABB_backup backup(root.string(), "folder");
    EXPECT_EQ(backup._lista_plikow, (strings{"system.xml", "open\\a.mod"}));
}

TEST(ListaLiniWPliku, TarHardLinkReadsTheBytesOfTheLinkedMember)
{
    // The second list holds pairs of link name and target. B points to a module in the same
    // folder, C to a file in BACKINFO, so a link is followed across folders and its target need
    // not be a program module.
    ABB_backup backup =
        in_memory("R1.tar", Kind::tar,
                  test::tar_bytes({{"./system.xml", test::system_xml()},
                                   {"./BACKINFO/orig.mod", "MODULE Orig\nMoveL_CollReq 7,p1,v100,fine,t;\n"},
                                   {"./RAPID/TASK1/PROGMOD/A.mod", "MODULE A\nMoveL_CollReq 5,p1,v100,fine,t;\n"}},
                                  {{"./RAPID/TASK1/PROGMOD/B.mod", "./RAPID/TASK1/PROGMOD/A.mod"},
                                   {"./RAPID/TASK1/PROGMOD/C.mod", "./BACKINFO/orig.mod"}}));
    const struct {
        std::string member;
        strings lines;
    } cases[] = {
        {"RAPID/TASK1/PROGMOD/A.mod", {"MODULE A\n", "MoveL_CollReq 5,p1,v100,fine,t;\n"}},
        {"RAPID/TASK1/PROGMOD/B.mod", {"MODULE A\n", "MoveL_CollReq 5,p1,v100,fine,t;\n"}},
        {"RAPID/TASK1/PROGMOD/C.mod", {"MODULE Orig\n", "MoveL_CollReq 7,p1,v100,fine,t;\n"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backup.lista_lini_w_pliku(c.member), c.lines) << c.member;
    // the module scan, which keeps only PROGMOD members, sees the links' lines too
    std::vector<int> zones;
    // A and B give zone 5 each and C gives 7. The file in BACKINFO also holds the line with zone 7
    // but is not scanned under its own name, otherwise there would be a fourth entry.
    for (const rekord_antykolizji& r : backup.lista_antykolizji_w_robocie())
        zones.push_back(r.zone);
    EXPECT_EQ(zones, (std::vector<int>{5, 5, 7}));
}

TEST(ListaLiniWPliku, TarHardLinkToAMissingMemberIsAnError)
{
    // Opening the archive must succeed, as this stands outside the try block. The broken link is
    // reported when the member is read, so the other members stay usable.
    ABB_backup backup = in_memory("R1.tar", Kind::tar,
                                  test::tar_bytes({{"./system.xml", test::system_xml()}},
                                                  {{"./RAPID/TASK1/PROGMOD/B.mod", "./RAPID/TASK1/PROGMOD/Gone.mod"}}));
    try {
        backup.lista_lini_w_pliku("RAPID/TASK1/PROGMOD/B.mod");
        FAIL() << "no error";
    } catch (const Error& e) {
        // The message shows both names as stored, with their leading "./", although the member was
        // asked for without it.
        EXPECT_EQ(std::string(e.what()), "R1.tar: ./RAPID/TASK1/PROGMOD/B.mod: hard link to "
                                         "\"./RAPID/TASK1/PROGMOD/Gone.mod\", which is not in the archive");
    }
}

// Archives read from their bytes list and read as from their files; the
// archive is built on disk, read into memory and removed before the reader opens.
TEST(MemberReaderInMemory, ArchivesListAndReadFromTheirBytes)
{
    test::TempDir dir;
    const std::string module = "MODULE A\nMoveL_CollReq 5,p1,v100,fine,t;\n";
    const fs::path zip = dir / "R1.zip";
    test::make_zip(zip, {{"system.xml", test::system_xml()}, {"RAPID/", "", true}, {"RAPID/A.mod", module}});
    const fs::path tar = dir / "R1.tar";
    test::make_tar(tar, {{"./system.xml", test::system_xml()}, {"./RAPID/A.mod", module}},
                   {{"./RAPID/B.mod", "./RAPID/A.mod"}});
    // The last column is the name as stored in the archive, which for the TAR still has the "./"
    // that the member list cuts off. The ZIP keeps its directory entry in the list, while the TAR
    // adds its hard link B as a member.
    const struct {
        fs::path file;
        const char* kind;
        strings members;
        const char* system_xml;
    } cases[] = {
        {zip, "zip", {"system.xml", "RAPID/", "RAPID/A.mod"}, "system.xml"},
        {tar, "tar", {"system.xml", "RAPID/A.mod", "RAPID/B.mod"}, "./system.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The bytes have to be read before the file is removed. With the file gone, a reader that
        // still went to the disk would fail here.
        archive_bytes bytes{test::read_file(c.file)};
        fs::remove(c.file);
        const member_reader reader(std::move(bytes), c.kind, "R1", [](std::string_view) { return true; });
        EXPECT_EQ(reader.members(), c.members);
        EXPECT_EQ(reader.read_member("RAPID/A.mod"), module);
        // read_member takes a listed name and read_stored the name inside the archive. For the TAR
        // this means "RAPID/A.mod" above, but "./system.xml" here.
        EXPECT_EQ(reader.read_stored(c.system_xml), test::system_xml());
        if (std::string(c.kind) == "tar") {
            EXPECT_EQ(reader.read_member("RAPID/B.mod"), module);
        }
    }
}

TEST(MemberReaderInMemory, EmptyOrDamagedBytesAndFoldersAreErrors)
{
    // The text of 1024 characters fills two 512-byte TAR blocks, so the reader gets a full header
    // and has to refuse its content, not a short file.
    const struct {
        std::string bytes;
        const char* kind;
        const char* message; // the message, or how it begins
    } cases[] = {
        {"", "zip", "R1: empty file, not a ZIP archive"},
        {"", "tar", "R1: empty file, not a TAR archive"},
        {"PK no archive", "zip", "R1: not a readable ZIP archive: "}, // and libzip's words
        {std::string(1024, 'x'), "tar", "R1: not a readable TAR archive: "},
        {"x", "folder", "R1: no backup kind \"folder\" is read from memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // The temporary is never used: the constructor itself has to throw, so damaged bytes
            // are reported on opening and not at the first read.
            member_reader(archive_bytes{c.bytes}, c.kind, "R1");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Only as much of the message as the table gives is compared, because the library's
            // own words at the end may differ between its releases.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(c.message).size()), c.message) << e.what();
        }
    }
}

// An archive read from memory lists and reads exactly as the same file on disk.
TEST(ArchiveInMemory, ReadsAsTheFileOnDisk)
{
    // One module has CR LF line ends, the other plain LF and a code page byte, so a difference in
    // splitting or decoding between the two ways of opening would show.
    const std::vector<test::Module> modules = {{"Main.mod", "MODULE Main\r\nMoveL_CollReq 4,p1,v100,fine,t;\r\n"},
                                               {"Other.mod", "MODULE Other\n! caf\xE9\n"}};
    for (Kind kind : {Kind::zip, Kind::tar}) {
        SCOPED_TRACE(test::kind_name(kind));
        test::TempDir dir;
        const ABB_backup on_disk(test::make_backup(dir.path(), backup_name(kind), kind, {}, modules).string(),
                                 test::kind_name(kind));
        // Reads back the very file that make_backup has just written, so the two backups hold
        // identical bytes under the same name.
        ABB_backup in_mem = in_memory(backup_name(kind), kind, test::read_file(dir / backup_name(kind)));
        EXPECT_EQ(in_mem.entry_name(), on_disk.entry_name());
        EXPECT_EQ(in_mem._nazwa_robota, on_disk._nazwa_robota);
        EXPECT_EQ(in_mem._lista_plikow, on_disk._lista_plikow);
        EXPECT_EQ(in_mem.lista_plikow(), on_disk.lista_plikow());
        for (const std::string& member : on_disk._lista_plikow)
            EXPECT_EQ(in_mem.lista_lini_w_pliku(member), on_disk.lista_lini_w_pliku(member)) << member;
        // Main.mod has the single collision instruction and Other.mod has none, so one record
        // shows that the scan reaches modules held in memory.
        ASSERT_EQ(in_mem.lista_antykolizji_w_robocie().size(), 1u);
    }
}

// Two expectations are needed because line ends are handled differently: archive members keep them
// as stored, while files from a folder get each CR LF or lone CR turned into LF.
struct LinesCase {
    const char* what;
    std::string bytes;
    strings archive_lines;
    strings folder_lines;
};

class LinesTest : public ::testing::TestWithParam<Kind> {};

TEST_P(LinesTest, SplitsAndDecodesMemberLines)
{
    // "MODULE A\rPROC p()\rENDMODULE\n" is thus one line from an archive and three from a folder.
    // In the mixed row the bytes C3 A9 would be one UTF-8 letter, but the lone E9 further on is
    // not valid, so the whole text is read as code page 1252: C3 and A9 become two letters,
    // written C3 83 C2 A9 in UTF-8.
    const LinesCase cases[] = {
        {"LF", "MODULE A\nENDMODULE\n", {"MODULE A\n", "ENDMODULE\n"}, {"MODULE A\n", "ENDMODULE\n"}},
        {"CR LF", "MODULE A\r\nENDMODULE\r\n", {"MODULE A\r\n", "ENDMODULE\r\n"}, {"MODULE A\n", "ENDMODULE\n"}},
        {"lone CR",
         "MODULE A\rPROC p()\rENDMODULE\n",
         {"MODULE A\rPROC p()\rENDMODULE\n"},
         {"MODULE A\n", "PROC p()\n", "ENDMODULE\n"}},
        {"no final line end", "MODULE A\r\nENDMODULE", {"MODULE A\r\n", "ENDMODULE"}, {"MODULE A\n", "ENDMODULE"}},
        {"blank lines", "\n\r\n\n", {"\n", "\r\n", "\n"}, {"\n", "\n", "\n"}},
        {"empty", "", {}, {}},
        {"code page 1252", "! caf\xE9 \x80\n", {"! caf\xC3\xA9 \xE2\x82\xAC\n"}, {"! caf\xC3\xA9 \xE2\x82\xAC\n"}},
        // RobotWare 7 and today's editors: UTF-8, here with a byte-order mark
        // and a Korean comment ("용접 점 순서") holding 0x90, which code page
        // 1252 leaves undefined
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFMODULE GeneralModule(NOSTEPIN)\r\n  ! \xEC\x9A\xA9\xEC\xA0\x91 \xEC\xA0\x90 "
         "\xEC\x88\x9C\xEC\x84\x9C\r\n",
         {"MODULE GeneralModule(NOSTEPIN)\r\n",
          "  ! \xEC\x9A\xA9\xEC\xA0\x91 \xEC\xA0\x90 \xEC\x88\x9C\xEC\x84\x9C\r\n"},
         {"MODULE GeneralModule(NOSTEPIN)\n", "  ! \xEC\x9A\xA9\xEC\xA0\x91 \xEC\xA0\x90 \xEC\x88\x9C\xEC\x84\x9C\n"}},
        {"UTF-8 without a mark", "! spaw \xC4\x85\n", {"! spaw \xC4\x85\n"}, {"! spaw \xC4\x85\n"}},
        // the mark goes before code page text too, as a plan's does: it would hide the MODULE keyword
        {"a byte-order mark before code page 1252",
         "\xEF\xBB\xBFMODULE A\r\n! caf\xE9\r\n",
         {"MODULE A\r\n", "! caf\xC3\xA9\r\n"},
         {"MODULE A\n", "! caf\xC3\xA9\n"}},
        // one byte that is no UTF-8 makes the whole module code page text
        {"UTF-8 and code page 1252 mixed",
         "! \xC3\xA9\n! \xE9\n",
         {"! \xC3\x83\xC2\xA9\n", "! \xC3\xA9\n"},
         {"! \xC3\x83\xC2\xA9\n", "! \xC3\xA9\n"}},
    };
    const Kind kind = GetParam();
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each row, since the folder backup has the same name each time and
        // would meet the files of the row before.
        test::TempDir dir;
        ABB_backup backup = backup_with_module(dir, kind, c.bytes);
        EXPECT_EQ(backup.lista_lini_w_pliku(module_member(kind)),
                  kind == Kind::folder ? c.folder_lines : c.archive_lines);
    }
}

TEST_P(LinesTest, InvalidByteNamesBackupMemberAndLine)
{
    const Kind kind = GetParam();
    test::TempDir dir;
    ABB_backup backup = backup_with_module(dir, kind, "MODULE A\r\n\r\n  ! \x81\r\n");
    try {
        backup.lista_lini_w_pliku(module_member(kind));
        FAIL() << "no error";
    } catch (const Error& e) {
        const std::string message = e.what();
        // rfind with start position 0 gives 0 when the message begins with the text, which makes
        // it a prefix test that does not search further.
        EXPECT_EQ(message.rfind(backup_name(kind) + ": " + module_member(kind) + ":3: ", 0), 0u) << message;
        EXPECT_NE(message.find("0x81"), std::string::npos) << message;
    }
}

TEST_P(LinesTest, MissingMemberNamesBackupAndMember)
{
    const Kind kind = GetParam();
    test::TempDir dir;
    ABB_backup backup = backup_with_module(dir, kind, "MODULE A\n");
    try {
        // Forward slashes are used for the folder too. The message has to repeat the name as it
        // was asked for, and the reason after it is left open because it may differ between the
        // kinds.
        backup.lista_lini_w_pliku("RAPID/TASK1/PROGMOD/Gone.mod");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind(backup_name(kind) + ": RAPID/TASK1/PROGMOD/Gone.mod: ", 0), 0u)
            << e.what();
    }
}

TEST_P(LinesTest, CodePageFromEnvironment)
{
    const Kind kind = GetParam();
    test::TempDir dir;
    ABB_backup backup = backup_with_module(dir, kind, "! \xB9\xE6\n");
    // Set after the backup has been opened, so the test passes only if the code page is looked up
    // when lines are decoded. The bytes B9 and E6 are not valid UTF-8 and would give other
    // characters in code page 1252.
    platform::testing::set_environment("RUVEX_ANSI_CODEPAGE", "1250");
    const strings lines = backup.lista_lini_w_pliku(module_member(kind));
    // Reset before the checks, because the variable belongs to the whole process and would change
    // later tests. The last check shows that the default applies again at once, so the setting is
    // not remembered.
    platform::testing::unset_environment("RUVEX_ANSI_CODEPAGE");
    EXPECT_EQ(lines, strings{"! \xC4\x85\xC4\x87\n"}); // ą ć
    EXPECT_EQ(platform::ansi_codepage(), 1252);
}

// A setting that names no code page is named, not blamed on the first line
// that needs it; a UTF-8 module needs no code page at all.
TEST_P(LinesTest, WrongCodePageSettingIsNotBlamedOnALine)
{
    const Kind kind = GetParam();
    test::TempDir dir;
    ABB_backup cp1250 = backup_with_module(dir, kind, "MODULE A\n  ! spaw\xB9\n");
    // The second backup needs its own directory, as a folder backup would otherwise be written
    // over the first one under the same name.
    test::TempDir other;
    ABB_backup utf8 = backup_with_module(other, kind, "MODULE A\n  ! spaw\xC4\x85\n");
    platform::testing::set_environment("RUVEX_ANSI_CODEPAGE", "CP1250");
    // Stays empty if nothing is thrown, and the prefix check at the end then fails, so the try
    // block needs no failure of its own.
    std::string message;
    try {
        cp1250.lista_lini_w_pliku(module_member(kind));
    } catch (const Error& e) {
        message = e.what();
    }
    // Read while the wrong setting is still in force. Valid UTF-8 must be recognised before the
    // code page is asked for, otherwise this would throw as well.
    const strings lines = utf8.lista_lini_w_pliku(module_member(kind));
    platform::testing::unset_environment("RUVEX_ANSI_CODEPAGE");
    EXPECT_EQ(message.rfind("RUVEX_ANSI_CODEPAGE=CP1250: not a code page number", 0), 0u) << message;
    EXPECT_EQ(lines.size(), 2u);
}

// The lambda names the tests after the backup kind instead of numbering them. GoogleTest accepts
// letters, digits and underscores there and requires the names to be unique.
INSTANTIATE_TEST_SUITE_P(Kinds, LinesTest, ::testing::Values(Kind::zip, Kind::tar, Kind::folder),
                         [](const auto& param_info) { return std::string(test::kind_name(param_info.param)); });

} // namespace
} // namespace ruvex

/*
 * Checks how a folder is scanned for robot backups, how one backup is described from its
 * system.xml, and how the newest backup of a robot is flagged. The tests write real ZIP, TAR and
 * folder backups to a temporary folder, run ABB_backups or ABB_backup on them and compare the
 * records. A scan gives the whole list or throws: a broken entry, a missing folder or a requested
 * stop ends it. mark_newest is tested on made-up records as well, because the creation times of
 * files on disk cannot be chosen here.
 */
#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ruvex {
namespace {

namespace fs = std::filesystem;
using test::Kind;
using test::SystemDesc;

// Sorted, so that a comparison does not depend on the order in which the scan lists the entries.
// Duplicates stay, which DiscoveryRules needs for the archive that is listed twice.
std::vector<std::string> names_of(const std::vector<rekord_backupu>& list)
{
    std::vector<std::string> names;
    for (const rekord_backupu& r : list)
        names.push_back(r.entry_name + "|" + r.container);
    std::sort(names.begin(), names.end());
    return names;
}

// Expects the scan of `dir` to fail with a message that begins with `prefix`
// and holds `detail`.
void expect_scan_error(const test::TempDir& dir, const std::string& prefix, const std::string& detail = "")
{
    try {
        ABB_backups scan(dir.str());
        ADD_FAILURE() << "no error, " << scan._lista_backupow.size() << " entries";
    } catch (const Error& e) {
        const std::string message = e.what();
        // With a start of 0, rfind can match at the very beginning and nowhere else, so 0 means
        // the message begins with the prefix and anything else is npos.
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        // An empty detail is found in any message, so the default argument turns this check off.
        EXPECT_NE(message.find(detail), std::string::npos) << message;
    }
}

TEST(Scan, EmptyFolderOrNoBackupsGivesEmptyList)
{
    test::TempDir dir;
    EXPECT_TRUE(ABB_backups(dir.str())._lista_backupow.empty());
    test::write_file(dir / "notes.txt", "hello");
    // A name that merely starts with system.xml does not make its folder a backup, nor is a folder
    // without any files an error.
    test::write_file(dir / "sub/system.xml.bak", "x");
    fs::create_directory(dir / "plain");
    EXPECT_TRUE(ABB_backups(dir.str())._lista_backupow.empty());
}

TEST(Scan, FindsEveryKindWithItsDescriptionAndStamp)
{
    test::TempDir dir;
    SystemDesc r2;
    r2.robot = "R2";
    // The default description has software options. Emptying them here shows that a backup without
    // options gives an empty list and does not fail.
    r2.software = {};
    test::make_backup(dir.path(), "R1.zip", Kind::zip, {});
    test::make_backup(dir.path(), "R2.tar", Kind::tar, r2);
    test::make_backup(dir.path(), "R3", Kind::folder, {.robot = "R3"});
    ABB_backups scan(dir.str());
    ASSERT_EQ(scan._lista_backupow.size(), 3u);
    EXPECT_EQ(scan.lista_backupow(), scan._lista_backupow);
    for (const rekord_backupu& r : scan._lista_backupow) {
        SCOPED_TRACE(r.entry_name);
        // The three backups name three different robots, so each one is the newest of its own
        // robot.
        EXPECT_TRUE(r.newest);
        EXPECT_EQ(r.numer_seryjny, std::optional<std::string>("1234-5678"));
        // All three descriptions keep the default version entry, so the path ends in R1 for R2 and
        // R3 too. It is read from the file and not built from the robot's name.
        EXPECT_EQ(r.wersja_oprogramowania, (system_version{"C:/Systems/R1", "RobotWare", "6.08.01"}));
        EXPECT_EQ(r.hardware_options, std::vector<std::string>{"IRB 6700"});
        // archives are stamped by their own file, a folder by its system.xml
        const fs::path stamped = r.container == "folder" ? dir / r.entry_name / "system.xml" : dir / r.entry_name;
        EXPECT_EQ(r.time, platform::creation_time(stamped));
        if (r.entry_name == "R1.zip") {
            EXPECT_EQ(r.container, "zip");
            EXPECT_EQ(r.nazwa_robota, std::optional<std::string>("R1"));
            EXPECT_EQ(r.software_options, (std::vector<std::string>{"Spot Servo", "Collision Avoidance"}));
        } else if (r.entry_name == "R2.tar") {
            EXPECT_EQ(r.container, "tar");
            EXPECT_EQ(r.nazwa_robota, std::optional<std::string>("R2"));
            EXPECT_TRUE(r.software_options.empty());
        } else {
            EXPECT_EQ(r.entry_name, "R3");
            EXPECT_EQ(r.container, "folder");
            EXPECT_EQ(r.nazwa_robota, std::optional<std::string>("R3"));
        }
    }
}

TEST(Scan, DiscoveryRules)
{
    test::TempDir dir;
    const std::string xml = test::system_xml();
    // Extensions match in any case. A ZIP must hold system.xml at its root and a TAR must hold it
    // as ./system.xml, so nested.zip, bare.tar and deep.tar are passed over without an error. A
    // folder is taken as a folder even when its name ends in .zip, and subfolders are not
    // searched, which leaves outer out.
    test::make_zip(dir / "ROBOT1.ZIP", {{"system.xml", xml}});
    test::make_tar(dir / "ROBOT2.Tar", {{"./system.xml", xml}});
    test::make_zip(dir / "nested.zip", {{"backup/system.xml", xml}});
    test::make_tar(dir / "bare.tar", {{"system.xml", xml}});
    test::make_tar(dir / "deep.tar", {{"./R1/system.xml", xml}});
    test::make_folder(dir / "folder.zip", {{"system.xml", xml}});
    test::make_folder(dir / "outer", {{"inner/system.xml", xml}});
    // Both members match when case is ignored, and the archive is listed once for each of them.
    test::make_zip(dir / "both.zip", {{"SYSTEM.XML", xml}, {"system.xml", xml}});
    test::write_file(dir / "system.xml.zip.txt", "not an archive");
    ABB_backups scan(dir.str());
    EXPECT_EQ(names_of(scan._lista_backupow),
              (std::vector<std::string>{"ROBOT1.ZIP|zip", "ROBOT2.Tar|tar", "both.zip|zip", "both.zip|zip",
                                        "folder.zip|folder"}));
    std::vector<rekord_backupu> both;
    for (const rekord_backupu& r : scan._lista_backupow)
        if (r.entry_name == "both.zip")
            both.push_back(r);
    ASSERT_EQ(both.size(), 2u);
    // The two records are equal in every compared field, so a caller cannot tell them apart by
    // value.
    EXPECT_EQ(both[0], both[1]);
}

TEST(Scan, ProgressIsToldBeforeEachEntryAndCanStopTheScan)
{
    test::TempDir dir;
    test::make_backup(dir.path(), "R1.zip", Kind::zip, {});
    test::make_backup(dir.path(), "R2.zip", Kind::zip, {});
    test::write_file(dir / "other.txt", "x");
    std::vector<std::string> told;
    // Collects the calls as text, for example "0/3 " followed by the entry's name. The index
    // counts from 0, and the count takes in every entry of the folder, so other.txt is told
    // although it is no backup.
    const auto tell = [&told](std::size_t index, std::size_t count, const std::string& entry) {
        told.push_back(std::to_string(index) + "/" + std::to_string(count) + " " + entry);
    };
    const ABB_backups scan(dir.str(), {tell, {}});
    ASSERT_EQ(told.size(), 3u);
    // Four characters hold index, slash, count and blank as long as both numbers have one digit.
    // The name is left out because the order of the entries is not part of this test.
    for (std::size_t i = 0; i < told.size(); ++i)
        EXPECT_EQ(told[i].substr(0, 4), std::to_string(i) + "/3 ");
    EXPECT_EQ(scan._lista_backupow.size(), 2u);

    // asked before each entry: a stop after the first entry ends the scan at the second
    told.clear();
    // The stop condition reads the same list that tell fills. That is why the list is cleared
    // first: with the three old lines still in it, the scan would be stopped at once. The stop is
    // thrown as work_cancelled, and the third entry is not told.
    EXPECT_THROW(ABB_backups(dir.str(), {tell, [&told] { return told.size() >= 2; }}), work_cancelled);
    EXPECT_EQ(told.size(), 2u);
}

TEST(Scan, MissingFolderIsAnErrorNamingIt)
{
    test::TempDir dir;
    const std::string missing = (dir / "nowhere").string();
    try {
        ABB_backups scan(missing);
        FAIL() << "no error";
    } catch (const Error& e) {
        // The whole path is the prefix here, while errors about a single entry start with the
        // entry's name alone.
        EXPECT_EQ(std::string(e.what()).rfind(missing + ": ", 0), 0u) << e.what();
    }
}

// Builds a gzip-compressed TAR with one member in memory. The content has to fit into the 64 KiB
// buffer along with the TAR padding.
std::string gzip_tar(const std::string& member, const std::string& content)
{
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_add_filter_gzip(a);
    std::string out(64 * 1024, '\0');
    std::size_t used = 0;
    // libarchive writes through this pointer until the archive is closed, so the string must not
    // be resized or moved before that.
    archive_write_open_memory(a, out.data(), out.size(), &used);
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, member.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size belongs to the header, so it has to be set before the header is written.
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
    // Closing flushes the compressed data and the end of the archive. The byte count in used is
    // final only after this, so the string is cut to length afterwards.
    archive_write_close(a);
    archive_write_free(a);
    out.resize(used);
    return out;
}

// The children are put directly under the root without blanks between them, so a case decides
// exactly what stands at each position.
std::string xml_with_root(const std::string& children)
{
    return "<?xml version=\"1.0\"?>\n<system>" + children + "</system>\n";
}

// One broken entry: make writes it at the given path, and detail is a piece of text that the error
// must contain after the entry's name.
struct FailureCase {
    const char* what;
    std::string entry;
    std::function<void(const fs::path&)> make;
    std::string detail;
};

TEST(Scan, FailuresEndTheScanNamingTheEntry)
{
    const std::string five = "<a>R1</a><b>1</b><c><v version=\"6\"/></c><d/><e/>";
    // An entry that looks like a backup but cannot be read is an error, not something to pass
    // over. A ZIP holding only System.xml is found with case ignored, yet reading asks for the
    // exact name and fails. A gzip-compressed TAR is refused under the .tar extension even though
    // its content would be a good backup.
    const FailureCase cases[] = {
        {"corrupt ZIP", "bad.zip", [](const fs::path& p) { test::write_file(p, "PK\x03\x04 this is no zip"); }, "ZIP"},
        {"empty ZIP", "empty.zip", [](const fs::path& p) { test::write_file(p, ""); }, "empty"},
        {"empty TAR", "empty.tar", [](const fs::path& p) { test::write_file(p, ""); }, "empty"},
        {"gzip under .tar", "packed.tar",
         [](const fs::path& p) { test::write_file(p, gzip_tar("./system.xml", test::system_xml())); }, "TAR"},
        {"ZIP with System.xml only", "case.zip",
         [](const fs::path& p) {
             test::make_zip(p, {{"System.xml", test::system_xml()}});
         },
         "system.xml"},
        {"TAR with ./SYSTEM.XML only", "case.tar",
         [](const fs::path& p) {
             test::make_tar(p, {{"./SYSTEM.XML", test::system_xml()}});
         },
         "./system.xml"},
        {"malformed XML", "broken.zip",
         [](const fs::path& p) {
             test::make_zip(p, {{"system.xml", "<system><name>R1</system>"}});
         },
         "offset"},
        {"too few root children", "short",
         [](const fs::path& p) {
             // The third child has a child of its own, so the number of root children, four
             // instead of five, is the one thing wrong.
             test::make_folder(p, {{"system.xml", xml_with_root("<a>R1</a><b>1</b><c><v/></c><d/>")}});
         },
         "4 child elements"},
        {"third child without child", "noversion.tar",
         [](const fs::path& p) {
             // Five root children pass the count, and the third holds text but no element, so the
             // failure comes from the missing version entry.
             test::make_tar(p, {{"./system.xml", xml_with_root("<a>R1</a><b>1</b><c>text</c><d/><e/>")}});
         },
         "third root child"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // A good backup stands beside the broken one to show that the scan does not return a
        // partial list.
        test::make_backup(dir.path(), "good.zip", Kind::zip, {});
        c.make(dir / c.entry);
        expect_scan_error(dir, c.entry + ": ", c.detail);
    }
}

TEST(Backup, WrongKindFails)
{
    test::TempDir dir;
    const fs::path path = test::make_backup(dir.path(), "R1.zip", Kind::zip, {});
    try {
        ABB_backup backup(path.string(), "rar");
        FAIL() << "no error";
    } catch (const Error& e) {
        // The kind is taken from the argument and not from the file, so a proper ZIP fails as
        // well. The message has the file name without its folder.
        EXPECT_EQ(std::string(e.what()), "R1.zip: unknown backup kind \"rar\"");
    }
}

TEST(Backup, SystemDescriptionByPosition)
{
    struct DescCase {
        const char* what;
        std::string xml;
        optional_text robot;
        optional_text serial;
        system_version version;
        std::vector<std::string> software;
        std::vector<std::string> hardware;
    };
    // The root's children are read by position, whatever their names: robot, serial number,
    // versions, software, hardware. Anything after the fifth is ignored, and of the versions the
    // first child alone counts, so version 7 in the first case is not seen. Line breaks between
    // elements are not children. Text ends at the first child element, so " R1 <b/>tail" gives "
    // R1 " with its blanks, and an empty element gives no value, not an empty string.
    const DescCase cases[] = {
        {"options without descr are skipped, empty descr kept",
         xml_with_root("<n>R1</n><s>42</s><v><x path=\"p\" name=\"RW\" version=\"6.1\"/><y version=\"7\"/></v>"
                       "<sw><o descr=\"A\"/><o/><o descr=\"B\"/></sw><hw><o descr=\"\"/></hw><extra/>"),
         "R1",
         "42",
         {"p", "RW", "6.1"},
         {"A", "B"},
         {""}},
        {"empty elements and missing attributes give no value",
         xml_with_root("<n/><s></s><v><x version=\"6.1\"/></v><sw/><hw/>"),
         std::nullopt,
         std::nullopt,
         {std::nullopt, std::nullopt, "6.1"},
         {},
         {}},
        {"pretty-printed with CR LF",
         "<?xml version=\"1.0\"?>\r\n<system>\r\n  <name>R1</name>\r\n  <serial>42</serial>\r\n"
         "  <versions>\r\n    <v path=\"p\" name=\"RW\" version=\"6.1\"/>\r\n  </versions>\r\n"
         "  <software>\r\n    <o descr=\"A\"/>\r\n  </software>\r\n  <hardware>\r\n  </hardware>\r\n"
         "</system>\r\n",
         "R1",
         "42",
         {"p", "RW", "6.1"},
         {"A"},
         {}},
        {"text is what stands before the first child, untrimmed",
         xml_with_root("<n> R1 <b/>tail</n><s><![CDATA[4&2]]></s><v><x/></v><sw/><hw/>"),
         " R1 ",
         "4&2",
         {std::nullopt, std::nullopt, std::nullopt},
         {},
         {}},
    };
    for (const DescCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        test::make_folder(dir / "R1", {{"system.xml", c.xml}});
        ABB_backup backup((dir / "R1").string(), "folder");
        EXPECT_EQ(backup._nazwa_robota, c.robot);
        EXPECT_EQ(backup._numer_seryjny, c.serial);
        EXPECT_EQ(backup._wersja_oprogramowania, c.version);
        EXPECT_EQ(backup._zainstalowane_opcje_software, c.software);
        EXPECT_EQ(backup._zainstalowane_opcje_hardware, c.hardware);
        EXPECT_EQ(backup.nazwa_robota(), c.robot);
    }
}

TEST(MarkNewest, LatestOfEachRobotKeepsTheFlag)
{
    struct NewestCase {
        const char* what;
        std::vector<rekord_backupu> entries;
        std::vector<bool> flags;
    };
    // Stamps compare from the year down to the second, so 1 June beats 30 May although its day is
    // smaller. Equal stamps both keep the flag. Names are compared with case: r1 from 2019 is a
    // robot apart from R1 and stays flagged. An empty name is not the same as no name, so the
    // entry from 2000 is the newest of its own group.
    const NewestCase cases[] = {
        {"one second apart",
         {test::listed_backup("a", "R1", {2024, 5, 1, 10, 0, 0}),
          test::listed_backup("b", "R1", {2024, 5, 1, 10, 0, 1})},
         {false, true}},
        {"later by month, earlier by day",
         {test::listed_backup("a", "R1", {2024, 6, 1, 0, 0, 0}),
          test::listed_backup("b", "R1", {2024, 5, 30, 23, 59, 59})},
         {true, false}},
        {"equal stamps both newest",
         {test::listed_backup("a", "R1", {2024, 5, 1, 10, 0, 0}),
          test::listed_backup("b", "R1", {2024, 5, 1, 10, 0, 0}),
          test::listed_backup("c", "R1", {2023, 1, 1, 0, 0, 0})},
         {true, true, false}},
        {"robots flagged independently",
         {test::listed_backup("a", "R1", {2024, 1, 1, 0, 0, 0}), test::listed_backup("b", "R2", {2020, 1, 1, 0, 0, 0}),
          test::listed_backup("c", "R1", {2023, 1, 1, 0, 0, 0}), test::listed_backup("d", "r1", {2019, 1, 1, 0, 0, 0})},
         {true, true, false, true}},
        {"entries without robot name count as one robot",
         {test::listed_backup("a", std::nullopt, {2024, 1, 1, 0, 0, 0}),
          test::listed_backup("b", std::nullopt, {2024, 1, 2, 0, 0, 0}),
          test::listed_backup("c", "", {2000, 1, 1, 0, 0, 0})},
         {false, true, true}},
    };
    for (const NewestCase& c : cases) {
        SCOPED_TRACE(c.what);
        // mark_newest changes the list in place and the cases are const, so it works on a copy.
        std::vector<rekord_backupu> list = c.entries;
        mark_newest(list);
        std::vector<bool> flags;
        for (const rekord_backupu& r : list)
            flags.push_back(r.newest);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(Scan, EntriesWithoutRobotNameAreOneRobotOnDisk)
{
    test::TempDir dir;
    SystemDesc anonymous;
    anonymous.robot = std::nullopt;
    test::make_backup(dir.path(), "A.zip", Kind::zip, anonymous);
    test::make_backup(dir.path(), "B", Kind::folder, anonymous);
    ABB_backups scan(dir.str());
    ASSERT_EQ(scan._lista_backupow.size(), 2u);
    for (const rekord_backupu& r : scan._lista_backupow) {
        EXPECT_FALSE(r.nazwa_robota.has_value());
        // exactly the later (or both when equal) keeps the flag
        const auto& other = scan._lista_backupow[&r == &scan._lista_backupow[0] ? 1 : 0];
        // The files are made one right after the other, so their stamps may be equal or in either
        // order. The expectation is therefore worked out from the stamps found. The loop must run
        // by reference, because the other entry is picked by comparing addresses.
        EXPECT_EQ(r.newest, !(r.time < other.time));
    }
}

} // namespace
} // namespace ruvex

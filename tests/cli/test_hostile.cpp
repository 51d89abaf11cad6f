// Damaged and hostile backups, language files and output paths, driven
// through the batch command: each ends with a clear message naming the file
// (or is listed as it should be) and leaves every file on disk as it was.

#include "backup/abb_backup.h"
#include "cli/cli.h"
#include "lang/language.h"
#include "platform/error.h"
#include "platform/testing.h"
#include "support/fixtures.h"
#include "support/xlsx_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ruvex;
using namespace ruvex::test;

namespace {

// The trailing slash lets a file name be appended directly. Archive members are named with these
// forward slashes, and messages about ZIP and TAR backups repeat them, while the messages expected
// for folder backups write the same path with backslashes.
const std::string progmod = "RAPID/TASK1/PROGMOD/";

// The collision report wants robot names of the line's naming scheme.
const std::string robot = "ZA0712_05R03";

// Starts from the fixture's default description and sets the robot name alone. It returns a fresh
// value each time, so a case can change the serial, the options or the name without touching
// another case.
SystemDesc line_robot()
{
    SystemDesc desc;
    desc.robot = robot;
    return desc;
}

// A backup holding only the given system.xml bytes.
void backup_with_system_xml(const fs::path& dir, const std::string& name, Kind kind, const std::string& xml)
{
    switch (kind) {
    case Kind::zip: make_zip(dir / name, {{"system.xml", xml}}); break;
    // TAR members carry a leading "./" here while ZIP and folder entries do not, so reading
    // system.xml is tried with both spellings.
    case Kind::tar: make_tar(dir / name, {{"./system.xml", xml}}); break;
    case Kind::folder: make_folder(dir / name, {{"system.xml", xml}}); break;
    }
}

// Every entry below `root`, links not followed: files by content, links by
// target, folders by name alone.
std::map<std::string, std::string> snapshot(const fs::path& root)
{
    // An absent root gives an empty map, the same as an empty folder. The check uses
    // symlink_status, so a root that is a dangling link still counts as present.
    std::map<std::string, std::string> out;
    if (!fs::exists(fs::symlink_status(root)))
        return out;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        // The link test has to come first, because is_directory and is_regular_file follow links:
        // a link to a folder would otherwise be recorded as "folder" and a change of its target
        // would go unnoticed.
        if (it->is_symlink())
            out[rel] = "link -> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = "folder";
        else if (!it->is_regular_file())
            out[rel] = "special file"; // reading a FIFO would wait for a writer
        else
            out[rel] = read_file(it->path());
    }
    return out;
}

// A snapshot that also sees into the folders a case locked: their rights are
// given back for the look and taken away again after it.
std::map<std::string, std::string> snapshot_through_locks(const fs::path& root)
{
    // Remembers each folder whose rights were changed together with its former rights, in the
    // order visited, so a parent always stands before the folders inside it.
    std::vector<std::pair<fs::path, fs::perms>> locked;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_directory() || it->is_symlink())
            continue;
        const fs::perms rights = it->status().permissions();
        // Asks for all three owner bits. A folder with mode 0500 gives 0500 & 0700 = 0500, which
        // is not 0700, so it is recorded just like one with no rights at all.
        if ((rights & fs::perms::owner_all) != fs::perms::owner_all) {
            locked.emplace_back(it->path(), rights);
            // The rights are added before the loop advances, because the increment is what opens
            // the folder and steps into it. Added any later, the contents of a locked folder would
            // be skipped.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
        }
    }
    auto out = snapshot(root);
    // Walks backwards so that inner folders are locked again before the folders around them. Once
    // an outer folder has lost its search right, the path to an inner one can no longer be reached
    // to change it.
    for (auto it = locked.rbegin(); it != locked.rend(); ++it)
        fs::permissions(it->first, it->second);
    return out;
}

// What one command run leaves behind: its exit status and the two texts it wrote, kept apart
// because the tests expect results in one and messages in the other.
struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Calls the command line's entry function inside the test process with string streams in place of
// the console. The run therefore shares the process's working directory, which is why the tests
// set up a ScopedWorkdir first.
CommandResult run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = run_cli(args, out, err);
    return {status, out.str(), err.str()};
}

// A ZIP whose members are stored, not deflated, so their bytes can be found
// and damaged in the file.
void make_stored_zip(const fs::path& file, const std::vector<Entry>& entries)
{
    int err = 0;
    zip_t* za = zip_open(file.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The ASSERT macros of GoogleTest return from the enclosing function without a value, so a
    // helper that uses them has to return void.
    ASSERT_NE(za, nullptr);
    for (const Entry& e : entries) {
        // The last argument 0 leaves the buffer in the caller's hands: libzip neither copies nor
        // frees it and reads it when the archive is closed. The entries must therefore live until
        // zip_close below has returned.
        zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << zip_strerror(za);
        // Without this call libzip picks deflate by default, and a later search for the module's
        // plain text in the file would find nothing.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The archive is written to disk at this point, not when the entries are added, so an error
    // while writing shows up here.
    ASSERT_EQ(zip_close(za), 0);
}

// Replaces the first occurrence of `from` in the file by `to` (same length).
void patch(const fs::path& file, const std::string& from, const std::string& to)
{
    // Equal lengths keep the offsets and sizes in the archive correct. The checksum stored for the
    // member then no longer matches its data, and that is the one thing damaged.
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = read_file(file);
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    write_file(file, bytes);
}

// Writes the value with its lowest byte first, as ZIP headers store numbers: 0xFFFFFF00 becomes
// the bytes 00 FF FF FF. The four bytes must already exist in the string, since they are
// overwritten and not appended.
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Sets the uncompressed size of every entry, in the local headers and the
// central directory, to a few gigabytes.
void declare_huge_sizes(const fs::path& file)
{
    // Both copies of the size are changed, so the two headers agree with each other. The field
    // lies 22 bytes into a local header and 24 bytes into a directory entry, counted from the
    // signature. The value is 4294967040, just below 0xFFFFFFFF, which in a ZIP would mean that
    // the real size stands in a ZIP64 field.
    std::string bytes = read_file(file);
    for (std::size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4)
        put_le32(bytes, at + 22, 0xFFFFFF00u);
    for (std::size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4)
        put_le32(bytes, at + 24, 0xFFFFFF00u);
    write_file(file, bytes);
}

// Sets the uncompressed size that the central directory declares for the
// entry `name`, leaving its local header alone (libzip trusts the directory).
void declare_size_in_directory(const fs::path& file, const std::string& name, std::uint32_t size)
{
    std::string bytes = read_file(file);
    // The name begins 46 bytes into a directory entry, after its fixed part. The comparison covers
    // the length of the given name, so an entry whose longer name starts with it would be changed
    // too.
    for (std::size_t at = 0; (at = bytes.find("PK\x01\x02", at)) != std::string::npos; at += 4)
        if (bytes.compare(at + 46, name.size(), name) == 0)
            put_le32(bytes, at + 24, size);
    write_file(file, bytes);
}

// An otherwise good TAR backup, compressed with libarchive's filter.
void make_filtered_tar(const fs::path& file, int (*add_filter)(archive*))
{
    // The filter is passed as a function, such as archive_write_add_filter_gzip, and has to be
    // added before the archive is opened for writing. The cases give the result a plain .tar name,
    // so name and content disagree.
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    ASSERT_EQ(add_filter(a), ARCHIVE_OK) << archive_error_string(a);
    ASSERT_EQ(archive_write_open_filename(a, file.string().c_str()), ARCHIVE_OK);
    const std::vector<Entry> entries = {{"./system.xml", system_xml(line_robot())},
                                        {"./" + progmod + "Main.mod", "MODULE Main\nMoveL_CollReq 1,p,v,z,t;\n"}};
    for (const Entry& e : entries) {
        archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, e.name.c_str());
        archive_entry_set_filetype(ae, AE_IFREG);
        archive_entry_set_perm(ae, 0644);
        // A TAR header stands before the data and holds the member's size, so the size must be set
        // before archive_write_header is called.
        archive_entry_set_size(ae, static_cast<la_int64_t>(e.content.size()));
        archive_write_header(a, ae);
        archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(ae);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// A small valid module with one collision instruction, for zone 1, on its second line. Many cases
// share it, and some tests rely on both numbers: messages end in "Main.mod:2" and the zones read
// back are 1.
const Module collision_module{"Main.mod", "MODULE Main\n  MoveL_CollReq 1,p1,v100,fine,t1;\nENDMODULE\n"};

// A TAR backup whose module Big.mod is a sparse file of `size` bytes: a
// dozen bytes of data, the rest a hole, the whole archive a few kilobytes.
void make_sparse_tar(const fs::path& file, la_int64_t size)
{
    archive* a = archive_write_new();
    // The pax format is chosen because it can record the map of data and holes of a sparse file,
    // which plain ustar headers cannot.
    archive_write_set_format_pax(a);
    ASSERT_EQ(archive_write_open_filename(a, file.string().c_str()), ARCHIVE_OK);
    auto add = [&](const std::string& name, const std::string& data, la_int64_t declared) {
        archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, name.c_str());
        archive_entry_set_filetype(ae, AE_IFREG);
        archive_entry_set_perm(ae, 0644);
        archive_entry_set_size(ae, declared);
        // Real files are declared with their own size and get no map. For Big.mod the declared
        // size is larger than its 12 bytes of data, so the map states one data block from 0 to 12
        // and leaves the rest up to the declared size as a hole.
        if (declared != static_cast<la_int64_t>(data.size()))
            archive_entry_sparse_add_entry(ae, 0, static_cast<la_int64_t>(data.size()));
        archive_write_header(a, ae);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(ae);
    };
    const std::string xml = system_xml(line_robot());
    add("./system.xml", xml, static_cast<la_int64_t>(xml.size()));
    add("./" + progmod + "Main.mod", collision_module.text, static_cast<la_int64_t>(collision_module.text.size()));
    add("./" + progmod + "Big.mod", "MODULE Big\n\n", size);
    archive_write_close(a);
    archive_write_free(a);
}

// Builds a system.xml whose serial number refers to nested entities. lol0 is three characters and
// each of the nine levels above repeats the one below ten times, so lol9 expanded would be 3 x
// 10^9 characters. The case that uses it expects the listing to show the reference "&lol9;" as it
// stands.
std::string entity_bomb()
{
    std::string dtd = "<!DOCTYPE system [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&lol" + std::to_string(i - 1) + ";";
        dtd += "\">\n";
    }
    dtd += "]>\n";
    SystemDesc desc = line_robot();
    desc.serial = "&lol9;";
    std::string xml = system_xml(desc);
    // the fixture escapes "&"; the bomb needs the bare reference
    xml.replace(xml.find("&amp;lol9;"), 10, "&lol9;");
    // A document type declaration has to stand after the XML declaration and before the root
    // element, so the text is cut in front of the root and the declaration put between the two
    // parts.
    const std::size_t root = xml.find("<system");
    return xml.substr(0, root) + dtd + xml.substr(root);
}

// One row of the table below. It is an aggregate, filled by position, so the order of the members
// matters. The members with default values may be left off the end of a row, but a row that needs
// a later one has to fill those before it with false or {}.
struct HostileCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    // builds the backups into the folder; returns nothing, asserts on its own
    std::function<void(const fs::path& folder)> build;
    // "list", "robot-info", "collisions", "spots" or "audit"
    const char* command;
    // The exit status expected. It also steers the other checks: a status other than 0 demands a
    // one-line message and no workbook, while 0 demands exactly one workbook, except for "list".
    int status;
    // all of these stand in the error output (or, with status 0, in the list)
    std::vector<std::string> expected;
    // Set where the case depends on permission bits refusing access. They do not stop root, so
    // such a case is skipped when the process is not held back by them.
    bool needs_non_root = false;
    // changes the working directory (language file, pictures) before the run
    std::function<void(const fs::path& workdir)> prepare_workdir = {};
    // the -o target when it is not a fresh file of its own folder
    std::function<fs::path(const fs::path& folder, const fs::path& workdir)> target = {};
    // with status 0: what the written workbook must hold
    std::function<void(const Xlsx& book)> check_workbook = {};
};

// A module with one spot whose target is declared with this value.
Module spot_module(const std::string& value, const std::string& instruction_tail = "")
{
    return {"Spots.mod", "MODULE Spots\nCONST robtarget spt117_A:=" + value +
                             ";\n  PROC Weld1()\n    SpotL spt117_A, gun1, 117, 2, vmax, tGun1;" + instruction_tail +
                             "\n  ENDPROC\nENDMODULE\n"};
}

// Takes the coordinate as text so that a case controls its exact digits. The text around it is 88
// characters long, so a coordinate of 40,001 digits gives a value of 40,089 characters, the number
// one of the cases expects in the message.
std::string robtarget_at(const std::string& x)
{
    return "[[" + x + ",-525.98,1126],[0.6,-0.3,-0.6,0.3],[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]]";
}

void make_fifo(const fs::path& path)
{
    // Clears the name first, as some cases put the FIFO where a data file already stands. For a
    // path that does not exist remove does nothing.
    fs::remove(path);
    // Where the system cannot make a FIFO the reason is thrown, and the test body turns it into a
    // skip instead of a failure.
    if (const std::string why = platform::testing::make_fifo(path); !why.empty())
        throw fixture_unavailable(why);
}

// Heading text 20 ("Robot") in every language, with the characters given.
void language_with_heading(const fs::path& workdir, const std::string& text)
{
    // Each tag is searched from the position of the index attribute, so the first one after it
    // belongs to the wanted entry. The text goes in behind the tag, which is four characters long,
    // and since this is after the index the saved position stays valid for the next language.
    std::string xml = read_file(workdir / "language.xml");
    const std::size_t entry = xml.find("index=\"20\"");
    ASSERT_NE(entry, std::string::npos);
    for (const char* code : {"<pl>", "<en>", "<de>"}) {
        const std::size_t at = xml.find(code, entry);
        ASSERT_NE(at, std::string::npos);
        xml.insert(at + 4, text);
    }
    write_file(workdir / "language.xml", xml);
}

// Each row builds its damaged input in a lambda that runs inside the test, so nothing is put on
// disk while the table itself is made. When a row is added, its expected texts should be those
// parts of the message that name the backup and the cause.
std::vector<HostileCase> hostile_cases()
{
    return {
        {"TruncatedZip",
         [](const fs::path& d) {
             const fs::path f = make_backup(d, "R1.zip", Kind::zip, line_robot(), {collision_module});
             const std::string bytes = read_file(f);
             // A ZIP is opened through the directory and the end record at the back of the file.
             // Keeping the first half leaves a proper beginning but cuts that end off.
             write_file(f, bytes.substr(0, bytes.size() / 2));
         },
         "list",
         1,
         {"R1.zip"}},
        {"ZipWithBadCrcInAModule",
         [](const fs::path& d) {
             make_stored_zip(d / "R1.zip", {{"system.xml", system_xml(line_robot())},
                                            {progmod + "Main.mod", "MODULE Main\nMoveL_CollReq 1,p,v,z,t;\n"}});
             // Changes the zone number in the stored data from 1 to 7. The instruction would still
             // parse, so the checksum is the only sign of damage, and the message has to name the
             // member as well as the archive.
             patch(d / "R1.zip", "MoveL_CollReq 1", "MoveL_CollReq 7");
         },
         "collisions",
         1,
         {"R1.zip", progmod + "Main.mod"}},
        {"ZipMemberDeclaringAHugeSize",
         [](const fs::path& d) {
             make_stored_zip(d / "R1.zip",
                             {{"system.xml", system_xml(line_robot())}, {progmod + "Main.mod", "MODULE Main\n"}});
             // The sizes of both members are raised, and the message expected is the one for
             // system.xml, so the run has to stop there before it comes to the module. The number
             // in it, 4294967040, is the declared value 0xFFFFFF00.
             declare_huge_sizes(d / "R1.zip");
         },
         "collisions",
         1,
         {"R1.zip: system.xml: too large (4294967040 bytes; members over 64 MB are refused)"}},
        {"TarWithASparseFourGigabyteModule",
         [](const fs::path& d) { make_sparse_tar(d / "R1.tar", 4ll << 30); },
         "collisions",
         1,
         {"R1.tar: ./" + progmod + "Big.mod: too large (4294967296 bytes; members over 64 MB are refused)"}},
        {"FolderModuleOverTheLimit",
         [](const fs::path& d) {
             const fs::path b = make_backup(d, "R1", Kind::folder, line_robot(), {collision_module});
             // a sparse file: its size costs no disk and no memory
             write_file(b / "RAPID/TASK1/PROGMOD/Big.mod", "MODULE Big\n");
             // One byte more than 64 MB: 64 x 1,048,576 + 1 = 67,108,865, the number expected in
             // the message. This pins the limit from above.
             fs::resize_file(b / "RAPID/TASK1/PROGMOD/Big.mod", (64u << 20) + 1);
         },
         "collisions",
         1,
         {"R1: RAPID\\TASK1\\PROGMOD\\Big.mod: too large (67108865 bytes"}},
        {"GzipUnderTar",
         [](const fs::path& d) { make_filtered_tar(d / "R1.tar", archive_write_add_filter_gzip); },
         "list",
         1,
         {"R1.tar"}},
        {"Bzip2UnderTar",
         [](const fs::path& d) { make_filtered_tar(d / "R1.tar", archive_write_add_filter_bzip2); },
         "list",
         1,
         {"R1.tar"}},
        {"EmptyZip", [](const fs::path& d) { write_file(d / "R1.zip", ""); }, "list", 1, {"R1.zip", "empty"}},
        {"EmptyTar", [](const fs::path& d) { write_file(d / "R1.tar", ""); }, "list", 1, {"R1.tar", "empty"}},
        {"TarWithATruncatedMember",
         [](const fs::path& d) {
             const fs::path f = make_backup(d, "R1.tar", Kind::tar, line_robot(),
                                            {{"Main.mod", "MODULE Main\n" + std::string(5000, ' ') + "\n"}});
             const std::string bytes = read_file(f);
             // into the module's data, which follows system.xml
             write_file(f, bytes.substr(0, bytes.find("MODULE Main") + 1000));
         },
         "list",
         1,
         {"R1.tar"}},
        {"SystemXmlWithAnEntityBomb",
         [](const fs::path& d) { backup_with_system_xml(d, "R1.zip", Kind::zip, entity_bomb()); },
         "list",
         0,
         {"R1.zip", "\t" + robot + "\t", "&lol9;"}},
        {"SystemXmlWithTooFewChildren",
         [](const fs::path& d) { backup_with_system_xml(d, "R1", Kind::folder, "<System><a>R1</a><b>1</b></System>"); },
         "list",
         1,
         {"R1: system.xml", "2 child elements"}},
        {"SystemXmlWithADtd",
         [](const fs::path& d) {
             std::string xml = system_xml(line_robot());
             // The declaration points to a file outside the backup. The declaration itself is no
             // reason to refuse the backup, so the listing must still succeed and show the robot's
             // name.
             xml.insert(xml.find("<system"), "<!DOCTYPE system SYSTEM \"file:///etc/passwd\">\n");
             backup_with_system_xml(d, "R1.tar", Kind::tar, xml);
         },
         "list",
         0,
         {"R1.tar", "\t" + robot + "\t"}},
        {"SystemXmlWithNonUtf8Bytes",
         [](const fs::path& d) {
             SystemDesc desc = line_robot();
             // None of the bytes 0xFF, 0xFE and 0x80 is valid UTF-8 in this place. The message is
             // expected to give the first of them with its offset.
             desc.serial = "12\xFF\xFE-\x80";
             make_backup(d, "R1.zip", Kind::zip, desc);
         },
         "robot-info",
         1,
         {"R1.zip: system.xml: byte 0xFF at offset"}},
        {"SystemXmlThatIsMalformed",
         [](const fs::path& d) { backup_with_system_xml(d, "R1.zip", Kind::zip, "<System><a>"); },
         "list",
         1,
         {"R1.zip: system.xml: malformed XML"}},
        {"ModuleWithInvalidCodePageBytes",
         [](const fs::path& d) {
             make_backup(d, "R1.zip", Kind::zip, line_robot(), {{"Main.mod", "MODULE Main\n! \x81\x8D\nENDMODULE\n"}});
         },
         "collisions",
         1,
         {"R1.zip: " + progmod + "Main.mod:2:"}},
        {"RobotNameThatDoesNotFitTheCollisionNameFields",
         [](const fs::path& d) {
             make_backup(d, "R1.zip", Kind::zip, line_robot(), {collision_module});
             // the same robot name as a second backup would show it; only the entry tells them apart
             SystemDesc dashed = line_robot();
             // The fifth character is a dash where the naming scheme wants a digit. R1.zip in the
             // same folder is good, so this also shows that one unusable name ends the whole run
             // with status 1.
             dashed.robot = "ZA07-2_05R03";
             make_backup(d, "R2.tar", Kind::tar, dashed, {collision_module});
         },
         "collisions",
         1,
         {"R2.tar: " + progmod + "Main.mod:2: robot \"ZA07-2_05R03\"", "character 5 \"-\" is not a decimal digit"}},
        {"ModuleWithA20MbSingleLine",
         [](const fs::path& d) {
             // About 21 million characters without a line break, below the 64 MB limit for a
             // member. The run has to succeed and finish within the time limit set in the test
             // body.
             make_backup(d, "R1", Kind::folder, line_robot(), {{"Main.mod", "! " + std::string(20u << 20, 'x')}});
         },
         "collisions",
         0,
         {}},
        {"ModuleWithNulBytesIsSkippedAndReported",
         [](const fs::path& d) {
             // The length is given because a string made from the bare literal would end at the
             // first NUL. "MODULE" is 6 characters and 4 bytes follow, hence 10. The good module
             // beside it keeps the report going while Enc.mod is only mentioned.
             make_backup(d, "R1.tar", Kind::tar, line_robot(),
                         {collision_module, {"Enc.mod", std::string("MODULE\0\0\x01\x02", 10)}});
         },
         "collisions",
         0,
         {"skipped binary module", "Enc.mod"}},
        {"FolderBackupWithALinkLoop",
         [](const fs::path& d) {
             const fs::path b = make_backup(d, "R1", Kind::folder, line_robot(), {collision_module});
             // The relative link leads to the folder above PROGMOD and the next one, an absolute
             // link, to the backup's own root. A scan that followed them blindly would go round
             // without end. Where links cannot be made, the exception thrown here leads to a skip.
             fs::create_directory_symlink("..", b / "RAPID/TASK1/PROGMOD/loop");
             fs::create_directory_symlink(b, b / "RAPID/self");
         },
         "collisions",
         0,
         {}},
        {"FolderBackupWithAnUnreadableSubfolder",
         [](const fs::path& d) {
             const fs::path b = make_backup(d, "R1", Kind::folder, line_robot(), {collision_module});
             fs::create_directories(b / "RAPID/TASK1/PROGMOD/locked");
             write_file(b / "RAPID/TASK1/PROGMOD/locked/Hidden.mod", "MODULE Hidden\n");
             // The rights are taken away last, because the file inside could not be written
             // afterwards. The test gives them back before it compares and cleans up.
             fs::permissions(b / "RAPID/TASK1/PROGMOD/locked", fs::perms::none);
         },
         "collisions",
         0,
         {},
         true},
        // The workbook is checked by a strict XML parser whenever one is written.
        {"ArchiveNameWithAByteThatIsNoUtf8",
         [](const fs::path& d) { make_backup(d, "R1_\xFF.zip", Kind::zip, line_robot(), {collision_module}); },
         "robot-info",
         0,
         {},
         false,
         {},
         {},
         [](const Xlsx& book) {
             // decoded in the code page, as the modules are: 0xFF is y with diaeresis
             EXPECT_TRUE(book.sheet("All robots").cell("H4").is_text("R1_\xC3\xBF.zip"));
         }},
        {"SystemXmlWithNonCharacters",
         [](const fs::path& d) {
             SystemDesc desc = line_robot();
             // These bytes are valid UTF-8 for U+FFFE and U+FFFF, two code points that XML 1.0
             // does not allow. The workbook must carry them in the form _xFFFE_ and _xFFFF_ or a
             // strict parser would reject the sheet.
             desc.serial = "12\xEF\xBF\xBE-\xEF\xBF\xBF";
             make_backup(d, "R1.zip", Kind::zip, desc);
         },
         "robot-info",
         0,
         {},
         false,
         {},
         {},
         [](const Xlsx& book) { EXPECT_TRUE(book.sheet("All robots").cell("C4").is_text("12_xFFFE_-_xFFFF_")); }},
        {"LanguageFileWithANonCharacter",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot(), {collision_module}); },
         "robot-info",
         0,
         {},
         false,
         [](const fs::path& w) { language_with_heading(w, "\xEF\xBF\xBF"); }},
        {"ControlCharactersInASpotInstruction",
         [](const fs::path& d) {
             // Besides two control characters the tail holds the literal text _x0041_, which a
             // spreadsheet would read as an escaped "A". Its first underscore must therefore be
             // escaped as _x005F_, giving _x005F_x0041_, so that it comes back as it was typed.
             make_backup(d, "R1.zip", Kind::zip, line_robot(),
                         {spot_module(robtarget_at("1"), " ! \x01 \x1B[2J _x0041_")});
         },
         "spots",
         0,
         {},
         false,
         {},
         {},
         [](const Xlsx& book) {
             const auto comments = book.sheet("GPS Spot").comments();
             ASSERT_EQ(comments.count("I3"), 1u);
             EXPECT_NE(comments.at("I3").text.find("! _x0001_ _x001B_[2J _x005F_x0041_"), std::string::npos)
                 << comments.at("I3").text;
         }},
        {"LargestDoubleAsACoordinate",
         [](const fs::path& d) {
             // The largest finite double. If writing it rounded the last digits upwards, reading
             // it back would give infinity, so the number in the workbook has to be exact.
             make_backup(d, "R1.zip", Kind::zip, line_robot(), {spot_module(robtarget_at("1.7976931348623157e308"))});
         },
         "spots",
         0,
         {},
         false,
         {},
         {},
         [](const Xlsx& book) {
             const Sheet s = book.sheet("GPS Spot");
             EXPECT_TRUE(s.cell("B3").is_number(1.7976931348623157e308)) << s.cell("B3").number.value_or(0);
         }},
        {"CoordinateThatNeedsSeventeenDigits",
         [](const fs::path& d) {
             // This is the double next to 0.3. Written with 15 significant digits it would turn
             // into 0.3, so comparing the exact value shows that 17 digits reach the workbook.
             make_backup(d, "R1.zip", Kind::zip, line_robot(), {spot_module(robtarget_at("0.30000000000000004"))});
         },
         "spots",
         0,
         {},
         false,
         {},
         {},
         [](const Xlsx& book) { EXPECT_TRUE(book.sheet("GPS Spot").cell("B3").is_number(0.30000000000000004)); }},
        {"TwentyThousandSoftwareOptions",
         [](const fs::path& d) {
             SystemDesc desc = line_robot();
             // Drops the fixture's own options so that their number depends on the loop alone. A
             // worksheet ends at 16,384 columns, so 20,000 options cannot each have one.
             desc.software.clear();
             for (int i = 0; i < 20000; ++i)
                 desc.software.push_back("opt" + std::to_string(i));
             make_backup(d, "R1.zip", Kind::zip, desc);
         },
         "robot-info",
         1,
         {"R1.zip: system.xml: its options bring the option columns to 20001", "16,384 columns"}},
        {"RobtargetValueLongerThanASpotMayTake",
         [](const fs::path& d) {
             // a thousand spots would each copy it
             make_backup(d, "R1.zip", Kind::zip, line_robot(),
                         {spot_module(robtarget_at("1" + std::string(40000, '0')))});
         },
         "spots",
         1,
         {"R1.zip: " + progmod + "Spots.mod:2: the value of robtarget \"spt117_A\" has 40089 characters"}},
        {"SpotInstructionLongerThanACommentHolds",
         [](const fs::path& d) {
             // The instruction itself is 42 characters without its indentation and the tail adds
             // 40,003, which makes the 40,045 in the expected message.
             make_backup(d, "R1.zip", Kind::zip, line_robot(),
                         {spot_module(robtarget_at("1"), " ! " + std::string(40000, 'x'))});
         },
         "spots",
         1,
         {"R1.zip: " + progmod + "Spots.mod:4: comment on I3: 40045 characters, more than a cell holds (32,767)"}},
        {"AuditCycleLongerThanACellHolds",
         [](const fs::path& d) {
             // one robot's chain through 5,000 zones, closed by another: its cycle text passes a cell
             std::vector<std::string> chain{"PROC main()"};
             // For k from 1 to 4,999 the robot requests zone k + 1 while it still holds zone k,
             // and then clears both. This gives the steps 1 to 2, 2 to 3 and so on up to 5,000.
             // The second robot requests 1 while holding 5,000, which closes the ring, so the
             // cycle runs through all 5,000 zones.
             for (int k = 1; k < 5000; ++k)
                 for (const std::string& l : {"req " + std::to_string(k), "req " + std::to_string(k + 1),
                                              "clr " + std::to_string(k) + "," + std::to_string(k + 1)})
                     chain.push_back(l);
             chain.push_back("ENDPROC");
             make_backup(d, "R1.zip", Kind::zip, line_robot(), {{"Prog.mod", zone_module(chain)}});
             SystemDesc other = line_robot();
             other.robot = "ZA0712_05R04";
             make_backup(d, "R2.zip", Kind::zip, other,
                         {{"Prog.mod", zone_module({"PROC main()", "req 5000", "req 1", "clr 1,5000", "ENDPROC"})}});
         },
         "audit",
         1,
         {"R1.zip: " + progmod + "Prog.mod:4: text in C4: ", "more than a cell holds (32,767)"}},
        {"FifoAsAModuleOfAFolderBackup",
         [](const fs::path& d) {
             const fs::path b = make_backup(d, "R1", Kind::folder, line_robot(), {collision_module});
             make_fifo(b / "RAPID/TASK1/PROGMOD/Pipe.mod");
         },
         "collisions",
         1,
         {"R1: RAPID\\TASK1\\PROGMOD\\Pipe.mod: not a regular file"}},
        {"ControlCharactersInAMemberNameAreEscaped",
         [](const fs::path& d) {
             // The member's name holds a terminal control sequence, ESC to BEL. The module gives
             // "nZone" where the others have a zone number, so that the run fails and has to print
             // the name, with both control characters written out as \x1B and \x07.
             make_backup(d, "R1.zip", Kind::zip, line_robot(),
                         {{"\x1B]0;owned\x07.mod", "MODULE M\n  MoveL_CollReq nZone,p,v,z,t;\nENDMODULE\n"}});
         },
         "collisions",
         1,
         {"R1.zip: " + progmod + "\\x1B]0;owned\\x07.mod:2"}},
        // Data files that are no regular files are refused, not waited for.
        {"FolderAsLanguageFile",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot(), {collision_module}); },
         "robot-info",
         1,
         {"language.xml: not a regular file"},
         false,
         [](const fs::path& w) {
             // The data file has to go first, since a folder cannot be created under a name that a
             // file holds.
             fs::remove(w / "language.xml");
             fs::create_directory(w / "language.xml");
         }},
        {"FifoAsLanguageFile",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot(), {collision_module}); },
         "collisions",
         1,
         {"language.xml: not a regular file"},
         false,
         [](const fs::path& w) { make_fifo(w / "language.xml"); }},
        {"FifoAsThePicture",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot(), {collision_module}); },
         "spots",
         1,
         {"vantrel_full_dark_logo_small.png: not a regular file"},
         false,
         [](const fs::path& w) { make_fifo(w / "vantrel_full_dark_logo_small.png"); }},
        // Targets that must not be replaced by a workbook.
        {"TargetIsABackupOfTheFolder",
         [](const fs::path& d) { make_backup(d, "ZA0712_05R01_Backup_20240605.zip", Kind::zip, line_robot()); },
         "robot-info",
         1,
         {"ZA0712_05R01_Backup_20240605.zip: is a backup of the listed folder"},
         false,
         {},
         [](const fs::path& folder, const fs::path&) { return folder / "ZA0712_05R01_Backup_20240605.zip"; }},
        {"TargetInsideAFolderBackup",
         [](const fs::path& d) { make_backup(d, "R1", Kind::folder, line_robot()); },
         "robot-info",
         1,
         {"is a backup of the listed folder"},
         false,
         {},
         [](const fs::path& folder, const fs::path&) { return folder / "R1" / "report.xlsx"; }},
        {"TargetIsTheLanguageFile",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot()); },
         "robot-info",
         1,
         {"is the data file language.xml"},
         false,
         {},
         [](const fs::path&, const fs::path& w) { return w / "language.xml"; }},
        {"TargetIsAPictureUnderAnotherName",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot()); },
         "robot-info",
         1,
         {"is the data file vantrel_icon.ico"},
         false,
         [](const fs::path& w) { fs::create_hard_link(w / "vantrel_icon.ico", w / "icon.xlsx"); },
         [](const fs::path&, const fs::path& w) { return w / "icon.xlsx"; }},
        {"TargetIsAFifo",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot()); },
         "robot-info",
         1,
         {"pipe.xlsx: not a regular file"},
         false,
         [](const fs::path& w) { make_fifo(w / "pipe.xlsx"); },
         [](const fs::path&, const fs::path& w) { return w / "pipe.xlsx"; }},
        {"TargetIsADocumentThatIsNoWorkbook",
         [](const fs::path& d) { make_backup(d, "R1.zip", Kind::zip, line_robot()); },
         "robot-info",
         1,
         {"notes.txt: exists and is not a workbook; give --force to replace it"},
         false,
         [](const fs::path& w) { write_file(w / "notes.txt", "minutes of the line meeting\n"); },
         [](const fs::path&, const fs::path& w) { return w / "notes.txt"; }},
    };
}

// Needs no shared set-up: everything a case works on is made in the test body, so a case leaves
// nothing behind for the next.
class Hostile : public ::testing::TestWithParam<HostileCase> {};

// Builds the case's input, takes snapshots of the input and working folders, runs the command once
// and then checks status, messages, unchanged files and the output folder. The snapshots have to
// be taken after all preparation and before the run, or the preparation itself would count as a
// change.
TEST_P(Hostile, EndsClearlyAndChangesNothing)
{
    const HostileCase& c = GetParam();
    if (c.needs_non_root && !platform::testing::permissions_refuse_access())
        GTEST_SKIP() << "permission bits do not refuse this process (root, or Windows)";
    ScopedWorkdir workdir;
    TempDir dir;
    const fs::path folder = dir / "backups";
    // A folder of its own for the workbook, so that whatever is found in it after the run was
    // written by the run.
    const fs::path out_dir = dir / "out";
    fs::create_directories(folder);
    fs::create_directories(out_dir);
    try {
        c.build(folder);
        if (c.prepare_workdir)
            c.prepare_workdir(workdir.path());
    } catch (const fixture_unavailable& e) {
        GTEST_SKIP() << e.what();
    } catch (const fs::filesystem_error&) {
        // An error while building the input is excused only if links cannot be made here, which
        // some cases need. Otherwise it is thrown on, so that a broken fixture fails instead of
        // being skipped.
        if (const std::string why = links_unavailable(dir.path()); !why.empty())
            GTEST_SKIP() << why;
        throw;
    }
    const auto folder_before = snapshot_through_locks(folder);
    const auto workdir_before = snapshot(workdir.path());

    const std::string command = c.command;
    // The cases that name their own target all expect status 1. A successful run is checked
    // against report.xlsx in the output folder, so a new case that should succeed has to leave the
    // target unset.
    const fs::path workbook = c.target ? c.target(folder, workdir.path()) : out_dir / "report.xlsx";
    // a run that waits on a FIFO ends the test instead of hanging it
    platform::testing::end_process_after(60);
    std::vector<std::string> args = {command, folder.string()};
    if (command != "list")
        args.insert(args.end(), {"-o", workbook.string(), "--all"});
    const CommandResult r = run(args);
    platform::testing::end_process_after(0);

    EXPECT_EQ(r.status, c.status) << r.err;
    // The listing goes to the standard output. Everything else that is expected, including the
    // notice of a skipped module in a successful run, belongs in the error output.
    const std::string& where = c.status == 0 && command == "list" ? r.out : r.err;
    for (const std::string& part : c.expected)
        EXPECT_NE(where.find(part), std::string::npos) << "\"" << part << "\" not in: " << where.substr(0, 2000);
    if (c.status != 0) {
        // The first line break must be the last character, so a message that runs over two lines
        // fails.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // Guards against a message that repeats its input: several cases hold lines, names or values
    // of tens of thousands of characters that must not end up on the console.
    EXPECT_LT(r.out.size() + r.err.size(), 4096u) << "output stays small";
    // The cast is needed because char may be signed. A byte such as 0xC3 would then be negative,
    // count as smaller than 0x20 and fail the check although it is part of ordinary UTF-8 text.
    for (const char ch : r.err)
        EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << "control character in: " << r.err;

    // permissions back first, so the snapshot and the clean-up can read again
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied);
         it != fs::recursive_directory_iterator(); ++it)
        if (it->is_directory() && !it->is_symlink())
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add);
    // Both snapshots show the contents of locked folders: the first opened them for the look, and
    // here the rights have just been given back. They can therefore be compared directly.
    EXPECT_EQ(snapshot(folder), folder_before);
    EXPECT_EQ(snapshot(workdir.path()), workdir_before);
    const auto written = snapshot(out_dir);
    if (c.status == 0 && command != "list") {
        // Exactly one file also means that no temporary file stayed beside the workbook.
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written.begin()->first, "report.xlsx");
        std::optional<Xlsx> book;
        ASSERT_NO_THROW(book.emplace(workbook)); // every XML part passes a strict parser
        if (c.check_workbook)
            c.check_workbook(*book);
    } else {
        EXPECT_TRUE(written.empty()) << written.begin()->first;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, ::testing::ValuesIn(hostile_cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& param_info) { return param_info.param.name; });

// Found by fuzzing: the member's declared size was reserved up front, so a
// damaged directory entry asked for gigabytes before a byte was read. The
// child runs with little address space, which only a plain build can do.
TEST(HostileZip, DeclaredSizeReservesNoMemory)
{
    TempDir dir;
    make_stored_zip(dir / "R1.zip",
                    {{"system.xml", system_xml(line_robot())}, {progmod + "Main.mod", "MODULE Main\n"}});
    // Only the module's directory entry is changed, to 0xFA000000 or 4,194,304,000 bytes. The
    // entry for system.xml keeps its true size, so the backup can be opened and the module is the
    // member put to the test.
    declare_size_in_directory(dir / "R1.zip", progmod + "Main.mod", 0xFA000000u);
    const std::optional<int> status = platform::testing::run_in_child(
        [&] {
            // An Error is as good an end as a successful read, so both return 0. Another kind of
            // exception, such as std::bad_alloc, is not caught here and so does not count as a
            // clean end.
            try {
                ABB_backup backup((dir / "R1.zip").string(), "zip");
                backup.lista_lini_w_pliku(progmod + "Main.mod");
            } catch (const Error&) {
            }
            return 0;
        },
        std::size_t{512} << 20);
    if (!status)
        GTEST_SKIP() << "needs a child process with little address space, which cannot be forked here";
    EXPECT_EQ(*status, 0);
}

// Allocation failure is not left as a bare "std::bad_alloc": the scans and the
// reports run each backup under reading_backup, which names it.
TEST(HostileMemory, AllocationFailureNamesTheBackup)
{
    try {
        // The callable throws straight away, so the test needs no real shortage of memory. Its
        // return type is written out because a body that only throws would otherwise be taken as
        // returning void.
        reading_backup("R1.zip", []() -> int { throw std::bad_alloc(); });
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "R1.zip: out of memory while reading the backup");
    }
}

TEST(HostileOutput, WorkbookInAFolderThatDoesNotExist)
{
    ScopedWorkdir workdir;
    TempDir dir;
    make_backup(dir.path(), "R1.zip", Kind::zip, line_robot(), {collision_module});
    const auto before = snapshot(dir.path());
    for (const char* command : {"robot-info", "collisions", "spots"}) {
        // Two levels of the path do not exist. The run must neither create them nor leave one of
        // them behind, and the message has to repeat the target as it was given.
        const fs::path target = dir / "missing" / "sub" / "report.xlsx";
        const CommandResult r = run({command, dir.str(), "-o", target.string(), "--all"});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_NE(r.err.find(target.string()), std::string::npos) << command << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir / "missing")) << command;
        EXPECT_EQ(snapshot(dir.path()), before) << command;
    }
}

// A name or a path the system refuses is named as such, before the report is
// built (the finished workbook would otherwise fail at its final rename).
TEST(HostileOutput, NamesAndPathsTooLongForTheSystemSaySo)
{
    ScopedWorkdir workdir;
    TempDir dir;
    fs::create_directories(dir / "line");
    make_backup(dir / "line", "R1.zip", Kind::zip, line_robot(), {collision_module});
    const auto before = snapshot(dir.path());
    // 24 parts of 200 characters and a slash make 4,824 characters. Each part stays below the
    // usual limit of 255 for one name, so on Linux it is the limit of 4,096 for the whole path
    // that is passed.
    std::string deep;
    for (int i = 0; i < 24; ++i)
        deep += std::string(200, 'd') + "/";
    const struct {
        const char* what;
        fs::path target;
        std::vector<std::string> reasons; // one of them, as the system words it
    } cases[] = {
        {"a file name of 300 bytes",
         dir / (std::string(295, 'n') + ".xlsx"),
         {"its name is too long for the system", "the system refuses this file name"}},
        {"a path of 4,800 bytes",
         dir / deep / "report.xlsx",
         {"its path is too long for the system", "its folder does not exist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* command : {"collisions", "changes"}) {
            const CommandResult r = run({command, (dir / "line").string(), "-o", c.target.string(), "--all"});
            EXPECT_EQ(r.status, 1) << command;
            // Searching backwards from position 0 can match only at the very start, so this checks
            // that the message begins with the program's name and the target.
            EXPECT_EQ(r.err.rfind("ruvex: " + c.target.string() + ": ", 0), 0u) << r.err;
            EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const std::string& reason) {
                return r.err.find(reason) != std::string::npos;
            })) << r.err;
            EXPECT_EQ(snapshot(dir.path()), before) << command;
        }
    }
    // on this system the file name's own limit is named as such
    if (platform::testing::keeps_posix_modes()) {
        const CommandResult r = run({"spots", (dir / "line").string(), "-o", cases[0].target.string(), "--all"});
        EXPECT_NE(r.err.find("its name is too long for the system"), std::string::npos) << r.err;
        const CommandResult deep_run = run({"spots", (dir / "line").string(), "-o", cases[1].target.string()});
        EXPECT_NE(deep_run.err.find("its path is too long for the system"), std::string::npos) << deep_run.err;
    }
}

// A file system too full for the new workbook: the report fails and the old
// workbook stays, with nothing left beside it.
TEST(HostileOutput, FullFileSystemKeepsTheOldWorkbook)
{
    ScopedWorkdir workdir;
    TempDir dir;
    fs::create_directories(dir / "line");
    make_backup(dir / "line", "R1.zip", Kind::zip, line_robot(), {collision_module});
    const fs::path mount_point = dir / "small";
    fs::create_directories(mount_point);
    if (const std::string why = platform::testing::mount_small_filesystem(mount_point, 256 * 1024); !why.empty())
        GTEST_SKIP() << why;
    // Unmounts when the test ends in any way, including a failed ASSERT, which returns early. It
    // is declared after the TempDir and so destroyed before it, which means the folder is no
    // longer a mount point when it is removed.
    struct unmount_guard {
        fs::path at;
        ~unmount_guard() { platform::testing::unmount_filesystem(at); }
    } guard{mount_point};
    const fs::path target = mount_point / "report.xlsx";
    ASSERT_EQ(run({"robot-info", (dir / "line").string(), "-o", target.string(), "--all"}).status, 0);
    const std::string old_bytes = read_file(target);
    {
        std::ofstream filler(mount_point / "filler", std::ios::binary);
        // Fills the file system except for 2,048 bytes, too little for the new workbook. The block
        // around it closes the stream, so the data is written out before the second run starts.
        const std::string fill(fs::space(mount_point).available - 2048, 'x');
        filler.write(fill.data(), static_cast<std::streamsize>(fill.size()));
    }
    const CommandResult r = run({"robot-info", (dir / "line").string(), "-o", target.string(), "--all"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(target.string()), std::string::npos) << r.err;
    EXPECT_EQ(read_file(target), old_bytes);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mount_point))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The old workbook and the filler are all that may be left. A half-written temporary file
    // would appear as a third name.
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "report.xlsx"}));
}

TEST(HostileOutput, ReplacedWorkbookKeepsItsModeAndLongNamesWork)
{
    ScopedWorkdir workdir;
    TempDir dir;
    fs::create_directories(dir / "line");
    make_backup(dir / "line", "R1.zip", Kind::zip, line_robot(), {collision_module});
    // a name of 250 bytes: the temporary file beside it must not pass 255
    const fs::path target = dir / (std::string(245, 'w') + ".xlsx");
    const std::vector<std::string> args = {"collisions", (dir / "line").string(), "-o", target.string(), "--all"};
    // The text behind << is evaluated only if the check fails, so in the normal case the command
    // runs once here.
    ASSERT_EQ(run(args).status, 0) << run(args).err;
    // Mode 0640 is set by hand so that it can be told from the mode a newly created file would
    // usually get. The second run must carry it over to the workbook that takes the old one's
    // place.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const CommandResult r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    if (platform::testing::keeps_posix_modes()) {
        EXPECT_EQ(fs::status(target).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // The two entries are the folder "line" and the workbook, so neither of the two runs left a
    // temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST(HostileOutput, ForceReplacesADocumentThatIsNoWorkbook)
{
    ScopedWorkdir workdir;
    TempDir dir;
    fs::create_directories(dir / "line");
    make_backup(dir / "line", "R1.zip", Kind::zip, line_robot(), {collision_module});
    const fs::path target = dir / "notes.txt";
    write_file(target, "minutes\n");
    const CommandResult r = run({"robot-info", (dir / "line").string(), "-o", target.string(), "--all", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Opening the file as a workbook shows that it was really replaced, although its name still
    // ends in .txt.
    EXPECT_NO_THROW(Xlsx{target});
    // a backup stays refused with --force
    const fs::path backup = dir / "line" / "R1.zip";
    const std::string bytes = read_file(backup);
    EXPECT_EQ(run({"robot-info", (dir / "line").string(), "-o", backup.string(), "--all", "--force"}).status, 1);
    EXPECT_EQ(read_file(backup), bytes);
}

// The language file when the rewrite cannot go through: the old file stays
// whole and no temporary file is left beside it.
class HostileLanguage : public ::testing::Test {
protected:
    // Asks for a change of the active language that must fail, then checks the file's bytes, the
    // folder and a fresh read. The folder must hold language.xml and nothing else, since one entry
    // is expected at the end. The caller makes the rewrite impossible beforehand.
    void expect_old_file_survives(const fs::path& folder)
    {
        const fs::path file = folder / "language.xml";
        const std::string old_bytes = read_file(file);
        language table(file.string());
        const std::string before = table.aktywny_jezyk();
        // Picks a language other than the active one, so that the call asks for a real change and
        // has to write the file.
        const std::string wanted = before == "pl" ? "de" : "pl";
        try {
            table.aktywny_jezyk(wanted);
            ADD_FAILURE() << "the rewrite went through";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(read_file(file), old_bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        // A new object reads the file from disk again. The old one might hold the wanted language
        // in memory and would prove nothing about the file.
        EXPECT_EQ(language(file.string()).aktywny_jezyk(), before);
    }
};

TEST_F(HostileLanguage, ReadOnlyFolder)
{
    if (!platform::testing::permissions_refuse_access())
        GTEST_SKIP() << "permission bits do not refuse this process (root, or Windows)";
    TempDir dir;
    write_file(dir / "language.xml", read_file(data_dir() / "language.xml"));
    // Mode 0500 lets the folder be listed and its file be read but allows no new file in it. The
    // rewrite needs such a file, so it cannot go through.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    expect_old_file_survives(dir.path());
    // The rights are restored so that the temporary folder can be emptied and removed afterwards.
    fs::permissions(dir.path(), fs::perms::owner_all);
}

TEST_F(HostileLanguage, ReadOnlyFileIsReplacedWhole)
{
    // The rewrite renames a new file over the old one, which the file's own
    // mode does not forbid; what matters is that it is whole either way.
    TempDir dir;
    const fs::path file = dir / "language.xml";
    write_file(file, read_file(data_dir() / "language.xml"));
    fs::permissions(file, fs::perms::owner_read);
    language table(file.string());
    table.aktywny_jezyk("de");
    EXPECT_EQ(language(file.string()).aktywny_jezyk(), "de");
    // Compares a text read from the new file with the one in memory, to show that the rewrite kept
    // the texts and did not store just the language setting.
    EXPECT_EQ(language(file.string()).napis_index(1, "pl"), table.napis_index(1, "pl"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(HostileLanguage, FullDisk)
{
    TempDir dir;
    const fs::path mount_point = dir / "small";
    fs::create_directories(mount_point);
    // a file system just big enough for the file and a little more
    if (const std::string why = platform::testing::mount_small_filesystem(mount_point, 64 * 1024); !why.empty())
        GTEST_SKIP() << why;
    struct unmount_guard {
        fs::path at;
        ~unmount_guard() { platform::testing::unmount_filesystem(at); }
    } guard{mount_point};
    const fs::path file = mount_point / "language.xml";
    write_file(file, read_file(data_dir() / "language.xml"));
    // leave less room than the file needs
    const auto file_size = fs::file_size(file);
    {
        std::ofstream filler(mount_point / "filler", std::ios::binary);
        const auto room = fs::space(mount_point).available;
        // Leaves free about half of what the file needs. With 40,000 bytes of room and a file of
        // 20,000 the filler takes 30,000. The comparison keeps the subtraction from wrapping
        // round, since both numbers are unsigned.
        const std::string fill(room > file_size / 2 ? room - file_size / 2 : 0, 'x');
        filler.write(fill.data(), static_cast<std::streamsize>(fill.size()));
    }
    const std::string old_bytes = read_file(file);
    language table(file.string());
    const std::string before = table.aktywny_jezyk();
    // The shared check of the fixture cannot be used here: it expects a single entry in the
    // folder, and this one also holds the filler.
    EXPECT_THROW(table.aktywny_jezyk(before == "pl" ? "de" : "pl"), Error);
    EXPECT_EQ(read_file(file), old_bytes);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(mount_point))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "language.xml"}));
}

// Names and links from a backup are only ever names: nothing is written
// outside the workbook, no path leads out of the backup, no command runs.
struct EscapeCase {
    const char* name;
    Kind kind;
    std::string member; // relative to the backup root
};

// Each case builds an archive with one member under an unusual name. The names are given as the
// archive should hold them, so the modules go through make_backup_with and carry their whole path.
class HostileNames : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(HostileNames, MemberNamesAreReadAsNames)
{
    const EscapeCase& c = GetParam();
    ScopedWorkdir workdir;
    TempDir dir;
    // Lies two levels below the temporary folder, so that a file written one or two levels too
    // high would still fall inside the snapshot taken of it.
    const fs::path folder = dir / "line" / "backups";
    fs::create_directories(folder);
    make_backup_with(folder, std::string("R1") + (c.kind == Kind::zip ? ".zip" : ".tar"), c.kind, line_robot(),
                     {{c.member, "MODULE Evil\nMoveL_CollReq 66,p,v,z,t;\nENDMODULE\n"}});
    const auto before = snapshot(dir.path());
    const fs::path workbook = dir / "report.xlsx";

    const CommandResult r = run({"collisions", folder.string(), "-o", workbook.string(), "--all"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto after = snapshot(dir.path());
    // The workbook is the one new entry allowed. It is taken out of the second snapshot, and what
    // remains must equal the first.
    ASSERT_EQ(after.erase("report.xlsx"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(fs::exists("/evil.mod"));
    // The longest names go down three folders and up six, so unpacked beside the archive they
    // would end three levels above it, outside the temporary folder. The snapshot cannot see that
    // far, hence the direct look here and at the root.
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "evil.mod"));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileNames,
    ::testing::Values(EscapeCase{"ZipParent", Kind::zip, progmod + "../evil.mod"},
                      EscapeCase{"ZipFarParent", Kind::zip, progmod + "../../../../../../evil.mod"},
                      EscapeCase{"ZipAbsolute", Kind::zip, "/" + progmod + "evil.mod"},
                      EscapeCase{"ZipBackslashes", Kind::zip, "RAPID\\TASK1\\PROGMOD\\..\\..\\..\\evil.mod"},
                      EscapeCase{"TarParent", Kind::tar, progmod + "../evil.mod"},
                      EscapeCase{"TarFarParent", Kind::tar, progmod + "../../../../../../evil.mod"}),
    [](const ::testing::TestParamInfo<EscapeCase>& param_info) { return param_info.param.name; });

TEST(HostileLinks, FolderBackupReadsNothingThroughALinkOutOfIt)
{
    ScopedWorkdir workdir;
    TempDir dir;
    const fs::path folder = dir / "backups";
    fs::create_directories(folder);
    write_file(dir / "outside.mod", "MODULE Outside\nMoveL_CollReq 99,p,v,z,t;\n");
    const fs::path b = make_backup(folder, "R1", Kind::folder, line_robot(), {collision_module});
    if (const std::string why = links_unavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    // Three links with different fates: a file outside the backup and a folder above it must be
    // ignored, while a link to a module inside the backup is read like a file. The zone 99 in the
    // outside module would give away a link that was followed.
    fs::create_symlink(dir / "outside.mod", b / "RAPID/TASK1/PROGMOD/Outside.mod");
    fs::create_directory_symlink(dir.path(), b / "RAPID/TASK1/PROGMOD/up");
    fs::create_symlink(b / "RAPID/TASK1/PROGMOD/Main.mod", b / "RAPID/TASK1/PROGMOD/Inside.mod");

    ABB_backup backup(b.string(), "folder");
    const std::vector<std::string> expected = {"system.xml", "RAPID\\TASK1\\PROGMOD\\Main.mod",
                                               "RAPID\\TASK1\\PROGMOD\\Inside.mod"};
    // Both lists are sorted before they are compared, because the order in which a folder's
    // entries are found is not part of what is tested.
    std::vector<std::string> list = backup._lista_plikow;
    std::sort(list.begin(), list.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list, sorted);
    std::vector<int> zones;
    for (const rekord_antykolizji& r : backup.lista_antykolizji_w_robocie())
        zones.push_back(r.zone);
    // Zone 1 appears twice, once for Main.mod and once for the link Inside.mod that leads to it.
    EXPECT_EQ(zones, (std::vector<int>{1, 1}));
    try {
        // Leaving the link out of the list is not enough: asking for it by name must fail as well,
        // with a message that gives the backup and the member.
        backup.lista_lini_w_pliku("RAPID\\TASK1\\PROGMOD\\Outside.mod");
        ADD_FAILURE() << "read through a link out of the backup";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("R1: RAPID\\TASK1\\PROGMOD\\Outside.mod"), std::string::npos) << e.what();
    }
}

TEST(HostileNames, BackslashInAFolderFileNameMakesNoSecondMember)
{
    // On Windows the text splits at the backslash into a folder and a file, so the file this test
    // needs cannot exist there.
    if (fs::path("a\\b").has_parent_path())
        GTEST_SKIP() << "a backslash is a path separator here, so no file name holds one";
    TempDir dir;
    const fs::path b = make_backup(dir.path(), "R1", Kind::folder, line_robot(), {collision_module});
    // possible on Linux: one file at the root whose name looks like the member path
    write_file(b / "RAPID\\TASK1\\PROGMOD\\Main.mod", "MODULE Fake\n  MoveL_CollReq 77,p,v,z,t;\nENDMODULE\n");
    ABB_backup backup(b.string(), "folder");
    // Two files on disk would both be shown under this name, the real module and the one at the
    // root. One entry may be listed, and the zones below show that it is the real one: 1 and not
    // 77.
    EXPECT_EQ(std::count(backup._lista_plikow.begin(), backup._lista_plikow.end(), "RAPID\\TASK1\\PROGMOD\\Main.mod"),
              1);
    std::vector<int> zones;
    for (const rekord_antykolizji& r : backup.lista_antykolizji_w_robocie())
        zones.push_back(r.zone);
    EXPECT_EQ(zones, std::vector<int>{1});
}

TEST(HostileLinks, SystemXmlLinkedOutOfTheBackupIsNotRead)
{
    TempDir dir;
    write_file(dir / "elsewhere.xml", system_xml());
    const fs::path b = dir / "R1";
    fs::create_directories(b);
    if (const std::string why = links_unavailable(dir.path()); !why.empty())
        GTEST_SKIP() << why;
    fs::create_symlink(dir / "elsewhere.xml", b / "system.xml");
    // The backup has no system.xml apart from the link, so refusing to follow it leaves nothing to
    // read and the constructor has to throw.
    EXPECT_THROW(ABB_backup(b.string(), "folder"), Error);
}

TEST(HostileNames, ShellTextInNamesRunsNothing)
{
    ScopedWorkdir workdir;
    TempDir dir;
    const fs::path folder = dir / "backups";
    fs::create_directories(folder);
    SystemDesc desc;
    // The robot's name, the archive's name and the workbook's name each hold text that would
    // create a file if it ever reached a shell, and each uses names of its own, so a failure tells
    // which of them was run.
    desc.robot = "ZA0712_05R03$(touch pwned_robot);touch pwned_robot2";
    make_backup(folder, "$(touch pwned_entry);`touch pwned_entry2`.zip", Kind::zip, desc, {collision_module});
    const auto before = snapshot(dir.path());

    std::vector<fs::path> opened;
    cli_environment env;
    // Records the path instead of starting a program, so --open can be tested. The workbook's path
    // must arrive once and unchanged, as a single path and not as part of a command line.
    env.opener = [&opened](const fs::path& p) { opened.push_back(p); };
    const fs::path workbook = dir / "r;touch pwned_out.xlsx";
    std::ostringstream out, err;
    ASSERT_EQ(run_cli({"robot-info", folder.string(), "-o", workbook.string(), "--all", "--open"}, out, err, env), 0)
        << err.str();
    EXPECT_EQ(opened, std::vector<fs::path>{workbook});
    auto after = snapshot(dir.path());
    ASSERT_EQ(after.erase(workbook.filename().string()), 1u);
    EXPECT_EQ(after, before);
    // A shell would create the files in its working directory, which could be that of the process
    // or one of the folders the run was given, so all three are searched.
    for (const fs::path& where : {fs::current_path(), dir.path(), folder})
        for (const char* name : {"pwned_robot", "pwned_robot2", "pwned_entry", "pwned_entry2", "pwned_out.xlsx"})
            EXPECT_FALSE(fs::exists(where / name)) << where / name;
}

} // namespace

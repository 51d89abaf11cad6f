/*
 * Builds robot backups as ZIP, TAR or plain folders for tests, and gives tests disposable folders
 * to put them in. A backup starts as a system description and a list of modules or members. These
 * become one flat list of entries with system.xml first, which a writer for the chosen kind stores
 * on disk or, for ZIP and TAR, in memory. The archive and file writers throw std::runtime_error
 * when a library call they check fails, while the destructors use error codes and stay silent. The
 * working-directory guard changes state shared by the whole process, so guards have to end in the
 * reverse order of their creation.
 */
#include "support/fixtures.h"

#include "platform/platform.h"

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ruvex::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // Several test programs run at once, and MinGW's random_device may give
    // each the same numbers: the time joins in, and a name taken is skipped.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
    // create_directories returns false when the folder already exists, so a taken name leads to
    // another round with a new random number and counter value. Other failures throw and end the
    // loop.
    for (;;) {
        path_ = fs::temp_directory_path() /
                ("ruvex-test-" + std::to_string(rd()) + "-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        if (fs::create_directories(path_))
            break;
    }
}

TempDir::~TempDir()
{
    // The error_code overloads keep these calls from throwing, which would end the program if it
    // happened inside a destructor.
    std::error_code ec;
    // Tests make some folders unreadable; give the rights back before removing.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The walk yields a folder before it descends into it, so rights added here already count
        // when increment opens that folder. Links are left out because permissions follows them
        // and would change a target that may lie outside the temporary folder.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk yields what lies below path_ but not path_ itself, so the top folder gets its
    // rights back separately; removing its children needs them.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// Missing parent folders are created and an existing file is replaced. Binary mode keeps "\n" from
// becoming "\r\n" on Windows, so the bytes land as given.
void write_file(const fs::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

std::string links_unavailable(const fs::path& dir)
{
    const fs::path probe = dir / ".link-probe";
    std::error_code ec;
    // A link may dangle, so no file called "target" has to exist for this trial.
    fs::create_symlink("target", probe, ec);
    if (ec)
        return "symbolic links cannot be made here: " + ec.message();
    fs::remove(probe, ec);
    return {};
}

// Drops a "\r" only when "\n" comes directly after it. "a\r\r\nb" becomes "a\r\nb", and a lone
// "\r", also one at the very end, stays.
std::string read_text_output(const fs::path& file)
{
    std::string text = read_file(file);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream s;
    // For an empty file this inserts nothing and sets the fail bit on s, but str() still gives the
    // empty string, so an empty file reads as "" and not as an error.
    s << in.rdbuf();
    return s.str();
}

namespace {

// The sources point into the entries' content without copying it, so the vector has to stay alive
// and unchanged until close_zip returns.
void add_zip_entries(zip_t* za, const std::vector<Entry>& entries)
{
    for (const Entry& e : entries) {
        if (e.directory) {
            if (zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_RAW) < 0)
                throw std::runtime_error("zip_dir_add " + e.name + ": " + zip_strerror(za));
            continue;
        }
        // libzip copies the buffer at zip_close; keep the data alive until then.
        zip_source_t* src = zip_source_buffer(za, e.content.data(), e.content.size(), 0);
        // With the overwrite flag a second file of the same name replaces the first, whereas the
        // TAR writer stores both.
        if (!src || zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) {
            // The archive takes ownership of the source only when the add succeeds; after a
            // failure it still belongs to this function.
            if (src)
                zip_source_free(src);
            throw std::runtime_error("zip_file_add " + e.name + ": " + zip_strerror(za));
        }
    }
}

// zip_close does the actual writing, so problems with the output can surface here and not while
// adding. On success it also frees the handle, which must not be used afterwards.
void close_zip(zip_t* za)
{
    if (zip_close(za) < 0) {
        // A failed zip_close leaves the handle open, and its error text belongs to it, so the text
        // is copied before zip_discard frees both.
        std::string msg = zip_strerror(za);
        zip_discard(za);
        throw std::runtime_error("zip_close: " + msg);
    }
}

} // namespace

void make_zip(const fs::path& file, const std::vector<Entry>& entries)
{
    int err = 0;
    zip_t* za = zip_open(platform::path_to_utf8(file).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        throw std::runtime_error("zip_open failed for " + file.string());
    add_zip_entries(za, entries);
    close_zip(za);
}

// Writes the archive into a growable memory source, then reopens that source to read the finished
// bytes back. The order matters: the data is complete only after close_zip.
std::string zip_bytes(const std::vector<Entry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw std::runtime_error(std::string("zip buffer: ") + zip_error_strerror(&error));
    // the buffer outlives the archive written into it
    zip_source_keep(buffer);
    // On success the archive owns one reference to the buffer and drops it when closed; the extra
    // reference taken above is the one that keeps the bytes readable and is released at the end.
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(buffer);
        throw std::runtime_error(std::string("zip_open_from_source: ") + zip_error_strerror(&error));
    }
    add_zip_entries(za, entries);
    close_zip(za);
    std::string bytes;
    zip_stat_t st;
    if (zip_source_open(buffer) == 0) {
        // st.size may be used only if the valid mask says that libzip filled it in.
        if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            bytes.resize(static_cast<std::size_t>(st.size));
            if (zip_source_read(buffer, bytes.data(), bytes.size()) != static_cast<zip_int64_t>(bytes.size()))
                bytes.clear();
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

namespace {

// Writes the entries, then closes and frees the writer.
void write_tar_entries(archive* a, const std::vector<Entry>& entries,
                       const std::vector<std::pair<std::string, std::string>>& hardlinks)
{
    for (const Entry& e : entries) {
        archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, e.name.c_str());
        // A fixed time instead of the current one lets the same entries give the same archive on
        // each run.
        archive_entry_set_mtime(ae, 1500000000, 0);
        if (e.directory) {
            archive_entry_set_filetype(ae, AE_IFDIR);
            archive_entry_set_perm(ae, 0755);
            archive_entry_set_size(ae, 0);
        } else {
            archive_entry_set_filetype(ae, AE_IFREG);
            archive_entry_set_perm(ae, 0644);
            // The header comes before the data and announces its length, so the size has to equal
            // the number of bytes written below.
            archive_entry_set_size(ae, static_cast<la_int64_t>(e.content.size()));
        }
        // Anything but ARCHIVE_OK counts as failure, warnings included, so a header that
        // libarchive had to adjust does not go unnoticed.
        if (archive_write_header(a, ae) != ARCHIVE_OK)
            throw std::runtime_error(std::string("tar header: ") + archive_error_string(a));
        if (!e.directory && !e.content.empty())
            archive_write_data(a, e.content.data(), e.content.size());
        archive_entry_free(ae);
    }
    for (const auto& [name, target] : hardlinks) {
        archive_entry* ae = archive_entry_new();
        archive_entry_set_pathname(ae, name.c_str());
        archive_entry_set_mtime(ae, 1500000000, 0);
        archive_entry_set_filetype(ae, AE_IFREG);
        archive_entry_set_perm(ae, 0644);
        // The target must be spelled exactly like the earlier member's name, including a leading
        // "./" if that has one. With size 0 no data follows the header.
        archive_entry_set_hardlink(ae, target.c_str());
        archive_entry_set_size(ae, 0);
        if (archive_write_header(a, ae) != ARCHIVE_OK)
            throw std::runtime_error(std::string("tar header: ") + archive_error_string(a));
        archive_entry_free(ae);
    }
    // Closing writes the end-of-archive blocks and flushes what is still buffered, so the output
    // target, such as the string in tar_bytes, must still exist here.
    archive_write_close(a);
    archive_write_free(a);
}

} // namespace

void make_tar(const fs::path& file, const std::vector<Entry>& entries)
{
    make_tar(file, entries, {});
}

void make_tar(const fs::path& file, const std::vector<Entry>& entries,
              const std::vector<std::pair<std::string, std::string>>& hardlinks)
{
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_add_filter_none(a);
    if (archive_write_open_filename(a, file.string().c_str()) != ARCHIVE_OK)
        throw std::runtime_error(std::string("tar open: ") + archive_error_string(a));
    write_tar_entries(a, entries, hardlinks);
}

std::string tar_bytes(const std::vector<Entry>& entries,
                      const std::vector<std::pair<std::string, std::string>>& hardlinks)
{
    std::string bytes;
    archive* a = archive_write_new();
    archive_write_set_format_ustar(a);
    archive_write_add_filter_none(a);
    // Turns off padding of the last block to the full default block of 10240 bytes. One 5-byte
    // file then gives 512 for the header, 512 for the data and 1024 for the end marker, 2048 bytes
    // in all.
    archive_write_set_bytes_in_last_block(a, 1);
    const auto append = [](archive*, void* out, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        // Returning the full size tells libarchive that everything was taken; a smaller number
        // would make it offer the rest again.
        return static_cast<la_ssize_t>(size);
    };
    if (archive_write_open(a, &bytes, nullptr, append, nullptr) != ARCHIVE_OK)
        throw std::runtime_error(std::string("tar open: ") + archive_error_string(a));
    write_tar_entries(a, entries, hardlinks);
    return bytes;
}

void make_folder(const fs::path& folder, const std::vector<Entry>& entries)
{
    // Created up front so that an empty list still yields a folder. Files need no directory
    // entries of their own, since write_file makes their parents.
    fs::create_directories(folder);
    for (const Entry& e : entries) {
        if (e.directory)
            fs::create_directories(folder / e.name);
        else
            write_file(folder / e.name, e.content);
    }
}

namespace {

// Works in one pass over the input, so the "&" of an inserted entity is not escaped again: "a&<"
// becomes "a&amp;&lt;". Single quotes can stay because attr puts values in double quotes.
std::string escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A missing and an empty text both give an empty element such as <serial/>. The element is never
// dropped, because the children of the root are told apart by position.
std::string text_element(const char* tag, const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return std::string("<") + tag + "/>";
    return std::string("<") + tag + ">" + escape(*text) + "</" + tag + ">";
}

// Here missing and empty differ: no value leaves the attribute out, an empty one writes path="".
std::string attr(const char* name, const std::optional<std::string>& value)
{
    return value ? std::string(" ") + name + "=\"" + escape(*value) + "\"" : std::string();
}

// An empty list still gives the opening and closing tags, which keeps the later children in their
// positions.
std::string options(const char* tag, const std::vector<std::string>& opts)
{
    std::string s = std::string("<") + tag + ">";
    for (const std::string& o : opts)
        s += "<option descr=\"" + escape(o) + "\"/>";
    return s + "</" + tag + ">";
}

} // namespace

std::string zone_module(const std::vector<std::string>& lines)
{
    std::string text = "MODULE Prog\n";
    for (const std::string& line : lines) {
        // The word must start the line and be followed by a space; an indented "  req 1" is copied
        // unchanged. Either way one input line gives one output line, which keeps the line numbers
        // predictable.
        const bool req = line.starts_with("req "), clr = line.starts_with("clr ");
        if (!req && !clr) {
            text += line + "\n";
            continue;
        }
        std::string zones = line.substr(4), args;
        const char* more[] = {"\\Coll_B:=", "\\Coll_C:=", "\\Coll_D:=", "\\Coll_E:="};
        std::size_t k = 0, comma;
        // The first zone is positional and each comma turns into the next named argument. "req
        // 1,2" gives args "1\Coll_B:=" and then "2", so the line reads MoveL_CollReq
        // 1\Coll_B:=2,p1 and so on. After four commas the rest goes in as it stands, so a sixth
        // zone would follow the fifth behind a plain comma.
        while ((comma = zones.find(',')) != std::string::npos && k < 4) {
            args += zones.substr(0, comma) + more[k++];
            zones.erase(0, comma + 1);
        }
        args += zones;
        text += std::string("  ") + (req ? "MoveL_CollReq " : "MoveL_CollClr ") + args + ",p1,v100,fine,tool0;\n";
    }
    return text + "ENDMODULE\n";
}

std::string system_xml(const SystemDesc& d)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<system>" + text_element("name", d.robot) +
           text_element("serial", d.serial) + "<versions><version" + attr("path", d.path) + attr("name", d.name) +
           attr("version", d.version) + "/></versions>" + options("software", d.software) +
           options("hardware", d.hardware) + "</system>\r\n";
}

const char* const station_module =
    "MODULE Station\n"
    "  CONST robtarget spt117_A:=[[2749.04,-525.98,1126],[0.605087,-0.346796,-0.637316,0.327767],"
    "[-1,-1,-1,1],[9E+09,9E+09,9E+09,9E+09,9E+09,9E+09]];\n"
    "  PROC Weld1()\n"
    "    MoveL_CollReq 3,p10,vmax,z50,tGun1;\n"
    "    SpotL spt117_A, gun1, 117, 2, vmax, tGun1\\WObj:=wobjFix;\n"
    "    MoveL_CollClr 3,p30,vmax,z50,tGun1;\n"
    "  ENDPROC\n"
    "ENDMODULE\n";

const char* kind_name(Kind kind)
{
    switch (kind) {
    case Kind::zip: return "zip";
    case Kind::tar: return "tar";
    case Kind::folder: return "folder";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::vector<Entry> backup_entries(Kind kind, const SystemDesc& desc, const std::vector<Entry>& members)
{
    // Member names come in without "./"; a name that already had it would be stored as "././" in a
    // TAR.
    const std::string prefix = kind == Kind::tar ? "./" : "";
    std::vector<Entry> entries;
    entries.push_back({prefix + "system.xml", system_xml(desc)});
    for (const Entry& e : members)
        entries.push_back({prefix + e.name, e.content, e.directory});
    return entries;
}

std::vector<Entry> module_members(Kind kind, const std::vector<Module>& modules)
{
    std::vector<Entry> members;
    // Folders are listed parent first, ahead of the files in them. The other kinds skip this: the
    // folder writer creates parents itself, and a ZIP here holds just the files.
    if (kind == Kind::tar) {
        members.push_back({"RAPID", "", true});
        members.push_back({"RAPID/TASK1", "", true});
        members.push_back({"RAPID/TASK1/PROGMOD", "", true});
    }
    for (const Module& m : modules)
        members.push_back({"RAPID/TASK1/PROGMOD/" + m.file, m.text});
    return members;
}

std::string archive_bytes(Kind kind, const std::vector<Entry>& entries)
{
    if (kind == Kind::folder)
        throw std::invalid_argument("a folder backup has no archive bytes");
    // Folders were turned away above, so whatever is not a ZIP here is a TAR.
    return kind == Kind::zip ? zip_bytes(entries) : tar_bytes(entries);
}

fs::path make_backup_with(const fs::path& dir, const std::string& name, Kind kind, const SystemDesc& desc,
                          const std::vector<Entry>& members)
{
    const std::vector<Entry> entries = backup_entries(kind, desc, members);
    // The name is used as given, with no extension added. For an archive dir must already exist,
    // while the folder writer creates missing parents.
    const fs::path full = dir / name;
    switch (kind) {
    case Kind::zip: make_zip(full, entries); break;
    case Kind::tar: make_tar(full, entries); break;
    case Kind::folder: make_folder(full, entries); break;
    }
    return full;
}

fs::path make_backup(const fs::path& dir, const std::string& name, Kind kind, const SystemDesc& desc,
                     const std::vector<Module>& modules)
{
    return make_backup_with(dir, name, kind, desc, module_members(kind, modules));
}

void set_mtime(const fs::path& file, int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // The fields are local time; -1 lets mktime work out whether daylight saving applies on that
    // date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    const auto tp = std::chrono::system_clock::from_time_t(t);
    // The file clock may count from another epoch than the system clock, so the time point is
    // converted and not just cast.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(tp));
}

void next_second()
{
    const auto start = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    // Compares whole seconds: a call at 12.95 leaves the loop shortly after 13.00 and returns at
    // about 13.1. A call costs a little over a second at worst.
    while (std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) == start)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // file times come from the kernel's coarse clock, a tick behind
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

fs::path data_dir()
{
    return fs::path(RUVEX_DATA_DIR);
}

// The old directory is remembered before the change. Only regular files directly in the data
// folder are copied, not subfolders, and tests that alter them touch the copies.
ScopedWorkdir::ScopedWorkdir() : previous_(fs::current_path())
{
    for (const auto& entry : fs::directory_iterator(data_dir()))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), dir_.path() / entry.path().filename());
    fs::current_path(dir_.path());
}

ScopedWorkdir::~ScopedWorkdir()
{
    std::error_code ec;
    // Runs before the member dir_ is destroyed, so the process has left the folder by the time it
    // is removed; Windows refuses to delete a process's current directory.
    fs::current_path(previous_, ec);
}

// Fields not set here keep the defaults of the record, so a test should rely on just these four.
rekord_backupu listed_backup(const char* entry, optional_text robot, timestamp time)
{
    rekord_backupu r;
    r.entry_name = entry;
    r.container = "zip";
    r.nazwa_robota = std::move(robot);
    r.time = time;
    return r;
}

} // namespace ruvex::test

#pragma once

// Test support: temporary folders, backups built on the fly in the three
// container kinds, and a working directory laid out like the program's.

#include "backup/records.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ruvex::test {

// A fresh folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The path as UTF-8 text, the form the core takes.
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, const std::string& bytes);
std::string read_file(const std::filesystem::path& file);

// One member of an archive or file of a folder backup. Names use "/".
struct Entry {
    std::string name;
    std::string content;
    bool directory = false;
};

void make_zip(const std::filesystem::path& file, const std::vector<Entry>& entries);
// An uncompressed ustar archive; names are stored exactly as given.
void make_tar(const std::filesystem::path& file, const std::vector<Entry>& entries);
// The same, followed by hard links: (name, earlier member) pairs, stored the way
// tar keeps a second name of a file, without bytes of their own.
void make_tar(const std::filesystem::path& file, const std::vector<Entry>& entries,
              const std::vector<std::pair<std::string, std::string>>& hardlinks);
// The same archives built in memory, for backups read without the disk.
std::string zip_bytes(const std::vector<Entry>& entries);
std::string tar_bytes(const std::vector<Entry>& entries,
                      const std::vector<std::pair<std::string, std::string>>& hardlinks = {});
// Files (and empty folders for directory entries) below `folder`.
void make_folder(const std::filesystem::path& folder, const std::vector<Entry>& entries);

struct SystemDesc {
    std::optional<std::string> robot = "R1";
    std::optional<std::string> serial = "1234-5678";
    std::optional<std::string> path = "C:/Systems/R1";
    std::optional<std::string> name = "RobotWare";
    std::optional<std::string> version = "6.08.01";
    std::vector<std::string> software = {"Spot Servo", "Collision Avoidance"};
    std::vector<std::string> hardware = {"IRB 6700"};
};

// A system.xml whose root children are, by position: robot name, serial
// number, version element, software options, hardware options.
std::string system_xml(const SystemDesc& desc = {});

// A program module of one welding station: a request of zone 3, one spot
// whose target is declared in the module, the clearance of zone 3.
extern const char* const station_module;

enum class Kind { zip, tar, folder };
const char* kind_name(Kind kind);

// The text of a program module "Prog" holding `lines` (its MODULE line is
// line 1, so the first of `lines` is line 2); "req 1,2" and "clr 1" stand for
// the collision instructions naming those zones.
std::string zone_module(const std::vector<std::string>& lines);

// A backup named `name` (with .zip/.tar for archives) in `dir`, holding
// system.xml at its root ("./system.xml" in a TAR) and the given modules below
// RAPID/TASK1/PROGMOD/. Returns the full path.
struct Module {
    std::string file; // e.g. "Main.mod"
    std::string text;
};
std::filesystem::path make_backup(const std::filesystem::path& dir, const std::string& name, Kind kind,
                                  const SystemDesc& desc, const std::vector<Module>& modules = {});

// A backup named `name` in `dir` holding system.xml and `members`, whose names
// are relative to the backup's root with "/" (a TAR stores them behind "./").
// Returns the full path.
std::filesystem::path make_backup_with(const std::filesystem::path& dir, const std::string& name, Kind kind,
                                       const SystemDesc& desc, const std::vector<Entry>& members);

// The entries of such a backup: system.xml first, then `members`, behind "./"
// in a TAR.
std::vector<Entry> backup_entries(Kind kind, const SystemDesc& desc, const std::vector<Entry>& members);
// The members make_backup puts in for `modules`: a TAR also gets the folders.
std::vector<Entry> module_members(Kind kind, const std::vector<Module>& modules);
// `entries` as the bytes of a ZIP or TAR archive (a folder has none).
std::string archive_bytes(Kind kind, const std::vector<Entry>& entries);

// Sets the modification time of a file (the stand-in for a creation time where
// the file system keeps no birth time). Tests of the newest flag use files
// whose creation times they cannot set, so they go through the scan's result.
void set_mtime(const std::filesystem::path& file, int year, int month, int day, int hour, int minute, int second);

// Waits until the clock has moved into the next second, so the next file
// written has a later creation time than every one before.
void next_second();

// Copies data/ (language file, pictures) into a temporary folder and makes it
// the working directory for the object's lifetime.
class ScopedWorkdir {
public:
    ScopedWorkdir();
    ~ScopedWorkdir();
    ScopedWorkdir(const ScopedWorkdir&) = delete;
    ScopedWorkdir& operator=(const ScopedWorkdir&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::filesystem::path previous_;
};

// The committed data folder.
// Thrown by a fixture this system cannot make (a FIFO on Windows); the test
// skips with its message.
struct fixture_unavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Why symbolic links cannot be made in `dir` (MinGW's library on Windows has
// none), or empty when they can. Tests that need a link skip with the reason.
std::string links_unavailable(const std::filesystem::path& dir);

// Text a program wrote to a file in text mode, with Windows' "\r\n" line
// ends read back as "\n".
std::string read_text_output(const std::filesystem::path& file);

std::filesystem::path data_dir();

// A listed ZIP backup with just an entry name, a robot name and a time stamp.
rekord_backupu listed_backup(const char* entry, optional_text robot, timestamp time);

} // namespace ruvex::test

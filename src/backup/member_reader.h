#pragma once

// One opening of a backup container (ZIP, uncompressed TAR or folder), from
// which members are listed and read by exact name. Everything is released
// when the reader goes out of scope.

#include "backup/container_reader.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

class member_reader {
public:
    using keep_predicate = ruvex::keep_predicate;
    using stored_entry = ruvex::stored_entry;

    // `kind` is "zip", "tar" or "folder"; `entry` names the backup in messages.
    // Throws Error when the container cannot be opened or read.
    member_reader(std::string path, std::string kind, std::string entry, const keep_predicate& keep = {});
    // The same over a ZIP or TAR archive's bytes in memory; a folder has none.
    member_reader(archive_bytes archive, std::string kind, std::string entry, const keep_predicate& keep = {});
    ~member_reader();
    member_reader(const member_reader&) = delete;
    member_reader& operator=(const member_reader&) = delete;

    // Archive entries as stored, in archive order, directories included
    // (empty for a folder).
    const std::vector<stored_entry>& stored_entries() const { return reader_->stored_entries(); }

    // Member paths: ZIP names as stored, TAR names without "./" and without
    // directories, folder files top-down joined by backslashes.
    std::vector<std::string> members() const { return reader_->members(); }

    // The bytes of the member with this member path; the first entry of a name
    // wins. Throws Error naming backup and member when there is none.
    std::string read_member(const std::string& member) const { return reader_->read_member(member); }

    // The bytes of the archive entry stored under exactly this name (for a
    // folder, the file of that relative path).
    std::string read_stored(const std::string& stored_name) const { return reader_->read_stored(stored_name); }

    // The latest modification time of the members, seconds since the epoch
    // (ZIP and TAR as stored, a folder's files as the file system keeps them);
    // none when no member has one.
    std::optional<long long> newest_member_time() const { return reader_->newest_member_time(); }

    const std::string& kind() const { return kind_; }
    const std::string& entry() const { return entry_; }

private:
    std::string kind_;
    std::string entry_;
    std::unique_ptr<container_reader> reader_;
};

// Whether `kind` names a container kind: "zip", "tar" or "folder".
bool is_backup_kind(std::string_view kind);

// The stored name of system.xml in a container of this kind.
std::string system_xml_name(std::string_view kind);

// Whether lines of this kind's members end at LF, CR LF or a lone CR (folder
// files) rather than at LF only (archive members).
bool universal_newlines(std::string_view kind);

// Whether member_lines gives a member's lines as its bytes stand: plain ASCII,
// or UTF-8 without a byte-order mark.
bool lines_as_stored(std::string_view bytes);

// Lines of a member's bytes with their line ends. Archive members split after
// LF only; folder files end a line at LF, CR LF or a lone CR and deliver one
// LF. Bytes that are valid UTF-8 are taken as they are, without a leading
// byte-order mark; any others are decoded line by line from the ANSI code
// page, and a bad byte is an Error naming backup, member and line.
std::vector<std::string> member_lines(const std::string& bytes, bool universal_newlines, const std::string& entry,
                                      const std::string& member);

} // namespace ruvex

#pragma once

// One opening of a backup container (ZIP, uncompressed TAR or folder), from
// which members are listed and read by exact name. Everything is released
// when the reader goes out of scope.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ruvex {

// The most bytes a member may hold. A controller writes modules and
// system.xml of a few megabytes; a member over this is damaged or hostile and
// is refused as too large before it is read.
inline constexpr unsigned long long max_member_bytes = 64ull << 20;

class member_reader {
public:
    // A TAR archive can only be read in one streaming pass, so the members whose
    // bytes are wanted later are chosen up front by their stored name. ZIP and
    // folder members can be read at any time and ignore it.
    using keep_predicate = std::function<bool(std::string_view stored_name)>;

    // `kind` is "zip", "tar" or "folder"; `entry` names the backup in messages.
    // Throws Error when the container cannot be opened or read.
    member_reader(std::string path, std::string kind, std::string entry, const keep_predicate& keep = {});
    ~member_reader();
    member_reader(const member_reader&) = delete;
    member_reader& operator=(const member_reader&) = delete;

    // Archive entries as stored, in archive order, directories included
    // (empty for a folder).
    struct stored_entry {
        std::string name;
        bool directory = false;
    };
    const std::vector<stored_entry>& stored_entries() const { return entries_; }

    // Member paths: ZIP names as stored, TAR names without "./" and without
    // directories, folder files top-down joined by backslashes.
    std::vector<std::string> members() const;

    // The bytes of the member with this member path; the first entry of a name
    // wins. Throws Error naming backup and member when there is none.
    std::string read_member(const std::string& member) const;

    // The bytes of the archive entry stored under exactly this name (for a
    // folder, the file of that relative path).
    std::string read_stored(const std::string& stored_name) const;

    const std::string& kind() const { return kind_; }
    const std::string& entry() const { return entry_; }

private:
    struct zip_handle;

    void open_zip();
    void open_tar(const keep_predicate& keep);
    struct tar_link {
        std::size_t at;
        std::string target;
        std::optional<std::size_t> earlier; // the latest earlier entry of that name
    };
    void resolve_tar_links(const std::vector<tar_link>& links);
    [[noreturn]] void too_large(const std::string& name, unsigned long long size) const;
    std::string read_zip_index(std::size_t index, const std::string& name) const;
    std::string read_folder_file(const std::string& member) const;
    [[noreturn]] void no_member(const std::string& name) const;
    // The kept bytes of the first TAR file entry named `name`: as the member
    // list shows it (without "./") or as stored.
    std::string kept_tar_member(const std::string& name, bool by_member_path) const;

    std::string path_;
    std::string kind_;
    std::string entry_;
    std::vector<stored_entry> entries_;
    // parallel to entries_; hard links share the bytes of the member they name
    std::vector<std::shared_ptr<const std::string>> tar_data_;
    // first file entry of each stored name and of each member path
    std::unordered_map<std::string, std::size_t> tar_by_stored_;
    std::unordered_map<std::string, std::size_t> tar_by_member_;
    std::unique_ptr<zip_handle> zip_;
};

// Member path of a stored TAR entry name: the leading "./" cut.
std::string tar_member_path(std::string_view stored_name);

// The stored name of system.xml in a container of this kind.
std::string system_xml_name(std::string_view kind);

// Lines of a member's bytes with their line ends. Archive members split after
// LF only; folder files end a line at LF, CR LF or a lone CR and deliver one
// LF. Every line is decoded from the ANSI code page; a bad byte is an Error
// naming backup, member and line.
std::vector<std::string> member_lines(const std::string& bytes, bool universal_newlines, const std::string& entry,
                                      const std::string& member);

} // namespace ruvex

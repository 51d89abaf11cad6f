#pragma once

// An uncompressed TAR backup: read in one streaming pass when it is opened,
// keeping the bytes of the members asked for; members are the file entries
// without their leading "./".

#include "backup/container_reader.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct archive_entry;

namespace ruvex {

class tar_reader final : public container_reader {
public:
    // Throws Error naming the backup when the file is no readable TAR archive,
    // and naming the member for a member too large or a hard link to nothing.
    tar_reader(std::string path, std::string entry, const keep_predicate& keep);
    // The same over the archive's bytes.
    tar_reader(archive_bytes archive, std::string entry, const keep_predicate& keep);

    std::vector<std::string> members() const override;
    std::string read_member(const std::string& member) const override;
    std::string read_stored(const std::string& stored_name) const override;

private:
    // `each` is told every header and may read that member's bytes through `read_data`.
    using visitor = std::function<void(archive_entry* ae, const std::function<std::string()>& read_data)>;
    void walk(const visitor& each) const;
    void read_entries(const keep_predicate& keep);

    struct link {
        std::size_t at;
        std::string target;
        std::optional<std::size_t> earlier; // the latest earlier entry of that name
    };
    void resolve_links(const std::vector<link>& links);
    // The kept bytes of the first file entry named `name`: as the member list
    // shows it (without "./") or as stored.
    std::string kept(const std::string& name, bool by_member_path) const;

    std::string path_;
    std::optional<archive_bytes> bytes_; // instead of the file at path_
    // parallel to entries_; hard links share the bytes of the member they name
    std::vector<std::shared_ptr<const std::string>> data_;
    // first file entry of each stored name and of each member path
    std::unordered_map<std::string, std::size_t> by_stored_;
    std::unordered_map<std::string, std::size_t> by_member_;
};

// Member path of a stored TAR entry name: the leading "./" cut.
std::string tar_member_path(std::string_view stored_name);

} // namespace ruvex

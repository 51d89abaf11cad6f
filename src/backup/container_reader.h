#pragma once

// One opened backup container behind member_reader: a reader per container
// kind (zip_reader, tar_reader, folder_reader), each listing and reading its
// members its own way.

#include "platform/error.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruvex {

// The most bytes a member may hold. A controller writes modules and
// system.xml of a few megabytes; a member over this is damaged or hostile and
// is refused as too large before it is read.
inline constexpr unsigned long long max_member_bytes = 64ull << 20;

// An archive entry as stored.
struct stored_entry {
    std::string name;
    bool directory = false;
    // modification time as stored, seconds since the epoch; none when the archive keeps none
    std::optional<long long> modified = std::nullopt;
};

// The bytes of a whole archive held in memory, read instead of a file (an
// archive from elsewhere, a test's fixture).
struct archive_bytes {
    std::string bytes;
};

// A TAR archive can only be read in one streaming pass, so the members whose
// bytes are wanted later are chosen up front by their stored name. ZIP and
// folder members can be read at any time and ignore it.
using keep_predicate = std::function<bool(std::string_view stored_name)>;

class container_reader {
public:
    virtual ~container_reader() = default;
    container_reader(const container_reader&) = delete;
    container_reader& operator=(const container_reader&) = delete;

    // Archive entries as stored, in archive order, directories included
    // (empty for a folder).
    const std::vector<stored_entry>& stored_entries() const { return entries_; }

    virtual std::vector<std::string> members() const = 0;
    // The bytes of the member with this member path; the first entry of a
    // name wins.
    virtual std::string read_member(const std::string& member) const = 0;
    // The bytes of the entry stored under exactly this name.
    virtual std::string read_stored(const std::string& stored_name) const = 0;
    // The latest modification time of the members (seconds since the epoch):
    // what a backup's own content says of its age, when copies have given
    // every file one creation time. None when no member has one.
    virtual std::optional<long long> newest_member_time() const;

protected:
    explicit container_reader(std::string entry) : entry_(std::move(entry)) {}

    [[noreturn]] void no_member(const std::string& name) const;
    // `size` 0: found over the limit while reading.
    [[noreturn]] void too_large(const std::string& name, unsigned long long size) const;

    std::string entry_;
    std::vector<stored_entry> entries_;
};

Error too_large_error(const std::string& entry, const std::string& name, unsigned long long size);

// Both archive libraries accept an empty file as an empty archive; a
// controller never writes one, so it is a broken copy. `what` is "ZIP" or "TAR".
void require_nonempty_file(const std::string& path, const std::string& entry, const char* what);
void require_nonempty_bytes(const archive_bytes& archive, const std::string& entry, const char* what);

} // namespace ruvex

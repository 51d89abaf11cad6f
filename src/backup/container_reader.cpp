/*
 * Holds the parts shared by the container readers: the refusals a derived reader throws and the
 * default age of a backup, taken from the stored entries. The two throwing helpers add the
 * backup's entry name, so a derived reader passes only the member's name and size. The emptiness
 * checks exist for a file and for bytes in memory.
 */
#include "backup/container_reader.h"

#include "platform/platform.h"

#include <filesystem>
#include <system_error>

namespace ruvex {

std::optional<long long> container_reader::newest_member_time() const
{
    std::optional<long long> newest;
    for (const stored_entry& e : entries_)
        if (!e.directory && e.modified && (!newest || *newest < *e.modified))
            newest = e.modified;
    return newest;
}

void container_reader::no_member(const std::string& name) const
{
    throw Error({entry_, name}, "no such member in the backup");
}

void container_reader::too_large(const std::string& name, unsigned long long size) const
{
    throw too_large_error(entry_, name, size);
}

// With size 0 and the limit of 64 << 20 the text reads "too large (over 67108864 bytes; members
// over 64 MB are refused)".
Error too_large_error(const std::string& entry, const std::string& name, unsigned long long size)
{
    return Error({entry, name},
                 "too large (" + (size > 0 ? std::to_string(size) : "over " + std::to_string(max_member_bytes)) +
                     " bytes; members over " + std::to_string(max_member_bytes >> 20) + " MB are refused)");
}

void require_nonempty_file(const std::string& path, const std::string& entry, const char* what)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(platform::path_from_utf8(path), ec);
    // Tested before the size, because a failed file_size returns the largest value, not 0.
    if (ec)
        throw Error({entry}, std::string("cannot open the ") + what + " archive: " + ec.message());
    if (size == 0)
        throw Error({entry}, std::string("empty file, not a ") + what + " archive");
}

void require_nonempty_bytes(const archive_bytes& archive, const std::string& entry, const char* what)
{
    if (archive.bytes.empty())
        throw Error({entry}, std::string("empty file, not a ") + what + " archive");
}

} // namespace ruvex

#include "backup/folder_reader.h"

#include "platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace ruvex {

namespace fs = std::filesystem;

namespace {

// Whether `file` resolves to a place inside `root` (itself canonical): a link
// in a folder backup must not lead the reader out of the backup.
bool stays_inside(const fs::path& file, const std::optional<fs::path>& root)
{
    const std::optional<fs::path> target = platform::final_path(file);
    return root && target && platform::path_within(*target, *root);
}

void walk_folder(const fs::path& dir, const std::optional<fs::path>& root, const std::string& prefix,
                 std::vector<std::string>& out)
{
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return; // an unreadable folder is left out
    std::vector<std::pair<fs::path, std::string>> subfolders;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return;
        const std::string name = platform::path_to_utf8(it->path().filename());
        // Member paths join folders with backslashes: a name holding one would
        // stand for another file (or for none), so it is no member.
        if (name.find('\\') != std::string::npos)
            continue;
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            // a link to a folder is neither a file nor walked into
            if (!it->is_symlink(type_ec))
                subfolders.emplace_back(it->path(), prefix + name + "\\");
            continue;
        }
        if (it->is_symlink(type_ec) && !stays_inside(it->path(), root))
            continue;
        out.push_back(prefix + name);
    }
    for (const auto& [path, sub_prefix] : subfolders)
        walk_folder(path, root, sub_prefix, out);
}

} // namespace

folder_reader::folder_reader(std::string path, std::string entry)
    : container_reader(std::move(entry)), path_(std::move(path))
{
}

std::vector<std::string> folder_reader::members() const
{
    std::vector<std::string> out;
    const fs::path root = platform::path_from_utf8(path_);
    walk_folder(root, platform::final_path(root), "", out);
    return out;
}

std::string folder_reader::read_member(const std::string& member) const
{
    const fs::path file = platform::path_from_utf8(path_) / platform::member_to_path(member);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status))
        no_member(member);
    // a FIFO would stall the read, a device never end it
    if (!fs::is_regular_file(status))
        throw Error({entry_, member}, "not a regular file");
    if (!stays_inside(file, platform::final_path(platform::path_from_utf8(path_))))
        throw Error({entry_, member}, "leads out of the backup folder, not read");
    if (const auto size = fs::file_size(file, ec); !ec && size > max_member_bytes)
        too_large(member, size);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error({entry_, member}, "cannot open the file");
    std::string bytes;
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (bytes.size() + static_cast<std::size_t>(in.gcount()) > max_member_bytes)
            too_large(member, 0);
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad())
        throw Error({entry_, member}, "cannot read the file");
    return bytes;
}

std::optional<long long> folder_reader::newest_member_time() const
{
    std::optional<long long> newest;
    for (const std::string& member : members())
        if (const auto t =
                platform::modification_time(platform::path_from_utf8(path_) / platform::member_to_path(member));
            t && (!newest || *newest < *t))
            newest = t;
    return newest;
}

std::string folder_reader::read_stored(const std::string& stored_name) const
{
    return read_member(stored_name);
}

} // namespace ruvex

#include "backup/member_reader.h"

#include "platform/error.h"
#include "platform/platform.h"
#include "text/text.h"

#include <archive.h>
#include <archive_entry.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

namespace ruvex {

namespace fs = std::filesystem;

struct member_reader::zip_handle {
    zip_t* archive = nullptr;
    // raw name -> index of its first entry
    std::unordered_map<std::string, std::size_t> index;

    ~zip_handle()
    {
        if (archive)
            zip_discard(archive);
    }
};

namespace {

void require_nonempty_file(const std::string& path, const std::string& entry, const char* what)
{
    std::error_code ec;
    const auto size = fs::file_size(platform::path_from_utf8(path), ec);
    if (ec)
        throw Error({entry}, std::string("cannot open the ") + what + " archive: " + ec.message());
    // Both libraries accept an empty file as an empty archive; a controller
    // never writes one, so it is a broken copy.
    if (size == 0)
        throw Error({entry}, std::string("empty file, not a ") + what + " archive");
}

struct archive_deleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The archive file is read through a stream opened by path, so that the same
// code opens non-ASCII paths on every platform.
struct tar_source {
    std::ifstream in;
    std::vector<char> buffer = std::vector<char>(64 * 1024);

    static la_ssize_t read(archive* a, void* self, const void** out)
    {
        auto* s = static_cast<tar_source*>(self);
        s->in.read(s->buffer.data(), static_cast<std::streamsize>(s->buffer.size()));
        if (s->in.bad()) {
            archive_set_error(a, EIO, "read error");
            return -1;
        }
        *out = s->buffer.data();
        return static_cast<la_ssize_t>(s->in.gcount());
    }
};

// One streaming pass over an uncompressed TAR archive: `each` is told every
// header and may read that member's bytes through `read_data`.
using tar_visitor = std::function<void(archive_entry* ae, const std::function<std::string()>& read_data)>;

Error too_large_error(const std::string& entry, const std::string& name, unsigned long long size)
{
    return Error({entry, name},
                 "too large (" + (size > 0 ? std::to_string(size) : "over " + std::to_string(max_member_bytes)) +
                     " bytes; members over " + std::to_string(max_member_bytes >> 20) + " MB are refused)");
}

void walk_tar(const std::string& path, const std::string& entry, const tar_visitor& each)
{
    tar_source source;
    source.in.open(platform::path_from_utf8(path), std::ios::binary);
    if (!source.in)
        throw Error({entry}, "cannot open the TAR archive");
    std::unique_ptr<archive, archive_deleter> a(archive_read_new());
    // Only plain TAR: a compressed archive under a .tar name is not accepted.
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_none(a.get());
    auto fail = [&](const std::string& what) {
        const char* message = archive_error_string(a.get());
        throw Error({entry}, what + ": " + (message ? message : "unknown error"));
    };
    if (archive_read_open(a.get(), &source, nullptr, &tar_source::read, nullptr) != ARCHIVE_OK)
        fail("not a readable TAR archive");
    for (;;) {
        archive_entry* ae = nullptr;
        const int r = archive_read_next_header(a.get(), &ae);
        if (r == ARCHIVE_EOF)
            break;
        if (r < ARCHIVE_WARN)
            fail("not a readable TAR archive");
        each(ae, [&] {
            const char* raw = archive_entry_pathname(ae);
            // a sparse member declares gigabytes in a few kilobytes of archive
            if (archive_entry_size_is_set(ae) &&
                static_cast<unsigned long long>(archive_entry_size(ae)) > max_member_bytes)
                throw too_large_error(entry, raw ? raw : "", static_cast<unsigned long long>(archive_entry_size(ae)));
            std::string bytes;
            char buffer[64 * 1024];
            for (;;) {
                const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
                if (n < 0)
                    fail(std::string(raw ? raw : "") + ": cannot read the member");
                if (n == 0)
                    break;
                if (bytes.size() + static_cast<std::size_t>(n) > max_member_bytes)
                    throw too_large_error(entry, raw ? raw : "", 0);
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
            return bytes;
        });
    }
}

// Whether `file` resolves to a place inside `root` (itself canonical): a link
// in a folder backup must not lead the reader out of the backup.
bool stays_inside(const fs::path& file, const fs::path& root)
{
    std::error_code ec;
    const fs::path target = fs::canonical(file, ec);
    if (ec)
        return false;
    return std::mismatch(root.begin(), root.end(), target.begin(), target.end()).first == root.end();
}

void walk_folder(const fs::path& dir, const fs::path& root, const std::string& prefix, std::vector<std::string>& out)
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

std::string tar_member_path(std::string_view stored_name)
{
    if (stored_name.starts_with("./"))
        stored_name.remove_prefix(2);
    return std::string(stored_name);
}

std::string system_xml_name(std::string_view kind)
{
    return kind == "tar" ? "./system.xml" : "system.xml";
}

member_reader::member_reader(std::string path, std::string kind, std::string entry, const keep_predicate& keep)
    : path_(std::move(path)), kind_(std::move(kind)), entry_(std::move(entry))
{
    if (kind_ == "zip")
        open_zip();
    else if (kind_ == "tar")
        open_tar(keep);
    else if (kind_ != "folder")
        throw Error({entry_}, "unknown backup kind \"" + kind_ + "\"");
}

member_reader::~member_reader() = default;

void member_reader::open_zip()
{
    require_nonempty_file(path_, entry_, "ZIP");
    int err = 0;
    // libzip takes the path as UTF-8 on Windows and as bytes elsewhere
    zip_t* za = zip_open(path_.c_str(), ZIP_RDONLY, &err);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, err);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error({entry_}, "not a readable ZIP archive: " + message);
    }
    zip_ = std::make_unique<zip_handle>();
    zip_->archive = za;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    entries_.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw)
            throw Error({entry_}, std::string("not a readable ZIP archive: ") + zip_strerror(za));
        std::string name(raw);
        const bool directory = !name.empty() && name.back() == '/';
        zip_->index.emplace(name, static_cast<std::size_t>(i));
        entries_.push_back({std::move(name), directory});
    }
}

void member_reader::open_tar(const keep_predicate& keep)
{
    require_nonempty_file(path_, entry_, "TAR");
    // A hard link carries no bytes of its own: they are those of the member it
    // names, as the archive holds it at that point.
    std::vector<tar_link> links;
    std::unordered_map<std::string, std::size_t> latest;
    walk_tar(path_, entry_, [&](archive_entry* ae, const std::function<std::string()>& read_data) {
        const char* raw = archive_entry_pathname(ae);
        std::string name = raw ? raw : "";
        const bool directory = archive_entry_filetype(ae) == AE_IFDIR || (!name.empty() && name.back() == '/');
        std::shared_ptr<const std::string> data;
        if (!directory && keep && keep(name)) {
            const char* target = archive_entry_hardlink(ae);
            if (target && archive_entry_size(ae) == 0) {
                const auto earlier = latest.find(target);
                links.push_back({entries_.size(), target,
                                 earlier == latest.end() ? std::nullopt : std::optional<std::size_t>(earlier->second)});
            } else {
                data = std::make_shared<const std::string>(read_data());
            }
        }
        const std::size_t at = entries_.size();
        if (!directory) {
            latest[name] = at;
            tar_by_stored_.emplace(name, at);
            tar_by_member_.emplace(tar_member_path(name), at);
        }
        entries_.push_back({std::move(name), directory});
        tar_data_.push_back(std::move(data));
    });
    if (!links.empty())
        resolve_tar_links(links);
}

void member_reader::resolve_tar_links(const std::vector<tar_link>& links)
{
    std::unordered_map<std::string, std::shared_ptr<const std::string>> unread;
    for (const tar_link& link : links) {
        if (link.earlier)
            tar_data_[link.at] = tar_data_[*link.earlier];
        if (!tar_data_[link.at])
            unread.emplace(link.target, nullptr);
    }
    // targets that were not kept are read in a second pass
    if (!unread.empty())
        walk_tar(path_, entry_, [&](archive_entry* ae, const std::function<std::string()>& read_data) {
            const char* raw = archive_entry_pathname(ae);
            const auto it = unread.find(raw ? raw : "");
            if (it != unread.end() && !it->second && !archive_entry_hardlink(ae) &&
                archive_entry_filetype(ae) != AE_IFDIR)
                it->second = std::make_shared<const std::string>(read_data());
        });
    for (const tar_link& link : links) {
        if (tar_data_[link.at])
            continue;
        const auto it = unread.find(link.target);
        if (it == unread.end() || !it->second)
            throw Error({entry_, entries_[link.at].name},
                        "hard link to \"" + link.target + "\", which is not in the archive");
        tar_data_[link.at] = it->second;
    }
}

std::vector<std::string> member_reader::members() const
{
    std::vector<std::string> out;
    if (kind_ == "zip") {
        out.reserve(entries_.size());
        for (const stored_entry& e : entries_)
            out.push_back(e.name);
    } else if (kind_ == "tar") {
        for (const stored_entry& e : entries_)
            if (!e.directory)
                out.push_back(tar_member_path(e.name));
    } else {
        const fs::path root = platform::path_from_utf8(path_);
        std::error_code ec;
        walk_folder(root, fs::canonical(root, ec), "", out);
    }
    return out;
}

void member_reader::too_large(const std::string& name, unsigned long long size) const
{
    throw too_large_error(entry_, name, size);
}

void member_reader::no_member(const std::string& name) const
{
    throw Error({entry_, name}, "no such member in the backup");
}

std::string member_reader::read_zip_index(std::size_t index, const std::string& name) const
{
    zip_t* za = zip_->archive;
    zip_file_t* file = zip_fopen_index(za, index, 0);
    if (!file)
        throw Error({entry_, name}, std::string("cannot open the member: ") + zip_strerror(za));
    std::string bytes;
    zip_stat_t st;
    // The declared size is only a hint: a damaged entry may claim gigabytes,
    // and a small archive may inflate to them.
    if (zip_stat_index(za, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > max_member_bytes) {
            zip_fclose(file);
            too_large(name, st.size);
        }
        bytes.reserve(static_cast<std::size_t>(st.size));
    }
    char buffer[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const std::string message = zip_error_strerror(zip_file_get_error(file));
            zip_fclose(file);
            throw Error({entry_, name}, "cannot read the member: " + message);
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > max_member_bytes) {
            zip_fclose(file);
            too_large(name, 0);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // libzip reports a CRC mismatch only when the file is closed
    if (const int err = zip_fclose(file); err != 0) {
        zip_error_t error;
        zip_error_init_with_code(&error, err);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error({entry_, name}, "cannot read the member: " + message);
    }
    return bytes;
}

std::string member_reader::read_folder_file(const std::string& member) const
{
    const fs::path file = platform::path_from_utf8(path_) / platform::member_to_path(member);
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status))
        no_member(member);
    // a FIFO would stall the read, a device never end it
    if (!fs::is_regular_file(status))
        throw Error({entry_, member}, "not a regular file");
    if (!stays_inside(file, fs::canonical(platform::path_from_utf8(path_), ec)))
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

std::string member_reader::read_member(const std::string& member) const
{
    if (kind_ == "tar")
        return kept_tar_member(member, true);
    return read_stored(member);
}

std::string member_reader::kept_tar_member(const std::string& name, bool by_member_path) const
{
    const auto& index = by_member_path ? tar_by_member_ : tar_by_stored_;
    const auto it = index.find(name);
    if (it == index.end())
        no_member(name);
    if (!tar_data_[it->second])
        throw Error({entry_, name}, "member was not kept when the archive was read");
    return *tar_data_[it->second];
}

std::string member_reader::read_stored(const std::string& stored_name) const
{
    if (kind_ == "zip") {
        const auto it = zip_->index.find(stored_name);
        if (it == zip_->index.end())
            no_member(stored_name);
        return read_zip_index(it->second, stored_name);
    }
    if (kind_ == "tar")
        return kept_tar_member(stored_name, false);
    return read_folder_file(stored_name);
}

std::vector<std::string> member_lines(const std::string& bytes, bool universal_newlines, const std::string& entry,
                                      const std::string& member)
{
    std::vector<std::string> lines;
    for_each_line(bytes, universal_newlines, [&](std::string_view line) {
        try {
            lines.push_back(platform::decode_ansi(line));
        } catch (const Error& e) {
            throw Error({entry, member, static_cast<int>(lines.size() + 1)}, e.reason());
        }
    });
    return lines;
}

} // namespace ruvex

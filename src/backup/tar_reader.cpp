/*
 * Reads a plain TAR archive from a file or from memory through libarchive and serves member
 * contents from the bytes it kept. The constructors run read_entries, which walks the archive
 * once, fills entries_, data_ and the two name indexes, and puts hard links aside. resolve_links
 * then gives those links their bytes, walking the archive a second time when a target was not
 * kept. After that, reading a member is a lookup through kept and does not touch the archive
 * again.
 */
#include "backup/tar_reader.h"

#include "platform/platform.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fstream>

namespace ruvex {

namespace {

// Frees the libarchive handle also when walk is left by an exception, be it from fail or from the
// visitor.
struct archive_deleter {
    void operator()(archive* a) const { archive_read_free(a); }
};

// The archive file is read through a stream opened by path, so that the same
// code opens non-ASCII paths on every platform.
struct tar_source {
    std::ifstream in;
    std::vector<char> buffer = std::vector<char>(64 * 1024);

    // Read callback for libarchive: hands out up to 64 KiB from a buffer that stays valid until
    // the next call. A short last block sets the stream's fail bit but is still good data, so
    // bad() is tested and gcount() gives the length. At the end of the file the count is 0, which
    // libarchive takes as end of input.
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

} // namespace

std::string tar_member_path(std::string_view stored_name)
{
    // One "./" is cut, so "./a/b" becomes "a/b" and "././a" becomes "./a".
    if (stored_name.starts_with("./"))
        stored_name.remove_prefix(2);
    return std::string(stored_name);
}

tar_reader::tar_reader(std::string path, std::string entry, const keep_predicate& keep)
    : container_reader(std::move(entry)), path_(std::move(path))
{
    require_nonempty_file(path_, entry_, "TAR");
    read_entries(keep);
}

tar_reader::tar_reader(archive_bytes archive, std::string entry, const keep_predicate& keep)
    : container_reader(std::move(entry)), bytes_(std::move(archive))
{
    require_nonempty_bytes(*bytes_, entry_, "TAR");
    read_entries(keep);
}

// Records each header in archive order. entries_ and data_ grow together, so one position serves
// both; a directory or a member not kept holds a null pointer in data_. An empty `keep` keeps
// nothing, and otherwise it is asked with the stored name, "./" included.
void tar_reader::read_entries(const keep_predicate& keep)
{
    // A hard link carries no bytes of its own: they are those of the member it
    // names, as the archive holds it at that point.
    std::vector<link> links;
    // Unlike by_stored_, which holds on to the first entry of a name, this moves on to the newest
    // one. With the entries a, b (a link to a), a, the link b gets the bytes of the first a, and a
    // link after the third entry gets those of the second a.
    std::unordered_map<std::string, std::size_t> latest;
    walk([&](archive_entry* ae, const std::function<std::string()>& read_data) {
        const char* raw = archive_entry_pathname(ae);
        std::string name = raw ? raw : "";
        const bool directory = archive_entry_filetype(ae) == AE_IFDIR || (!name.empty() && name.back() == '/');
        std::shared_ptr<const std::string> data;
        if (!directory && keep && keep(name)) {
            const char* target = archive_entry_hardlink(ae);
            // A hard link entry may also carry data itself; with a size other than 0 it is read
            // like an ordinary member.
            if (target && archive_entry_size(ae) == 0) {
                // Looked up before this entry enters `latest`, so a link can never find itself as
                // its target.
                const auto earlier = latest.find(target);
                links.push_back({entries_.size(), target,
                                 earlier == latest.end() ? std::nullopt : std::optional<std::size_t>(earlier->second)});
            } else {
                data = std::make_shared<const std::string>(read_data());
            }
        }
        const std::size_t at = entries_.size();
        if (!directory) {
            // The maps are filled before the name is moved into entries_ below. emplace leaves an
            // existing key alone, so the first of several entries with one name is the one read
            // later.
            latest[name] = at;
            by_stored_.emplace(name, at);
            by_member_.emplace(tar_member_path(name), at);
        }
        entries_.push_back({std::move(name), directory,
                            archive_entry_mtime_is_set(ae)
                                ? std::optional<long long>(static_cast<long long>(archive_entry_mtime(ae)))
                                : std::nullopt});
        data_.push_back(std::move(data));
    });
    if (!links.empty())
        resolve_links(links);
}

// Opens the archive afresh on each call and keeps no state in the reader, which is what lets
// resolve_links walk it again. The visitor's entry pointer and `read_data` are valid during that
// one call; data the visitor does not read is skipped by the next header read.
void tar_reader::walk(const visitor& each) const
{
    // Declared before the archive handle, so it is destroyed after it: libarchive holds a pointer
    // to this object for as long as it is open.
    tar_source source;
    if (!bytes_) {
        source.in.open(platform::path_from_utf8(path_), std::ios::binary);
        if (!source.in)
            throw Error({entry_}, "cannot open the TAR archive");
    }
    std::unique_ptr<archive, archive_deleter> a(archive_read_new());
    // Only plain TAR: a compressed archive under a .tar name is not accepted.
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_none(a.get());
    auto fail = [&](const std::string& what) {
        const char* message = archive_error_string(a.get());
        throw Error({entry_}, what + ": " + (message ? message : "unknown error"));
    };
    const int opened = bytes_ ? archive_read_open_memory(a.get(), bytes_->bytes.data(), bytes_->bytes.size())
                              : archive_read_open(a.get(), &source, nullptr, &tar_source::read, nullptr);
    if (opened != ARCHIVE_OK)
        fail("not a readable TAR archive");
    for (;;) {
        archive_entry* ae = nullptr;
        const int r = archive_read_next_header(a.get(), &ae);
        if (r == ARCHIVE_EOF)
            break;
        // A result of ARCHIVE_WARN still comes with a usable header, so the walk goes on; anything
        // lower ends it.
        if (r < ARCHIVE_WARN)
            fail("not a readable TAR archive");
        each(ae, [&] {
            const char* raw = archive_entry_pathname(ae);
            // a sparse member declares gigabytes in a few kilobytes of archive
            if (archive_entry_size_is_set(ae) &&
                static_cast<unsigned long long>(archive_entry_size(ae)) > max_member_bytes)
                too_large(raw ? raw : "", static_cast<unsigned long long>(archive_entry_size(ae)));
            std::string bytes;
            char buffer[64 * 1024];
            for (;;) {
                const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
                // Stricter than for headers: a warning is negative too and fails the member here.
                if (n < 0)
                    fail(std::string(raw ? raw : "") + ": cannot read the member");
                if (n == 0)
                    break;
                // Counts what really arrives, as a header may give no size. The test comes before
                // the append, so the string does not grow past the limit.
                if (bytes.size() + static_cast<std::size_t>(n) > max_member_bytes)
                    too_large(raw ? raw : "", 0);
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
            return bytes;
        });
    }
}

// Fills data_ for the links in three steps: copy from the earlier entry, read the targets still
// without bytes, then hand those out. The bytes are shared by pointer, not copied.
void tar_reader::resolve_links(const std::vector<link>& links)
{
    std::unordered_map<std::string, std::shared_ptr<const std::string>> unread;
    for (const link& l : links) {
        // Links stand in archive order, so an earlier one has had its turn: with a kept, b linking
        // to a and c linking to b, b is filled first and c then copies from it.
        if (l.earlier)
            data_[l.at] = data_[*l.earlier];
        if (!data_[l.at])
            unread.emplace(l.target, nullptr);
    }
    // targets that were not kept are read in a second pass
    if (!unread.empty())
        walk([&](archive_entry* ae, const std::function<std::string()>& read_data) {
            const char* raw = archive_entry_pathname(ae);
            const auto it = unread.find(raw ? raw : "");
            // Takes the first entry of that name that is neither a link nor a directory. Several
            // links to one target share a single map entry, so its bytes are read once.
            if (it != unread.end() && !it->second && !archive_entry_hardlink(ae) &&
                archive_entry_filetype(ae) != AE_IFDIR)
                it->second = std::make_shared<const std::string>(read_data());
        });
    for (const link& l : links) {
        if (data_[l.at])
            continue;
        const auto it = unread.find(l.target);
        if (it == unread.end() || !it->second)
            throw Error({entry_, entries_[l.at].name},
                        "hard link to \"" + l.target + "\", which is not in the archive");
        data_[l.at] = it->second;
    }
}

std::vector<std::string> tar_reader::members() const
{
    // A name stored twice is listed twice, and reading it gives the first entry's bytes both
    // times.
    std::vector<std::string> out;
    for (const stored_entry& e : entries_)
        if (!e.directory)
            out.push_back(tar_member_path(e.name));
    return out;
}

std::string tar_reader::read_member(const std::string& member) const
{
    return kept(member, true);
}

std::string tar_reader::read_stored(const std::string& stored_name) const
{
    return kept(stored_name, false);
}

std::string tar_reader::kept(const std::string& name, bool by_member_path) const
{
    const auto& index = by_member_path ? by_member_ : by_stored_;
    const auto it = index.find(name);
    // no_member has to leave by an exception, since the iterator is dereferenced right after.
    if (it == index.end())
        no_member(name);
    // The entry exists but `keep` turned it down on opening; this is reported apart from an
    // unknown name.
    if (!data_[it->second])
        throw Error({entry_, name}, "member was not kept when the archive was read");
    return *data_[it->second];
}

} // namespace ruvex

/*
 * Reads a ZIP archive through libzip, from a file or from bytes in memory. Either constructor
 * opens archive_ and then calls list_entries, which records names and times and maps each name to
 * its position in the archive. Reads go from the name through that map to read_index, which
 * inflates the member at the time of the call. The archive therefore stays open for the life of
 * the reader.
 */
#include "backup/zip_reader.h"

#include <zip.h>

namespace ruvex {

std::string zip_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return message;
}

zip_reader::zip_reader(const std::string& path, std::string entry) : container_reader(std::move(entry))
{
    require_nonempty_file(path, entry_, "ZIP");
    int err = 0;
    // libzip takes the path as UTF-8 on Windows and as bytes elsewhere
    archive_ = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (!archive_)
        throw Error({entry_}, "not a readable ZIP archive: " + zip_error_text(err));
    list_entries();
}

zip_reader::zip_reader(archive_bytes archive, std::string entry)
    : container_reader(std::move(entry)), bytes_(std::move(archive))
{
    require_nonempty_bytes(bytes_, entry_, "ZIP");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It does not copy it either, so bytes_ has to stay
    // in place and unchanged while archive_ is open.
    zip_source_t* source = zip_source_buffer_create(bytes_.bytes.data(), bytes_.bytes.size(), 0, &error);
    if (source)
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // Covers both failures, no source and no archive, and so relies on archive_ being null
    // beforehand.
    if (!archive_) {
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        if (source)
            zip_source_free(source);
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw Error({entry_}, "not a readable ZIP archive: " + message);
    }
    zip_error_fini(&error);
    list_entries();
}

zip_reader::~zip_reader()
{
    // Closes without writing anything back. This runs before the members are destroyed, so a
    // buffer in bytes_ still exists at this point.
    if (archive_)
        zip_discard(archive_);
}

void zip_reader::list_entries()
{
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    entries_.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw flag returns the name's bytes as stored, without conversion to UTF-8, so later
        // lookups have to use the same bytes.
        const char* raw = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw)
            throw Error({entry_}, std::string("not a readable ZIP archive: ") + zip_strerror(archive_));
        std::string name(raw);
        const bool directory = !name.empty() && name.back() == '/';
        // With a name stored twice the first position stays, so a read gives the first entry.
        // Directory entries are indexed and listed as well.
        index_.emplace(name, static_cast<std::size_t>(i));
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry without a readable time is still listed, just with no time.
        const bool timed =
            zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME);
        entries_.push_back({std::move(name), directory,
                            timed ? std::optional<long long>(static_cast<long long>(st.mtime)) : std::nullopt});
    }
}

std::vector<std::string> zip_reader::members() const
{
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const stored_entry& e : entries_)
        out.push_back(e.name);
    return out;
}

std::string zip_reader::read_member(const std::string& member) const
{
    // Members are listed under their stored names, so both kinds of read are the same lookup.
    return read_stored(member);
}

std::string zip_reader::read_stored(const std::string& stored_name) const
{
    const auto it = index_.find(stored_name);
    if (it == index_.end())
        no_member(stored_name);
    return read_index(it->second, stored_name);
}

// Inflates the entry at that position; `name` serves the error messages alone. The file handle is
// a bare pointer, so the error branches close it before they throw.
std::string zip_reader::read_index(std::size_t index, const std::string& name) const
{
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file)
        throw Error({entry_, name}, std::string("cannot open the member: ") + zip_strerror(archive_));
    std::string bytes;
    zip_stat_t st;
    // The declared size is only a hint: a damaged entry may claim gigabytes,
    // and a small archive may inflate to them.
    if (zip_stat_index(archive_, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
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
            // Taken before zip_fclose, because the error text lives in the file handle.
            const std::string message = zip_error_strerror(zip_file_get_error(file));
            zip_fclose(file);
            throw Error({entry_, name}, "cannot read the member: " + message);
        }
        if (n == 0)
            break;
        // Checks the inflated size before appending, whatever size the entry declared.
        if (bytes.size() + static_cast<std::size_t>(n) > max_member_bytes) {
            zip_fclose(file);
            too_large(name, 0);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    // libzip reports a CRC mismatch only when the file is closed
    if (const int err = zip_fclose(file); err != 0)
        throw Error({entry_, name}, "cannot read the member: " + zip_error_text(err));
    return bytes;
}

} // namespace ruvex

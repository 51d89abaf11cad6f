/*
 * Turns the name of a container kind into a working reader and a member's bytes into lines. One
 * table holds what differs between the kinds, and the lookups and both constructors go through it.
 * A constructor picks the row and lets its function build the container_reader, to which the class
 * then forwards its calls. Splitting into lines stands apart from the reader and needs just the
 * bytes and the newline rule.
 */
#include "backup/member_reader.h"

#include "backup/decoded_lines.h"
#include "backup/folder_reader.h"
#include "backup/tar_reader.h"
#include "backup/zip_reader.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "text/text.h"

namespace ruvex {

namespace {

// The container kinds by the name the backup records give them; the only
// place those names are told apart.
struct container_kind {
    std::string_view name;
    std::string_view system_xml;
    bool universal_newlines;
    // Plain function pointers are enough, since the lambdas in the table capture nothing.
    std::unique_ptr<container_reader> (*open)(std::string path, std::string entry, const keep_predicate& keep);
    // none for a kind that is no archive
    std::unique_ptr<container_reader> (*open_bytes)(archive_bytes archive, std::string entry,
                                                    const keep_predicate& keep);
};

// A new kind needs a row here. The ZIP and folder rows leave the keep predicate unused; the TAR
// row hands it on, because its reader must know the wanted members when it is built.
const container_kind kinds[] = {
    {"zip", "system.xml", false,
     [](std::string path, std::string entry, const keep_predicate&) -> std::unique_ptr<container_reader> {
         return std::make_unique<zip_reader>(path, std::move(entry));
     },
     [](archive_bytes archive, std::string entry, const keep_predicate&) -> std::unique_ptr<container_reader> {
         return std::make_unique<zip_reader>(std::move(archive), std::move(entry));
     }},
    {"tar", "./system.xml", false,
     [](std::string path, std::string entry, const keep_predicate& keep) -> std::unique_ptr<container_reader> {
         return std::make_unique<tar_reader>(std::move(path), std::move(entry), keep);
     },
     [](archive_bytes archive, std::string entry, const keep_predicate& keep) -> std::unique_ptr<container_reader> {
         return std::make_unique<tar_reader>(std::move(archive), std::move(entry), keep);
     }},
    {"folder", "system.xml", true,
     [](std::string path, std::string entry, const keep_predicate&) -> std::unique_ptr<container_reader> {
         return std::make_unique<folder_reader>(std::move(path), std::move(entry));
     },
     nullptr},
};

// Gives null for an unknown name, which each caller has to handle. The match is exact, so "ZIP" is
// not found.
const container_kind* find_kind(std::string_view name)
{
    for (const container_kind& k : kinds)
        if (k.name == name)
            return &k;
    return nullptr;
}

} // namespace

bool is_backup_kind(std::string_view kind)
{
    return find_kind(kind) != nullptr;
}

// An unknown kind gets "system.xml" instead of an error; just the constructors refuse one.
std::string system_xml_name(std::string_view kind)
{
    const container_kind* k = find_kind(kind);
    return std::string(k ? k->system_xml : "system.xml");
}

bool universal_newlines(std::string_view kind)
{
    const container_kind* k = find_kind(kind);
    return k && k->universal_newlines;
}

member_reader::member_reader(std::string path, std::string kind, std::string entry, const keep_predicate& keep)
    : kind_(std::move(kind)), entry_(std::move(entry))
{
    // Looks up the member kind_, since the parameter has been moved from by now.
    const container_kind* k = find_kind(kind_);
    if (!k)
        throw Error({entry_}, "unknown backup kind \"" + kind_ + "\"");
    reader_ = k->open(std::move(path), entry_, keep);
}

member_reader::member_reader(archive_bytes archive, std::string kind, std::string entry, const keep_predicate& keep)
    : kind_(std::move(kind)), entry_(std::move(entry))
{
    const container_kind* k = find_kind(kind_);
    // The folder row has a null open_bytes, so a folder is refused here together with unknown
    // kinds, before the pointer is called.
    if (!k || !k->open_bytes)
        throw Error({entry_}, "no backup kind \"" + kind_ + "\" is read from memory");
    reader_ = k->open_bytes(std::move(archive), entry_, keep);
}

member_reader::~member_reader() = default;

// A leading byte-order mark rules a text out even when the rest is valid UTF-8, because the
// decoded lines drop the mark and would differ from the bytes.
bool lines_as_stored(std::string_view bytes)
{
    return is_plain_ascii(bytes) ||
           (!bytes.starts_with(utf8_bom) && first_invalid_utf8(bytes) == std::string_view::npos);
}

std::vector<std::string> member_lines(const std::string& bytes, bool universal_newlines, const std::string& entry,
                                      const std::string& member)
{
    std::vector<std::string> lines;
    try {
        // Each line is copied, as its view is good only during the call.
        for_each_decoded_line(bytes, universal_newlines, [&](std::string_view line) { lines.emplace_back(line); });
    } catch (const Error& e) {
        // a fault of the code-page setting is no fault of this line
        if (!e.unplaced())
            throw;
        throw Error({entry, member, static_cast<int>(lines.size() + 1)}, e.reason());
    }
    return lines;
}

} // namespace ruvex

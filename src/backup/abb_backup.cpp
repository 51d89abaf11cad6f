/*
 * Turns one robot backup into an object: the constructors read system.xml through a member_reader,
 * parse it and fill the description fields, and a fault on the way is thrown as an Error that
 * names the backup. The two opening constructors build a reader and delegate to the third, which
 * does the parsing. The description getters work on the parsed document alone, by element position
 * under the root. File lists, lines and module scans go back to the container instead, and the
 * walk methods adapt the caller's visitor to the scanner's view-based one.
 */
#include "backup/abb_backup.h"

#include "backup/klucz.h"
#include "backup/member_reader.h"
#include "backup/module_scan.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "text/text.h"

#include <filesystem>

namespace ruvex {

namespace {

// A trailing separator leaves an empty filename, so the loop steps up: "backups/R1/" becomes
// "backups/R1" and gives "R1". A bare root has no relative part, which ends the loop, and the path
// itself is returned so that messages still have a name.
std::string last_part(const std::string& path)
{
    std::filesystem::path p = platform::path_from_utf8(path);
    while (p.filename().empty() && p.has_relative_path())
        p = p.parent_path();
    const std::string name = platform::path_to_utf8(p.filename());
    return name.empty() ? path : name;
}

// An opening that keeps only system.xml.
member_reader::keep_predicate system_xml_only(const std::string& type)
{
    return [stored = system_xml_name(type)](std::string_view name) { return name == stored; };
}

// Keeps a missing attribute (nullopt) apart from one that is present but empty (an empty string).
optional_text attribute(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a)
        return std::nullopt;
    return std::string(a.value());
}

// Child elements without a descr attribute are left out; one with an empty descr still adds an
// empty entry.
std::vector<std::string> descr_options(pugi::xml_node element)
{
    std::vector<std::string> options;
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (const pugi::xml_attribute descr = child.attribute("descr"))
            options.emplace_back(descr.value());
    }
    return options;
}

std::string hex_byte(char c)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // A plain char may be negative for bytes from 0x80 up and would then index before the table.
    // As unsigned, 0xE9 gives "E9".
    const auto b = static_cast<unsigned char>(c);
    return {digits[b >> 4], digits[b & 0xF]};
}

} // namespace

ABB_backup::ABB_backup(std::string path, std::string container)
    : ABB_backup(path, container, member_reader(path, container, last_part(path), system_xml_only(container)))
{
}

ABB_backup::ABB_backup(std::string path, std::string container, archive_bytes bytes)
    : ABB_backup(path, container, member_reader(bytes, container, last_part(path), system_xml_only(container)))
{
    // The bytes are moved only after the delegated constructor has finished, because the reader
    // passed to it was built from them.
    archive_in_memory = std::make_shared<const archive_bytes>(std::move(bytes));
}

ABB_backup::ABB_backup(std::string path, std::string container, const member_reader& reader)
    : _sciezka(std::move(path)), _typ_backupu(std::move(container))
{
    if (!is_backup_kind(_typ_backupu))
        throw Error({entry_name()}, "unknown backup kind \"" + _typ_backupu + "\"");

    const std::string stored = system_xml_name(_typ_backupu);
    const std::string bytes = reader.read_stored(stored);
    // parse_ws_pcdata keeps text made only of white space. Indentation therefore shows up as child
    // nodes, which is why the code below filters on node_element before counting or picking
    // children.
    const pugi::xml_parse_result parsed =
        _document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed)
        throw Error({entry_name(), stored}, std::string("malformed XML: ") + parsed.description() + " at offset " +
                                                std::to_string(parsed.offset));
    // pugixml does not validate UTF-8 while parsing, so bad bytes would pass into the names and
    // options unnoticed. Input in another encoding is converted by the parser, and checking its
    // raw bytes as UTF-8 would reject it wrongly.
    if (parsed.encoding == pugi::encoding_utf8)
        if (const std::size_t bad = first_invalid_utf8(bytes); bad != std::string_view::npos)
            throw Error({entry_name(), stored},
                        "byte 0x" + hex_byte(bytes[bad]) + " at offset " + std::to_string(bad) + " is not valid UTF-8");
    glowna_galaz = _document.document_element();

    // These getters throw when the root has too few child elements, so an incomplete system.xml
    // ends the construction here.
    _nazwa_robota = nazwa_robota();
    _numer_seryjny = numer_seryjny();
    _wersja_oprogramowania = wersja_oprogramowania();
    _zainstalowane_opcje_software = zainstalowane_opcje_software();
    _zainstalowane_opcje_hardware = zainstalowane_opcje_hardware();
    _lista_plikow = reader.members();
}

std::string ABB_backup::entry_name() const
{
    return last_part(_sciezka);
}

namespace {

// `position` counts from 0 and counts elements only; text and comments between them are skipped.
pugi::xml_node root_child(const ABB_backup& backup, std::size_t position)
{
    // The document rather than glowna_galaz: it stays right if the object was moved.
    const pugi::xml_node root = backup._document.document_element();
    std::size_t index = 0;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (index++ == position)
            return child;
    }
    // The loop ran out, so index now holds the number of elements found: asking for position 3 of
    // a root with three reports 3.
    throw Error({backup.entry_name(), system_xml_name(backup._typ_backupu)},
                std::string("the root element <") + root.name() + "> has " + std::to_string(index) +
                    " child elements, at least 5 expected");
}

} // namespace

optional_text ABB_backup::nazwa_robota() const
{
    return element_text(root_child(*this, 0));
}

optional_text ABB_backup::numer_seryjny() const
{
    return element_text(root_child(*this, 1));
}

// Takes the first element inside the third root child, whatever its name. A missing element is an
// error, while a missing attribute just leaves its field without a value.
system_version ABB_backup::wersja_oprogramowania() const
{
    const pugi::xml_node holder = root_child(*this, 2);
    const pugi::xml_node version = holder.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    if (!version)
        throw Error({entry_name(), system_xml_name(_typ_backupu)},
                    std::string("the third root child <") + holder.name() +
                        "> has no child element with the system version");
    return {attribute(version, "path"), attribute(version, "name"), attribute(version, "version")};
}

std::vector<std::string> ABB_backup::zainstalowane_opcje_software() const
{
    return descr_options(root_child(*this, 3));
}

std::vector<std::string> ABB_backup::zainstalowane_opcje_hardware() const
{
    return descr_options(root_child(*this, 4));
}

// Opens the container again, so the result reflects its present content, whereas _lista_plikow
// keeps the list from construction.
std::vector<std::string> ABB_backup::lista_plikow() const
{
    return open_backup(*this).members();
}

std::vector<std::string> ABB_backup::lista_lini_w_pliku(const std::string& plik) const
{
    return member_lines(reader_of_member(*this, plik).read_member(plik), universal_newlines(_typ_backupu), entry_name(),
                        plik);
}

namespace {

// The public scans' visitors see owned copies, as they always have.
view_visitor owning(const ABB_backup::line_visitor& visitor)
{
    // Holds the visitor by reference, so the adapter must not outlive it; both callers pass it
    // straight into a scan.
    return [&visitor](const record_header& header, const keyed_view& klucz, std::string_view line) {
        visitor(header, to_keyed_line(klucz), std::string(line));
    };
}

} // namespace

void ABB_backup::walk_member(const std::string& plik, const line_visitor& visitor) const
{
    scan_member(*this, plik, all_kinds, owning(visitor));
}

void ABB_backup::walk_modules(const line_visitor& visitor,
                              const std::function<void(const std::string& plik)>& on_member)
{
    scan_modules(*this, all_kinds, owning(visitor), on_member);
}

linia_zkluczowana ABB_backup::klucz(std::string_view line)
{
    return to_keyed_line(classify_view(line));
}

// The closing separator in each prefix keeps out sibling folders such as "progmod2". Each prefix
// uses one separator throughout.
bool ABB_backup::is_program_module(std::string_view plik)
{
    return starts_with_nocase(plik, "rapid/task1/progmod/") || starts_with_nocase(plik, "rapid\\task1\\progmod\\");
}

} // namespace ruvex

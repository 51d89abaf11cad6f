/*
 * Turns the system.xml of one backup into an object and gives later access to its members and
 * program lines. The two public constructors that open a container themselves delegate to the one
 * taking a reader, which parses the document and then fills the cached fields through the public
 * accessors. Those accessors find their data by position among the root's child elements, so a
 * document of the wrong shape already fails in construction. Member reads and scans do not use
 * that reader again; they hand this object to helpers, and the scans wrap the caller's visitor on
 * the way.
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

std::string last_part(const std::string& sciezka)
{
    std::filesystem::path p = platform::path_from_utf8(sciezka);
    // A trailing separator leaves the filename empty: "backups/R1/" steps up to "backups/R1" and
    // gives "R1". The has_relative_path test ends the loop at a bare root such as "/", which is
    // its own parent; the path is then returned unchanged.
    while (p.filename().empty() && p.has_relative_path())
        p = p.parent_path();
    const std::string name = platform::path_to_utf8(p.filename());
    return name.empty() ? sciezka : name;
}

// An opening that keeps only system.xml.
member_reader::keep_predicate system_xml_only(const std::string& typ)
{
    // The name is captured by value because the predicate outlives this call.
    return [stored = system_xml_name(typ)](std::string_view name) { return name == stored; };
}

// Keeps a missing attribute (no value) apart from an empty one (empty string).
tekst_opcjonalny attribute(pugi::xml_node element, const char* name)
{
    const pugi::xml_attribute a = element.attribute(name);
    if (!a)
        return std::nullopt;
    return std::string(a.value());
}

// Elements without a "descr" attribute are left out, so the result can be shorter than the list of
// children and its indexes need not match theirs.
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
    // Where char is signed, a byte such as 0xE9 would be negative and index outside the table; as
    // unsigned it gives 14 and 9, hence "E9".
    const auto b = static_cast<unsigned char>(c);
    return {digits[b >> 4], digits[b & 0xF]};
}

} // namespace

// Both strings are copied, not moved, since the reader argument uses them in the same call and
// argument order is unspecified.
ABB_backup::ABB_backup(std::string sciezka, std::string typ_backupu)
    : ABB_backup(sciezka, typ_backupu,
                 member_reader(sciezka, typ_backupu, last_part(sciezka), system_xml_only(typ_backupu)))
{
}

ABB_backup::ABB_backup(std::string sciezka, std::string typ_backupu, archive_bytes bytes)
    : ABB_backup(sciezka, typ_backupu,
                 member_reader(bytes, typ_backupu, last_part(sciezka), system_xml_only(typ_backupu)))
{
    // The move waits until the delegated constructor has finished with the reader built on
    // `bytes`.
    archive_in_memory = std::make_shared<const archive_bytes>(std::move(bytes));
}

ABB_backup::ABB_backup(std::string sciezka, std::string typ_backupu, const member_reader& reader)
    : _sciezka(std::move(sciezka)), _typ_backupu(std::move(typ_backupu))
{
    // The parameters have been moved from by now, so only the members hold the path and the kind.
    if (!is_backup_kind(_typ_backupu))
        throw Error({nazwa_wpisu()}, "unknown backup kind \"" + _typ_backupu + "\"");

    const std::string stored = system_xml_name(_typ_backupu);
    const std::string bytes = reader.read_stored(stored);
    // parse_ws_pcdata keeps whitespace-only text as nodes, which is why the walks over children
    // test for node_element. The document keeps its own copy of the buffer.
    const pugi::xml_parse_result parsed =
        _dokument.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed)
        throw Error({nazwa_wpisu(), stored}, std::string("malformed XML: ") + parsed.description() + " at offset " +
                                                 std::to_string(parsed.offset));
    // pugixml does not validate UTF-8 itself. Input in another encoding is converted while
    // loading, so its raw bytes are not held to this test.
    if (parsed.encoding == pugi::encoding_utf8)
        if (const std::size_t bad = first_invalid_utf8(bytes); bad != std::string_view::npos)
            throw Error({nazwa_wpisu(), stored},
                        "byte 0x" + hex_byte(bytes[bad]) + " at offset " + std::to_string(bad) + " is not valid UTF-8");
    glowna_galaz = _dokument.document_element();

    // These calls read _dokument and must follow the parse. The last one needs root child 4, so a
    // fully built object has at least five child elements under its root.
    _nazwa_robota = nazwa_robota();
    _numer_seryjny = numer_seryjny();
    _wersja_oprogramowania = wersja_oprogramowania();
    _zainstalowane_opcje_software = zainstalowane_opcje_software();
    _zainstalowane_opcje_hardware = zainstalowane_opcje_hardware();
    // Taken from the reader at hand: lista_plikow() would open the container again, and
    // archive_in_memory is not set yet at this point.
    _lista_plikow = reader.members();
}

std::string ABB_backup::nazwa_wpisu() const
{
    return last_part(_sciezka);
}

namespace {

// `position` counts from zero and skips text and comments. When nothing matches, `index` has
// counted every child element: asking for position 3 of a root with three ends at 3, the number
// the message reports.
pugi::xml_node root_child(const ABB_backup& backup, std::size_t position)
{
    // The document rather than glowna_galaz: it stays right if the object was moved.
    const pugi::xml_node root = backup._dokument.document_element();
    std::size_t index = 0;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (index++ == position)
            return child;
    }
    throw Error({backup.nazwa_wpisu(), system_xml_name(backup._typ_backupu)},
                std::string("the root element <") + root.name() + "> has " + std::to_string(index) +
                    " child elements, at least 5 expected");
}

} // namespace

tekst_opcjonalny ABB_backup::nazwa_robota() const
{
    return element_text(root_child(*this, 0));
}

tekst_opcjonalny ABB_backup::numer_seryjny() const
{
    return element_text(root_child(*this, 1));
}

wersja_systemu ABB_backup::wersja_oprogramowania() const
{
    const pugi::xml_node holder = root_child(*this, 2);
    // The first child may be whitespace text, so the search goes by node type.
    const pugi::xml_node version = holder.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
    if (!version)
        throw Error({nazwa_wpisu(), system_xml_name(_typ_backupu)},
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

// Lists the container as it is now, so the result can differ from _lista_plikow if the backup has
// changed since construction.
std::vector<std::string> ABB_backup::lista_plikow() const
{
    return open_backup(*this).members();
}

std::vector<std::string> ABB_backup::lista_lini_w_pliku(const std::string& plik) const
{
    // The backup kind decides, through universal_newlines, how line ends are treated.
    return member_lines(reader_of_member(*this, plik).read_member(plik), universal_newlines(_typ_backupu),
                        nazwa_wpisu(), plik);
}

namespace {

// The public scans' visitors see owned copies, as they always have.
widok_visitor owning(const ABB_backup::line_visitor& visitor)
{
    // Holds the visitor by reference, so the wrapper must not outlive it; both callers use it only
    // within their own call. The copies made for each line last only until the visitor returns.
    return [&visitor](const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view linia) {
        visitor(naglowek, do_klucza(klucz), std::string(linia));
    };
}

} // namespace

void ABB_backup::przegladaj_plik(const std::string& plik, const line_visitor& visitor) const
{
    skanuj_plik(*this, plik, wszystkie_rodzaje, owning(visitor));
}

void ABB_backup::przegladaj_moduly(const line_visitor& visitor,
                                   const std::function<void(const std::string& plik)>& on_member)
{
    skanuj_moduly(*this, wszystkie_rodzaje, owning(visitor), on_member);
}

linia_zkluczowana ABB_backup::klucz(std::string_view linia)
{
    // The classification is made on a view and then copied, so the result does not depend on
    // `linia` staying alive.
    return do_klucza(klucz_widok(linia));
}

bool ABB_backup::jest_modulem_programu(std::string_view plik)
{
    // The closing separator keeps out "RAPID/TASK1/PROGMODX/a.mod". Letter case is ignored, but a
    // path mixing both separators within the prefix does not match.
    return starts_with_nocase(plik, "rapid/task1/progmod/") || starts_with_nocase(plik, "rapid\\task1\\progmod\\");
}

} // namespace ruvex

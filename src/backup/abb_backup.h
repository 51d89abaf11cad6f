#pragma once

#include "backup/container_reader.h"
#include "backup/klucz.h"
#include "backup/records.h"
#include "platform/error.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace ruvex {

// Runs `read` on the backup named `entry`. Running out of memory there is an
// Error naming the backup, not a bare allocation failure.
template <class Read> auto reading_backup(const std::string& entry, Read&& read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw Error({entry}, "out of memory while reading the backup");
    }
}

class member_reader;

// One robot controller backup: a ZIP or TAR archive, or a folder, with a
// system.xml at its root and the RAPID modules of task 1 below
// RAPID/TASK1/PROGMOD. Everything is read in the constructor; every later
// read opens the container again and closes it right after.
class ABB_backup {
public:
    // `path` is the full path of the archive file or folder; `container`
    // is "zip", "tar" or "folder". Throws Error naming the backup.
    ABB_backup(std::string path, std::string container);

    // The same from a container the caller has already opened (the folder
    // scan opens each archive once for its test, system.xml and member list).
    ABB_backup(std::string path, std::string container, const member_reader& reader);

    // A ZIP or TAR backup whose archive bytes are held in memory (tests, fuzzing);
    // `path` then only names it. Every later read opens those bytes.
    ABB_backup(std::string path, std::string container, archive_bytes bytes);

    // system description
    optional_text nazwa_robota() const;
    optional_text numer_seryjny() const;
    system_version wersja_oprogramowania() const;
    std::vector<std::string> zainstalowane_opcje_software() const;
    std::vector<std::string> zainstalowane_opcje_hardware() const;

    // member access
    std::vector<std::string> lista_plikow() const;
    std::vector<std::string> lista_lini_w_pliku(const std::string& plik) const;

    // line classification
    static linia_zkluczowana klucz(std::string_view line);

    // collision-zone instructions
    static std::optional<collision_instruction> antykolizja_info(std::string_view line);
    std::vector<rekord_antykolizji> lista_antykolizji_w_pliku(const std::string& plik) const;
    std::vector<rekord_antykolizji> lista_antykolizji_w_robocie();
    // The same, telling `on_member` of each program module before its records
    // follow, with the number of records collected before them.
    std::vector<rekord_antykolizji>
    lista_antykolizji_w_robocie(const std::function<void(const std::string& plik, std::size_t from)>& on_member);

    // data declarations
    std::vector<rekord_danych> lista_danych_w_pliku(const std::string& plik) const;
    std::vector<rekord_danych> lista_danych_w_robocie();
    std::vector<rekord_deklaracji> lista_workobjektow_w_robocie();
    std::vector<rekord_deklaracji> lista_tooli_w_robocie();
    std::vector<rekord_deklaracji> lista_robtargetow_w_robocie();

    // spot instructions
    std::vector<rekord_spotu> lista_spotow_w_pliku(const std::string& plik) const;
    std::vector<rekord_spotu> lista_spotow_w_robocie();
    // The same spots, each with the member path it stands in (for messages).
    std::vector<std::pair<std::string, rekord_spotu>> spots_with_members();

    // True for a member path below RAPID/TASK1/PROGMOD (either separator).
    static bool is_program_module(std::string_view plik);

    // Called for every line of a member with the record head and the line's
    // classification; `line` is the line as read, line end included.
    using line_visitor =
        std::function<void(const record_header& header, const linia_zkluczowana& klucz, const std::string& line)>;

    // The shared file scan: reads one member and walks its lines, keeping the
    // current module and procedure. An Error without a place thrown by the visitor comes back
    // as an Error naming backup, member and line.
    void walk_member(const std::string& plik, const line_visitor& visitor) const;

    // The shared backup scan: every program module of task 1 in member-list
    // order, each starting with empty names. The container is opened once for
    // all modules. A plainly binary member (vendor-encrypted module) is passed
    // over and recorded in _passed_over_modules. `on_member` is told each member
    // before its lines.
    void walk_modules(const line_visitor& visitor, const std::function<void(const std::string& plik)>& on_member = {});

    // Name of the backup for messages: the last part of _sciezka.
    std::string entry_name() const;

    std::string _sciezka;
    std::string _typ_backupu;
    pugi::xml_document _document;
    pugi::xml_node glowna_galaz;
    optional_text _nazwa_robota;
    optional_text _numer_seryjny;
    system_version _wersja_oprogramowania;
    std::vector<std::string> _zainstalowane_opcje_software;
    std::vector<std::string> _zainstalowane_opcje_hardware;
    std::vector<std::string> _lista_plikow;

    // the archive's bytes for a backup held in memory; null: read from _sciezka
    std::shared_ptr<const archive_bytes> archive_in_memory;

    // program modules passed over by the backup scans as binary (encrypted)
    std::vector<std::string> _passed_over_modules;
};

} // namespace ruvex

/*
 * Walks program modules line by line and hands a visitor the lines whose kind is in the caller's
 * mask, each with the robot, module, procedure and line number it belongs to. Every scan ends in
 * walk_lines, which works on a member_text built from the member's bytes. A scan of one member
 * reads just that member, while the scan of all modules opens the container once and follows the
 * backup's member list.
 */
#include "backup/module_scan.h"

#include "backup/member_reader.h"
#include "backup/tar_reader.h"
#include "platform/error.h"
#include "text/text.h"

#include <unordered_set>

namespace ruvex {

member_reader open_backup(const ABB_backup& backup, const std::function<bool(std::string_view)>& keep)
{
    // each opening reads its own copy of the bytes
    if (backup.archive_in_memory)
        return member_reader(*backup.archive_in_memory, backup._typ_backupu, backup.nazwa_wpisu(), keep);
    return member_reader(backup._sciezka, backup._typ_backupu, backup.nazwa_wpisu(), keep);
}

member_reader reader_of_member(const ABB_backup& backup, const std::string& plik)
{
    // The predicate sees names as stored, so "./a/b.mod" has to match a `plik` of "a/b.mod".
    // Holding `plik` by reference is enough, since the TAR reader asks the predicate only while it
    // is being built.
    return open_backup(backup, [&plik](std::string_view stored) { return tar_member_path(stored) == plik; });
}

namespace {

// A member's text ready to be walked. Plain ASCII, which every code page
// maps to itself, is walked in place; anything else is decoded up front, so
// that a bad byte is reported before any line is seen.
struct member_text {
    // A view of the caller's bytes, which must outlive this object.
    std::string_view bytes;
    bool universal_newlines = false;
    bool in_place = true;
    std::vector<std::string> decoded;

    member_text(const ABB_backup& backup, const std::string& plik, std::string_view member_bytes)
        : bytes(member_bytes), universal_newlines(ruvex::universal_newlines(backup._typ_backupu)),
          in_place(is_plain_ascii(member_bytes))
    {
        if (!in_place)
            decoded = member_lines(std::string(member_bytes), universal_newlines, backup.nazwa_wpisu(), plik);
    }

    // Every line in the shape member_lines gives it, line end included.
    template <class F> void for_each_line(F&& each) const
    {
        if (!in_place) {
            for (const std::string& line : decoded)
                each(std::string_view(line));
            return;
        }
        ruvex::for_each_line(bytes, universal_newlines, each);
    }
};

// One header object serves all the calls and changes from line to line, so a visitor that wants to
// keep it must copy it.
void walk_lines(const ABB_backup& backup, const std::string& plik, const member_text& text, unsigned rodzaje,
                const widok_visitor& visitor)
{
    naglowek_rekordu naglowek{backup._nazwa_robota, "", "", 0};
    text.for_each_line([&](std::string_view linia) {
        // Counted before the mask is tested, so skipped lines still count and the numbers fit the
        // member.
        ++naglowek.linia;
        const klucz_linii k = klucz_widok(linia);
        // The names are also updated ahead of the mask test, so they are right even when the
        // caller did not ask for these kinds. A proc line is reported with its own text already
        // set, an endproc line with the procedure already cleared.
        if (k.rodzaj == rodzaj_linii::module)
            naglowek.modul = k.tresc;
        else if (k.rodzaj == rodzaj_linii::endmodule)
            naglowek.modul.clear();
        else if (k.rodzaj == rodzaj_linii::proc)
            naglowek.procedura = k.tresc;
        else if (k.rodzaj == rodzaj_linii::endproc)
            naglowek.procedura.clear();
        if (!(rodzaje & (k.rodzaj ? bit_rodzaju(*k.rodzaj) : bez_rodzaju)))
            return;
        try {
            visitor(naglowek, k, linia);
        } catch (const Error& e) {
            // An error that already has a place passes through unchanged.
            if (!e.unplaced())
                throw;
            throw Error({backup.nazwa_wpisu(), plik, naglowek.linia}, e.reason());
        }
    });
}

} // namespace

void skanuj_plik(const ABB_backup& backup, const std::string& plik, unsigned rodzaje, const widok_visitor& visitor)
{
    // The string from read_member is a temporary that lives until this whole statement ends, so
    // the views into it hold for the scan.
    skanuj_tresc(backup, plik, reader_of_member(backup, plik).read_member(plik), rodzaje, visitor);
}

void skanuj_tresc(const ABB_backup& backup, const std::string& plik, std::string_view bytes, unsigned rodzaje,
                  const widok_visitor& visitor)
{
    walk_lines(backup, plik, member_text(backup, plik, bytes), rodzaje, visitor);
}

void czytaj_moduly(const ABB_backup& backup,
                   const std::function<void(const std::string& plik, std::string bytes)>& each)
{
    // The same test chooses what a TAR keeps and what the loop reads; if the two differed,
    // read_member would throw for a module that was not kept.
    const member_reader reader = open_backup(
        backup, [](std::string_view stored) { return ABB_backup::jest_modulem_programu(tar_member_path(stored)); });
    for (const std::string& plik : backup._lista_plikow)
        if (ABB_backup::jest_modulem_programu(plik))
            each(plik, reader.read_member(plik));
}

void skanuj_moduly(const ABB_backup& backup, std::vector<std::string>& pominiete, unsigned rodzaje,
                   const widok_visitor& visitor, const std::function<void(const std::string& plik)>& on_member)
{
    // the modules already passed over, so that a long list is not searched per module
    std::unordered_set<std::string> passed_over(pominiete.begin(), pominiete.end());
    czytaj_moduly(backup, [&](const std::string& plik, std::string bytes) {
        if (looks_binary(bytes)) {
            // The insert fails for a name already listed, so scanning again with the same list
            // adds no duplicates.
            if (passed_over.insert(plik).second)
                pominiete.push_back(plik);
            return;
        }
        // Built before on_member is called, so a byte that cannot be decoded throws before the
        // caller hears of this module.
        const member_text text(backup, plik, bytes);
        if (on_member)
            on_member(plik);
        walk_lines(backup, plik, text, rodzaje, visitor);
    });
}

void skanuj_moduly(ABB_backup& backup, unsigned rodzaje, const widok_visitor& visitor,
                   const std::function<void(const std::string& plik)>& on_member)
{
    skanuj_moduly(backup, backup._pominiete_moduly, rodzaje, visitor, on_member);
}

} // namespace ruvex

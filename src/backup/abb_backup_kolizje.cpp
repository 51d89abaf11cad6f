/*
 * Turns collision instruction lines into records, one per zone number. antykolizja_info takes a
 * line apart by moving one position through it: the name, the first zone, then the optional
 * further zones, stopping before the description. A visitor calls it for each line the scan
 * delivers, and the listings differ in whether they scan one member or the whole robot.
 */
#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/rapid_text.h"
#include "platform/error.h"
#include "text/text.h"

namespace ruvex {

std::optional<antykolizja> ABB_backup::antykolizja_info(std::string_view linia)
{
    // Lower-casing keeps every position, so `tekst` serves for the messages.
    const std::string_view tekst = trim_blanks(linia);
    const std::string lower = ascii_lower(tekst);
    const std::string_view male = lower;

    antykolizja wynik;
    // The four accepted names are 13 characters long; a shorter line gives a shorter text here and
    // matches none of them.
    const std::string_view nazwa = male.substr(0, 13);
    if (nazwa == "movej_collreq" || nazwa == "movel_collreq")
        wynik.rodzaj = "req";
    else if (nazwa == "movej_collclr" || nazwa == "movel_collclr")
        wynik.rodzaj = "clr";
    else
        return std::nullopt;

    // the name and the one character after it, which may be a no-break space
    std::size_t pozycja = male.size() - skip_character(male.substr(13)).size();
    std::size_t koniec = male.size();
    // The description goes first, so nothing inside it can pass for a zone.
    const auto opis = male.find("coll_desc:=", pozycja + 1);
    // The end also drops the character in front of the description. The search began at pozycja +
    // 1, so koniec cannot fall below pozycja.
    if (opis != std::string_view::npos)
        koniec = opis - 1;

    // Reads up to the next "\" or "," and moves past it. In "movel_collreq 12\coll_b:=7,p1" the
    // first call reads "12" and leaves pozycja on "coll_b"; the loop then jumps behind "=" and the
    // second call reads "7".
    auto czytaj_strefe = [&] {
        const std::string_view reszta = male.substr(pozycja, koniec - pozycja);
        const auto ogranicznik = reszta.find_first_of("\\,");
        const std::string_view liczba = tekst.substr(pozycja, std::min(ogranicznik, reszta.size()));
        pozycja = ogranicznik == std::string_view::npos ? koniec : pozycja + ogranicznik + 1;
        const auto strefa = parse_whole_number(liczba);
        if (!strefa)
            throw Error("zone \"" + std::string(trim_blanks(liczba)) + "\" is not a whole number");
        wynik.strefy.push_back(*strefa);
    };

    czytaj_strefe();
    // Each name is sought from where the last read stopped; an absent one leaves pozycja alone.
    for (std::string_view slowo : {"coll_b", "coll_c", "coll_d", "coll_e"}) {
        const auto znalezione = male.substr(pozycja, koniec - pozycja).find(slowo);
        if (znalezione == std::string_view::npos)
            continue;
        // The "=" of this argument, not one of an argument in front of it.
        const auto rowna_sie = male.substr(0, koniec).find('=', pozycja + znalezione);
        if (rowna_sie != std::string_view::npos)
            pozycja = rowna_sie + 1;
        czytaj_strefe();
    }
    return wynik;
}

namespace {

widok_visitor collect_zones(std::vector<rekord_antykolizji>& wynik)
{
    return [&wynik](const naglowek_rekordu& naglowek, const klucz_linii&, std::string_view linia) {
        const auto info = ABB_backup::antykolizja_info(linia);
        if (!info)
            return;
        for (int strefa : info->strefy)
            wynik.push_back(
                {naglowek.nazwa_robota, naglowek.modul, naglowek.procedura, naglowek.linia, info->rodzaj, strefa});
    };
}

constexpr unsigned linie_kolizji = bit_rodzaju(rodzaj_linii::coll);

} // namespace

std::vector<rekord_antykolizji> ABB_backup::lista_antykolizji_w_pliku(const std::string& plik) const
{
    std::vector<rekord_antykolizji> wynik;
    skanuj_plik(*this, plik, linie_kolizji, collect_zones(wynik));
    return wynik;
}

std::vector<rekord_antykolizji> ABB_backup::lista_antykolizji_w_robocie()
{
    return lista_antykolizji_w_robocie({});
}

std::vector<rekord_antykolizji>
ABB_backup::lista_antykolizji_w_robocie(const std::function<void(const std::string& plik, std::size_t od)>& on_member)
{
    std::vector<rekord_antykolizji> wynik;
    // The callback comes before the member's lines, so the size passed on is the index its first
    // record will get.
    skanuj_moduly(*this, linie_kolizji, collect_zones(wynik), [&](const std::string& plik) {
        if (on_member)
            on_member(plik, wynik.size());
    });
    return wynik;
}

} // namespace ruvex

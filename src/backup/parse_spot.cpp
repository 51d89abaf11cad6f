#include "backup/parse_spot.h"

#include "backup/rapid_text.h"

#include <algorithm>
#include <array>

namespace ruvex {

rekord_spotu parse_spot(const naglowek_rekordu& naglowek, const std::string& instrukcja)
{
    rekord_spotu spot;
    spot.nazwa_robota = naglowek.nazwa_robota;
    spot.modul = naglowek.modul;
    spot.procedura = naglowek.procedura;
    spot.linia = naglowek.linia;
    spot.instrukcja = instrukcja;

    // Only the statement itself is taken apart: a trailing comment, or
    // anything behind the first ";", could hold commas, "\" or "=" of its own.
    std::string_view tekst = strip_comment(instrukcja);
    tekst = tekst.substr(0, tekst.find(';'));

    // target, gun, identifier, opening, speed: the texts between "SpotL" and
    // the fifth comma; a field whose comma is missing runs to the end and the
    // fields after it stay empty
    std::array<std::string*, 5> pola{&spot.nazwa_spotu, &spot.pistolet, &spot.identyfikator, &spot.otwarcie,
                                     &spot.predkosc};
    std::size_t poczatek = std::min<std::size_t>(5, tekst.size());
    bool wszystkie_przecinki = true;
    for (std::string* pole : pola) {
        const auto przecinek = tekst.find(',', poczatek);
        *pole = trim_blanks(tekst.substr(poczatek, przecinek == std::string_view::npos ? std::string_view::npos
                                                                                       : przecinek - poczatek));
        if (przecinek == std::string_view::npos) {
            wszystkie_przecinki = false;
            break;
        }
        poczatek = przecinek + 1;
    }
    if (!wszystkie_przecinki)
        return spot;

    // The tool runs up to the first backslash argument; the work object is
    // the value after the last "=" behind it, whichever argument that is.
    const std::string_view ogon = tekst.substr(poczatek);
    const auto ukosnik = ogon.find('\\');
    spot.narzedzie = trim_blanks(ogon.substr(0, ukosnik));
    if (ukosnik != std::string_view::npos) {
        const auto rowna_sie = ogon.rfind('=');
        if (rowna_sie != std::string_view::npos && rowna_sie > ukosnik)
            spot.workobject = std::string(trim_blanks(ogon.substr(rowna_sie + 1)));
    }
    return spot;
}

} // namespace ruvex

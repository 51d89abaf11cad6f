/*
 * Takes one data line apart into class word, type word, name and optional value by cutting views
 * of the line from left to right. A line whose class or type word does not fit gives nullopt.
 */
#include "backup/parse_declaration.h"

#include "backup/rapid_text.h"
#include "text/text.h"

namespace ruvex {

std::optional<rekord_deklaracji> parse_declaration(const rekord_danych& dane, std::string_view type_word)
{
    // A comment may hold ":", "=" or ";" of its own.
    const std::string_view tekst = strip_comment(dane.deklaracja);

    std::string klasa;
    // `klasa` gets the lower-case word from this list, whatever case the line uses.
    for (std::string_view slowo : {"pers", "var", "const"}) {
        if (starts_with_nocase(tekst, slowo)) {
            klasa = slowo;
            break;
        }
    }
    if (klasa.empty())
        return std::nullopt;

    const std::string_view reszta = trim_blanks(tekst.substr(klasa.size()));
    if (!starts_with_nocase(reszta, type_word))
        return std::nullopt;
    const std::string_view po_typie = reszta.substr(type_word.size());

    rekord_deklaracji wynik{dane.nazwa_robota, dane.modul, dane.procedura, klasa, {}, std::nullopt};
    const auto dwukropek = po_typie.find(':');
    if (dwukropek == std::string_view::npos) {
        wynik.nazwa = trim_blanks(po_typie.substr(0, po_typie.find(';')));
        return wynik;
    }
    wynik.nazwa = trim_blanks(po_typie.substr(0, dwukropek));
    // Without "=" the value is taken from just after the ":".
    auto poczatek = po_typie.find('=');
    if (poczatek == std::string_view::npos)
        poczatek = dwukropek;
    ++poczatek;
    // The last ";" ends the value, so one inside a string does not cut it short. " wobj1:=[TRUE];"
    // gives the name "wobj1" and the value "[TRUE]"; without a ";" behind the start the value runs
    // to the end.
    auto koniec = po_typie.rfind(';');
    if (koniec == std::string_view::npos || koniec < poczatek)
        koniec = po_typie.size();
    wynik.wartosc = std::string(po_typie.substr(poczatek, koniec - poczatek));
    return wynik;
}

} // namespace ruvex

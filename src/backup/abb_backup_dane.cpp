#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/rapid_parse.h"
#include "text/text.h"

#include <algorithm>
#include <charconv>

namespace ruvex {

namespace {

constexpr std::string_view nbsp = "\xC2\xA0";

bool is_blank(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return c == ' ' || (u >= 0x09 && u <= 0x0D) || (u >= 0x1C && u <= 0x1F);
}

widok_visitor collect_data(std::vector<rekord_danych>& wynik)
{
    return [&wynik](const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view) {
        wynik.push_back(
            {naglowek.nazwa_robota, naglowek.modul, naglowek.procedura, naglowek.linia, std::string(klucz.tresc)});
    };
}

constexpr unsigned linie_danych = bit_rodzaju(rodzaj_linii::data);

} // namespace

// The same white space as the line classifier's, the no-break space of code
// page 1252 included, so a line it takes for an instruction is read as one.
std::string_view trim_blanks(std::string_view text)
{
    for (;;) {
        if (!text.empty() && is_blank(text.front()))
            text.remove_prefix(1);
        else if (text.starts_with(nbsp))
            text.remove_prefix(nbsp.size());
        else
            break;
    }
    for (;;) {
        if (!text.empty() && is_blank(text.back()))
            text.remove_suffix(1);
        else if (text.ends_with(nbsp))
            text.remove_suffix(nbsp.size());
        else
            return text;
    }
}

std::string_view strip_comment(std::string_view text)
{
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            in_string = !in_string;
        else if (text[i] == '!' && !in_string)
            return text.substr(0, i);
    }
    return text;
}

std::optional<int> parse_whole_number(std::string_view text)
{
    text = trim_blanks(text);
    // from_chars takes a minus but not a plus
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<rekord_deklaracji> parse_declaration(const rekord_danych& dane, std::string_view type_word)
{
    // A comment may hold ":", "=" or ";" of its own.
    const std::string_view tekst = strip_comment(dane.deklaracja);

    std::string klasa;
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
    auto koniec = po_typie.rfind(';');
    if (koniec == std::string_view::npos || koniec < poczatek)
        koniec = po_typie.size();
    wynik.wartosc = std::string(po_typie.substr(poczatek, koniec - poczatek));
    return wynik;
}

std::vector<rekord_danych> ABB_backup::lista_danych_w_pliku(const std::string& plik) const
{
    std::vector<rekord_danych> wynik;
    skanuj_plik(*this, plik, linie_danych, collect_data(wynik));
    return wynik;
}

std::vector<rekord_danych> ABB_backup::lista_danych_w_robocie()
{
    std::vector<rekord_danych> wynik;
    skanuj_moduly(*this, linie_danych, collect_data(wynik));
    return wynik;
}

namespace {

std::vector<rekord_deklaracji> declarations_of(const std::vector<rekord_danych>& dane, std::string_view type_word)
{
    std::vector<rekord_deklaracji> wynik;
    for (const rekord_danych& d : dane)
        if (auto deklaracja = parse_declaration(d, type_word))
            wynik.push_back(std::move(*deklaracja));
    return wynik;
}

} // namespace

std::vector<rekord_deklaracji> ABB_backup::lista_workobjektow_w_robocie()
{
    return declarations_of(lista_danych_w_robocie(), typ_wobjdata);
}

std::vector<rekord_deklaracji> ABB_backup::lista_tooli_w_robocie()
{
    return declarations_of(lista_danych_w_robocie(), typ_tooldata);
}

std::vector<rekord_deklaracji> ABB_backup::lista_robtargetow_w_robocie()
{
    return declarations_of(lista_danych_w_robocie(), typ_robtarget);
}

} // namespace ruvex

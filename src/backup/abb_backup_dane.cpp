/*
 * Lists the data lines of a backup's program modules as records, either of one member or of the
 * whole robot. A module scan limited to data lines feeds a visitor that copies each line it is
 * handed into the result. The typed lists filter the whole-robot list through parse_declaration,
 * so each call scans the modules again.
 */
#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/parse_declaration.h"

namespace ruvex {

namespace {

// The visitor holds a reference to `wynik`, so that vector has to outlive the scan.
widok_visitor collect_data(std::vector<rekord_danych>& wynik)
{
    return [&wynik](const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view) {
        wynik.push_back(
            {naglowek.nazwa_robota, naglowek.modul, naglowek.procedura, naglowek.linia, std::string(klucz.tresc)});
    };
}

constexpr unsigned linie_danych = bit_rodzaju(rodzaj_linii::data);

} // namespace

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

// Records that parse_declaration returns nothing for are dropped; the rest keep scan order.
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

#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/parse_declaration.h"
#include "backup/parse_spot.h"
#include "platform/error.h"
#include "text/text.h"

#include <unordered_map>

namespace ruvex {

namespace {

constexpr unsigned linie_spotow = bit_rodzaju(rodzaj_linii::spot);
constexpr unsigned linie_danych = bit_rodzaju(rodzaj_linii::data);

// The robtarget declarations of a backup by lower-case name; the first
// declaration of a name wins, also when it carries no value.
class TargetIndex {
public:
    explicit TargetIndex(std::string wpis) : wpis_(std::move(wpis)) {}

    // `klucz` is that of a data line: both scans ask only for those.
    void add(const naglowek_rekordu& naglowek, const klucz_linii& klucz)
    {
        const rekord_danych dane{naglowek.nazwa_robota, naglowek.modul, naglowek.procedura, naglowek.linia,
                                 std::string(klucz.tresc)};
        if (auto deklaracja = parse_declaration(dane, typ_robtarget))
            by_name_.try_emplace(ascii_lower(deklaracja->nazwa),
                                 cel{std::move(deklaracja->wartosc), plik_, naglowek.linia});
    }

    // the member whose lines come next, for messages
    void member(const std::string& plik) { plik_ = plik; }

    widok_visitor visitor()
    {
        return [this](const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view) {
            add(naglowek, klucz);
        };
    }

    // Every spot carries its own copy of the value; a value far longer than a
    // robtarget is (and than the cell comment the spot list puts it in) is
    // refused before a thousand spots copy it.
    void resolve(rekord_spotu& spot) const
    {
        const auto it = by_name_.find(ascii_lower(spot.nazwa_spotu));
        if (it == by_name_.end()) {
            spot.wartosc = std::nullopt;
            return;
        }
        const cel& c = it->second;
        if (c.wartosc && c.wartosc->size() > najdluzsza_wartosc) {
            const std::size_t znaki = utf8_characters(*c.wartosc).size();
            if (znaki > najdluzsza_wartosc)
                throw Error({wpis_, c.plik, c.linia}, "the value of robtarget \"" + spot.nazwa_spotu + "\" has " +
                                                          std::to_string(znaki) +
                                                          " characters, more than the 32,767 a spot may take");
        }
        spot.wartosc = c.wartosc;
    }

private:
    static constexpr std::size_t najdluzsza_wartosc = 32767;
    struct cel {
        tekst_opcjonalny wartosc;
        std::string plik;
        int linia;
    };
    std::string wpis_;
    std::string plik_;
    std::unordered_map<std::string, cel> by_name_;
};

} // namespace

std::vector<rekord_spotu> ABB_backup::lista_spotow_w_pliku(const std::string& plik) const
{
    std::vector<rekord_spotu> wynik;
    skanuj_plik(*this, plik, linie_spotow,
                [&](const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view) {
                    wynik.push_back(parse_spot(naglowek, std::string(klucz.tresc)));
                });
    if (wynik.empty())
        return wynik;
    // The declarations come from the same module scan as lista_spotow_w_robocie
    // (encrypted modules passed over), which here leaves _pominiete_moduly alone.
    TargetIndex cele(nazwa_wpisu());
    std::vector<std::string> pominiete;
    skanuj_moduly(*this, pominiete, linie_danych, cele.visitor(), [&](const std::string& p) { cele.member(p); });
    for (rekord_spotu& spot : wynik)
        cele.resolve(spot);
    return wynik;
}

std::vector<std::pair<std::string, rekord_spotu>> ABB_backup::lista_spotow_w_robocie_z_plikami()
{
    // One pass collects both the declarations and the spots; the targets are
    // resolved once every declaration is known.
    TargetIndex cele(nazwa_wpisu());
    std::vector<std::pair<std::string, rekord_spotu>> wynik;
    std::string biezacy_plik;
    skanuj_moduly(
        *this, linie_spotow | linie_danych,
        [&](const naglowek_rekordu& naglowek, const klucz_linii& klucz, std::string_view) {
            if (klucz.rodzaj == rodzaj_linii::spot)
                wynik.emplace_back(biezacy_plik, parse_spot(naglowek, std::string(klucz.tresc)));
            else
                cele.add(naglowek, klucz);
        },
        [&](const std::string& plik) {
            biezacy_plik = plik;
            cele.member(plik);
        });
    for (auto& para : wynik)
        cele.resolve(para.second);
    return wynik;
}

std::vector<rekord_spotu> ABB_backup::lista_spotow_w_robocie()
{
    std::vector<rekord_spotu> wynik;
    for (auto& para : lista_spotow_w_robocie_z_plikami())
        wynik.push_back(std::move(para.second));
    return wynik;
}

} // namespace ruvex

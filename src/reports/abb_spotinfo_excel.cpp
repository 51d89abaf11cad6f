#include "reports/abb_spotinfo_excel.h"

#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "backup/abb_robtarget.h"
#include "backup/in_order.h"
#include "backup/rapid_text.h"
#include "lang/language.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"
#include "text/text.h"

#include <variant>

namespace ruvex {

namespace {

// What one row shows beyond the record itself.
struct pola_spotu {
    int numer = 0;
    tekst_opcjonalny typ;
    skladowa_robtargetu x, y, z;
};

pola_spotu rozbierz_spot(const rekord_spotu& spot, const std::string& wpis, const std::string& plik)
{
    pola_spotu pola;
    const std::string& nazwa = spot.nazwa_spotu;
    const std::size_t podkreslnik = nazwa.find('_');
    if (podkreslnik != std::string::npos)
        pola.typ = nazwa.substr(podkreslnik + 1);

    // The number stands from the fourth character up to the first underscore.
    // The views point into this text, so it must outlive them.
    const std::string przed_podkreslnikiem = nazwa.substr(0, podkreslnik);
    const std::vector<std::string_view> znaki = utf8_characters(przed_podkreslnikiem);
    std::string numer;
    for (std::size_t i = 3; i < znaki.size(); ++i)
        numer += znaki[i];
    const std::optional<int> wartosc_numeru = znaki.size() > 3 ? parse_whole_number(numer) : std::nullopt;
    if (!wartosc_numeru)
        throw Error({wpis, plik, spot.linia},
                    "spot \"" + nazwa + "\": " +
                        (znaki.size() <= 3 ? std::string("the name holds no spot number after its first three characters")
                                           : "the spot number \"" + numer + "\" is not a whole number"));
    pola.numer = *wartosc_numeru;

    const ABB_robtarget cel = robtarget_spotu(wpis, plik, spot);
    pola.x = cel._x;
    pola.y = cel._y;
    pola.z = cel._z;
    return pola;
}

void write_component(report_workbook& skoroszyt, lxw_worksheet* arkusz, lxw_row_t wiersz, lxw_col_t kolumna,
                     const skladowa_robtargetu& skladowa)
{
    if (const double* liczba = std::get_if<double>(&skladowa))
        skoroszyt.write_number(arkusz, wiersz, kolumna, *liczba);
    else
        skoroszyt.write_text(arkusz, wiersz, kolumna, std::get<std::string>(skladowa));
}

} // namespace

ABB_SpotInfo_Excel::ABB_SpotInfo_Excel(std::string folder, std::string plik_excel,
                                       std::vector<rekord_backupu> lista_backapow, report_opener otworz,
                                       std::filesystem::path folder_danych, const backup_progress& progress)
    : _folder(std::move(folder)), _lista_backapow(std::move(lista_backapow))
{
    language jezyk(platform::path_to_utf8(data_file(folder_danych, "language.xml")));
    report_workbook skoroszyt(platform::path_from_utf8(plik_excel), cell_storage::streamed, folder_danych);
    lxw_worksheet* arkusz = skoroszyt.add_sheet("GPS Spot");
    skoroszyt.set_properties(
        {"Ruvex spot info", "package/info", "package, Ruvex, ABB, robots", created_by_comment(true)});

    worksheet_freeze_panes(arkusz, 2, 0);
    skoroszyt.write_banner(arkusz, {0, {{0, 2}, {3, banner_last_col}}, 2, 0});
    for (lxw_col_t k = 0; k < 10; ++k)
        skoroszyt.write_text(arkusz, 1, k, jezyk[48 + static_cast<int>(k)], skoroszyt.pionowy_tekst);
    skoroszyt.check(worksheet_autofilter(arkusz, 1, 0, 1, 9), "autofilter");
    skoroszyt.set_columns(arkusz, 0, 3, 10);
    skoroszyt.set_columns(arkusz, 4, 5, 5);
    skoroszyt.set_columns(arkusz, 6, 7, 15);
    skoroszyt.set_columns(arkusz, 8, 8, 25);
    skoroszyt.set_columns(arkusz, 9, 9, 5);

    const std::pair<int, int> szeroki_komentarz{800, 20};
    lxw_row_t wiersz = 2;
    // The backups are scanned several at once; their rows are written in the
    // order of the list, as one after another.
    struct z_backupu {
        std::vector<std::pair<std::string, rekord_spotu>> spoty;
        std::vector<std::string> pominiete_moduly;
    };
    auto skanuj = [&](std::size_t i) {
        const rekord_backupu& wpis = _lista_backapow[i];
        return reading_backup(wpis.nazwa_wpisu, [&] {
            ABB_backup backup(entry_path(_folder, wpis.nazwa_wpisu), wpis.typ_backupu);
            z_backupu z{backup.lista_spotow_w_robocie_z_plikami(), {}};
            z.pominiete_moduly = std::move(backup._pominiete_moduly);
            return z;
        });
    };
    const auto before = [&](std::size_t i) { progress.next(i, _lista_backapow.size(), _lista_backapow[i].nazwa_wpisu); };
    for_each_in_order(_lista_backapow.size(), skanuj, [&](std::size_t i, const z_backupu& z) {
        const rekord_backupu& wpis = _lista_backapow[i];
        reading_backup(wpis.nazwa_wpisu, [&] {
            for (const std::string& modul : z.pominiete_moduly)
                pominiete_moduly_.push_back(passed_over_module(wpis.nazwa_wpisu, modul));
            for (const auto& [plik, spot] : z.spoty) {
                const pola_spotu pola = rozbierz_spot(spot, wpis.nazwa_wpisu, plik);
                skoroszyt.set_source({wpis.nazwa_wpisu, plik, spot.linia});
                skoroszyt.write_number(arkusz, wiersz, 0, static_cast<double>(pola.numer));
                skoroszyt.comment(arkusz, wiersz, 0, spot.nazwa_spotu);
                write_component(skoroszyt, arkusz, wiersz, 1, pola.x);
                write_component(skoroszyt, arkusz, wiersz, 2, pola.y);
                skoroszyt.comment(arkusz, wiersz, 2, *spot.wartosc, szeroki_komentarz);
                write_component(skoroszyt, arkusz, wiersz, 3, pola.z);
                skoroszyt.write_optional(arkusz, wiersz, 4, pola.typ);
                skoroszyt.write_text(arkusz, wiersz, 5, spot.identyfikator);
                skoroszyt.write_optional(arkusz, wiersz, 6, spot.nazwa_robota);
                skoroszyt.write_text(arkusz, wiersz, 7, spot.modul);
                skoroszyt.write_text(arkusz, wiersz, 8, spot.procedura);
                skoroszyt.comment(arkusz, wiersz, 8, spot.instrukcja, szeroki_komentarz);
                skoroszyt.write_number(arkusz, wiersz, 9, spot.linia);
                ++wiersz;
            }
        });
    }, before);
    skoroszyt.set_source({});
    skoroszyt.set_printing(arkusz, {.header_first = 1, .header_last = 1, .last_row = wiersz - 1, .last_col = 9});

    skoroszyt.close_and_open(otworz);
}

} // namespace ruvex

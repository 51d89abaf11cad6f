#include "reports/abb_robotinfo_excel.h"

#include "lang/language.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"

#include <algorithm>
#include <unordered_set>

namespace ruvex {

namespace {

std::vector<std::string> union_in_order(const std::vector<rekord_backupu>& backupy,
                                        std::vector<std::string> rekord_backupu::*pole)
{
    std::vector<std::string> wynik;
    std::unordered_set<std::string> widziane;
    for (const rekord_backupu& backup : backupy)
        for (const std::string& opcja : backup.*pole)
            if (widziane.insert(opcja).second)
                wynik.push_back(opcja);
    return wynik;
}

// A group label over its option columns: merged over two or more, a single
// cell over one, nothing over none.
void write_group_label(report_workbook& skoroszyt, lxw_worksheet* arkusz, lxw_col_t pierwsza, std::size_t ile,
                       const std::string& tekst, lxw_format* format)
{
    if (ile == 0)
        return;
    const lxw_col_t ostatnia = pierwsza + static_cast<lxw_col_t>(ile) - 1;
    if (ile == 1)
        skoroszyt.write_text(arkusz, 1, pierwsza, tekst, format);
    else
        skoroszyt.merge(arkusz, 1, pierwsza, 1, ostatnia, tekst, format);
}

void write_option_cells(report_workbook& skoroszyt, lxw_worksheet* arkusz, lxw_row_t wiersz, lxw_col_t pierwsza,
                        const std::vector<std::string>& wszystkie, const std::vector<std::string>& zainstalowane,
                        lxw_format* pusta, lxw_format* zaczerniona)
{
    const std::unordered_set<std::string> jest(zainstalowane.begin(), zainstalowane.end());
    for (std::size_t i = 0; i < wszystkie.size(); ++i) {
        const lxw_col_t kolumna = pierwsza + static_cast<lxw_col_t>(i);
        if (jest.count(wszystkie[i]))
            skoroszyt.write_text(arkusz, wiersz, kolumna, "X", zaczerniona);
        else
            skoroszyt.write_blank(arkusz, wiersz, kolumna, pusta);
    }
}

// Four columns before the options and two after them must fit in a sheet;
// the backup whose options pass that is named before anything is written.
void refuse_too_many_options(const std::vector<rekord_backupu>& backupy, std::size_t wszystkich)
{
    const std::size_t miejsce = LXW_COL_MAX - 4 - 2;
    if (wszystkich <= miejsce)
        return;
    std::unordered_set<std::string> software, hardware;
    for (const rekord_backupu& backup : backupy) {
        software.insert(backup.opcje_software.begin(), backup.opcje_software.end());
        hardware.insert(backup.opcje_hardware.begin(), backup.opcje_hardware.end());
        if (software.size() + hardware.size() > miejsce)
            throw Error(backup.nazwa_wpisu + ": system.xml: its options bring the option columns to " +
                        std::to_string(software.size() + hardware.size()) + ", more than the " +
                        std::to_string(miejsce) + " a sheet has room for (16,384 columns)");
    }
}

} // namespace

ABB_RobotInfo_Excel::ABB_RobotInfo_Excel(std::string plik_excel, std::vector<rekord_backupu> lista_backapow,
                                         report_opener otworz, std::filesystem::path folder_danych)
    : _lista_backapow(std::move(lista_backapow))
{
    _lista_opcji_softwer = lista_opcji_softwer();
    _lista_opcji_hardware = lista_opcji_hardware();
    refuse_too_many_options(_lista_backapow, _lista_opcji_softwer.size() + _lista_opcji_hardware.size());

    language jezyk(platform::path_to_utf8(data_file(folder_danych, "language.xml")));
    report_workbook skoroszyt(platform::path_from_utf8(plik_excel), cell_storage::in_memory, folder_danych);
    lxw_worksheet* arkusz = skoroszyt.add_sheet("All robots");

    auto bordered = [&](uint8_t align) {
        lxw_format* f = skoroszyt.add_format();
        format_set_align(f, align);
        format_set_border(f, LXW_BORDER_MEDIUM);
        return f;
    };
    lxw_format* format_pasek_opisow_poziom = bordered(LXW_ALIGN_CENTER);
    lxw_format* format_pojedyncza_komorka = bordered(LXW_ALIGN_LEFT);
    lxw_format* format_komorka_zaczerniona = bordered(LXW_ALIGN_LEFT);
    format_set_bg_color(format_komorka_zaczerniona, LXW_COLOR_BLACK);
    format_set_pattern(format_komorka_zaczerniona, LXW_PATTERN_SOLID);
    lxw_format* format_data_i_godzina = skoroszyt.add_format();
    format_set_num_format(format_data_i_godzina, "d mmm yyyy hh:mm:ss");
    format_set_border(format_data_i_godzina, LXW_BORDER_MEDIUM);

    const std::size_t S = _lista_opcji_softwer.size();
    const std::size_t H = _lista_opcji_hardware.size();
    const lxw_col_t pierwsza_softwer = 4;
    const lxw_col_t pierwsza_hardware = pierwsza_softwer + static_cast<lxw_col_t>(S);
    const lxw_col_t kolumna_wpisu = pierwsza_hardware + static_cast<lxw_col_t>(H);
    const lxw_col_t kolumna_typu = kolumna_wpisu + 1;

    skoroszyt.set_properties(
        {"Ruvex robots info", "package/info", "package, Ruvex, ABB, robots", created_by_comment(true)});

    worksheet_freeze_panes(arkusz, 3, 1);
    skoroszyt.set_columns(arkusz, 0, 0, 25);
    skoroszyt.set_columns(arkusz, 1, 1, 18);
    skoroszyt.set_columns(arkusz, 2, 2, 13);
    skoroszyt.set_columns(arkusz, 3, 3, 12);
    if (S + H > 0)
        skoroszyt.set_columns(arkusz, pierwsza_softwer, kolumna_wpisu - 1, 2.6);
    skoroszyt.set_columns(arkusz, kolumna_wpisu, kolumna_wpisu, 50);
    skoroszyt.set_columns(arkusz, kolumna_typu, kolumna_typu, 6);
    skoroszyt.set_row_height(arkusz, 2, 100);
    skoroszyt.check(worksheet_autofilter(arkusz, 2, 0, 2, 3), "autofilter");

    skoroszyt.write_banner(arkusz, {0, {{1, banner_last_col}}, 2, 0});

    write_group_label(skoroszyt, arkusz, pierwsza_softwer, S, jezyk[23], format_pasek_opisow_poziom);
    write_group_label(skoroszyt, arkusz, pierwsza_hardware, H, jezyk[24], format_pasek_opisow_poziom);

    const int naglowki[] = {20, 25, 21, 22};
    for (lxw_col_t k = 0; k < 4; ++k)
        skoroszyt.write_text(arkusz, 2, k, jezyk[naglowki[k]], format_pasek_opisow_poziom);
    for (std::size_t i = 0; i < S; ++i)
        skoroszyt.write_text(arkusz, 2, pierwsza_softwer + static_cast<lxw_col_t>(i), _lista_opcji_softwer[i],
                             skoroszyt.pionowy_tekst);
    for (std::size_t i = 0; i < H; ++i)
        skoroszyt.write_text(arkusz, 2, pierwsza_hardware + static_cast<lxw_col_t>(i), _lista_opcji_hardware[i],
                             skoroszyt.pionowy_tekst);
    skoroszyt.write_text(arkusz, 2, kolumna_wpisu, jezyk[26], format_pasek_opisow_poziom);
    skoroszyt.write_text(arkusz, 2, kolumna_typu, jezyk[27], format_pasek_opisow_poziom);

    lxw_row_t wiersz = 3;
    for (const rekord_backupu& backup : _lista_backapow) {
        skoroszyt.write_optional(arkusz, wiersz, 0, backup.nazwa_robota, format_pojedyncza_komorka);
        lxw_datetime czas{backup.czas[0], backup.czas[1], backup.czas[2],
                          backup.czas[3], backup.czas[4], static_cast<double>(backup.czas[5])};
        skoroszyt.check(worksheet_write_datetime(arkusz, wiersz, 1, &czas, format_data_i_godzina),
                        "time of " + backup.nazwa_wpisu);
        skoroszyt.write_optional(arkusz, wiersz, 2, backup.numer_seryjny, format_pojedyncza_komorka);
        skoroszyt.write_optional(arkusz, wiersz, 3, backup.wersja_oprogramowania[2], format_pojedyncza_komorka);
        write_option_cells(skoroszyt, arkusz, wiersz, pierwsza_softwer, _lista_opcji_softwer, backup.opcje_software,
                           format_pojedyncza_komorka, format_komorka_zaczerniona);
        write_option_cells(skoroszyt, arkusz, wiersz, pierwsza_hardware, _lista_opcji_hardware, backup.opcje_hardware,
                           format_pojedyncza_komorka, format_komorka_zaczerniona);
        skoroszyt.write_text(arkusz, wiersz, kolumna_wpisu, backup.nazwa_wpisu, format_pojedyncza_komorka);
        skoroszyt.write_text(arkusz, wiersz, kolumna_typu, backup.typ_backupu, format_pojedyncza_komorka);
        ++wiersz;
    }
    skoroszyt.set_printing(arkusz,
                           {.header_first = 1, .header_last = 2, .last_row = wiersz - 1, .last_col = kolumna_typu});

    skoroszyt.close_and_open(otworz);
}

std::vector<std::string> ABB_RobotInfo_Excel::lista_opcji_softwer() const
{
    return union_in_order(_lista_backapow, &rekord_backupu::opcje_software);
}

std::vector<std::string> ABB_RobotInfo_Excel::lista_opcji_hardware() const
{
    return union_in_order(_lista_backapow, &rekord_backupu::opcje_hardware);
}

} // namespace ruvex

/*
 * Lists backups in a workbook with one row per backup and one column per option found in any of
 * them, blackening the options a backup has. The constructor first gathers the software and
 * hardware options into two lists and refuses a number that would not fit the sheet. Those lists
 * then fix the column layout of robot_sheet, whose captions and rows both walk them in the same
 * order. The sheet's formats are created before its other steps, and the file is closed and opened
 * at the end.
 */
#include "reports/abb_robotinfo_excel.h"

#include "lang/language.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"

#include <algorithm>
#include <unordered_set>

namespace ruvex {

namespace {

// Collects one option list over all backups without duplicates, in order of first appearance: {A,
// B} and {B, C, A} give A, B, C. `pole` selects which member is read, so software and hardware
// share this code.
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
    // Has to come before the subtraction below, which would otherwise give a last column to the
    // left of the first.
    if (ile == 0)
        return;
    const lxw_col_t ostatnia = pierwsza + static_cast<lxw_col_t>(ile) - 1;
    // libxlsxwriter rejects a merge range of a single cell, so one column needs a plain write.
    // With `pierwsza` 4 and three options the merge spans columns 4 to 6.
    if (ile == 1)
        skoroszyt.write_text(arkusz, 1, pierwsza, tekst, format);
    else
        skoroszyt.merge(arkusz, 1, pierwsza, 1, ostatnia, tekst, format);
}

// Column positions come from `wszystkie`, not from the backup's own order: with A, B, C overall
// and a backup holding C and A, the cells become X, empty, X. An option listed twice in the backup
// still gives one tick.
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
    // This comes to 16,378. With exactly that many options the last two columns are 16,382 and
    // 16,383, the latter being the highest index a sheet has.
    const std::size_t miejsce = LXW_COL_MAX - 4 - 2;
    if (wszystkich <= miejsce)
        return;
    // Repeats the count backup by backup to find the one that crosses the limit. Software and
    // hardware have separate sets because an option in both takes two columns. The sets end up as
    // large as the two lists counted in `wszystkich`, so the loop throws at the last backup at the
    // latest. The number in the message is the count reached by then, not the final total.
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

namespace {

// The sheet "All robots" region by region: caption rows, then a row per backup.
// Columns: robot, time, serial number, version, the software options, the
// hardware options, entry name, container kind.
class robot_sheet {
public:
    // The column members build on each other and are initialised in declaration order. Three
    // software and two hardware options give software 4 to 6, hardware 7 and 8, entry name 9 and
    // container kind 10. The lists are kept by reference and must outlive this object.
    robot_sheet(report_workbook& skoroszyt, language& jezyk, const std::vector<std::string>& softwer,
                const std::vector<std::string>& hardware)
        : skoroszyt_(skoroszyt), jezyk_(jezyk), softwer_(softwer), hardware_(hardware),
          arkusz_(skoroszyt.add_sheet("All robots")), pierwsza_hardware_(pierwsza_softwer_ + columns_of(softwer)),
          kolumna_wpisu_(pierwsza_hardware_ + columns_of(hardware)), kolumna_typu_(kolumna_wpisu_ + 1)
    {
    }

    // Call this before group_labels, caption_row and backup_rows: the format pointers are null
    // until then, and those would write cells without borders or the date format.
    void formats()
    {
        auto bordered = [&](uint8_t align) {
            lxw_format* f = skoroszyt_.add_format();
            format_set_align(f, align);
            format_set_border(f, LXW_BORDER_MEDIUM);
            return f;
        };
        pasek_opisow_ = bordered(LXW_ALIGN_CENTER);
        pojedyncza_komorka_ = bordered(LXW_ALIGN_LEFT);
        zaczerniona_ = bordered(LXW_ALIGN_LEFT);
        format_set_bg_color(zaczerniona_, LXW_COLOR_BLACK);
        format_set_pattern(zaczerniona_, LXW_PATTERN_SOLID);
        data_i_godzina_ = skoroszyt_.add_format();
        format_set_num_format(data_i_godzina_, "d mmm yyyy hh:mm:ss");
        format_set_border(data_i_godzina_, LXW_BORDER_MEDIUM);
    }

    // Widths, the frozen panes, the caption row's height and its filter.
    void columns()
    {
        // Keeps the three heading rows and the robot column in view while scrolling.
        worksheet_freeze_panes(arkusz_, 3, 1);
        skoroszyt_.set_columns(arkusz_, 0, 0, 25);
        skoroszyt_.set_columns(arkusz_, 1, 1, 18);
        skoroszyt_.set_columns(arkusz_, 2, 2, 13);
        skoroszyt_.set_columns(arkusz_, 3, 3, 12);
        // Without options the range would run from column 4 back to column 3, so it is skipped.
        if (kolumna_wpisu_ > pierwsza_softwer_)
            skoroszyt_.set_columns(arkusz_, pierwsza_softwer_, kolumna_wpisu_ - 1, 2.6);
        skoroszyt_.set_columns(arkusz_, kolumna_wpisu_, kolumna_wpisu_, 50);
        skoroszyt_.set_columns(arkusz_, kolumna_typu_, kolumna_typu_, 6);
        // Gives the option names, written upwards, room to be read above their narrow columns.
        skoroszyt_.set_row_height(arkusz_, 2, 100);
        // The filter covers the four leading columns only; the option columns have none.
        skoroszyt_.check(worksheet_autofilter(arkusz_, 2, 0, 2, 3), "autofilter");
    }

    void banner() { skoroszyt_.write_banner(arkusz_, {0, {{1, banner_last_col}}, 2, 0}); }

    // Row 2: the software and hardware labels over their option columns.
    void group_labels()
    {
        write_group_label(skoroszyt_, arkusz_, pierwsza_softwer_, softwer_.size(), jezyk_[23], pasek_opisow_);
        write_group_label(skoroszyt_, arkusz_, pierwsza_hardware_, hardware_.size(), jezyk_[24], pasek_opisow_);
    }

    // Row 3: the column captions, the option names written upwards.
    void caption_row()
    {
        // Text numbers in column order, which is why they do not ascend: text 25 stands above the
        // time in column 1.
        const int naglowki[] = {20, 25, 21, 22};
        for (lxw_col_t k = 0; k < 4; ++k)
            skoroszyt_.write_text(arkusz_, 2, k, jezyk_[naglowki[k]], pasek_opisow_);
        // The same list and the same offset are used in write_option_cells, which keeps each tick
        // under its option name.
        for (std::size_t i = 0; i < softwer_.size(); ++i)
            skoroszyt_.write_text(arkusz_, 2, pierwsza_softwer_ + static_cast<lxw_col_t>(i), softwer_[i],
                                  skoroszyt_.pionowy_tekst);
        for (std::size_t i = 0; i < hardware_.size(); ++i)
            skoroszyt_.write_text(arkusz_, 2, pierwsza_hardware_ + static_cast<lxw_col_t>(i), hardware_[i],
                                  skoroszyt_.pionowy_tekst);
        skoroszyt_.write_text(arkusz_, 2, kolumna_wpisu_, jezyk_[26], pasek_opisow_);
        skoroszyt_.write_text(arkusz_, 2, kolumna_typu_, jezyk_[27], pasek_opisow_);
    }

    // From row 4: one row per backup with its option ticks; then the print setup.
    void backup_rows(const std::vector<rekord_backupu>& backupy)
    {
        // Rows count from 0 here, so 3 is the sheet's fourth row.
        lxw_row_t wiersz = 3;
        for (const rekord_backupu& backup : backupy) {
            skoroszyt_.write_optional(arkusz_, wiersz, 0, backup.nazwa_robota, pojedyncza_komorka_);
            // The seconds field of lxw_datetime is a double, and brace initialisation does not
            // accept an integer variable there without the cast. The cell receives a real date
            // value, so it sorts and filters by time rather than as text.
            lxw_datetime czas{backup.czas[0], backup.czas[1], backup.czas[2],
                              backup.czas[3], backup.czas[4], static_cast<double>(backup.czas[5])};
            skoroszyt_.check(worksheet_write_datetime(arkusz_, wiersz, 1, &czas, data_i_godzina_),
                             "time of " + backup.nazwa_wpisu);
            skoroszyt_.write_optional(arkusz_, wiersz, 2, backup.numer_seryjny, pojedyncza_komorka_);
            skoroszyt_.write_optional(arkusz_, wiersz, 3, backup.wersja_oprogramowania[2], pojedyncza_komorka_);
            write_option_cells(skoroszyt_, arkusz_, wiersz, pierwsza_softwer_, softwer_, backup.opcje_software,
                               pojedyncza_komorka_, zaczerniona_);
            write_option_cells(skoroszyt_, arkusz_, wiersz, pierwsza_hardware_, hardware_, backup.opcje_hardware,
                               pojedyncza_komorka_, zaczerniona_);
            skoroszyt_.write_text(arkusz_, wiersz, kolumna_wpisu_, backup.nazwa_wpisu, pojedyncza_komorka_);
            skoroszyt_.write_text(arkusz_, wiersz, kolumna_typu_, backup.typ_backupu, pojedyncza_komorka_);
            ++wiersz;
        }
        // The two caption rows are given as header rows. With no backups wiersz is still 3, so the
        // last row is 2, the caption row.
        skoroszyt_.set_printing(
            arkusz_, {.header_first = 1, .header_last = 2, .last_row = wiersz - 1, .last_col = kolumna_typu_});
    }

private:
    // The cast to the narrower column type relies on refuse_too_many_options having passed the
    // lists beforehand.
    static lxw_col_t columns_of(const std::vector<std::string>& opcje) { return static_cast<lxw_col_t>(opcje.size()); }

    report_workbook& skoroszyt_;
    language& jezyk_;
    const std::vector<std::string>& softwer_;
    const std::vector<std::string>& hardware_;
    lxw_worksheet* arkusz_;
    // The four fixed columns end at 3; the 4 subtracted in refuse_too_many_options has to match
    // this value.
    static constexpr lxw_col_t pierwsza_softwer_ = 4;
    // The next three have to stay in this order, since each is computed from the one before.
    const lxw_col_t pierwsza_hardware_;
    const lxw_col_t kolumna_wpisu_;
    const lxw_col_t kolumna_typu_;
    lxw_format* pasek_opisow_ = nullptr;
    lxw_format* pojedyncza_komorka_ = nullptr;
    lxw_format* zaczerniona_ = nullptr;
    lxw_format* data_i_godzina_ = nullptr;
};

} // namespace

// The backup list is moved into its member first, because both option lists are computed from that
// member.
ABB_RobotInfo_Excel::ABB_RobotInfo_Excel(std::string plik_excel, std::vector<rekord_backupu> lista_backapow,
                                         report_opener otworz, std::filesystem::path folder_danych)
    : _lista_backapow(std::move(lista_backapow))
{
    _lista_opcji_softwer = lista_opcji_softwer();
    _lista_opcji_hardware = lista_opcji_hardware();
    // Checked before the workbook object exists, so a refusal happens with nothing started.
    refuse_too_many_options(_lista_backapow, _lista_opcji_softwer.size() + _lista_opcji_hardware.size());

    language jezyk(platform::path_to_utf8(data_file(folder_danych, "language.xml")));
    report_workbook skoroszyt(platform::path_from_utf8(plik_excel), cell_storage::in_memory, folder_danych);
    // Refers to the two member lists, which therefore must not change until the rows are written.
    robot_sheet arkusz(skoroszyt, jezyk, _lista_opcji_softwer, _lista_opcji_hardware);
    arkusz.formats();
    skoroszyt.set_properties(
        {"Ruvex robots info", "package/info", "package, Ruvex, ABB, robots", created_by_comment(true)});
    arkusz.columns();
    arkusz.banner();
    arkusz.group_labels();
    arkusz.caption_row();
    arkusz.backup_rows(_lista_backapow);
    // Comes after the last row and the print setup, as nothing can be added to the workbook once
    // it is closed.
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

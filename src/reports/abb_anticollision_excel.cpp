/*
 * Writes an Excel report of robot collision-zone instructions with two sheets: a flat list with
 * one row per record, and a matrix with a band of rows per zone and a block of four columns per
 * robot. The constructor does the whole job: it groups the records by zone and robot, checks them,
 * writes both sheets, adds colour rules and closes the workbook. The steps share one `sheets`
 * object, which carries the cut name fields, the formats, the block of each robot and the cell
 * runs from the step that fills them to the step that reads them.
 */
#include "reports/abb_anticollision_excel.h"

#include "backup/rapid_text.h"
#include "lang/language.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"
#include "text/text.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace ruvex {

namespace {

// The six name fields cut from a robot name such as ZA0712_05R03.
struct pola_nazwy {
    // a and b stay text, which keeps a leading zero such as the one in "07"; the other four go to
    // the sheet as numbers.
    std::string a, b;
    int c = 0, d = 0, e = 0, f = 0;
};

// Describes a record for error texts and for the workbook's source label. The procedure is left
// out when it is empty.
std::string opis_rekordu(const rekord_antykolizji& rekord)
{
    std::string opis = "module \"" + rekord.modul + "\"";
    if (!rekord.procedura.empty())
        opis += ", procedure \"" + rekord.procedura + "\"";
    return opis + ", line " + std::to_string(rekord.linia) + ", zone " + std::to_string(rekord.strefa);
}

// Backup, member and line of record `i`, where its source is known.
error_place miejsce_rekordu(const std::vector<record_source>& zrodla, std::size_t i, const rekord_antykolizji& rekord)
{
    const record_source* zrodlo = source_of(zrodla, i);
    if (!zrodlo)
        return {};
    // The source gives the entry and member; the line comes from the record itself.
    return {zrodlo->entry, zrodlo->member, rekord.linia};
}

// Cuts a name by fixed character positions. ZA0712_05R03 gives a "ZA", b "07", c 1, d 2, e from
// "05" and f from "03". The separators at positions 6 and 9, counted from 0, are skipped without a
// check. A missing name, a short one or a field that is not numeric throws an Error that names the
// record.
pola_nazwy potnij_nazwe(const std::vector<rekord_antykolizji>& rekordy, std::size_t i,
                        const std::vector<record_source>& zrodla)
{
    const rekord_antykolizji& rekord = rekordy[i];
    if (!rekord.nazwa_robota)
        throw Error(miejsce_rekordu(zrodla, i, rekord), "collision record without a robot name (" +
                                                            opis_rekordu(rekord) +
                                                            "): the name fields cannot be filled");
    const std::string& nazwa = *rekord.nazwa_robota;
    auto blad = [&](const std::string& dlaczego) {
        return Error(miejsce_rekordu(zrodla, i, rekord), "robot \"" + nazwa + "\" (" + opis_rekordu(rekord) +
                                                             "): the name does not fit the name fields: " + dlaczego);
    };
    // Positions count UTF-8 characters, not bytes, so a letter of several bytes still takes one
    // place. The views point into the record's name.
    const std::vector<std::string_view> znaki = utf8_characters(nazwa);
    // Eleven are enough because the last field starts at index 10 and may have one character; a
    // name ending in R3 instead of R03 passes. The check also keeps every index used by `cyfra` in
    // range.
    if (znaki.size() < 11)
        throw blad("it has " + std::to_string(znaki.size()) + " characters, at least 11 are needed");
    // Takes up to `ile` characters from `od` and stops at the end of the name, so the last field
    // may come out shorter.
    auto zakres = [&](std::size_t od, std::size_t ile) {
        std::string tekst;
        for (std::size_t i = od; i < std::min(znaki.size(), od + ile); ++i)
            tekst += znaki[i];
        return tekst;
    };
    // Positions are counted from 0 in the code and from 1 in the message, as a reader would count
    // them.
    auto cyfra = [&](std::size_t pozycja) {
        const std::string_view z = znaki[pozycja];
        if (z.size() != 1 || z[0] < '0' || z[0] > '9')
            throw blad("character " + std::to_string(pozycja + 1) + " \"" + std::string(z) +
                       "\" is not a decimal digit");
        return z[0] - '0';
    };
    auto liczba = [&](std::size_t od, std::size_t ile) {
        const std::string tekst = zakres(od, ile);
        const std::optional<int> wartosc = parse_whole_number(tekst);
        if (!wartosc)
            throw blad("characters " + std::to_string(od + 1) + " to " +
                       std::to_string(std::min(znaki.size(), od + ile)) + " \"" + tekst + "\" are not a whole number");
        return *wartosc;
    };
    pola_nazwy pola;
    pola.a = zakres(0, 2);
    pola.b = zakres(2, 2);
    pola.c = cyfra(4);
    pola.d = cyfra(5);
    pola.e = liczba(7, 2);
    pola.f = liczba(10, 2);
    return pola;
}

// Robots of the matrix printed side by side on one page width.
constexpr std::size_t robotow_na_strone = 3;

// Keeps a missing name distinct from an empty one, which shows as a pair of quotes.
std::string nazwa_do_komunikatu(const tekst_opcjonalny& nazwa)
{
    return nazwa ? "\"" + *nazwa + "\"" : "(no name)";
}

} // namespace

// Working state of one report run. It refers to the workbook and the language texts without owning
// them, so it may be used only while the constructor's local objects exist.
struct ABB_Anticollision_Excel::sheets {
    sheets(report_workbook& wb, language& lang) : skoroszyt(wb), jezyk(lang) {}

    report_workbook& skoroszyt;
    language& jezyk;
    // Set when the matrix sheet is added; the title bar, the zone bands and the colour rules all
    // write through it.
    lxw_worksheet* macierz = nullptr;
    // block (counted from 0) of the first occurrence of each robot name
    std::map<tekst_opcjonalny, std::size_t> pierwszy_blok;

    // The formats stay null until dodaj_formaty_macierzy has run, which must be before the matrix
    // sheet is written.
    lxw_format* do_nazwy_robota = nullptr;
    lxw_format* kratka_z_obramowaniem_all = nullptr;
    lxw_format* kratka_z_nr_kolizji = nullptr;
    lxw_format* kratka_z_obramowaniem_left = nullptr;
    lxw_format* kratka_z_obramowaniem_right = nullptr;
    lxw_format* kratka_z_obramowaniem_bottom = nullptr;
    lxw_format* kratka_z_obramowaniem_bottom_left = nullptr;
    lxw_format* kratka_z_obramowaniem_bottom_right = nullptr;
    // These two serve only the colour rules: format1 for "clr" and format2 for "req".
    lxw_format* format1 = nullptr;
    lxw_format* format2 = nullptr;
    // the name fields of each record, in record order
    std::vector<pola_nazwy> pola;

    // The instruction cells of the matrix, by their column in the block (0 the
    // module name, 3 the type cell): runs of rows in one column, in the order
    // written. The colour rules are stored once for each of these lists.
    struct run {
        // Rows and columns count from 0, and `last` belongs to the run.
        lxw_row_t first, last;
        lxw_col_t col;
    };
    // The four lists grow together, one run per robot in a zone, so the same index in each means
    // the same rows of the same block.
    std::vector<run> komorki_instrukcji[4];
};

ABB_Anticollision_Excel::ABB_Anticollision_Excel(std::vector<rekord_antykolizji> lista_antykolizji,
                                                 std::string plik_excela, std::vector<tekst_opcjonalny> lista_robotow,
                                                 report_opener otworz, std::vector<record_source> zrodla,
                                                 std::filesystem::path folder_danych)
    : _lista_antykolizji(std::move(lista_antykolizji)), _zrodla(std::move(zrodla))
{
    language jezyk(platform::path_to_utf8(data_file(folder_danych, "language.xml")));
    // Grouping reads the member _lista_antykolizji, already filled by the initialiser list, and
    // not the parameter, which has been moved from.
    _lista_antykolizji_do_excela = lista_antykolizji_do_excela();
    _plik_excela = std::move(plik_excela);
    _lista_robotow = std::move(lista_robotow);

    report_workbook skoroszyt(platform::path_from_utf8(_plik_excela), cell_storage::streamed, folder_danych);
    arkusze_ = std::make_unique<sheets>(skoroszyt, jezyk);
    wypelnianie_excela(otworz);
    // Dropped while the workbook and the language are still alive, so that no object is left
    // holding references to them.
    arkusze_.reset();
}

// `sheets` is complete only in this source file, so the destructor that may have to delete one is
// defined here.
ABB_Anticollision_Excel::~ABB_Anticollision_Excel() = default;

// Groups the records by zone, then by robot, with robots in order of first appearance and
// instructions in record order. Records A, B, A in zone 2 give strefy[1] two groups: A with two
// instructions and B with one. Every zone gets an entry, even an empty one, so zone z is found at
// index z - 1.
std::vector<wpis_strefy> ABB_Anticollision_Excel::lista_antykolizji_do_excela(const std::string& filtr) const
{
    std::vector<wpis_strefy> strefy(liczba_stref);
    std::vector<std::map<tekst_opcjonalny, std::size_t>> indeks_grupy(liczba_stref);
    for (int z = 0; z < liczba_stref; ++z)
        strefy[z].strefa = z + 1;
    const std::string filtr_male = ascii_lower(filtr);
    // An empty filter accepts all records; otherwise the name must begin with the filter, and a
    // record without a name is left out.
    auto pasuje = [&](const tekst_opcjonalny& nazwa) {
        return filtr.empty() || (nazwa && starts_with_nocase(*nazwa, filtr_male));
    };
    for (const rekord_antykolizji& rekord : _lista_antykolizji) {
        // A record with a zone outside 1 to liczba_stref is missing from the matrix, though the
        // list sheet still shows it.
        if (rekord.strefa < 1 || rekord.strefa > liczba_stref || !pasuje(rekord.nazwa_robota))
            continue;
        wpis_strefy& strefa = strefy[rekord.strefa - 1];
        // The size before the push is the index the new group will get. If the robot is already
        // known, try_emplace changes nothing and returns the index stored earlier.
        auto [miejsce, nowa] = indeks_grupy[rekord.strefa - 1].try_emplace(rekord.nazwa_robota, strefa.roboty.size());
        if (nowa)
            strefa.roboty.push_back({rekord.nazwa_robota, {}});
        strefa.roboty[miejsce->second].instrukcje.push_back(
            {rekord.modul, rekord.procedura, rekord.linia, rekord.rodzaj});
    }
    return strefy;
}

// The order matters: the checks fill the name fields and the block map that the sheets read, and
// the formats must exist before the matrix uses them. The list sheet is added first and so is the
// first tab.
void ABB_Anticollision_Excel::wypelnianie_excela(const report_opener& otworz)
{
    sprawdz_dane();
    wpisz_arkusz_listy();
    dodaj_formaty_macierzy();
    wpisz_arkusz_macierzy();
    report_workbook& wb = arkusze_->skoroszyt;
    wb.set_properties({"Ruvex robots info with anticollision", "package/anticollision",
                       "package, anticollision, Ruvex, ABB, robots", created_by_comment(false)});
    wb.close_and_open(otworz);
}

// Everything that can refuse the data is checked before the first cell.
void ABB_Anticollision_Excel::sprawdz_dane()
{
    sheets& s = *arkusze_;
    std::vector<pola_nazwy>& pola = s.pola;
    // One entry per record in the same order; the list sheet pairs them by index.
    pola.reserve(_lista_antykolizji.size());
    for (std::size_t i = 0; i < _lista_antykolizji.size(); ++i)
        pola.push_back(potnij_nazwe(_lista_antykolizji, i, _zrodla));
    // With a robot listed twice the first position wins: R1, R2, R1 maps R1 to block 0 and R2 to
    // block 1. Block 2 still gets its heading, but no instructions.
    for (std::size_t k = 0; k < _lista_robotow.size(); ++k)
        s.pierwszy_blok.try_emplace(_lista_robotow[k], k);
    // Writing a band looks robots up with at(), which relies on this check. front() has an element
    // to return because a group is created together with its first instruction.
    for (const wpis_strefy& strefa : _lista_antykolizji_do_excela)
        for (const grupa_robota& grupa : strefa.roboty)
            if (!s.pierwszy_blok.count(grupa.nazwa_robota))
                throw Error("robot " + nazwa_do_komunikatu(grupa.nazwa_robota) + " (zone " +
                            std::to_string(strefa.strefa) + ", module \"" + grupa.instrukcje.front().modul +
                            "\", line " + std::to_string(grupa.instrukcje.front().linia) +
                            ") is not among the robots of the report");
}

// The list sheet: one row per record with the name fields cut from the robot name.
void ABB_Anticollision_Excel::wpisz_arkusz_listy()
{
    sheets& s = *arkusze_;
    report_workbook& wb = s.skoroszyt;
    lxw_worksheet* lista = wb.add_sheet(s.jezyk[40]);
    worksheet_freeze_panes(lista, 2, 0);
    wb.write_banner(lista, {0, {{4, banner_last_col}}, 1, 0});
    // Language text numbers in column order. They do not simply ascend: the third column takes
    // text 46.
    const int naglowki[] = {29, 30, 46, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    for (lxw_col_t k = 0; k < 12; ++k)
        wb.write_text(lista, 1, k, s.jezyk[naglowki[k]], wb.pionowy_tekst);
    wb.check(worksheet_autofilter(lista, 1, 0, 1, 11), "autofilter");
    wb.set_columns(lista, 0, 5, 5);
    wb.set_columns(lista, 6, 7, 13);
    wb.set_columns(lista, 8, 8, 25);
    wb.set_columns(lista, 9, 11, 5);
    // Row 0 holds the banner and row 1 the headings, so records start at row 2.
    lxw_row_t wiersz = 2;
    for (std::size_t i = 0; i < _lista_antykolizji.size(); ++i, ++wiersz) {
        const rekord_antykolizji& rekord = _lista_antykolizji[i];
        const pola_nazwy& p = s.pola[i];
        // Set before the cells of each record and cleared after the loop, so that the label of the
        // last record does not stay in force for later writes.
        wb.set_source({"robot " + nazwa_do_komunikatu(rekord.nazwa_robota) + " (" + opis_rekordu(rekord) + ")"});
        wb.write_text(lista, wiersz, 0, p.a);
        wb.write_text(lista, wiersz, 1, p.b);
        wb.write_number(lista, wiersz, 2, static_cast<double>(p.c));
        wb.write_number(lista, wiersz, 3, static_cast<double>(p.d));
        wb.write_number(lista, wiersz, 4, static_cast<double>(p.e));
        wb.write_number(lista, wiersz, 5, static_cast<double>(p.f));
        wb.write_optional(lista, wiersz, 6, rekord.nazwa_robota);
        wb.write_text(lista, wiersz, 7, rekord.modul);
        wb.write_text(lista, wiersz, 8, rekord.procedura);
        wb.write_number(lista, wiersz, 9, rekord.linia);
        wb.write_text(lista, wiersz, 10, rekord.rodzaj);
        wb.write_number(lista, wiersz, 11, rekord.strefa);
    }
    wb.set_source({});
    // `wiersz` is one past the last record. Three records fill rows 2 to 4 and leave it at 5, so
    // printing ends at row 4; with no records it ends at the heading row.
    wb.set_printing(lista, {.header_first = 1, .header_last = 1, .last_row = wiersz - 1, .last_col = 11});
}

void ABB_Anticollision_Excel::dodaj_formaty_macierzy()
{
    sheets& s = *arkusze_;
    report_workbook& wb = s.skoroszyt;
    // Creates a new format and applies the given setters to it from left to right, so each format
    // is put together from small named parts.
    auto format = [&](auto... ustawienia) {
        lxw_format* f = wb.add_format();
        (ustawienia(f), ...);
        return f;
    };
    auto bold = [](lxw_format* f) { format_set_bold(f); };
    auto centred = [](lxw_format* f) {
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    };
    auto all = [](lxw_format* f) { format_set_border(f, LXW_BORDER_MEDIUM); };
    auto left = [](lxw_format* f) { format_set_left(f, LXW_BORDER_MEDIUM); };
    auto right = [](lxw_format* f) { format_set_right(f, LXW_BORDER_MEDIUM); };
    auto bottom = [](lxw_format* f) { format_set_bottom(f, LXW_BORDER_MEDIUM); };
    s.do_nazwy_robota = format(
        bold, centred, [](lxw_format* f) { format_set_font_size(f, 32); }, all);
    s.kratka_z_obramowaniem_all = format(all);
    s.kratka_z_nr_kolizji = format(bold, centred, all);
    s.kratka_z_obramowaniem_left = format(left);
    s.kratka_z_obramowaniem_right = format(right);
    s.kratka_z_obramowaniem_bottom = format(bottom);
    s.kratka_z_obramowaniem_bottom_left = format(bottom, left);
    s.kratka_z_obramowaniem_bottom_right = format(bottom, right);
    // A colour rule needs only what it changes, so these formats carry a background and a font
    // colour and no borders.
    auto dxf = [&](lxw_color_t tlo, lxw_color_t czcionka) {
        return format([&](lxw_format* f) { format_set_bg_color(f, tlo); },
                      [&](lxw_format* f) { format_set_font_color(f, czcionka); });
    };
    s.format1 = dxf(0xC6EFCE, 0x006100);
    s.format2 = dxf(0xFFC7CE, 0x9C0006);
}

// The matrix sheet: robot names over their blocks, then a band per zone.
void ABB_Anticollision_Excel::wpisz_arkusz_macierzy()
{
    sheets& s = *arkusze_;
    report_workbook& wb = s.skoroszyt;
    s.macierz = wb.add_sheet(s.jezyk[41]);
    worksheet_freeze_panes(s.macierz, 3, 1);
    worksheet_gridlines(s.macierz, LXW_HIDE_ALL_GRIDLINES);
    wb.write_banner(s.macierz, {1, {{1, 2}, {3, banner_last_col}}, 1, 0});
    wpisz_pasek_tytulowy();
    // Counted from 1: row 4 is the first below the banner, the robot names and the column
    // headings, which are the three frozen rows. Each band returns the row where the next one
    // starts, and an empty zone returns its start unchanged.
    int wiersz_macierzy = 4;
    for (const wpis_strefy& strefa : _lista_antykolizji_do_excela)
        wiersz_macierzy = wpisz_pojedyncza_kolizje(wiersz_macierzy, strefa);
    wpisz_reguly_kolorow();
    // One page across would shrink a line of robots to nothing; a few robots
    // per page width stay readable, each page with the zone column.
    const std::size_t roboty = _lista_robotow.size();
    // Rounds up: 7 robots give (7 + 2) / 3 = 3 pages. No robots would give 0, so at least one page
    // is asked for.
    const auto strony =
        static_cast<uint16_t>(std::max<std::size_t>(1, (roboty + robotow_na_strone - 1) / robotow_na_strone));
    // The next free row, counted from 1, less 2 is the last used row counted from 0. Bands of 2
    // and 3 rows move it from 4 to 9, and the last row is 7. Column 0 holds the zone and each
    // robot adds four columns, so two robots end at column 8.
    wb.set_printing(s.macierz, {.header_first = 1,
                                .header_last = 2,
                                .last_row = static_cast<lxw_row_t>(wiersz_macierzy - 2),
                                .last_col = static_cast<lxw_col_t>(4 * roboty),
                                .repeated_col = 0,
                                .pages_wide = strony});
    worksheet_activate(s.macierz);
}

void ABB_Anticollision_Excel::wpisz_pasek_tytulowy()
{
    sheets& s = *arkusze_;
    report_workbook& wb = s.skoroszyt;
    for (std::size_t k = 0; k < _lista_robotow.size(); ++k) {
        // Block k starts at column 4k + 1, right of the zone column: block 0 covers columns 1 to 4
        // and block 1 columns 5 to 8. The bands use the same formula.
        const auto c = static_cast<lxw_col_t>(4 * k + 1);
        wb.merge(s.macierz, 1, c, 1, c + 3, _lista_robotow[k].value_or(""), s.do_nazwy_robota);
    }
    wb.set_row_height(s.macierz, 1, 80);
    // A second loop over the robots, because the storage is streamed: row 1 and its height must be
    // complete before the first cell of row 2 is written.
    for (std::size_t k = 0; k < _lista_robotow.size(); ++k) {
        const auto c = static_cast<lxw_col_t>(4 * k + 1);
        for (lxw_col_t i = 0; i < 4; ++i)
            wb.write_text(s.macierz, 2, c + i, s.jezyk[42 + static_cast<int>(i)], s.kratka_z_obramowaniem_all);
        wb.set_columns(s.macierz, c, c, 14);
        wb.set_columns(s.macierz, c + 1, c + 1, 24);
        wb.set_columns(s.macierz, c + 2, c + 3, 5);
    }
}

// Writes the band of one zone, as high as its longest robot group. With 3 instructions for one
// robot and 1 for another the band has 3 rows, the second robot's last two are blank, and a start
// at row 4 returns 7.
int ABB_Anticollision_Excel::wpisz_pojedyncza_kolizje(int wiersz_startu, const wpis_strefy& lista_z_kolizja)
{
    if (lista_z_kolizja.roboty.empty())
        return wiersz_startu;
    sheets& s = *arkusze_;
    report_workbook& wb = s.skoroszyt;

    std::size_t h = 1;
    // One slot per block, null where the robot has no instruction in this zone. The pointers refer
    // to the caller's entry.
    std::vector<const grupa_robota*> w_bloku(_lista_robotow.size(), nullptr);
    for (const grupa_robota& grupa : lista_z_kolizja.roboty) {
        h = std::max(h, grupa.instrukcje.size());
        w_bloku[s.pierwszy_blok.at(grupa.nazwa_robota)] = &grupa;
    }

    // From here on rows count from 0, as the workbook calls expect, while wiersz_startu counts
    // from 1.
    const auto pierwszy = static_cast<lxw_row_t>(wiersz_startu - 1);
    for (std::size_t i = 0; i < h; ++i) {
        const lxw_row_t wiersz = pierwszy + static_cast<lxw_row_t>(i);
        const bool ostatni = i + 1 == h;
        // Only the top cell has the number; those below are blank but formatted, so the border
        // runs round the whole merged cell.
        if (i == 0)
            wb.write_number(s.macierz, wiersz, 0, lista_z_kolizja.strefa, s.kratka_z_nr_kolizji);
        else
            wb.write_blank(s.macierz, wiersz, 0, s.kratka_z_nr_kolizji);
        // the rows go out in order: column A is merged once its last row is reached
        if (ostatni && h > 1)
            wb.merge_down(s.macierz, pierwszy, wiersz, 0, s.kratka_z_nr_kolizji);
        // Only the last row of the band carries the bottom border. In the others the middle cells
        // have no format at all.
        lxw_format* lewa = ostatni ? s.kratka_z_obramowaniem_bottom_left : s.kratka_z_obramowaniem_left;
        lxw_format* srodek = ostatni ? s.kratka_z_obramowaniem_bottom : nullptr;
        lxw_format* prawa = ostatni ? s.kratka_z_obramowaniem_bottom_right : s.kratka_z_obramowaniem_right;
        for (std::size_t k = 0; k < w_bloku.size(); ++k) {
            const auto c = static_cast<lxw_col_t>(4 * k + 1);
            const grupa_robota* grupa = w_bloku[k];
            // No instruction for this robot in this row. The outer cells are still written to
            // continue the block's side borders, and the middle ones only when there is a bottom
            // border to draw.
            if (!grupa || i >= grupa->instrukcje.size()) {
                wb.write_blank(s.macierz, wiersz, c, lewa);
                if (srodek) {
                    wb.write_blank(s.macierz, wiersz, c + 1, srodek);
                    wb.write_blank(s.macierz, wiersz, c + 2, srodek);
                }
                wb.write_blank(s.macierz, wiersz, c + 3, prawa);
                continue;
            }
            const wpis_instrukcji& instrukcja = grupa->instrukcje[i];
            wb.write_text(s.macierz, wiersz, c, instrukcja.modul, lewa);
            wb.write_text(s.macierz, wiersz, c + 1, instrukcja.procedura, srodek);
            wb.write_number(s.macierz, wiersz, c + 2, instrukcja.linia, srodek);
            wb.write_text(s.macierz, wiersz, c + 3, instrukcja.rodzaj, prawa);
        }
    }
    // Records only rows that hold instructions, not the blank ones that fill up the band. A group
    // of 2 instructions in block 1 of a band starting at row 3 gives rows 3 to 4 in columns 5 to
    // 8, one run per list.
    for (std::size_t k = 0; k < w_bloku.size(); ++k)
        if (const grupa_robota* grupa = w_bloku[k])
            for (lxw_col_t przesuniecie = 0; przesuniecie < 4; ++przesuniecie)
                s.komorki_instrukcji[przesuniecie].push_back(
                    {pierwszy, pierwszy + static_cast<lxw_row_t>(grupa->instrukcje.size()) - 1,
                     static_cast<lxw_col_t>(4 * k + 1 + przesuniecie)});
    return wiersz_startu + static_cast<int>(h);
}

void ABB_Anticollision_Excel::wpisz_reguly_kolorow()
{
    sheets& s = *arkusze_;
    const std::size_t n = s.komorki_instrukcji[0].size();
    // A run of one row becomes a single cell name, a longer one two names joined by a colon.
    auto nazwa = [](const sheets::run& r) {
        std::string tekst = cell_name(r.first, r.col);
        if (r.last != r.first)
            tekst += ':' + cell_name(r.last, r.col);
        return tekst;
    };
    // Eight rules over the instruction cells, in the order and with the
    // formats a single instruction row would have: each applies to the list of
    // cells at one column of the blocks. The formula is written for the list's
    // first cell with relative references, so every cell tests the type cell
    // of its own row, and the colours follow that cell when a user edits it.
    // The library takes range lists of a bounded length, so a long sheet gets
    // the eight rules once for each part of its rows, the parts in order.
    for (std::size_t od = 0; od < n;) {
        std::array<std::string, 4> zakresy;
        std::size_t do_ = od;
        // Tries one more run on a copy of the four lists and keeps the copy only if all four stay
        // below the length limit. The four rule ranges of a part therefore cover exactly the same
        // rows.
        for (; do_ < n; ++do_) {
            std::array<std::string, 4> dalej = zakresy;
            bool miesci = true;
            for (std::size_t k = 0; k < 4; ++k) {
                dalej[k] += (dalej[k].empty() ? "" : " ") + nazwa(s.komorki_instrukcji[k][do_]);
                miesci = miesci && dalej[k].size() < LXW_MAX_ATTRIBUTE_LENGTH;
            }
            // The first run of a part is accepted without regard to its length, so do_ always ends
            // beyond od and the outer loop moves on.
            if (!miesci && do_ > od)
                break;
            zakresy = std::move(dalej);
        }
        for (auto [wartosc, kolor] : {std::pair{"clr", s.format1}, std::pair{"req", s.format2}})
            for (lxw_col_t przesuniecie : {3, 2, 1, 0}) {
                const sheets::run& pierwsza = s.komorki_instrukcji[przesuniecie][od];
                // The type cell lies 3 - przesuniecie columns to the right: from column 6, offset
                // 1 in block 1, it is 6 + 3 - 1 = 8. SEARCH ignores case and gives an error when
                // the text is absent, so the formula is true where the type contains it anywhere.
                std::string formula = std::string("NOT(ISERROR(SEARCH(\"") + wartosc + "\"," +
                                      cell_name(pierwsza.first, pierwsza.col + 3 - przesuniecie) + ")))";
                lxw_conditional_format regula{};
                regula.type = LXW_CONDITIONAL_TYPE_FORMULA;
                // The rule holds bare pointers into `formula` and `zakresy`, so both must outlive
                // the call below.
                regula.value_string = formula.data();
                regula.format = kolor;
                regula.multi_range = zakresy[przesuniecie].data();
                s.skoroszyt.check(worksheet_conditional_format_range(s.macierz, pierwsza.first, pierwsza.col,
                                                                     pierwsza.last, pierwsza.col, &regula),
                                  "conditional format on the instruction cells");
            }
        od = do_;
    }
}

} // namespace ruvex

/*
 * Turns collision records into a workbook with two sheets: a list with one row per record, and a
 * matrix with robots side by side and a band of rows per zone. The constructor does all the work:
 * it groups the records by zone and robot, then checks, writes and closes the workbook. The steps
 * pass their results on through the `sheets` object, so their order matters. The check fills the
 * name fields and the robot-to-block map that the sheets read, the formats must exist before the
 * matrix is written, and the bands record the row positions that the colour rules and page breaks
 * are computed from afterwards.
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
#include <cmath>
#include <map>
#include <optional>

namespace ruvex {

namespace {

// The six name fields cut from a robot name such as ZA0712_05R03.
struct name_parts {
    // For ZA0712_05R03 the fields are a = "ZA", b = "07", c = 1, d = 2, e = 5 and f = 3. The first
    // two stay text, so a leading zero in b is kept.
    std::string a, b;
    int c = 0, d = 0, e = 0, f = 0;
};

// Names a record in error messages. The procedure is left out when it is empty.
std::string record_description(const rekord_antykolizji& record)
{
    std::string description = "module \"" + record.module + "\"";
    if (!record.procedure.empty())
        description += ", procedure \"" + record.procedure + "\"";
    return description + ", line " + std::to_string(record.line) + ", zone " + std::to_string(record.zone);
}

// Backup, member and line of record `i`, where its source is known.
error_place record_place(const std::vector<record_source>& sources, std::size_t i, const rekord_antykolizji& record)
{
    // Without a known source the place stays empty, and the message has to identify the record
    // through its description.
    const record_source* source = source_of(sources, i);
    if (!source)
        return {};
    return {source->entry, source->member, record.line};
}

// Cuts the name at fixed character positions and throws on the first field that does not fit. The
// separators at indexes 6 and 9 are skipped without a check, so any character may stand there.
name_parts split_name(const std::vector<rekord_antykolizji>& records, std::size_t i,
                      const std::vector<record_source>& sources)
{
    const rekord_antykolizji& record = records[i];
    if (!record.nazwa_robota)
        throw Error(record_place(sources, i, record), "collision record without a robot name (" +
                                                          record_description(record) +
                                                          "): the name fields cannot be filled");
    const std::string& name = *record.nazwa_robota;
    // Builds the error without throwing it, so that each place of use reads as a throw.
    auto fail = [&](const std::string& why) {
        return Error(record_place(sources, i, record), "robot \"" + name + "\" (" + record_description(record) +
                                                           "): the name does not fit the name fields: " + why);
    };
    // Positions count UTF-8 characters, not bytes, so a letter of two bytes does not shift the
    // fields after it.
    const std::vector<std::string_view> characters = utf8_characters(name);
    // The last field starts at index 10, so 11 characters leave it one digit: ZA0712_05R3 still
    // gives f = 3.
    if (characters.size() < 11)
        throw fail("it has " + std::to_string(characters.size()) + " characters, at least 11 are needed");
    // Stops at the end of the name, which lets the last field be one character long.
    auto range = [&](std::size_t from, std::size_t count) {
        std::string tekst;
        for (std::size_t k = from; k < std::min(characters.size(), from + count); ++k)
            tekst += characters[k];
        return tekst;
    };
    auto digit = [&](std::size_t pos) {
        // The size test turns away characters of several bytes before the first byte is compared.
        // Messages count positions from 1, the code from 0.
        const std::string_view z = characters[pos];
        if (z.size() != 1 || z[0] < '0' || z[0] > '9')
            throw fail("character " + std::to_string(pos + 1) + " \"" + std::string(z) + "\" is not a decimal digit");
        return z[0] - '0';
    };
    auto number = [&](std::size_t from, std::size_t count) {
        const std::string tekst = range(from, count);
        const std::optional<int> value = parse_whole_number(tekst);
        if (!value)
            throw fail("characters " + std::to_string(from + 1) + " to " +
                       std::to_string(std::min(characters.size(), from + count)) + " \"" + tekst +
                       "\" are not a whole number");
        return *value;
    };
    name_parts fields;
    fields.a = range(0, 2);
    fields.b = range(2, 2);
    fields.c = digit(4);
    fields.d = digit(5);
    fields.e = number(7, 2);
    fields.f = number(10, 2);
    return fields;
}

// Robots of the matrix printed side by side on one page width.
constexpr std::size_t robots_per_page = 3;

// Keeps a missing name apart from an empty one, which is shown as a pair of quotes.
std::string name_for_message(const optional_text& name)
{
    return name ? "\"" + *name + "\"" : "(no name)";
}

} // namespace

// The state that the writing steps share. It refers to the workbook and the language texts, which
// are locals of the constructor, so it must not be used after the constructor ends.
struct ABB_Anticollision_Excel::sheets {
    sheets(report_workbook& wb, language& lang) : workbook(wb), jezyk(lang) {}

    report_workbook& workbook;
    language& jezyk;
    lxw_worksheet* matrix = nullptr;
    // block (counted from 0) of the first occurrence of each robot name
    std::map<optional_text, std::size_t> first_block;

    // The cell formats of the matrix, null until add_matrix_formats has run.
    lxw_format* do_nazwy_robota = nullptr;
    lxw_format* kratka_z_obramowaniem_all = nullptr;
    lxw_format* kratka_z_nr_kolizji = nullptr;
    lxw_format* kratka_z_obramowaniem_left = nullptr;
    lxw_format* kratka_z_obramowaniem_right = nullptr;
    lxw_format* kratka_z_obramowaniem_bottom = nullptr;
    lxw_format* kratka_z_obramowaniem_bottom_left = nullptr;
    lxw_format* kratka_z_obramowaniem_bottom_right = nullptr;
    // These two belong to the colour rules, not to cells: format1 for a type cell containing
    // "clr", format2 for one containing "req".
    lxw_format* format1 = nullptr;
    lxw_format* format2 = nullptr;
    // the name fields of each record, in record order
    std::vector<name_parts> fields;

    // The instruction rows of each robot block (by block, counted from 0):
    // runs of rows in the order written, top to bottom. Each block gets its
    // own colour rules, whose first range is then the block's top-left
    // instruction cell, the corner every spreadsheet program measures the
    // rule's relative references from.
    struct run {
        // Both rows belong to the run, so a run of one row has first equal to last.
        lxw_row_t first, last;
    };
    // Gets its size with the first band written, and stays empty when no zone has a robot.
    std::vector<std::vector<run>> block_rows;
    // the first row and the height of each zone band, for the page breaks
    std::vector<std::pair<lxw_row_t, std::size_t>> bands;
};

ABB_Anticollision_Excel::ABB_Anticollision_Excel(std::vector<rekord_antykolizji> lista_antykolizji,
                                                 std::string plik_excela, std::vector<optional_text> lista_robotow,
                                                 report_opener open_workbook, std::vector<record_source> sources,
                                                 std::filesystem::path data_folder, const backup_progress& progress)
    : _lista_antykolizji(std::move(lista_antykolizji)), _sources(std::move(sources))
{
    language jezyk(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    // Reads the member list that the initializer above has already taken over. The parameter of
    // the same name has been moved from by now.
    _lista_antykolizji_do_excela = lista_antykolizji_do_excela();
    _plik_excela = std::move(plik_excela);
    _lista_robotow = std::move(lista_robotow);

    // Cells are streamed, so the code below finishes each row of a sheet before it goes on to the
    // next.
    report_workbook workbook(platform::path_from_utf8(_plik_excela), cell_storage::streamed, data_folder);
    sheets_ = std::make_unique<sheets>(workbook, jezyk);
    wypelnianie_excela(open_workbook, progress);
    // Dropped here because the workbook and language it refers to end with this constructor.
    sheets_.reset();
}

// Defined here, where `sheets` is a complete type, as the owning pointer needs that to delete it.
ABB_Anticollision_Excel::~ABB_Anticollision_Excel() = default;

// Returns one entry for every zone from 1 to zone_count, also for zones without records. Robots
// stand in the order of their first record in the zone, instructions in record order. A record
// with a zone outside that range is left out here, though the list sheet still shows it.
std::vector<zone_entry> ABB_Anticollision_Excel::lista_antykolizji_do_excela(const std::string& filtr) const
{
    std::vector<zone_entry> zones(zone_count);
    // For each zone, the position of a robot's group in `robots`. An index stays valid when the
    // vector grows, a pointer would not.
    std::vector<std::map<optional_text, std::size_t>> group_index(zone_count);
    for (int z = 0; z < zone_count; ++z)
        zones[z].zone = z + 1;
    const std::string filter_lower = ascii_lower(filtr);
    auto matches = [&](const optional_text& name) {
        // An empty filter lets every record through, also one without a robot name. Otherwise the
        // name must begin with the filter, whatever the case of its letters, and a record without
        // a name is left out.
        return filtr.empty() || (name && starts_with_nocase(*name, filter_lower));
    };
    for (const rekord_antykolizji& record : _lista_antykolizji) {
        if (record.zone < 1 || record.zone > zone_count || !matches(record.nazwa_robota))
            continue;
        zone_entry& zone = zones[record.zone - 1];
        // The current size is the index the new group is about to get. For a robot already seen,
        // try_emplace changes nothing and `place` gives its existing group.
        auto [place, inserted] = group_index[record.zone - 1].try_emplace(record.nazwa_robota, zone.robots.size());
        if (inserted)
            zone.robots.push_back({record.nazwa_robota, {}});
        zone.robots[place->second].instructions.push_back({record.module, record.procedure, record.line, record.kind});
    }
    return zones;
}

void ABB_Anticollision_Excel::wypelnianie_excela(const report_opener& open_workbook, const backup_progress& progress)
{
    check_data();
    write_list_sheet();
    add_matrix_formats();
    write_matrix_sheet();
    report_workbook& wb = sheets_->workbook;
    wb.set_properties({"Ruvex robots info with anticollision", "package/anticollision",
                       "package, anticollision, Ruvex, ABB, robots", created_by_comment(false)});
    wb.close_and_open(open_workbook, progress);
}

// Everything that can refuse the data is checked before the first cell.
void ABB_Anticollision_Excel::check_data()
{
    sheets& s = *sheets_;
    std::vector<name_parts>& fields = s.fields;
    fields.reserve(_lista_antykolizji.size());
    // Also covers records whose zone is out of range, since the list sheet has a row for them too.
    for (std::size_t i = 0; i < _lista_antykolizji.size(); ++i)
        fields.push_back(split_name(_lista_antykolizji, i, _sources));
    // try_emplace keeps the first position of a repeated name: for the robots A, B, A it stores A
    // at 0 and B at 1, and the third block stays blank in every band.
    for (std::size_t k = 0; k < _lista_robotow.size(); ++k)
        s.first_block.try_emplace(_lista_robotow[k], k);
    // The matrix later looks each group up with at(), so a robot missing from the list has to be
    // refused here with a message that names it. A group is created together with its first
    // instruction, so front() exists.
    for (const zone_entry& zone : _lista_antykolizji_do_excela)
        for (const robot_group& group : zone.robots)
            if (!s.first_block.count(group.nazwa_robota))
                throw Error("robot " + name_for_message(group.nazwa_robota) + " (zone " + std::to_string(zone.zone) +
                            ", module \"" + group.instructions.front().module + "\", line " +
                            std::to_string(group.instructions.front().line) +
                            ") is not among the robots of the report");
}

// The list sheet: one row per record with the name fields cut from the robot name.
void ABB_Anticollision_Excel::write_list_sheet()
{
    sheets& s = *sheets_;
    report_workbook& wb = s.workbook;
    lxw_worksheet* list = wb.add_sheet(s.jezyk[40], 40);
    worksheet_freeze_panes(list, 2, 0);
    wb.write_banner(list, {0, {{4, banner_last_col}}, 1, 0});
    // Numbers of the language texts for the twelve headings, in column order. They are not
    // consecutive: text 46 heads the third column.
    const int headers[] = {29, 30, 46, 31, 32, 33, 34, 35, 36, 37, 38, 39};
    for (lxw_col_t k = 0; k < 12; ++k)
        wb.write_text(list, 1, k, s.jezyk[headers[k]], wb.pionowy_tekst);
    wb.check(worksheet_autofilter(list, 1, 0, 1, 11), "autofilter");
    wb.set_columns(list, 0, 5, 5);
    wb.set_columns(list, 6, 7, 13);
    wb.set_columns(list, 8, 8, 25);
    wb.set_columns(list, 9, 11, 5);
    // Records start below the banner in row 0 and the headings in row 1. Row and record index
    // advance together, and fields[i] belongs to record i.
    lxw_row_t row = 2;
    for (std::size_t i = 0; i < _lista_antykolizji.size(); ++i, ++row) {
        const rekord_antykolizji& record = _lista_antykolizji[i];
        const name_parts& p = s.fields[i];
        // Ties the cells that follow to this record. It is cleared after the loop so that later
        // writes are not put down to the last record.
        wb.set_source({"robot " + name_for_message(record.nazwa_robota) + " (" + record_description(record) + ")"});
        wb.write_text(list, row, 0, p.a);
        wb.write_text(list, row, 1, p.b);
        wb.write_number(list, row, 2, static_cast<double>(p.c));
        wb.write_number(list, row, 3, static_cast<double>(p.d));
        wb.write_number(list, row, 4, static_cast<double>(p.e));
        wb.write_number(list, row, 5, static_cast<double>(p.f));
        wb.write_optional(list, row, 6, record.nazwa_robota);
        wb.write_text(list, row, 7, record.module);
        wb.write_text(list, row, 8, record.procedure);
        wb.write_number(list, row, 9, record.line);
        wb.write_text(list, row, 10, record.kind);
        wb.write_number(list, row, 11, record.zone);
    }
    wb.set_source({});
    // After the loop `row` is one past the last record. With no records it is still 2, and the
    // printed area ends at the heading row.
    wb.set_printing(list, {.header_first = 1, .header_last = 1, .last_row = row - 1, .last_col = 11});
}

void ABB_Anticollision_Excel::add_matrix_formats()
{
    sheets& s = *sheets_;
    report_workbook& wb = s.workbook;
    // Makes a new format and applies the given properties to it from left to right.
    auto format = [&](auto... properties) {
        lxw_format* f = wb.add_format();
        (properties(f), ...);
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
    // Sets colours alone, with no borders or font style, since these formats are laid over cells
    // that have their own.
    auto dxf = [&](lxw_color_t background, lxw_color_t font) {
        return format([&](lxw_format* f) { format_set_bg_color(f, background); },
                      [&](lxw_format* f) { format_set_font_color(f, font); });
    };
    s.format1 = dxf(0xC6EFCE, 0x006100);
    s.format2 = dxf(0xFFC7CE, 0x9C0006);
}

// The matrix sheet: robot names over their blocks, then a band per zone.
void ABB_Anticollision_Excel::write_matrix_sheet()
{
    sheets& s = *sheets_;
    report_workbook& wb = s.workbook;
    s.matrix = wb.add_sheet(s.jezyk[41], 41);
    worksheet_freeze_panes(s.matrix, 3, 1);
    worksheet_gridlines(s.matrix, LXW_HIDE_ALL_GRIDLINES);
    wb.write_banner(s.matrix, {1, {{1, 2}, {3, banner_last_col}}, 1, 0});
    wpisz_pasek_tytulowy();
    // This row number counts from 1, so 4 means index 3, the first row below the three frozen
    // ones. Each band returns the start of the next.
    int matrix_row = 4;
    for (const zone_entry& zone : _lista_antykolizji_do_excela)
        matrix_row = wpisz_pojedyncza_kolizje(matrix_row, zone);
    // Needs the runs of all bands, so it has to come after the loop.
    write_colour_rules();
    set_matrix_printing(matrix_row);
    // Makes the matrix the sheet shown on opening, although it is the second one.
    worksheet_activate(s.matrix);
}

void ABB_Anticollision_Excel::wpisz_pasek_tytulowy()
{
    sheets& s = *sheets_;
    report_workbook& wb = s.workbook;
    // Row 1 is completed for all robots before row 2 is begun, which is why the same blocks are
    // walked twice.
    for (std::size_t k = 0; k < _lista_robotow.size(); ++k) {
        // Column 0 holds the zone, and block k takes the four columns from 4k + 1: block 0 has
        // columns 1 to 4, block 2 has 9 to 12.
        const auto c = static_cast<lxw_col_t>(4 * k + 1);
        wb.merge(s.matrix, 1, c, 1, c + 3, _lista_robotow[k].value_or(""), s.do_nazwy_robota);
    }
    wb.set_row_height(s.matrix, 1, 80);
    for (std::size_t k = 0; k < _lista_robotow.size(); ++k) {
        const auto c = static_cast<lxw_col_t>(4 * k + 1);
        // The four headings, texts 42 to 45, repeat over every block and stand for module,
        // procedure, line and type.
        for (lxw_col_t i = 0; i < 4; ++i)
            wb.write_text(s.matrix, 2, c + i, s.jezyk[42 + static_cast<int>(i)], s.kratka_z_obramowaniem_all);
        wb.set_columns(s.matrix, c, c, 14);
        wb.set_columns(s.matrix, c + 1, c + 1, 24);
        wb.set_columns(s.matrix, c + 2, c + 3, 5);
    }
}

// Writes the band of one zone and returns the row after it, both counted from 1. Started at 4 with
// robots of 2 and 3 instructions, it fills the row indexes 3 to 5 and returns 7. A zone without
// robots takes up no row.
int ABB_Anticollision_Excel::wpisz_pojedyncza_kolizje(int wiersz_startu, const zone_entry& lista_z_kolizja)
{
    if (lista_z_kolizja.robots.empty())
        return wiersz_startu;
    sheets& s = *sheets_;
    report_workbook& wb = s.workbook;

    std::size_t h = 1;
    // The group shown in each block, null where the robot has nothing in this zone or the block
    // repeats an earlier name.
    std::vector<const robot_group*> in_block(_lista_robotow.size(), nullptr);
    for (const robot_group& group : lista_z_kolizja.robots) {
        // The band is as high as its longest group, and shorter groups are filled up with blank
        // cells.
        h = std::max(h, group.instructions.size());
        in_block[s.first_block.at(group.nazwa_robota)] = &group;
    }

    const auto first_row = static_cast<lxw_row_t>(wiersz_startu - 1);
    for (std::size_t i = 0; i < h; ++i) {
        const lxw_row_t row = first_row + static_cast<lxw_row_t>(i);
        // The last row carries the bottom border of the band. In a band of one row that is also
        // the first.
        const bool last = i + 1 == h;
        if (i == 0)
            wb.write_number(s.matrix, row, 0, lista_z_kolizja.zone, s.kratka_z_nr_kolizji);
        else
            wb.write_blank(s.matrix, row, 0, s.kratka_z_nr_kolizji);
        // the rows go out in order: column A is merged once its last row is reached
        if (last && h > 1)
            wb.merge_down(s.matrix, first_row, row, 0, s.kratka_z_nr_kolizji);
        lxw_format* left = last ? s.kratka_z_obramowaniem_bottom_left : s.kratka_z_obramowaniem_left;
        // Cells inside a block have no border of their own except in the last row.
        lxw_format* middle = last ? s.kratka_z_obramowaniem_bottom : nullptr;
        lxw_format* right = last ? s.kratka_z_obramowaniem_bottom_right : s.kratka_z_obramowaniem_right;
        for (std::size_t k = 0; k < in_block.size(); ++k) {
            const auto c = static_cast<lxw_col_t>(4 * k + 1);
            const robot_group* group = in_block[k];
            // Blank cells are written for the sake of their borders, so the two middle ones are
            // needed in the last row alone.
            if (!group || i >= group->instructions.size()) {
                wb.write_blank(s.matrix, row, c, left);
                if (middle) {
                    wb.write_blank(s.matrix, row, c + 1, middle);
                    wb.write_blank(s.matrix, row, c + 2, middle);
                }
                wb.write_blank(s.matrix, row, c + 3, right);
                continue;
            }
            const instruction_entry& instruction = group->instructions[i];
            wb.write_text(s.matrix, row, c, instruction.module, left);
            wb.write_text(s.matrix, row, c + 1, instruction.procedure, middle);
            wb.write_number(s.matrix, row, c + 2, instruction.line, middle);
            wb.write_text(s.matrix, row, c + 3, instruction.kind, right);
        }
    }
    // Changes nothing after the first band, as the number of blocks is the same for every zone.
    s.block_rows.resize(in_block.size());
    for (std::size_t k = 0; k < in_block.size(); ++k)
        if (const robot_group* group = in_block[k])
            s.block_rows[k].push_back({first_row, first_row + static_cast<lxw_row_t>(group->instructions.size()) - 1});
    s.bands.emplace_back(first_row, h);
    return wiersz_startu + static_cast<int>(h);
}

void ABB_Anticollision_Excel::write_colour_rules()
{
    sheets& s = *sheets_;
    // Eight rules over each block's instruction cells, in the order and with
    // the formats a single instruction row would have: each applies to the
    // block's cells in one of its columns. The formula is written for the
    // first of them with relative references, so every cell tests the type
    // cell of its own row, and the colours follow that cell when a user edits
    // it. A block holds at most one run per zone, so its list stays within
    // the library's bound on range lists (63 ranges of at most 22 characters).
    for (std::size_t k = 0; k < s.block_rows.size(); ++k) {
        const std::vector<sheets::run>& rows = s.block_rows[k];
        if (rows.empty())
            continue;
        const auto c = static_cast<lxw_col_t>(4 * k + 1);
        // One list of ranges for each of the block's four columns. Runs of rows 3 to 5 and of row
        // 9 in block 0 give "B4:B6 B10" for its first column.
        std::array<std::string, 4> ranges;
        for (const sheets::run& r : rows)
            for (lxw_col_t i = 0; i < 4; ++i) {
                ranges[i] += (ranges[i].empty() ? "" : " ") + cell_name(r.first, c + i);
                if (r.last != r.first)
                    ranges[i] += ':' + cell_name(r.last, c + i);
            }
        const sheets::run& first = rows.front();
        for (auto [value, colour] : {std::pair{"clr", s.format1}, std::pair{"req", s.format2}})
            for (lxw_col_t offset : {3, 2, 1, 0}) {
                // For block 0 starting at row index 3 this is NOT(ISERROR(SEARCH("clr",E4))).
                // SEARCH ignores case and finds the word anywhere in the cell, and its error when
                // nothing is found becomes false.
                std::string formula =
                    std::string("NOT(ISERROR(SEARCH(\"") + value + "\"," + cell_name(first.first, c + 3) + ")))";
                lxw_conditional_format rule{};
                rule.type = LXW_CONDITIONAL_TYPE_FORMULA;
                // The rule holds bare pointers into `formula` and `ranges`, so both strings must
                // live until the call below returns.
                rule.value_string = formula.data();
                rule.format = colour;
                rule.multi_range = ranges[offset].data();
                s.workbook.check(worksheet_conditional_format_range(s.matrix, first.first, c + offset, first.last,
                                                                    c + offset, &rule),
                                 "conditional format on the instruction cells");
            }
    }
}

// A few robots per page width, each page with the zone column and the title
// rows, at a fixed scale so that the manual breaks hold: between every few
// robot blocks, and between zone bands where a band would run over the foot
// of a page, so a merged zone number is cut only when its band is taller
// than a page.
void ABB_Anticollision_Excel::set_matrix_printing(int matrix_row)
{
    sheets& s = *sheets_;
    const std::size_t robots = _lista_robotow.size();
    // The widths set in wpisz_pasek_tytulowy, 14, 24, 5 and 5. If they change there, they must
    // change here too, or the scale no longer fits.
    const double block = column_points(14) + column_points(24) + 2 * column_points(5);
    // The zone column plus the blocks on the fullest page: 5 robots count as 3 blocks, 2 as 2, and
    // an empty list as 1.
    const double width = column_points(LXW_DEF_COL_WIDTH) +
                         block * static_cast<double>(std::clamp<std::size_t>(robots, 1, robots_per_page));
    // room for the programs' own reading of widths: LibreOffice shows these
    // columns about 6 % wider than Excel
    const double scale = std::min(1.0, 0.92 * page_width_points / width);
    // Rounded down, so that the page does not become wider than computed: 0.738 gives 73. Excel
    // accepts no scale below 10.
    const auto percent = static_cast<uint16_t>(std::max(10.0, std::floor(100 * scale)));
    // The height of a page in unscaled points, comparable with row heights: at 50 percent a page
    // holds twice as many. The factor keeps 3 percent in reserve.
    const double page = 0.97 * page_height_points * 100 / percent;

    std::vector<lxw_col_t> columns;
    // Each break stands before the first column of a block: 7 robots give breaks at the columns 13
    // and 25.
    for (std::size_t k = robots_per_page; k < robots; k += robots_per_page)
        columns.push_back(static_cast<lxw_col_t>(4 * k + 1));
    std::vector<lxw_row_t> rows;
    // rows 2 and 3 head every page; the banner row only the first
    const double titles = 80 + LXW_DEF_ROW_HEIGHT;
    // The first page also carries the banner row, counted as 85 points, above the 95 of the title
    // rows.
    double used = 85 + titles;
    bool empty = true;
    for (const auto& [first, h] : s.bands) {
        const double height = static_cast<double>(h) * LXW_DEF_ROW_HEIGHT;
        // With a page of 600 points and two bands of 20 rows, 300 points each, the first brings
        // `used` from 180 to 480. The second would reach 780, so a break goes before it and `used`
        // restarts at 95. The first band gets no break before it, which would leave a page with
        // titles alone.
        if (!empty && used + height > page) {
            rows.push_back(first);
            used = titles;
        }
        // Each further page repeats the titles and so adds room for the page less the titles. With
        // a page of 600, a first band of 900 points reaches 1080, and one step back of 505 leaves
        // 575 used on its last page.
        used += height;
        // a band taller than a page runs on over the pages it needs
        while (used > page)
            used -= page - titles;
        empty = false;
    }
    // matrix_row is the next free row counted from 1, so the last written one has index matrix_row
    // - 2. Without bands that is 2, the heading row. Column 4 * robots is the last column of the
    // last block.
    s.workbook.set_printing(s.matrix, {.header_first = 1,
                                       .header_last = 2,
                                       .last_row = static_cast<lxw_row_t>(matrix_row - 2),
                                       .last_col = static_cast<lxw_col_t>(4 * robots),
                                       .repeated_col = 0,
                                       .scale = percent,
                                       .row_breaks = std::move(rows),
                                       .col_breaks = std::move(columns)});
}

} // namespace ruvex

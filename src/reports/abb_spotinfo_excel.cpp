/*
 * Builds a one-sheet workbook with one row for each spot found in the listed backups. read_spots
 * gathers a backup's spots and the modules passed over, and for_each_in_order hands these results
 * on in list order, so the running row number and passed_over_modules_ change only in the step
 * that receives them. Each spot's name and target are split into fields before its row is written.
 * The spot_texts choice puts three texts either in cell comments or in extra columns, and the
 * head, the rows and the print range must all follow the same choice.
 */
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
struct spot_fields {
    int number = 0;
    optional_text type;
    // Each holds either a number or a text, and write_component picks the kind of cell by that.
    robtarget_component x, y, z;
};

// Cuts the name at its first underscore only: "abc12_x_y" gives number 12 and type "x_y". Without
// an underscore the type stays unset and the number runs to the end of the name. A name without a
// readable number throws with the entry, file and line of the spot, which stops the whole report
// rather than skipping the row.
spot_fields split_spot(const rekord_spotu& spot, const std::string& entry, const std::string& plik)
{
    spot_fields fields;
    const std::string& name = spot.spot_name;
    const std::size_t underscore = name.find('_');
    if (underscore != std::string::npos)
        fields.type = name.substr(underscore + 1);

    // The number stands from the fourth character up to the first underscore.
    // The views point into this text, so it must outlive them.
    const std::string before_underscore = name.substr(0, underscore);
    // Counts characters, not bytes, so the first three are skipped correctly even when one of them
    // takes several bytes in UTF-8.
    const std::vector<std::string_view> characters = utf8_characters(before_underscore);
    std::string number_text;
    for (std::size_t i = 3; i < characters.size(); ++i)
        number_text += characters[i];
    // The length is tested first because a short name leaves number_text empty; the same test
    // below chooses between the two messages.
    const std::optional<int> number_value = characters.size() > 3 ? parse_whole_number(number_text) : std::nullopt;
    if (!number_value)
        throw Error({entry, plik, spot.line},
                    "spot \"" + name + "\": " +
                        (characters.size() <= 3
                             ? std::string("the name holds no spot number after its first three characters")
                             : "the spot number \"" + number_text + "\" is not a whole number"));
    fields.number = *number_value;

    // Runs only once the name has passed, so a spot with both a bad name and a bad target is
    // reported for its name.
    const ABB_robtarget target = spot_target(entry, plik, spot);
    fields.x = target._x;
    fields.y = target._y;
    fields.z = target._z;
    return fields;
}

// A component held as text is written as text, so it stays visible in the sheet instead of
// becoming a made-up number.
void write_component(report_workbook& workbook, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                     const robtarget_component& component)
{
    // get_if gives null when the variant holds the other type, which makes the std::get in the
    // else branch valid.
    if (const double* number = std::get_if<double>(&component))
        workbook.write_number(sheet, row, column, *number);
    else
        workbook.write_text(sheet, row, column, std::get<std::string>(component));
}

// Captions of the three text columns of the columns form: spot name,
// robtarget value, instruction.
constexpr int t_text_columns = 226;
// Last column shared by both forms; the columns form adds three more and ends at 12.
constexpr lxw_col_t last_spec_col = 9;

// The sheet with its banner (row 0) and its captions (row 1).
lxw_worksheet* write_head(report_workbook& workbook, language& jezyk, spot_texts texts)
{
    const lxw_col_t last = texts == spot_texts::columns ? last_spec_col + 3 : last_spec_col;
    lxw_worksheet* sheet = workbook.add_sheet("GPS Spot");
    worksheet_freeze_panes(sheet, 2, 0);
    workbook.write_banner(sheet, {0, {{0, 2}, {3, banner_last_col}}, 2, 0});
    for (lxw_col_t k = 0; k <= last; ++k) {
        // Columns 0 to 9 take texts 48 to 57. The extra columns start again at t_text_columns:
        // column 10 gives 226 + 10 - 9 - 1 = 226, and column 12 gives 228.
        const int text = k <= last_spec_col ? 48 + static_cast<int>(k) : t_text_columns + k - last_spec_col - 1;
        workbook.write_text(sheet, 1, k, jezyk[text], workbook.pionowy_tekst);
    }
    workbook.check(worksheet_autofilter(sheet, 1, 0, 1, last), "autofilter");
    workbook.set_columns(sheet, 0, 3, 10);
    workbook.set_columns(sheet, 4, 5, 5);
    workbook.set_columns(sheet, 6, 7, 15);
    workbook.set_columns(sheet, 8, 8, 25);
    workbook.set_columns(sheet, 9, 9, 5);
    if (texts == spot_texts::columns) {
        workbook.set_columns(sheet, 10, 10, 15);
        workbook.set_columns(sheet, 11, 12, 60);
    }
    return sheet;
}

// One spot's row: number, X, Y, Z, type, identifier, robot, module, procedure
// and line, with the spot's name, value and instruction as comments or in
// the three columns after them.
void write_spot_row(report_workbook& workbook, lxw_worksheet* sheet, lxw_row_t row, const std::string& entry,
                    const std::string& plik, const rekord_spotu& spot, spot_texts texts)
{
    const bool comments = texts == spot_texts::comments;
    const std::pair<int, int> wide_comment{800, 20};
    // Splitting comes before the first cell, so a spot that cannot be split leaves no half-written
    // row.
    const spot_fields fields = split_spot(spot, entry, plik);
    workbook.set_source({entry, plik, spot.line});
    workbook.write_number(sheet, row, 0, static_cast<double>(fields.number));
    if (comments)
        workbook.comment(sheet, row, 0, spot.spot_name);
    write_component(workbook, sheet, row, 1, fields.x);
    write_component(workbook, sheet, row, 2, fields.y);
    if (comments)
        workbook.comment(sheet, row, 2, *spot.value, wide_comment);
    write_component(workbook, sheet, row, 3, fields.z);
    workbook.write_optional(sheet, row, 4, fields.type);
    workbook.write_text(sheet, row, 5, spot.identifier);
    workbook.write_optional(sheet, row, 6, spot.nazwa_robota);
    workbook.write_text(sheet, row, 7, spot.module);
    workbook.write_text(sheet, row, 8, spot.procedure);
    if (comments)
        workbook.comment(sheet, row, 8, spot.instruction, wide_comment);
    workbook.write_number(sheet, row, 9, spot.line);
    // These columns carry the same three texts that the other form attaches as comments to columns
    // 0, 2 and 8.
    if (!comments) {
        workbook.write_text(sheet, row, 10, spot.spot_name);
        workbook.write_text(sheet, row, 11, *spot.value);
        workbook.write_text(sheet, row, 12, spot.instruction);
    }
}

// The spots of one backup with the binary modules its scan passed over.
struct from_backup {
    std::vector<std::pair<std::string, rekord_spotu>> spots;
    std::vector<std::string> passed_over_modules;
};

// The backup object lives only inside this call, and the result owns its spots and module names,
// so it can wait for its turn to be written. reading_backup is given the entry name to go with
// whatever happens inside.
from_backup read_spots(const std::string& folder, const rekord_backupu& entry)
{
    return reading_backup(entry.entry_name, [&] {
        ABB_backup backup(entry_path(folder, entry.entry_name), entry.container);
        // The scan has to run first, since it is what passes modules over; the names are moved out
        // afterwards, just before the backup object goes away.
        from_backup z{backup.spots_with_members(), {}};
        z.passed_over_modules = std::move(backup._passed_over_modules);
        return z;
    });
}

} // namespace

ABB_SpotInfo_Excel::ABB_SpotInfo_Excel(std::string folder, std::string plik_excel,
                                       std::vector<rekord_backupu> lista_backapow, report_opener open_workbook,
                                       std::filesystem::path data_folder, const backup_progress& progress,
                                       spot_texts texts)
    : _folder(std::move(folder)), _lista_backapow(std::move(lista_backapow))
{
    language jezyk(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    report_workbook workbook(platform::path_from_utf8(plik_excel), cell_storage::streamed, data_folder);
    lxw_worksheet* sheet = write_head(workbook, jezyk, texts);
    workbook.set_properties(
        {"Ruvex spot info", "package/info", "package, Ruvex, ABB, robots", created_by_comment(true)});

    // Rows 0 and 1 hold the banner and captions. The counter runs on across backups: three spots
    // in the first fill rows 2 to 4, and the next backup starts at row 5.
    lxw_row_t row = 2;
    // The backups are scanned several at once; their rows are written in the
    // order of the list, as one after another.
    const auto before = [&](std::size_t i) { progress.next(i, _lista_backapow.size(), _lista_backapow[i].entry_name); };
    for_each_in_order(
        _lista_backapow.size(), [&](std::size_t i) { return read_spots(_folder, _lista_backapow[i]); },
        [&](std::size_t i, const from_backup& z) {
            const rekord_backupu& entry = _lista_backapow[i];
            // Wrapped a second time because writing happens outside read_spots, and write_spot_row
            // can still throw on a spot name or target.
            reading_backup(entry.entry_name, [&] {
                for (const std::string& module : z.passed_over_modules)
                    passed_over_modules_.push_back(passed_over_module(entry.entry_name, module));
                for (const auto& [plik, spot] : z.spots)
                    write_spot_row(workbook, sheet, row++, entry.entry_name, plik, spot, texts);
            });
        },
        before);
    // Drops the position of the last spot, so that the steps after the rows are not tied to it.
    workbook.set_source({});
    // `row` is one past the last spot; with no spots it is still 2 and the range ends at the
    // caption row. The last column repeats the choice made in write_head.
    workbook.set_printing(
        sheet, {.header_first = 1,
                .header_last = 1,
                .last_row = row - 1,
                .last_col = static_cast<lxw_col_t>(texts == spot_texts::columns ? last_spec_col + 3 : last_spec_col)});

    workbook.close_and_open(open_workbook, progress);
}

} // namespace ruvex

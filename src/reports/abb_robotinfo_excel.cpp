/*
 * Builds a one-sheet workbook that lists backups as rows and marks which software and hardware
 * options each one has. The constructor first merges the option names of the backups into two
 * ordered lists and refuses them if they need more columns than a sheet has; only then does it
 * open the language file and the workbook. The two lists fix the column layout in robot_sheet, and
 * both captions and marks index into them, so a name and its marks share a column. formats() has
 * to run before the methods that write cells, because they pass on the pointers it sets.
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

// Names keep the order in which they first appear: backups with {A, B} and {B, C} give A, B, C.
// The column order therefore follows the order of the backups and is the same on each run. The set
// only tells whether a name was met before; the vector carries the order. The member pointer lets
// the same loop serve both option lists.
std::vector<std::string> union_in_order(const std::vector<rekord_backupu>& backupy,
                                        std::vector<std::string> rekord_backupu::*field)
{
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const rekord_backupu& backup : backupy)
        for (const std::string& option : backup.*field)
            if (seen.insert(option).second)
                result.push_back(option);
    return result;
}

// A group label over its option columns: merged over two or more, a single
// cell over one, nothing over none.
void write_group_label(report_workbook& workbook, lxw_worksheet* sheet, lxw_col_t first, std::size_t count,
                       const std::string& tekst, lxw_format* format)
{
    // Returning here also keeps `count - 1` below from wrapping, since count is unsigned.
    if (count == 0)
        return;
    // The merged range includes its last column: first 4 with count 3 ends at column 6.
    const lxw_col_t last_column = first + static_cast<lxw_col_t>(count) - 1;
    // libxlsxwriter refuses to merge a range of one cell, so a lone option column gets an ordinary
    // text cell.
    if (count == 1)
        workbook.write_text(sheet, 1, first, tekst, format);
    else
        workbook.merge(sheet, 1, first, 1, last_column, tekst, format);
}

// Walks the shared column list rather than the backup's own, so each row fills the same columns
// and a missing option gets a bordered blank instead of a gap. With options A, B, C from column 4
// and C, A installed, the marks land in columns 4 and 6 and column 5 stays blank. An installed
// option absent from `all_options` would be dropped silently; the lists built from the same
// backups rule that out.
void write_option_cells(report_workbook& workbook, lxw_worksheet* sheet, lxw_row_t row, lxw_col_t first,
                        const std::vector<std::string>& all_options, const std::vector<std::string>& installed,
                        lxw_format* blank, lxw_format* blacked)
{
    const std::unordered_set<std::string> present(installed.begin(), installed.end());
    for (std::size_t i = 0; i < all_options.size(); ++i) {
        const lxw_col_t column = first + static_cast<lxw_col_t>(i);
        if (present.count(all_options[i]))
            workbook.write_text(sheet, row, column, "X", blacked);
        else
            workbook.write_blank(sheet, row, column, blank);
    }
}

// Four columns before the options and two after them must fit in a sheet;
// the backup whose options pass that is named before anything is written.
void refuse_too_many_options(const std::vector<rekord_backupu>& backupy, std::size_t total)
{
    // 16,384 columns less the six fixed ones leave 16,378 for options; exactly that many still
    // passes.
    const std::size_t place = LXW_COL_MAX - 4 - 2;
    if (total <= place)
        return;
    // The options are counted again backup by backup to find the one that tips the total over the
    // limit. The sets grow to the same sizes the caller added up, so the throw is reached at the
    // latest with the last backup. A name found in both groups counts twice, because it takes a
    // column in each.
    std::unordered_set<std::string> software, hardware;
    for (const rekord_backupu& backup : backupy) {
        software.insert(backup.software_options.begin(), backup.software_options.end());
        hardware.insert(backup.hardware_options.begin(), backup.hardware_options.end());
        if (software.size() + hardware.size() > place)
            throw Error(backup.entry_name + ": system.xml: its options bring the option columns to " +
                        std::to_string(software.size() + hardware.size()) + ", more than the " + std::to_string(place) +
                        " a sheet has room for (16,384 columns)");
    }
}

} // namespace

namespace {

// The sheet "All robots" region by region: caption rows, then a row per backup.
// Columns: robot, time, serial number, version, the software options, the
// hardware options, entry name, container kind.
class robot_sheet {
public:
    // Works out the whole layout from the sizes of the two lists: three software and two hardware
    // options put the hardware at column 7, the entry name at 9 and the container kind at 10. The
    // lists are held by reference and must outlive this object.
    robot_sheet(report_workbook& workbook, language& jezyk, const std::vector<std::string>& software,
                const std::vector<std::string>& hardware)
        : workbook_(workbook), lang_(jezyk), software_(software), hardware_(hardware),
          sheet_(workbook.add_sheet("All robots")), first_hardware_(first_software_ + columns_of(software)),
          entry_column_(first_hardware_ + columns_of(hardware)), kind_column_(entry_column_ + 1)
    {
    }

    void formats()
    {
        auto bordered = [&](uint8_t align) {
            lxw_format* f = workbook_.add_format();
            format_set_align(f, align);
            format_set_border(f, LXW_BORDER_MEDIUM);
            return f;
        };
        caption_bar_ = bordered(LXW_ALIGN_CENTER);
        single_cell_ = bordered(LXW_ALIGN_LEFT);
        blacked_ = bordered(LXW_ALIGN_LEFT);
        // An installed option shows as a black box because its X sits on this solid fill; the text
        // itself stays in the cell.
        format_set_bg_color(blacked_, LXW_COLOR_BLACK);
        format_set_pattern(blacked_, LXW_PATTERN_SOLID);
        date_and_time_ = workbook_.add_format();
        // Excel keeps a date as a number, so without this format the time column would show a bare
        // figure.
        format_set_num_format(date_and_time_, "d mmm yyyy hh:mm:ss");
        format_set_border(date_and_time_, LXW_BORDER_MEDIUM);
    }

    // Widths, the frozen panes, the caption row's height and its filter.
    void columns()
    {
        // The banner, group labels and captions stay in view when scrolling down, the robot name
        // when scrolling right.
        worksheet_freeze_panes(sheet_, 3, 1);
        workbook_.set_columns(sheet_, 0, 0, 25);
        workbook_.set_columns(sheet_, 1, 1, 18);
        workbook_.set_columns(sheet_, 2, 2, 13);
        workbook_.set_columns(sheet_, 3, 3, 12);
        // Without any options the entry column is column 4 itself, and the range would run
        // backwards from 4 to 3.
        if (entry_column_ > first_software_)
            workbook_.set_columns(sheet_, first_software_, entry_column_ - 1, 2.6);
        workbook_.set_columns(sheet_, entry_column_, entry_column_, 50);
        workbook_.set_columns(sheet_, kind_column_, kind_column_, 6);
        workbook_.set_row_height(sheet_, 2, 100);
        workbook_.check(worksheet_autofilter(sheet_, 2, 0, 2, 3), "autofilter");
    }

    void banner() { workbook_.write_banner(sheet_, {0, {{1, banner_last_col}}, 2, 0}); }

    // Row 2: the software and hardware labels over their option columns.
    void group_labels()
    {
        write_group_label(workbook_, sheet_, first_software_, software_.size(), lang_[23], caption_bar_);
        write_group_label(workbook_, sheet_, first_hardware_, hardware_.size(), lang_[24], caption_bar_);
    }

    // Row 3: the column captions, the option names written upwards.
    void caption_row()
    {
        // The language texts are not numbered in column order, so the table maps column k to its
        // text: column 1, the time, takes text 25.
        const int headers[] = {20, 25, 21, 22};
        for (lxw_col_t k = 0; k < 4; ++k)
            workbook_.write_text(sheet_, 2, k, lang_[headers[k]], caption_bar_);
        // Start column and index match those used for the marks in backup_rows; changing one
        // without the other would put names over the wrong marks.
        for (std::size_t i = 0; i < software_.size(); ++i)
            workbook_.write_text(sheet_, 2, first_software_ + static_cast<lxw_col_t>(i), software_[i],
                                 workbook_.pionowy_tekst);
        for (std::size_t i = 0; i < hardware_.size(); ++i)
            workbook_.write_text(sheet_, 2, first_hardware_ + static_cast<lxw_col_t>(i), hardware_[i],
                                 workbook_.pionowy_tekst);
        workbook_.write_text(sheet_, 2, entry_column_, lang_[26], caption_bar_);
        workbook_.write_text(sheet_, 2, kind_column_, lang_[27], caption_bar_);
    }

    // From row 4: one row per backup with its option ticks; then the print setup.
    void backup_rows(const std::vector<rekord_backupu>& backupy)
    {
        // Rows count from zero, so 3 is the first one below the frozen captions.
        lxw_row_t row = 3;
        for (const rekord_backupu& backup : backupy) {
            workbook_.write_optional(sheet_, row, 0, backup.nazwa_robota, single_cell_);
            workbook_.set_source({backup.entry_name});
            workbook_.write_time(sheet_, row, 1, backup.time, date_and_time_);
            workbook_.set_source({});
            workbook_.write_optional(sheet_, row, 2, backup.numer_seryjny, single_cell_);
            workbook_.write_optional(sheet_, row, 3, backup.wersja_oprogramowania[2], single_cell_);
            write_option_cells(workbook_, sheet_, row, first_software_, software_, backup.software_options,
                               single_cell_, blacked_);
            write_option_cells(workbook_, sheet_, row, first_hardware_, hardware_, backup.hardware_options,
                               single_cell_, blacked_);
            workbook_.write_text(sheet_, row, entry_column_, backup.entry_name, single_cell_);
            workbook_.write_text(sheet_, row, kind_column_, backup.container, single_cell_);
            ++row;
        }
        // After the loop `row` is one past the last backup. With no backups it is still 3, and the
        // print range ends at the caption row.
        workbook_.set_printing(sheet_,
                               {.header_first = 1, .header_last = 2, .last_row = row - 1, .last_col = kind_column_});
    }

private:
    static lxw_col_t columns_of(const std::vector<std::string>& options)
    {
        return static_cast<lxw_col_t>(options.size());
    }

    report_workbook& workbook_;
    language& lang_;
    const std::vector<std::string>& software_;
    const std::vector<std::string>& hardware_;
    lxw_worksheet* sheet_;
    static constexpr lxw_col_t first_software_ = 4;
    // These three are computed from one another, and C++ initialises members in the order they are
    // declared, whatever the constructor's list says. Declaring entry_column_ before
    // first_hardware_ would make it read an unset value.
    const lxw_col_t first_hardware_;
    const lxw_col_t entry_column_;
    const lxw_col_t kind_column_;
    lxw_format* caption_bar_ = nullptr;
    lxw_format* single_cell_ = nullptr;
    lxw_format* blacked_ = nullptr;
    lxw_format* date_and_time_ = nullptr;
};

} // namespace

ABB_RobotInfo_Excel::ABB_RobotInfo_Excel(std::string plik_excel, std::vector<rekord_backupu> lista_backapow,
                                         report_opener open_workbook, std::filesystem::path data_folder,
                                         const backup_progress& progress)
    : _lista_backapow(std::move(lista_backapow))
{
    // Both lists are read from the member, as the parameter has been moved from. Being members,
    // they also outlive the sheet that refers to them.
    _lista_opcji_softwer = lista_opcji_softwer();
    _lista_opcji_hardware = lista_opcji_hardware();
    // Must come before robot_sheet is built: the sum is checked as std::size_t here, while
    // columns_of narrows each size to the 16-bit lxw_col_t.
    refuse_too_many_options(_lista_backapow, _lista_opcji_softwer.size() + _lista_opcji_hardware.size());

    language jezyk(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    report_workbook workbook(platform::path_from_utf8(plik_excel), cell_storage::in_memory, data_folder);
    robot_sheet sheet(workbook, jezyk, _lista_opcji_softwer, _lista_opcji_hardware);
    sheet.formats();
    workbook.set_properties(
        {"Ruvex robots info", "package/info", "package, Ruvex, ABB, robots", created_by_comment(true)});
    sheet.columns();
    sheet.banner();
    sheet.group_labels();
    sheet.caption_row();
    sheet.backup_rows(_lista_backapow);
    workbook.close_and_open(open_workbook, progress);
}

// Works the list out afresh from _lista_backapow on each call; the copy stored by the constructor
// is the one the columns follow.
std::vector<std::string> ABB_RobotInfo_Excel::lista_opcji_softwer() const
{
    return union_in_order(_lista_backapow, &rekord_backupu::software_options);
}

std::vector<std::string> ABB_RobotInfo_Excel::lista_opcji_hardware() const
{
    return union_in_order(_lista_backapow, &rekord_backupu::hardware_options);
}

} // namespace ruvex

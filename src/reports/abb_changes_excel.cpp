#include "reports/abb_changes_excel.h"

#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "backup/date_text.h"
#include "lang/language.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"

#include <array>

namespace ruvex {

namespace {

// Text indexes of this report.
constexpr int t_sheets = 121; // summary, system, modules, lines, points, spots, zones: 121 to 127
constexpr int t_kinds = 128;  // added, removed, changed, moved: 128 to 131
constexpr int t_no_previous = 132;
constexpr int t_robot = 133, t_older = 134, t_older_date = 135, t_newer = 136, t_newer_date = 137;
constexpr int t_item = 138, t_change = 139, t_old_value = 140, t_new_value = 141;
constexpr int t_fields = 142; // robot name, version, serial number, software option, hardware option
constexpr int t_module = 147, t_content = 148, t_binary = 149, t_text = 150, t_instruction = 151;
constexpr int t_tolerance = 152, t_older_line = 153, t_newer_line = 154, t_line_text = 155, t_name = 156;
constexpr int t_coordinates = 157; // old X, Y, Z, new X, Y, Z, dX, dY, dZ, distance: 157 to 166
constexpr int t_procedure = 167, t_spot = 168, t_zones = 169;

enum sheet_index { summary, system, modules, lines, points, spots, zones, sheet_count };

constexpr int column_count_of_pair = 3; // robot, older backup, newer backup

class changes_workbook {
public:
    changes_workbook(const std::string& plik_excel, double tolerance_mm, const std::filesystem::path& data_folder)
        : lang_(platform::path_to_utf8(data_file(data_folder, "language.xml"))),
          workbook_(platform::path_from_utf8(plik_excel), cell_storage::in_memory, data_folder),
          tolerance_(tolerance_mm)
    {
        for (int i = 0; i < sheet_count; ++i)
            sheets_[i] = workbook_.add_sheet(lang_[t_sheets + i]);
        workbook_.set_properties({"Ruvex backup changes", "package/changes", "package, changes, Ruvex, ABB, robots",
                                  created_by_comment(true)});

        header_ = workbook_.add_format();
        format_set_bold(header_);
        format_set_text_wrap(header_);
        format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
        format_set_border(header_, LXW_BORDER_MEDIUM);
        number_ = workbook_.add_format();
        format_set_num_format(number_, "0.000");

        const std::vector<int> pair_columns = {t_robot, t_older, t_newer};
        auto with_pair = [&](std::vector<std::string> rest) {
            std::vector<std::string> captions;
            for (int t : pair_columns)
                captions.push_back(lang_[t]);
            captions.insert(captions.end(), rest.begin(), rest.end());
            return captions;
        };
        std::vector<std::string> coordinates;
        for (int i = 0; i < 10; ++i)
            coordinates.push_back(lang_[t_coordinates + i]);

        std::vector<std::string> counts = {lang_[t_sheets + system]};
        for (const auto& [sheet, kinds] : counted_kinds())
            for (change_kind kind : kinds)
                counts.push_back(counted(sheet, kind));
        std::vector<std::string> summary_captions = {lang_[t_robot], lang_[t_older], lang_[t_older_date],
                                                     lang_[t_newer], lang_[t_newer_date]};
        summary_captions.insert(summary_captions.end(), counts.begin(), counts.end());
        summary_captions.push_back(lang_[t_tolerance]);
        start_sheet(summary, summary_captions, {{0, 14}, {1, 34}, {2, 18}, {3, 34}, {4, 18}});

        start_sheet(system, with_pair({lang_[t_item], lang_[t_change], lang_[t_old_value], lang_[t_new_value]}),
                    {{3, 22}, {4, 12}, {5, 30}, {6, 30}});
        start_sheet(modules,
                    with_pair({lang_[t_module], lang_[t_change], lang_[t_content], counted(lines, change_kind::added),
                               counted(lines, change_kind::removed)}),
                    {{3, 30}, {4, 12}, {5, 16}});
        start_sheet(
            lines,
            with_pair({lang_[t_module], lang_[t_older_line], lang_[t_newer_line], lang_[t_change], lang_[t_line_text]}),
            {{3, 30}, {6, 12}, {7, 100}});
        std::vector<std::string> point_captions = {lang_[t_module], lang_[t_name], lang_[t_change]};
        point_captions.insert(point_captions.end(), coordinates.begin(), coordinates.end());
        point_captions.push_back(lang_[t_old_value]);
        point_captions.push_back(lang_[t_new_value]);
        start_sheet(points, with_pair(point_captions), {{3, 20}, {4, 20}, {5, 12}, {16, 60}, {17, 60}});
        std::vector<std::string> spot_captions = {lang_[t_module], lang_[t_procedure],  lang_[t_spot],
                                                  lang_[t_change], lang_[t_older_line], lang_[t_newer_line]};
        spot_captions.insert(spot_captions.end(), coordinates.begin(), coordinates.end());
        start_sheet(spots, with_pair(spot_captions), {{3, 20}, {4, 20}, {5, 20}, {6, 12}});
        start_sheet(zones,
                    with_pair({lang_[t_module], lang_[t_procedure], lang_[t_instruction], lang_[t_zones],
                               lang_[t_change], lang_[t_older_line], lang_[t_newer_line]}),
                    {{3, 20}, {4, 20}, {6, 14}, {7, 12}});
    }

    void add(const backup_pair& pair, const backup_changes* changes)
    {
        lxw_worksheet* s = sheets_[summary];
        const lxw_row_t row = rows_[summary]++;
        workbook_.write_text(s, row, 0, robot_text(pair));
        if (pair.older) {
            workbook_.write_text(s, row, 1, pair.older->entry_name);
            workbook_.write_text(s, row, 2, date_text(pair.older->time));
        } else {
            workbook_.write_text(s, row, 1, lang_[t_no_previous]);
        }
        workbook_.write_text(s, row, 3, pair.newer.entry_name);
        workbook_.write_text(s, row, 4, date_text(pair.newer.time));
        if (!changes)
            return;

        lxw_col_t col = 5;
        workbook_.write_number(s, row, col++, static_cast<double>(changes->system.size()));
        for (const auto& [sheet, kinds] : counted_kinds())
            for (change_kind kind : kinds)
                workbook_.write_number(s, row, col++, static_cast<double>(count(*changes, sheet, kind)));
        workbook_.write_number(s, row, col, tolerance_);

        write_details(pair, *changes);
    }

    void close_and_open(const report_opener& open_workbook)
    {
        for (int i = 0; i < sheet_count; ++i)
            workbook_.set_printing(
                sheets_[i],
                {.header_first = 1, .header_last = 1, .last_row = rows_[i] - 1, .last_col = last_columns_[i]});
        workbook_.close_and_open(open_workbook);
    }

private:
    using kinds_of_sheet = std::pair<sheet_index, std::vector<change_kind>>;

    // The summary's count columns after the system count, in order.
    static const std::vector<kinds_of_sheet>& counted_kinds()
    {
        static const std::vector<kinds_of_sheet> kinds = {
            {modules, {change_kind::added, change_kind::removed, change_kind::changed}},
            {lines, {change_kind::added, change_kind::removed}},
            {points, {change_kind::added, change_kind::removed, change_kind::moved, change_kind::changed}},
            {spots, {change_kind::added, change_kind::removed, change_kind::moved}},
            {zones, {change_kind::added, change_kind::removed}},
        };
        return kinds;
    }

    template <class T> static std::size_t count_kind(const std::vector<T>& items, change_kind kind)
    {
        std::size_t n = 0;
        for (const T& item : items)
            n += item.kind == kind;
        return n;
    }

    static std::size_t count(const backup_changes& c, sheet_index sheet, change_kind kind)
    {
        switch (sheet) {
        case modules: return count_kind(c.modules, kind);
        case lines: return count_kind(c.lines, kind);
        case points: return count_kind(c.points, kind);
        case spots: return count_kind(c.spots, kind);
        case zones: return count_kind(c.zones, kind);
        default: return 0;
        }
    }

    std::string kind_text(change_kind kind) { return lang_[t_kinds + static_cast<int>(kind)]; }

    // "Modules: added"
    std::string counted(sheet_index sheet, change_kind kind)
    {
        return lang_[t_sheets + sheet] + ": " + kind_text(kind);
    }

    static std::string robot_text(const backup_pair& pair)
    {
        const std::string newer = pair.newer.nazwa_robota.value_or("");
        if (!pair.older || pair.older->nazwa_robota == pair.newer.nazwa_robota)
            return newer;
        return pair.older->nazwa_robota.value_or("") + " \xE2\x86\x92 " + newer;
    }

    void start_sheet(sheet_index index, const std::vector<std::string>& captions,
                     const std::vector<std::pair<lxw_col_t, double>>& widths)
    {
        lxw_worksheet* s = sheets_[index];
        worksheet_freeze_panes(s, 2, 0);
        workbook_.write_banner(s, {0, {{0, 2}, {3, banner_last_col}}, 2, 0});
        const auto last = static_cast<lxw_col_t>(captions.size() - 1);
        // One width per column: the library keeps one setting per first column,
        // so a later range starting at the same column would drop the rest of an
        // earlier one.
        std::vector<double> column_widths(captions.size(), 12);
        if (index != summary) {
            // robot, older and newer backup
            column_widths[0] = 14;
            column_widths[1] = column_widths[2] = 34;
        }
        for (const auto& [col, width] : widths)
            column_widths.at(col) = width;
        for (lxw_col_t col = 0; col <= last; ++col)
            workbook_.set_columns(s, col, col, column_widths[col]);
        // room for captions wrapped onto three lines ("Modules: / changed")
        workbook_.set_row_height(s, 1, 45);
        for (lxw_col_t col = 0; col <= last; ++col)
            workbook_.write_text(s, 1, col, captions[col], header_);
        workbook_.check(worksheet_autofilter(s, 1, 0, 1, last), "autofilter");
        rows_[index] = 2;
        last_columns_[index] = last;
    }

    // A new row of a detail sheet, with the pair's columns written; returns the row.
    lxw_row_t pair_row(sheet_index index, const backup_pair& pair)
    {
        lxw_worksheet* s = sheets_[index];
        const lxw_row_t row = rows_[index]++;
        workbook_.write_text(s, row, 0, robot_text(pair));
        workbook_.write_text(s, row, 1, pair.older->entry_name);
        workbook_.write_text(s, row, 2, pair.newer.entry_name);
        return row;
    }

    void number_or_blank(lxw_worksheet* s, lxw_row_t row, lxw_col_t col, std::optional<double> value,
                         lxw_format* format = nullptr)
    {
        if (value)
            workbook_.write_number(s, row, col, *value, format);
    }

    // old X, Y, Z, new X, Y, Z, dX, dY, dZ, distance from `col` on
    void write_move(lxw_worksheet* s, lxw_row_t row, lxw_col_t col, const std::optional<position>& a,
                    const std::optional<position>& b)
    {
        for (const std::optional<position>& p : {a, b}) {
            if (p) {
                workbook_.write_number(s, row, col, p->x, number_);
                workbook_.write_number(s, row, col + 1, p->y, number_);
                workbook_.write_number(s, row, col + 2, p->z, number_);
            }
            col += 3;
        }
        if (!a || !b)
            return;
        workbook_.write_number(s, row, col, b->x - a->x, number_);
        workbook_.write_number(s, row, col + 1, b->y - a->y, number_);
        workbook_.write_number(s, row, col + 2, b->z - a->z, number_);
        workbook_.write_number(s, row, col + 3, distance(*a, *b), number_);
    }

    void write_details(const backup_pair& pair, const backup_changes& c)
    {
        constexpr lxw_col_t d = column_count_of_pair;
        for (const system_change& z : c.system) {
            const lxw_row_t row = pair_row(system, pair);
            lxw_worksheet* s = sheets_[system];
            workbook_.write_text(s, row, d, lang_[t_fields + static_cast<int>(z.field)]);
            workbook_.write_text(s, row, d + 1, kind_text(z.kind));
            workbook_.write_optional(s, row, d + 2, z.older);
            workbook_.write_optional(s, row, d + 3, z.newer);
        }
        for (const module_change& m : c.modules) {
            const lxw_row_t row = pair_row(modules, pair);
            lxw_worksheet* s = sheets_[modules];
            workbook_.write_text(s, row, d, m.module);
            workbook_.write_text(s, row, d + 1, kind_text(m.kind));
            workbook_.write_text(s, row, d + 2, lang_[m.binary ? t_binary : t_text]);
            if (!m.binary) {
                workbook_.write_number(s, row, d + 3, m.lines_added);
                workbook_.write_number(s, row, d + 4, m.lines_removed);
            }
        }
        for (const line_change& l : c.lines) {
            const lxw_row_t row = pair_row(lines, pair);
            lxw_worksheet* s = sheets_[lines];
            workbook_.write_text(s, row, d, l.module);
            workbook_.write_number(s, row, d + 1, l.older_line);
            workbook_.write_number(s, row, d + 2, l.newer_line);
            workbook_.write_text(s, row, d + 3, kind_text(l.kind));
            workbook_.write_text(s, row, d + 4, l.text);
        }
        for (const point_change& p : c.points) {
            const lxw_row_t row = pair_row(points, pair);
            lxw_worksheet* s = sheets_[points];
            workbook_.write_text(s, row, d, p.module);
            workbook_.write_text(s, row, d + 1, p.name);
            workbook_.write_text(s, row, d + 2, kind_text(p.kind));
            write_move(s, row, d + 3, p.older, p.newer);
            workbook_.write_optional(s, row, d + 13, p.older_value);
            workbook_.write_optional(s, row, d + 14, p.newer_value);
        }
        for (const spot_change& p : c.spots) {
            const lxw_row_t row = pair_row(spots, pair);
            lxw_worksheet* s = sheets_[spots];
            workbook_.write_text(s, row, d, p.module);
            workbook_.write_text(s, row, d + 1, p.procedure);
            workbook_.write_text(s, row, d + 2, p.spot);
            workbook_.write_text(s, row, d + 3, kind_text(p.kind));
            number_or_blank(s, row, d + 4, p.older_line);
            number_or_blank(s, row, d + 5, p.newer_line);
            write_move(s, row, d + 6, p.older, p.newer);
        }
        for (const zone_change& z : c.zones) {
            const lxw_row_t row = pair_row(zones, pair);
            lxw_worksheet* s = sheets_[zones];
            std::string zones;
            for (int zone : z.zones)
                zones += (zones.empty() ? "" : ", ") + std::to_string(zone);
            workbook_.write_text(s, row, d, z.module);
            workbook_.write_text(s, row, d + 1, z.procedure);
            workbook_.write_text(s, row, d + 2, z.instruction_kind);
            workbook_.write_text(s, row, d + 3, zones);
            workbook_.write_text(s, row, d + 4, kind_text(z.kind));
            number_or_blank(s, row, d + 5, z.older_line);
            number_or_blank(s, row, d + 6, z.newer_line);
        }
    }

    // the language table is read before the workbook exists
    language lang_;
    report_workbook workbook_;
    double tolerance_;
    std::array<lxw_worksheet*, sheet_count> sheets_{};
    std::array<lxw_row_t, sheet_count> rows_{};
    std::array<lxw_col_t, sheet_count> last_columns_{};
    lxw_format* header_ = nullptr;
    lxw_format* number_ = nullptr;
};

} // namespace

ABB_Changes_Excel::ABB_Changes_Excel(std::string folder, std::string plik_excel, std::vector<backup_pair> pairs,
                                     double tolerance_mm, report_opener open_workbook,
                                     std::filesystem::path data_folder, const backup_progress& progress)
    : _folder(std::move(folder)), _pairs(std::move(pairs)), _tolerance_mm(tolerance_mm)
{
    changes_workbook workbook(plik_excel, _tolerance_mm, data_folder);
    for (std::size_t i = 0; i < _pairs.size(); ++i) {
        const backup_pair& pair = _pairs[i];
        progress.next(i, _pairs.size(), pair.newer.entry_name);
        if (!pair.older) {
            workbook.add(pair, nullptr);
            continue;
        }
        const ABB_backup older(entry_path(_folder, pair.older->entry_name), pair.older->container);
        const ABB_backup newer(entry_path(_folder, pair.newer.entry_name), pair.newer.container);
        const backup_changes changes = compare_backups(older, newer, _tolerance_mm);
        workbook.add(pair, &changes);
    }
    workbook.close_and_open(open_workbook);
}

} // namespace ruvex

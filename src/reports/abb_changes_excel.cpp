#include "reports/abb_changes_excel.h"

#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "backup/date_text.h"
#include "lang/language.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
constexpr int t_encrypted = 110, t_decrypted = 111; // a module's content: text on one side, binary on the other

enum sheet_index { summary, system, modules, lines, points, spots, zones, sheet_count };

// A column caption: a text, or a sheet name and a change kind ("Modules: added").
struct caption {
    caption(int t) : text(t) {}
    caption(int t, change_kind kind) : text(t), counted(kind) {}

    int text;
    std::optional<change_kind> counted;
};

// The one row the summary has per pair; no changes for a pair without an older backup.
struct summary_row {
    const backup_pair& pair;
    const backup_changes* changes;
};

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

        start_sheet(summary, {}, summary_columns());
        start_sheet(system, pair_columns(), system_columns());
        start_sheet(modules, pair_columns(), module_columns());
        start_sheet(lines, pair_columns(), line_columns());
        start_sheet(points, pair_columns(), point_columns());
        start_sheet(spots, pair_columns(), spot_columns());
        start_sheet(zones, pair_columns(), zone_columns());
    }

    void add(const backup_pair& pair, const backup_changes* changes)
    {
        write_row(summary, summary_row{pair, changes}, summary_columns(), 0);
        if (!changes)
            return;
        write_rows(system, pair, changes->system, system_columns());
        write_rows(modules, pair, changes->modules, module_columns());
        write_rows(lines, pair, changes->lines, line_columns());
        write_rows(points, pair, changes->points, point_columns());
        write_rows(spots, pair, changes->spots, spot_columns());
        write_rows(zones, pair, changes->zones, zone_columns());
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
    // The cell a column's writer fills.
    struct cell {
        changes_workbook& w;
        lxw_worksheet* sheet;
        lxw_row_t row;
        lxw_col_t col;

        void text(const std::string& t) const { w.workbook_.write_text(sheet, row, col, t); }
        void language_text(int index) const { text(w.lang_[index]); }
        void optional(const optional_text& t) const { w.workbook_.write_optional(sheet, row, col, t); }
        void kind(change_kind k) const { text(w.kind_text(k)); }
        void number(double v) const { w.workbook_.write_number(sheet, row, col, v); }
        void number(std::optional<int> v) const
        {
            if (v)
                number(static_cast<double>(*v));
        }
        void millimetres(std::optional<double> v) const
        {
            if (v)
                w.workbook_.write_number(sheet, row, col, *v, w.number_);
        }
    };

    // One column of a sheet: its caption, its width and what it writes for one row.
    template <class Row> struct column {
        caption head;
        double width;
        std::function<void(const cell&, const Row&)> write;
    };
    template <class Row> using columns = std::vector<column<Row>>;

    // The first columns of every detail sheet; written by pair_row.
    static const columns<backup_pair>& pair_columns()
    {
        static const columns<backup_pair> c = {
            {{t_robot}, 14, [](const cell& at, const backup_pair& p) { at.text(robot_text(p)); }},
            {{t_older}, 34, [](const cell& at, const backup_pair& p) { at.text(p.older->entry_name); }},
            {{t_newer}, 34, [](const cell& at, const backup_pair& p) { at.text(p.newer.entry_name); }},
        };
        return c;
    }

    static const columns<summary_row>& summary_columns()
    {
        static const columns<summary_row> c = [] {
            columns<summary_row> s = {
                {{t_robot}, 14, [](const cell& at, const summary_row& r) { at.text(robot_text(r.pair)); }},
                {{t_older},
                 34,
                 [](const cell& at, const summary_row& r) {
                     if (r.pair.older)
                         at.text(r.pair.older->entry_name);
                     else
                         at.language_text(t_no_previous);
                 }},
                {{t_older_date},
                 18,
                 [](const cell& at, const summary_row& r) {
                     if (r.pair.older)
                         at.text(date_text(r.pair.older->time));
                 }},
                {{t_newer}, 34, [](const cell& at, const summary_row& r) { at.text(r.pair.newer.entry_name); }},
                {{t_newer_date},
                 18,
                 [](const cell& at, const summary_row& r) { at.text(date_text(r.pair.newer.time)); }},
                {{t_sheets + system},
                 12,
                 [](const cell& at, const summary_row& r) {
                     if (r.changes)
                         at.number(static_cast<double>(r.changes->system.size()));
                 }},
            };
            for (const auto& [sheet, kinds] : counted_kinds())
                for (change_kind kind : kinds)
                    s.push_back({{t_sheets + sheet, kind}, 12, [sheet, kind](const cell& at, const summary_row& r) {
                                     if (r.changes)
                                         at.number(static_cast<double>(count(*r.changes, sheet, kind)));
                                 }});
            s.push_back({{t_tolerance}, 12, [](const cell& at, const summary_row& r) {
                             if (r.changes)
                                 at.number(at.w.tolerance_);
                         }});
            return s;
        }();
        return c;
    }

    static const columns<system_change>& system_columns()
    {
        static const columns<system_change> c = {
            {{t_item},
             22,
             [](const cell& at, const system_change& z) { at.language_text(t_fields + static_cast<int>(z.field)); }},
            {{t_change}, 12, [](const cell& at, const system_change& z) { at.kind(z.kind); }},
            {{t_old_value}, 30, [](const cell& at, const system_change& z) { at.optional(z.older); }},
            {{t_new_value}, 30, [](const cell& at, const system_change& z) { at.optional(z.newer); }},
        };
        return c;
    }

    static const columns<module_change>& module_columns()
    {
        static const columns<module_change> c = {
            {{t_module}, 30, [](const cell& at, const module_change& m) { at.text(m.module); }},
            {{t_change}, 12, [](const cell& at, const module_change& m) { at.kind(m.kind); }},
            {{t_content},
             16,
             [](const cell& at, const module_change& m) {
                 at.language_text(m.encryption == encryption_change::encrypted   ? t_encrypted
                                  : m.encryption == encryption_change::decrypted ? t_decrypted
                                  : m.binary                                     ? t_binary
                                                                                 : t_text);
             }},
            {{t_sheets + lines, change_kind::added},
             12,
             [](const cell& at, const module_change& m) {
                 if (!m.binary)
                     at.number(m.lines_added);
             }},
            {{t_sheets + lines, change_kind::removed},
             12,
             [](const cell& at, const module_change& m) {
                 if (!m.binary)
                     at.number(m.lines_removed);
             }},
        };
        return c;
    }

    static const columns<line_change>& line_columns()
    {
        static const columns<line_change> c = {
            {{t_module}, 30, [](const cell& at, const line_change& l) { at.text(l.module); }},
            {{t_older_line}, 12, [](const cell& at, const line_change& l) { at.number(l.older_line); }},
            {{t_newer_line}, 12, [](const cell& at, const line_change& l) { at.number(l.newer_line); }},
            {{t_change}, 12, [](const cell& at, const line_change& l) { at.kind(l.kind); }},
            {{t_line_text}, 100, [](const cell& at, const line_change& l) { at.text(l.text); }},
        };
        return c;
    }

    // old X, Y, Z, new X, Y, Z, dX, dY, dZ, distance of a change's older and newer position
    template <class Change> static void add_move_columns(columns<Change>& c)
    {
        for (int i = 0; i < 10; ++i)
            c.push_back({{t_coordinates + i}, 12, [i](const cell& at, const Change& ch) {
                             at.millimetres(move_value(i, ch.older, ch.newer));
                         }});
    }

    static std::optional<double> move_value(int i, const std::optional<position>& a, const std::optional<position>& b)
    {
        auto coordinate = [](const position& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
        if (i < 3)
            return a ? std::optional(coordinate(*a, i)) : std::nullopt;
        if (i < 6)
            return b ? std::optional(coordinate(*b, i - 3)) : std::nullopt;
        if (!a || !b)
            return std::nullopt;
        if (i < 9)
            return coordinate(*b, i - 6) - coordinate(*a, i - 6);
        return distance(*a, *b);
    }

    static const columns<point_change>& point_columns()
    {
        static const columns<point_change> c = [] {
            columns<point_change> p = {
                {{t_module}, 20, [](const cell& at, const point_change& x) { at.text(x.module); }},
                {{t_name}, 20, [](const cell& at, const point_change& x) { at.text(x.name); }},
                {{t_change}, 12, [](const cell& at, const point_change& x) { at.kind(x.kind); }},
            };
            add_move_columns(p);
            p.push_back({{t_old_value}, 60, [](const cell& at, const point_change& x) { at.optional(x.older_value); }});
            p.push_back({{t_new_value}, 60, [](const cell& at, const point_change& x) { at.optional(x.newer_value); }});
            return p;
        }();
        return c;
    }

    static const columns<spot_change>& spot_columns()
    {
        static const columns<spot_change> c = [] {
            columns<spot_change> s = {
                {{t_module}, 20, [](const cell& at, const spot_change& x) { at.text(x.module); }},
                {{t_procedure}, 20, [](const cell& at, const spot_change& x) { at.text(x.procedure); }},
                {{t_spot}, 20, [](const cell& at, const spot_change& x) { at.text(x.spot); }},
                {{t_change}, 12, [](const cell& at, const spot_change& x) { at.kind(x.kind); }},
                {{t_older_line}, 12, [](const cell& at, const spot_change& x) { at.number(x.older_line); }},
                {{t_newer_line}, 12, [](const cell& at, const spot_change& x) { at.number(x.newer_line); }},
            };
            add_move_columns(s);
            return s;
        }();
        return c;
    }

    static const columns<zone_change>& zone_columns()
    {
        static const columns<zone_change> c = {
            {{t_module}, 20, [](const cell& at, const zone_change& z) { at.text(z.module); }},
            {{t_procedure}, 20, [](const cell& at, const zone_change& z) { at.text(z.procedure); }},
            {{t_instruction}, 12, [](const cell& at, const zone_change& z) { at.text(z.instruction_kind); }},
            {{t_zones},
             14,
             [](const cell& at, const zone_change& z) {
                 std::string text;
                 for (int zone : z.zones)
                     text += (text.empty() ? "" : ", ") + std::to_string(zone);
                 at.text(text);
             }},
            {{t_change}, 12, [](const cell& at, const zone_change& z) { at.kind(z.kind); }},
            {{t_older_line}, 12, [](const cell& at, const zone_change& z) { at.number(z.older_line); }},
            {{t_newer_line}, 12, [](const cell& at, const zone_change& z) { at.number(z.newer_line); }},
        };
        return c;
    }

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

    static std::size_t lines_of_modules(const std::vector<module_change>& modules, change_kind kind)
    {
        std::size_t n = 0;
        for (const module_change& m : modules)
            n += static_cast<std::size_t>(kind == change_kind::added ? m.lines_added : m.lines_removed);
        return n;
    }

    static std::size_t count(const backup_changes& c, sheet_index sheet, change_kind kind)
    {
        switch (sheet) {
        case modules: return count_kind(c.modules, kind);
        // the module sheet's totals, added and removed modules with all their lines
        case lines: return lines_of_modules(c.modules, kind);
        case points: return count_kind(c.points, kind);
        case spots: return count_kind(c.spots, kind);
        case zones: return count_kind(c.zones, kind);
        default: return 0;
        }
    }

    std::string kind_text(change_kind kind) { return lang_[t_kinds + static_cast<int>(kind)]; }

    std::string caption_text(const caption& c)
    {
        return c.counted ? lang_[c.text] + ": " + kind_text(*c.counted) : lang_[c.text];
    }

    static std::string robot_text(const backup_pair& pair)
    {
        const std::string newer = pair.newer.nazwa_robota.value_or("");
        if (!pair.older || pair.older->nazwa_robota == pair.newer.nazwa_robota)
            return newer;
        return pair.older->nazwa_robota.value_or("") + " \xE2\x86\x92 " + newer;
    }

    template <class Row>
    void start_sheet(sheet_index index, const columns<backup_pair>& first, const columns<Row>& rest)
    {
        std::vector<std::pair<caption, double>> heads;
        for (const auto& c : first)
            heads.emplace_back(c.head, c.width);
        for (const auto& c : rest)
            heads.emplace_back(c.head, c.width);

        lxw_worksheet* s = sheets_[index];
        worksheet_freeze_panes(s, 2, 0);
        workbook_.write_banner(s, {0, {{0, 2}, {3, banner_last_col}}, 2, 0});
        const auto last = static_cast<lxw_col_t>(heads.size() - 1);
        // One width per column: the library keeps one setting per first column,
        // so a later range starting at the same column would drop the rest of an
        // earlier one.
        for (lxw_col_t col = 0; col <= last; ++col)
            workbook_.set_columns(s, col, col, heads[col].second);
        // room for captions wrapped onto three lines ("Modules: / changed")
        workbook_.set_row_height(s, 1, 45);
        for (lxw_col_t col = 0; col <= last; ++col)
            workbook_.write_text(s, 1, col, caption_text(heads[col].first), header_);
        workbook_.check(worksheet_autofilter(s, 1, 0, 1, last), "autofilter");
        rows_[index] = 2;
        last_columns_[index] = last;
    }

    // Writes `columns` of `item` into the sheet's next row from column `first` on; returns the row.
    template <class Row>
    lxw_row_t write_row(sheet_index index, const Row& item, const columns<Row>& cols, lxw_col_t first,
                        std::optional<lxw_row_t> row = std::nullopt)
    {
        const lxw_row_t r = row ? *row : rows_[index]++;
        for (std::size_t i = 0; i < cols.size(); ++i)
            cols[i].write(cell{*this, sheets_[index], r, static_cast<lxw_col_t>(first + i)}, item);
        return r;
    }

    template <class Change>
    void write_rows(sheet_index index, const backup_pair& pair, const std::vector<Change>& changes,
                    const columns<Change>& cols)
    {
        const auto first = static_cast<lxw_col_t>(pair_columns().size());
        for (const Change& change : changes) {
            const lxw_row_t row = write_row(index, pair, pair_columns(), 0);
            write_row(index, change, cols, first, row);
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
            _counts.emplace_back();
            continue;
        }
        const ABB_backup older(entry_path(_folder, pair.older->entry_name), pair.older->container);
        const ABB_backup newer(entry_path(_folder, pair.newer.entry_name), pair.newer.container);
        const backup_changes changes = compare_backups(older, newer, _tolerance_mm);
        workbook.add(pair, &changes);
        _counts.push_back(count_changes(changes));
    }
    workbook.close_and_open(open_workbook);
}

} // namespace ruvex

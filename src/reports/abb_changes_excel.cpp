#include "reports/abb_changes_excel.h"

#include "backup/abb_backup.h"
#include "backup/abb_backups.h"
#include "lang/language.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"
#include "reports/row_spool.h"
#include "text/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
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
// how a pair was found (pairing), and the note column
constexpr int t_by_member_times = 174, t_cannot_be_ordered = 175, t_older_left_out = 176, t_unread_backups = 177;
constexpr int t_note = 178;
constexpr int t_encrypted = 110, t_decrypted = 111; // a module's content: text on one side, binary on the other
constexpr int t_rounded_note = 310, t_continued_on = 311, t_line_diff = 312, t_not_least = 313, t_notes = 314;
constexpr int t_zone_instructions = 220;
constexpr int t_parts = 221; // orientation, configuration, external axes: 221 to 223
constexpr int t_line_place_older = 229, t_line_place_newer = 230;

// Text columns as wide as their longest text up to a bound, wrapping beyond
// it; a long text (values, notes) further, a line of code further still.
constexpr column_bounds text_column{6}, long_text{6, 60};

// Each value serves as index into the per-sheet arrays, as tab position and as offset from
// t_sheets: lines is 3, so it is the fourth tab and takes text 124. sheet_count must stay last,
// because it sizes the arrays and ends the loops.
enum sheet_index { summary, system, modules, lines, points, spots, zones, sheet_count };

// A column caption: a text, or a sheet name and a change kind ("Modules: added").
struct caption {
    caption(int t) : text(t) {}
    caption(int t, change_kind kind) : text(t), counted(kind) {}

    int text;
    std::optional<change_kind> counted;
};

// The numbers of each bracketed group of a robtarget value
// ("[[x,y,z],[q1,q2,q3,q4],[cf1,cf4,cf6,cfx],[e1,...]]"), group by group.
std::vector<std::vector<double>> value_groups(std::string_view value)
{
    std::vector<std::vector<double>> groups;
    int depth = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '[') {
            if (++depth == 2)
                groups.emplace_back();
        } else if (c == ']') {
            --depth;
        } else if (depth == 2 && (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9'))) {
            std::size_t end = value.find_first_of(",]", i);
            end = end == std::string_view::npos ? value.size() : end;
            const std::string_view number = value.substr(i, end - i);
            double v = 0;
            std::from_chars(number.data() + (number.front() == '+'), number.data() + number.size(), v);
            groups.back().push_back(v);
            i = end - 1;
        }
    }
    return groups;
}

// Which parts of a robtarget value besides the position differ: 0 the
// orientation, 1 the configuration, 2 the external axes.
std::vector<int> changed_parts(const optional_text& older, const optional_text& newer)
{
    if (!older || !newer)
        return {};
    const auto a = value_groups(*older), b = value_groups(*newer);
    std::vector<int> parts;
    for (std::size_t g = 1; g < 4; ++g) {
        const bool both = g < a.size() && g < b.size();
        if (!both || a[g] != b[g])
            parts.push_back(static_cast<int>(g) - 1);
    }
    return parts;
}

// The one row the summary has per pair; no changes for a pair without an older backup.
struct summary_row {
    const backup_pair& pair;
    const backup_changes* changes;
};

// The first rows of every sheet: the banner and the captions.
constexpr lxw_row_t head_rows = 2;
// the rows below the summary's pairs before any line on continued sheets
constexpr std::size_t fixed_notes = 3;

// Differences and distances of coordinates to the micrometre: a robot repeats
// a position to a few hundredths of a millimetre, and a number of three
// decimals reads back from the sixteen digits the library writes.
double to_micrometre(double mm)
{
    const double scaled = std::round(mm * 1000);
    return std::isfinite(scaled) && std::fabs(scaled) < 9e15 ? scaled / 1000 : mm;
}

// Finds everything a pair changed and keeps the rows in spools, sheet by
// sheet; the workbook is written once all pairs are read, so that each sheet
// knows its rows (and how many sheets of its kind it takes) before it is written.
class changes_workbook {
public:
    changes_workbook(const std::string& plik_excel, double tolerance_mm, const std::filesystem::path& data_folder,
                     std::vector<left_out_backup> left_out, std::size_t sheet_rows)
        : language_file_(platform::path_to_utf8(data_file(data_folder, "language.xml"))), lang_(language_file_),
          target_(platform::path_from_utf8(plik_excel)), data_folder_(data_folder), tolerance_(tolerance_mm),
          left_out_(std::move(left_out)), sheet_rows_(sheet_rows)
    {
        // what the target's folder refuses shows before any backup is read
        refuse_unreplaceable_target(target_, data_folder_);
        platform::check_can_create_beside(target_);
        for (int i = 0; i < sheet_count; ++i)
            spools_[i] = std::make_unique<row_spool>(platform::temporary_beside(target_), plik_excel);
        check_sheet_names(tables());
    }

    void add(const backup_pair& pair, const backup_changes* changes)
    {
        write_row(summary, summary_row{pair, changes}, summary_columns(), {pair.newer.entry_name});
        if (!changes)
            return;
        write_rows(system, pair, changes->system, system_columns());
        write_rows(modules, pair, changes->modules, module_columns());
        write_rows(points, pair, changes->points, point_columns());
        write_rows(spots, pair, changes->spots, spot_columns());
        write_rows(zones, pair, changes->zones, zone_columns());
    }

    // Where the lines of the pair being compared go, as they are found.
    line_sink lines_of(const backup_pair& pair)
    {
        return [this, &pair](const line_change& line) { write_rows(lines, pair, line, line_columns()); };
    }

    void close_and_open(const report_opener& open_workbook, const backup_progress& progress)
    {
        report_workbook workbook(target_, cell_storage::streamed, data_folder_);
        workbook.set_properties({"Ruvex backup changes", "package/changes", "package, changes, Ruvex, ABB, robots",
                                 created_by_comment(true)});
        header_ = workbook.add_format();
        format_set_bold(header_);
        format_set_text_wrap(header_);
        format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
        format_set_border(header_, LXW_BORDER_MEDIUM);
        number_ = workbook.add_format();
        format_set_num_format(number_, "0.000");
        date_ = workbook.add_format();
        format_set_num_format(date_, "d mmm yyyy hh:mm:ss");
        wrapped_ = workbook.add_format();
        format_set_text_wrap(wrapped_);
        format_set_align(wrapped_, LXW_ALIGN_VERTICAL_TOP);

        const std::vector<spooled_row> notes = summary_notes();
        write_sheets(workbook, summary, summary_captions(), notes);
        write_sheets(workbook, system, detail_captions(system_columns()));
        write_sheets(workbook, modules, detail_captions(module_columns()));
        write_sheets(workbook, lines, detail_captions(line_columns()));
        write_sheets(workbook, points, detail_captions(point_columns()));
        write_sheets(workbook, spots, detail_captions(spot_columns()));
        write_sheets(workbook, zones, detail_captions(zone_columns()));
        write_left_out_sheet(workbook, lang_, left_out_, header_);
        workbook.close_and_open(open_workbook, progress);
    }

private:
    // The cell a column's writer fills: the next cell of the row being made.
    struct cell {
        changes_workbook& w;

        void text(const std::string& t) const
        {
            w.check_length(t);
            w.seen_[w.sheet_].see(w.row_.size(), t);
            w.row_.push_back({spooled_cell::kind::text, t, 0});
        }
        void language_text(int index) const { text(w.text(index)); }
        void optional(const optional_text& t) const
        {
            if (t)
                text(*t);
            else
                blank();
        }
        void kind(change_kind k) const { text(w.kind_text(k)); }
        // a text that wraps in its column; its row grows to show it
        void wrapped(const optional_text& t) const
        {
            if (!t)
                return blank();
            w.check_length(*t);
            w.seen_[w.sheet_].see(w.row_.size(), *t);
            w.row_.push_back({spooled_cell::kind::wrapped, *t, 0});
        }
        // a date value, which sorts
        void time(const timestamp& t) const
        {
            lxw_datetime value{t[0], t[1], t[2], t[3], t[4], static_cast<double>(t[5])};
            w.row_.push_back({spooled_cell::kind::date, {}, lxw_datetime_to_excel_datetime(&value)});
        }
        void number(double v) const { w.row_.push_back({spooled_cell::kind::number, {}, v}); }
        void number(std::optional<int> v) const
        {
            if (v)
                number(static_cast<double>(*v));
            else
                blank();
        }
        void millimetres(std::optional<double> v) const
        {
            if (v)
                w.row_.push_back({spooled_cell::kind::millimetres, {}, *v});
            else
                blank();
        }
        void blank() const { w.row_.push_back({}); }
    };

    // One column of a sheet: its caption, its width and what it writes for one row.
    template <class Row> struct column {
        caption head;
        column_bounds width;
        std::function<void(const cell&, const Row&)> write;
    };
    template <class Row> using columns = std::vector<column<Row>>;

    // The first columns of every detail sheet; written by pair_row.
    static const columns<backup_pair>& pair_columns()
    {
        static const columns<backup_pair> c = {
            {{t_robot}, text_column, [](const cell& at, const backup_pair& p) { at.text(robot_text(p)); }},
            {{t_older}, text_column, [](const cell& at, const backup_pair& p) { at.text(p.older->entry_name); }},
            {{t_newer}, text_column, [](const cell& at, const backup_pair& p) { at.text(p.newer.entry_name); }},
        };
        return c;
    }

    static const columns<summary_row>& summary_columns()
    {
        static const columns<summary_row> c = [] {
            columns<summary_row> s = {
                {{t_robot}, text_column, [](const cell& at, const summary_row& r) { at.text(robot_text(r.pair)); }},
                {{t_older},
                 text_column,
                 [](const cell& at, const summary_row& r) {
                     if (r.pair.older)
                         at.text(r.pair.older->entry_name);
                     else
                         at.text(at.w.no_older_text(r.pair));
                 }},
                {{t_older_date},
                 {20, 14},
                 [](const cell& at, const summary_row& r) {
                     if (r.pair.older)
                         at.time(r.pair.older->time);
                     else
                         at.blank();
                 }},
                {{t_newer},
                 text_column,
                 [](const cell& at, const summary_row& r) { at.text(r.pair.newer.entry_name); }},
                {{t_newer_date}, {20, 14}, [](const cell& at, const summary_row& r) { at.time(r.pair.newer.time); }},
                {{t_sheets + system},
                 {12, 14},
                 [](const cell& at, const summary_row& r) {
                     if (r.changes)
                         at.number(static_cast<double>(r.changes->system.size()));
                     else
                         at.blank();
                 }},
            };
            // A plain loop variable: clang before 16 cannot capture a structured binding.
            for (const auto& counted : counted_kinds())
                for (change_kind kind : counted.second)
                    // the zone sheet's counts are of instructions, not of zones
                    s.push_back({{counted.first == zones ? t_zone_instructions : t_sheets + counted.first, kind},
                                 {12, 14},
                                 [sheet = counted.first, kind](const cell& at, const summary_row& r) {
                                     if (r.changes)
                                         at.number(static_cast<double>(count(*r.changes, sheet, kind)));
                                     else
                                         at.blank();
                                 }});
            s.push_back({{t_tolerance}, {12, 14}, [](const cell& at, const summary_row& r) {
                             if (r.changes)
                                 at.number(at.w.tolerance_);
                             else
                                 at.blank();
                         }});
            s.push_back({{t_note}, long_text, [](const cell& at, const summary_row& r) {
                             if (r.pair.how == pairing::by_member_times)
                                 at.language_text(t_by_member_times);
                             else
                                 at.blank();
                         }});
            return s;
        }();
        return c;
    }

    static const columns<system_change>& system_columns()
    {
        static const columns<system_change> c = {
            {{t_item},
             text_column,
             [](const cell& at, const system_change& z) { at.language_text(t_fields + static_cast<int>(z.field)); }},
            {{t_change}, text_column, [](const cell& at, const system_change& z) { at.kind(z.kind); }},
            {{t_old_value}, long_text, [](const cell& at, const system_change& z) { at.optional(z.older); }},
            {{t_new_value}, long_text, [](const cell& at, const system_change& z) { at.optional(z.newer); }},
        };
        return c;
    }

    static const columns<module_change>& module_columns()
    {
        static const columns<module_change> c = {
            {{t_module}, text_column, [](const cell& at, const module_change& m) { at.text(m.module); }},
            {{t_change}, text_column, [](const cell& at, const module_change& m) { at.kind(m.kind); }},
            {{t_content},
             text_column,
             [](const cell& at, const module_change& m) {
                 at.language_text(m.encryption == encryption_change::encrypted   ? t_encrypted
                                  : m.encryption == encryption_change::decrypted ? t_decrypted
                                  : m.binary                                     ? t_binary
                                                                                 : t_text);
             }},
            {{t_sheets + lines, change_kind::added},
             {12, 14},
             [](const cell& at, const module_change& m) {
                 if (!m.binary)
                     at.number(m.lines_added);
                 else
                     at.blank();
             }},
            {{t_sheets + lines, change_kind::removed},
             {12, 14},
             [](const cell& at, const module_change& m) {
                 if (!m.binary)
                     at.number(m.lines_removed);
                 else
                     at.blank();
             }},
            {{t_line_diff},
             long_text,
             [](const cell& at, const module_change& m) {
                 if (m.maybe_not_minimal)
                     at.language_text(t_not_least);
                 else
                     at.blank();
             }},
        };
        return c;
    }

    static const columns<line_change>& line_columns()
    {
        static const columns<line_change> c = {
            {{t_module}, text_column, [](const cell& at, const line_change& l) { at.text(l.module); }},
            {{t_procedure}, text_column, [](const cell& at, const line_change& l) { at.text(l.procedure); }},
            // a removed line's place in the newer module, an added line's in the older
            {{t_line_place_older}, {16, 14}, [](const cell& at, const line_change& l) { at.number(l.older_line); }},
            {{t_line_place_newer}, {16, 14}, [](const cell& at, const line_change& l) { at.number(l.newer_line); }},
            {{t_change}, text_column, [](const cell& at, const line_change& l) { at.kind(l.kind); }},
            {{t_line_text}, {6, 100}, [](const cell& at, const line_change& l) { at.text(l.text); }},
        };
        return c;
    }

    // old X, Y, Z, new X, Y, Z, dX, dY, dZ, distance of a change's older and newer position
    template <class Change> static void add_move_columns(columns<Change>& c)
    {
        for (int i = 0; i < 10; ++i)
            c.push_back({{t_coordinates + i}, {12, 14}, [i](const cell& at, const Change& ch) {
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
            return to_micrometre(coordinate(*b, i - 6) - coordinate(*a, i - 6));
        return to_micrometre(distance(*a, *b));
    }

    static const columns<point_change>& point_columns()
    {
        static const columns<point_change> c = [] {
            columns<point_change> p = {
                {{t_module}, text_column, [](const cell& at, const point_change& x) { at.text(x.module); }},
                {{t_name}, text_column, [](const cell& at, const point_change& x) { at.text(x.name); }},
                {{t_change},
                 text_column,
                 [](const cell& at, const point_change& x) {
                     if (x.kind != change_kind::changed)
                         return at.kind(x.kind);
                     // what of the value changed, the position being the same
                     std::string parts;
                     for (int part : changed_parts(x.older_value, x.newer_value))
                         parts += (parts.empty() ? "" : ", ") + at.w.text(t_parts + part);
                     at.text(parts.empty() ? at.w.kind_text(x.kind) : at.w.kind_text(x.kind) + ": " + parts);
                 }},
            };
            add_move_columns(p);
            p.push_back(
                {{t_old_value}, long_text, [](const cell& at, const point_change& x) { at.wrapped(x.older_value); }});
            p.push_back(
                {{t_new_value}, long_text, [](const cell& at, const point_change& x) { at.wrapped(x.newer_value); }});
            return p;
        }();
        return c;
    }

    static const columns<spot_change>& spot_columns()
    {
        static const columns<spot_change> c = [] {
            columns<spot_change> s = {
                {{t_module}, text_column, [](const cell& at, const spot_change& x) { at.text(x.module); }},
                {{t_procedure}, text_column, [](const cell& at, const spot_change& x) { at.text(x.procedure); }},
                {{t_spot}, text_column, [](const cell& at, const spot_change& x) { at.text(x.spot); }},
                {{t_change}, text_column, [](const cell& at, const spot_change& x) { at.kind(x.kind); }},
                {{t_older_line}, {12, 14}, [](const cell& at, const spot_change& x) { at.number(x.older_line); }},
                {{t_newer_line}, {12, 14}, [](const cell& at, const spot_change& x) { at.number(x.newer_line); }},
            };
            add_move_columns(s);
            return s;
        }();
        return c;
    }

    static const columns<zone_change>& zone_columns()
    {
        static const columns<zone_change> c = {
            {{t_module}, text_column, [](const cell& at, const zone_change& z) { at.text(z.module); }},
            {{t_procedure}, text_column, [](const cell& at, const zone_change& z) { at.text(z.procedure); }},
            {{t_instruction}, text_column, [](const cell& at, const zone_change& z) { at.text(z.instruction_kind); }},
            {{t_zones},
             text_column,
             [](const cell& at, const zone_change& z) {
                 std::string text;
                 for (int zone : z.zones)
                     text += (text.empty() ? "" : ", ") + std::to_string(zone);
                 at.text(text);
             }},
            {{t_change}, text_column, [](const cell& at, const zone_change& z) { at.kind(z.kind); }},
            {{t_older_line}, {12, 14}, [](const cell& at, const zone_change& z) { at.number(z.older_line); }},
            {{t_newer_line}, {12, 14}, [](const cell& at, const zone_change& z) { at.number(z.newer_line); }},
        };
        return c;
    }

    using kinds_of_sheet = std::pair<sheet_index, std::vector<change_kind>>;

    // The summary's count columns after the system count, in order.
    static const std::vector<kinds_of_sheet>& counted_kinds()
    {
        // Built on the first call and then shared. A kind that is not listed for a sheet gets no
        // summary column, though its changes still appear on the detail sheet.
        static const std::vector<kinds_of_sheet> kinds = {
            {modules, {change_kind::added, change_kind::removed, change_kind::changed}},
            {lines, {change_kind::added, change_kind::removed}},
            {points, {change_kind::added, change_kind::removed, change_kind::moved, change_kind::changed}},
            {spots, {change_kind::added, change_kind::removed, change_kind::moved}},
            {zones, {change_kind::added, change_kind::removed}},
        };
        return kinds;
    }

    // Works for any change type with a `kind` member; the comparison adds 1 for a match and 0
    // otherwise.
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
        // the module sheet's totals, added and removed modules with all their lines
        case lines: return module_lines(c.modules, kind);
        case points: return count_kind(c.points, kind);
        case spots: return count_kind(c.spots, kind);
        case zones: return count_kind(c.zones, kind);
        default: return 0;
        }
    }

    // What the older column says of a pair without an older backup.
    std::string no_older_text(const backup_pair& pair)
    {
        std::string names;
        for (const std::string& n : pair.named)
            names += (names.empty() ? " " : ", ") + n;
        switch (pair.how) {
        case pairing::cannot_be_ordered: return text(t_cannot_be_ordered) + names;
        case pairing::older_left_out: return text(t_older_left_out) + names + " (" + pair.reason + ")";
        case pairing::unread_backups: return text(t_unread_backups) + names;
        case pairing::by_time:
        case pairing::by_member_times: break;
        }
        return text(t_no_previous);
    }

    // Each text is looked up once per report: the table is searched entry by entry.
    const std::string& text(int index)
    {
        auto [it, added] = texts_.try_emplace(index);
        if (added)
            it->second = lang_[index];
        return it->second;
    }

    const std::string& kind_text(change_kind kind) { return text(t_kinds + static_cast<int>(kind)); }

    std::string caption_text(const caption& c)
    {
        return c.counted ? text(c.text) + ": " + kind_text(*c.counted) : text(c.text);
    }

    static std::string robot_text(const backup_pair& pair)
    {
        const std::string newer = pair.newer.nazwa_robota.value_or("");
        if (!pair.older || pair.older->nazwa_robota == pair.newer.nazwa_robota)
            return newer;
        return pair.older->nazwa_robota.value_or("") + " \xE2\x86\x92 " + newer;
    }

    using captions = std::vector<std::pair<caption, column_bounds>>;

    static captions summary_captions()
    {
        captions heads;
        for (const auto& c : summary_columns())
            heads.emplace_back(c.head, c.width);
        return heads;
    }

    template <class Row> static captions detail_captions(const columns<Row>& rest)
    {
        captions heads;
        for (const auto& c : pair_columns())
            heads.emplace_back(c.head, c.width);
        for (const auto& c : rest)
            heads.emplace_back(c.head, c.width);
        return heads;
    }

    // The rows of each kind as the spools hold them; the summary's with the
    // rows below its pairs (a blank row, the caption and the rounding note)
    // and, once summary_notes counted them, the lines on continued sheets.
    std::vector<continued_table> tables()
    {
        std::vector<continued_table> out;
        for (int i = 0; i < sheet_count; ++i) {
            const auto index = static_cast<sheet_index>(i);
            out.push_back({text(t_sheets + index), spools_[index]->rows() + (index == summary ? fixed_notes : 0),
                           head_rows, sheet_rows_});
        }
        return out;
    }

    // A sheet name of the language file that cannot be used names the file
    // and the text, before any backup is read; continuations are checked
    // the same way once their number is known.
    void check_sheet_names(const std::vector<continued_table>& sheets)
    {
        std::vector<std::string> names;
        std::vector<sheet_index> kinds;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            for (std::size_t part = 0; part < sheets[i].sheets(); ++part) {
                names.push_back(sheets[i].sheet_name(part));
                kinds.push_back(static_cast<sheet_index>(i));
            }
        if (const auto problem = sheet_names_problem(names))
            throw unusable_sheet_name(name_source(kinds[problem->first]), names[problem->first], problem->second);
    }

    sheet_name_source name_source(sheet_index index) const { return {language_file_, t_sheets + index}; }

    // Below the pairs: how the numbers are rounded, and which sheets continue
    // on others; the sheets of every kind counted for the writing.
    std::vector<spooled_row> summary_notes()
    {
        std::vector<spooled_row> notes(2);
        notes[1] = {{spooled_cell::kind::text, text(t_notes), 0}};
        notes.push_back({{spooled_cell::kind::text, text(t_rounded_note), 0}});
        static_assert(fixed_notes == 3);
        tables_ = tables();
        for (const std::string& line : continuation_notes(tables_, text(t_continued_on), summary))
            notes.push_back({{spooled_cell::kind::text, line, 0}});
        check_sheet_names(tables_);
        return notes;
    }

    // Writes the spooled rows of one kind, and `after` them, on as many sheets
    // as they take, each with the banner and the captions.
    void write_sheets(report_workbook& workbook, sheet_index index, const captions& heads,
                      const std::vector<spooled_row>& after = {})
    {
        row_spool& spool = *spools_[index];
        spool.rewind();
        continued_writer out(
            tables_[index], [&](const std::string& name) { return start_sheet(workbook, index, name, heads); },
            [&](lxw_worksheet* s, lxw_row_t last) {
                // the robot on every page of a sheet printed more than one page across
                workbook.set_printing(s, {.header_first = 1,
                                          .header_last = 1,
                                          .last_row = last,
                                          .last_col = last_col(heads),
                                          .repeated_col = 0});
            });
        spooled_row row;
        while (spool.next(row)) {
            const auto [s, r] = out.next_row();
            write_cells(workbook, s, r, row, true);
        }
        // the notes below the pairs run across the columns to their right
        for (const spooled_row& a : after) {
            const auto [s, r] = out.next_row();
            write_cells(workbook, s, r, a, false);
        }
        out.finish();
    }

    static lxw_col_t last_col(const captions& heads) { return static_cast<lxw_col_t>(heads.size() - 1); }

    lxw_worksheet* start_sheet(report_workbook& workbook, sheet_index index, const std::string& name,
                               const captions& heads)
    {
        lxw_worksheet* s = workbook.add_sheet(name, name_source(index).index);
        worksheet_freeze_panes(s, 2, 0);
        workbook.write_banner(s, {0, {{0, 2}, {3, banner_last_col}}, 2, 0});
        std::vector<std::string> texts;
        std::vector<column_bounds> bounds;
        for (const auto& [head, width] : heads) {
            texts.push_back(caption_text(head));
            bounds.push_back(width);
        }
        // the count captions wrap ("Modules: / changed") rather than widen their columns
        fit_ = fit_columns(texts, bounds, seen_[index]);
        // One width per column: the library keeps one setting per first column,
        // so a later range starting at the same column would drop the rest of an
        // earlier one.
        for (lxw_col_t col = 0; col <= last_col(heads); ++col)
            workbook.set_columns(s, col, col, fit_.widths[col]);
        workbook.set_row_height(s, 1, lines_height(fit_.lines));
        for (lxw_col_t col = 0; col <= last_col(heads); ++col)
            workbook.write_text(s, 1, col, texts[col], header_);
        workbook.check(worksheet_autofilter(s, 1, 0, 1, last_col(heads)), "autofilter");
        return s;
    }

    // A row's cells; in a fitted row the texts of a column that wraps wrap, the
    // row as high as their lines.
    void write_cells(report_workbook& workbook, lxw_worksheet* s, lxw_row_t r, const spooled_row& row, bool fitted)
    {
        std::size_t lines = 1;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const spooled_cell& c = row[i];
            const auto col = static_cast<lxw_col_t>(i);
            const bool wraps = c.what == spooled_cell::kind::wrapped ||
                               (fitted && c.what == spooled_cell::kind::text && i < fit_.wraps.size() && fit_.wraps[i]);
            if (wraps) {
                workbook.write_text(s, r, col, c.text, wrapped_);
                lines =
                    std::max(lines, wrapped_lines(c.text, i < fit_.widths.size() ? fit_.widths[i] : LXW_DEF_COL_WIDTH));
                continue;
            }
            switch (c.what) {
            case spooled_cell::kind::blank: break;
            case spooled_cell::kind::text:
            case spooled_cell::kind::wrapped: workbook.write_text(s, r, col, c.text); break;
            case spooled_cell::kind::number: workbook.write_number(s, r, col, c.number); break;
            case spooled_cell::kind::millimetres: workbook.write_number(s, r, col, c.number, number_); break;
            case spooled_cell::kind::date: workbook.write_number(s, r, col, c.number, date_); break;
            }
        }
        // a spreadsheet program need not grow a row for wrapped text
        if (lines > 1)
            workbook.set_row_height(s, r, lines_height(lines));
    }

    // A text longer than a cell holds fails here, naming where it comes from,
    // before anything is written.
    void check_length(const std::string& t) const
    {
        // the spreadsheet's escapes make one character at most seven
        if (t.size() * 7 <= max_cell_characters)
            return;
        const std::size_t n = character_count(workbook_text(t));
        if (n > max_cell_characters)
            throw Error(place_, "a text of " + std::to_string(n) +
                                    " characters, more than a cell of the changes workbook holds (32,767)");
    }

    template <class Row> void write_row(sheet_index index, const Row& item, const columns<Row>& cols, error_place place)
    {
        place_ = std::move(place);
        sheet_ = index;
        row_.clear();
        for (const auto& c : cols)
            c.write(cell{*this}, item);
        spools_[index]->add(row_);
    }

    static std::string member_of(const std::string& module) { return "RAPID/TASK1/PROGMOD/" + module; }

    static error_place place_of(const backup_pair& pair, const system_change&) { return {pair.newer.entry_name}; }
    static error_place place_of(const backup_pair& pair, const module_change& m)
    {
        return {(m.kind == change_kind::removed ? pair.older->entry_name : pair.newer.entry_name), member_of(m.module)};
    }
    static error_place place_of(const backup_pair& pair, const line_change& l)
    {
        if (l.kind == change_kind::removed)
            return {pair.older->entry_name, member_of(l.module), l.older_line};
        return {pair.newer.entry_name, member_of(l.module), l.newer_line};
    }
    static error_place place_of(const backup_pair& pair, const point_change& p)
    {
        return {(p.kind == change_kind::removed ? pair.older->entry_name : pair.newer.entry_name), member_of(p.module)};
    }
    template <class Change> static error_place place_of(const backup_pair& pair, const Change& c)
    {
        if (c.kind == change_kind::removed)
            return {pair.older->entry_name, member_of(c.module), c.older_line};
        return {pair.newer.entry_name, member_of(c.module), c.newer_line};
    }

    template <class Change>
    void write_rows(sheet_index index, const backup_pair& pair, const Change& change, const columns<Change>& cols)
    {
        place_ = place_of(pair, change);
        sheet_ = index;
        row_.clear();
        for (const auto& c : pair_columns())
            c.write(cell{*this}, pair);
        for (const auto& c : cols)
            c.write(cell{*this}, change);
        spools_[index]->add(row_);
    }

    template <class Change>
    void write_rows(sheet_index index, const backup_pair& pair, const std::vector<Change>& changes,
                    const columns<Change>& cols)
    {
        for (const Change& change : changes)
            write_rows(index, pair, change, cols);
    }

    std::string language_file_;
    // the language table is read before anything else
    language lang_;
    std::map<int, std::string> texts_;
    std::filesystem::path target_;
    std::filesystem::path data_folder_;
    double tolerance_;
    std::vector<left_out_backup> left_out_;
    std::array<std::unique_ptr<row_spool>, sheet_count> spools_;
    // the row being made, and where its texts come from
    spooled_row row_;
    error_place place_;
    // the sheets of each kind, counted when the summary's notes are
    std::vector<continued_table> tables_;
    std::size_t sheet_rows_;
    lxw_format* header_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* wrapped_ = nullptr;
    // the widest text of each column, by sheet kind, as the rows are spooled;
    // the kind of the row being made
    std::array<text_widths, sheet_count> seen_;
    sheet_index sheet_ = summary;
    // the columns of the sheet being written
    column_fit fit_;
    lxw_format* number_ = nullptr;
};

} // namespace

ABB_Changes_Excel::ABB_Changes_Excel(std::string folder, std::string plik_excel, std::vector<backup_pair> pairs,
                                     double tolerance_mm, report_opener open_workbook,
                                     std::filesystem::path data_folder, const backup_progress& progress,
                                     const std::vector<left_out_backup>& left_out, std::size_t sheet_rows)
    : _folder(std::move(folder)), _pairs(std::move(pairs)), _tolerance_mm(tolerance_mm)
{
    changes_workbook workbook(plik_excel, _tolerance_mm, data_folder, left_out, sheet_rows);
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
        const backup_changes changes = compare_backups(older, newer, _tolerance_mm, workbook.lines_of(pair));
        workbook.add(pair, &changes);
        _counts.push_back(count_changes(changes));
    }
    workbook.close_and_open(open_workbook, progress);
}

} // namespace ruvex

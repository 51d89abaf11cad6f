/*
 * Compares programmed weld spots with a plan and puts the result into a streamed workbook. The
 * constructor at the end runs the check, then has one writer produce the findings, the summary and
 * the unusable plan rows, in that order. The rows of each table are run twice: a first pass
 * measures the texts, table() then lays out the sheets, and a second pass writes the cells. Row
 * counts are fixed before the first sheet, because the split over sheets and the summary's closing
 * notes depend on them. A pass that gives other rows than were counted breaks that layout.
 */
#include "reports/abb_spotplan_excel.h"

#include "lang/language.h"
#include "platform/platform.h"
#include "reports/report_texts.h"
#include "reports/report_workbook.h"
#include "text/text.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace ruvex {

namespace {

// Text indexes of this report.
constexpr int t_sheet_findings = 72, t_sheet_summary = 121, t_sheet_bad_rows = 274;
constexpr int t_severity = 75, t_finding = 76, t_robot = 78, t_backup = 79, t_module = 80, t_procedure = 81,
              t_line = 82;
constexpr int t_severity_error = 89, t_severity_warning = 90, t_severity_note = 275;
constexpr int t_kinds = 276; // 276 to 280 in the order of plan_finding_kind
constexpr int t_reading_note = 281;
constexpr int t_spot = 282, t_target = 283, t_work_object = 284, t_planned_robot = 285, t_plan_row = 286;
// Each is the first of three texts in a row for x, y and z; findings() adds 1 and 2, so 287 to 289
// and 290 to 292 have to stay together.
constexpr int t_planned_xyz = 287, t_programmed_xyz = 290, t_distance = 293;
// summary() adds 0 to 7 to this, so these texts follow the order in which its tally_row lists the
// counts.
constexpr int t_tally = 294; // planned ... extra: 294 to 301
constexpr int t_whole_line = 302, t_plan_file = 303, t_row = 304, t_problem = 305;
constexpr int t_continued_on = 311, t_notes = 314;

// the tables in the order of their sheets
enum table_index { findings_table, summary_table, bad_rows_table };

// The shortest text that reads back as the same number ("2", "0.5").
std::string number_text(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308.
    // to_chars adds no closing zero, so the string is built from the two ends.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

// One row of the findings sheet: the finding, its planned spot and the one
// programmed spot the row shows (either may be missing).
struct finding_row {
    // Refers into the check and the input without copying; each is built for one call of write_row
    // and gone after it.
    const plan_finding& finding;
    const planned_spot* planned;
    const programmed_spot* programmed;
};

// Keeps references to the book, the input and the check, which have to outlive it. The format
// pointers come from the book and are not freed here.
class writer {
public:
    writer(report_workbook& book, language& texts, const ABB_SpotPlan_Excel::input& in, const plan_check& check,
           std::size_t sheet_rows)
        : book_(book), text_(texts), in_(in), check_(check)
    {
        // every table's rows known before its first sheet; the summary ends with
        // a line for each that continues
        std::size_t findings = 0;
        // Has to agree with the rows that findings() writes: one for each programmed spot, and one
        // for a finding without any. Findings with 0, 1 and 2 programmed spots make 1 + 1 + 2 = 4
        // rows.
        for (const plan_finding& f : check_.findings)
            findings += std::max<std::size_t>(f.programmed.size(), 1);
        // Stands in the order of table_index, by which table() picks its entry. The number after
        // the row count is one more than the header row given to table(): 3 for the findings,
        // which have a note above their headers, 2 for the others. The summary counts one row more
        // than there are robots, for the whole line.
        tables_ = {{text_(t_sheet_findings), findings, 3, sheet_rows},
                   {text_(t_sheet_summary), check_.robots.size() + 1, 2, sheet_rows},
                   {text_(t_sheet_bad_rows), in_.plan.bad_rows.size(), 2, sheet_rows}};
        // below the tally: a blank row and the caption before the lines
        notes_ = continuation_notes(tables_, text_(t_continued_on), summary_table, 2);
        header_ = book_.add_format();
        format_set_bold(header_);
        format_set_bottom(header_, LXW_BORDER_MEDIUM);
        format_set_text_wrap(header_);
        format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
        wrapped_ = book_.add_format();
        format_set_text_wrap(wrapped_);
        // Takes the addresses of the three members, so that one loop body creates and fills each
        // of them.
        for (auto [format, fill, font] :
             {std::tuple{&error_, 0xFFC7CE, 0x9C0006}, std::tuple{&warning_, 0xFFEB9C, 0x9C5700},
              std::tuple{&note_, 0xDDEBF7, 0x1F4E78}}) {
            *format = book_.add_format();
            format_set_bg_color(*format, static_cast<lxw_color_t>(fill));
            format_set_font_color(*format, static_cast<lxw_color_t>(font));
            format_set_bold(*format);
        }
        // Rounds the display to two decimals; the cell keeps the full distance.
        distance_ = book_.add_format();
        format_set_num_format(distance_, "0.00");
        total_ = book_.add_format();
        format_set_bold(total_);
        format_set_top(total_, LXW_BORDER_MEDIUM);
    }

    void findings()
    {
        using cell_writer = std::function<void(fitted_table&, lxw_col_t, const finding_row&)>;
        // A column's place in the list is its column number, and headers, widths and the last
        // column are derived from the list. A new column therefore needs one entry here and
        // nothing else in this method.
        struct column {
            int text;
            column_bounds width;
            cell_writer write;
        };
        // Takes a pointer to the member, so one function serves x, y and z. The cell stays empty
        // where the finding has no planned spot.
        const auto planned_coordinate = [](double planned_spot::*axis) {
            return [axis](fitted_table& t, lxw_col_t c, const finding_row& f) {
                if (f.planned)
                    t.number(c, f.planned->*axis);
            };
        };
        const auto programmed_coordinate = [](double programmed_spot::*axis) {
            return [axis](fitted_table& t, lxw_col_t c, const finding_row& f) {
                if (f.programmed)
                    t.number(c, f.programmed->*axis);
            };
        };
        const auto programmed_text = [](auto member) {
            return [member](fitted_table& t, lxw_col_t c, const finding_row& f) {
                if (f.programmed)
                    t.optional(c, f.programmed->*member);
            };
        };
        const std::vector<column> columns{
            {t_severity,
             {6},
             [this](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 // The severity follows from the kind of finding, and the same value picks both
                 // the text and the fill.
                 const plan_severity severity = severity_of(f.finding.kind);
                 t.text(c, severity_text(severity), severity_format(severity));
             }},
            {t_finding,
             {6},
             [this](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 // The value of the kind is the offset into its run of texts: value 2 gives index
                 // 278.
                 t.text(c, text_(t_kinds + static_cast<int>(f.finding.kind)));
             }},
            {t_spot,
             {6},
             [](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 // The plan's name for the spot comes first. The other branch relies on a finding
                 // without a planned spot having at least one programmed spot, since write_row
                 // passes a null pointer when the list is empty.
                 t.text(c, f.planned ? f.planned->id : f.programmed->id);
             }},
            {t_robot, {6}, programmed_text(&programmed_spot::robot)},
            {t_backup, {6}, programmed_text(&programmed_spot::entry)},
            {t_module, {6}, programmed_text(&programmed_spot::module)},
            {t_procedure, {6}, programmed_text(&programmed_spot::procedure)},
            {t_line,
             {7},
             [](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 if (f.programmed)
                     t.number(c, f.programmed->line);
             }},
            {t_target, {6}, programmed_text(&programmed_spot::target)},
            {t_work_object, {6}, programmed_text(&programmed_spot::work_object)},
            {t_planned_robot,
             {6},
             [](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 if (f.planned)
                     t.optional(c, f.planned->robot);
             }},
            {t_plan_row,
             {8},
             [](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 if (f.planned)
                     t.number(c, f.planned->row);
             }},
            {t_planned_xyz, {11}, planned_coordinate(&planned_spot::x)},
            {t_planned_xyz + 1, {11}, planned_coordinate(&planned_spot::y)},
            {t_planned_xyz + 2, {11}, planned_coordinate(&planned_spot::z)},
            {t_programmed_xyz, {11}, programmed_coordinate(&programmed_spot::x)},
            {t_programmed_xyz + 1, {11}, programmed_coordinate(&programmed_spot::y)},
            {t_programmed_xyz + 2, {11}, programmed_coordinate(&programmed_spot::z)},
            {t_distance,
             {11},
             [this](fitted_table& t, lxw_col_t c, const finding_row& f) {
                 // A distance needs both ends, so a row with just one of the two spots leaves this
                 // cell empty.
                 if (f.planned && f.programmed)
                     t.number(c, plan_distance(*f.planned, *f.programmed), distance_);
             }},
        };
        std::vector<int> headers;
        std::vector<column_bounds> widths;
        for (const column& c : columns) {
            headers.push_back(c.text);
            widths.push_back(c.width);
        }
        fitted_table t(book_, widths, wrapped_);
        // Run once to measure and once to write, so it must give the same rows both times.
        const auto rows = [&] {
            const auto write_row = [&](const finding_row& f) {
                t.next_row();
                for (std::size_t k = 0; k < columns.size(); ++k)
                    columns[k].write(t, static_cast<lxw_col_t>(k), f);
            };
            for (const plan_finding& f : check_.findings) {
                // f.planned is an optional index, tested for being there and not for its value, so
                // index 0 counts as a spot. The pointers stay valid because the input is not
                // changed while the report is written.
                const planned_spot* planned = f.planned ? &in_.plan.spots[*f.planned] : nullptr;
                if (f.programmed.empty())
                    write_row({f, planned, nullptr});
                // Runs zero times for an empty list, so such a finding keeps just the row written
                // above.
                for (const std::size_t at : f.programmed)
                    write_row({f, planned, &in_.spots[at]});
            }
        };
        rows();
        table(t, findings_table, t_sheet_findings, 2, headers, static_cast<lxw_col_t>(columns.size() - 1),
              fill_in(text_(t_reading_note), {number_text(in_.tolerance_mm), in_.plan.file}));
        // The same rows again, now as cells on the sheets that table() has laid out.
        rows();
        t.finish();
    }

    void summary()
    {
        std::vector<int> headers{t_robot};
        std::vector<column_bounds> widths{{6}};
        for (int k = 0; k < 8; ++k) {
            headers.push_back(t_tally + k);
            widths.push_back({13, 16});
        }
        fitted_table t(book_, widths, wrapped_);
        const auto rows = [&] {
            const auto tally_row = [&](const std::optional<std::string>& robot, const plan_tally& n,
                                       lxw_format* format) {
                t.next_row();
                // A robot without a name gets the common placeholder text, so its counts still
                // have a label.
                t.text(0, robot.value_or(language::no_text), format);
                lxw_col_t c = 1;
                // The counts fill columns 1 to 8 beside the robot in column 0, which is why
                // table() gets 8 as the last column. A count added here needs a header text at the
                // same place, a wider loop above and a new last column.
                for (const std::size_t count :
                     {n.planned, n.programmed, n.matched, n.missing, n.welded_twice, n.moved, n.other_robot, n.extra})
                    t.number(c++, static_cast<double>(count), format);
            };
            for (const robot_tally& r : check_.robots)
                tally_row(r.robot, r.counts, nullptr);
            // The total comes from the check and is not summed up from the robot rows.
            tally_row(text_(t_whole_line), check_.total, total_);
        };
        rows();
        table(t, summary_table, t_sheet_summary, 1, headers, 8);
        rows();
        // the notes run across the columns beside them, neither measured nor wrapped
        const auto note = [&](const std::string& line) {
            t.next_row();
            if (!line.empty())
                book_.write_text(t.sheet(), t.row(), 0, line);
        };
        // The blank row and the caption are the 2 rows announced to continuation_notes in the
        // constructor; both places have to change together. Without a continued table nothing is
        // added below the tally.
        if (!notes_.empty()) {
            note({});
            note(text_(t_notes));
        }
        for (const std::string& line : notes_)
            note(line);
        t.finish();
    }

    void bad_rows()
    {
        fitted_table t(book_, {{6}, {8}, {6, 80}}, wrapped_);
        const auto rows = [&] {
            for (const bad_plan_row& b : in_.plan.bad_rows) {
                t.next_row();
                t.text(0, in_.plan.file);
                t.number(1, b.row);
                t.text(2, b.reason);
            }
        };
        // With no bad rows both passes add nothing, while table() still runs between them.
        rows();
        table(t, bad_rows_table, t_sheet_bad_rows, 1, {t_plan_file, t_row, t_problem}, 2);
        rows();
        t.finish();
    }

    // Lends the header format to the sheet of left-out backups, so that its captions look like
    // those of the tables. The format still belongs to the book.
    lxw_format* caption_format() const { return header_; }

private:
    report_workbook& book_;
    report_texts text_;
    const ABB_SpotPlan_Excel::input& in_;
    const plan_check& check_;
    lxw_format* header_ = nullptr;
    lxw_format* error_ = nullptr;
    lxw_format* warning_ = nullptr;
    lxw_format* note_ = nullptr;
    lxw_format* distance_ = nullptr;
    lxw_format* total_ = nullptr;
    lxw_format* wrapped_ = nullptr;
    // the sheets each table takes, and the summary's lines on those that continue
    std::vector<continued_table> tables_;
    std::vector<std::string> notes_;

    // Ends the measuring of `t`: the sheets of its table, each a table sheet of the frame.
    void table(fitted_table& t, table_index index, int name, lxw_row_t header_row, const std::vector<int>& headers,
               lxw_col_t last_col, const std::string& note = {})
    {
        // Called between the two passes: until here `t` has measured, from here on it writes.
        t.write_sheets(tables_[index],
                       {.name = {},
                        .caption_row = header_row,
                        .captions = text_(headers),
                        .caption_format = header_,
                        .note = note,
                        .name_text = name},
                       {.header_first = header_row, .header_last = header_row, .last_row = 0, .last_col = last_col});
    }

    const std::string& severity_text(plan_severity severity)
    {
        // The note case leaves the switch, so the return below it serves notes and any value
        // without a case of its own. severity_format has to make the same choice.
        switch (severity) {
        case plan_severity::error: return text_(t_severity_error);
        case plan_severity::warning: return text_(t_severity_warning);
        case plan_severity::note: break;
        }
        return text_(t_severity_note);
    }

    lxw_format* severity_format(plan_severity severity) const
    {
        switch (severity) {
        case plan_severity::error: return error_;
        case plan_severity::warning: return warning_;
        case plan_severity::note: break;
        }
        return note_;
    }
};

} // namespace

// `in` is moved into _input first, so everything below reads _input and no longer the parameter.
ABB_SpotPlan_Excel::ABB_SpotPlan_Excel(input in, std::string excel_file, report_opener open,
                                       std::filesystem::path data_folder, std::size_t sheet_rows,
                                       const backup_progress& progress)
    : _input(std::move(in))
{
    language texts(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    // Runs before the workbook is created, so an error in the check comes before any output is
    // begun.
    _check = check_against_plan(_input.plan, _input.spots, _input.robots, _input.match, _input.tolerance_mm);

    report_workbook book(platform::path_from_utf8(excel_file), cell_storage::streamed, data_folder);
    // Declared after the book and the texts it works with, so it is destroyed before them.
    writer w(book, texts, _input, _check, sheet_rows);
    // The order of these calls is the order of the sheets and has to match table_index.
    w.findings();
    w.summary();
    w.bad_rows();
    write_left_out_sheet(book, texts, _input.left_out, w.caption_format());
    book.set_properties({"Ruvex weld-spot plan check", "package/spotplan",
                         "package, weld-spot plan, spots, Ruvex, ABB, robots", created_by_comment(false)});
    book.close_and_open(open, progress);
}

} // namespace ruvex

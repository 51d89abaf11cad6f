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
constexpr int t_planned_xyz = 287, t_programmed_xyz = 290, t_distance = 293;
constexpr int t_tally = 294; // planned ... extra: 294 to 301
constexpr int t_whole_line = 302, t_plan_file = 303, t_row = 304, t_problem = 305;
constexpr int t_continued_on = 311, t_notes = 314;

// the tables in the order of their sheets
enum table_index { findings_table, summary_table, bad_rows_table };

// The shortest text that reads back as the same number ("2", "0.5").
std::string number_text(double value)
{
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

// One row of the findings sheet: the finding, its planned spot and the one
// programmed spot the row shows (either may be missing).
struct finding_row {
    const plan_finding& finding;
    const planned_spot* planned;
    const programmed_spot* programmed;
};

class writer {
public:
    writer(report_workbook& book, language& texts, const ABB_SpotPlan_Excel::input& in, const plan_check& check,
           std::size_t sheet_rows)
        : book_(book), text_(texts), in_(in), check_(check)
    {
        // every table's rows known before its first sheet; the summary ends with
        // a line for each that continues
        std::size_t findings = 0;
        for (const plan_finding& f : check_.findings)
            findings += std::max<std::size_t>(f.programmed.size(), 1);
        tables_ = {{text_(t_sheet_findings), findings, 3, sheet_rows},
                   {text_(t_sheet_summary), check_.robots.size() + 1, 2, sheet_rows},
                   {text_(t_sheet_bad_rows), in_.plan.bad_rows.size(), 2, sheet_rows}};
        // below the tally: a blank row and the caption before the lines
        notes_ = continuation_notes(tables_, text_(t_continued_on), summary_table, 2);
        header_ = book_.add_format();
        format_set_bold(header_);
        format_set_bottom(header_, LXW_BORDER_MEDIUM);
        for (auto [format, fill, font] :
             {std::tuple{&error_, 0xFFC7CE, 0x9C0006}, std::tuple{&warning_, 0xFFEB9C, 0x9C5700},
              std::tuple{&note_, 0xDDEBF7, 0x1F4E78}}) {
            *format = book_.add_format();
            format_set_bg_color(*format, static_cast<lxw_color_t>(fill));
            format_set_font_color(*format, static_cast<lxw_color_t>(font));
            format_set_bold(*format);
        }
        distance_ = book_.add_format();
        format_set_num_format(distance_, "0.00");
        total_ = book_.add_format();
        format_set_bold(total_);
        format_set_top(total_, LXW_BORDER_MEDIUM);
    }

    void findings()
    {
        using cell_writer = std::function<void(lxw_worksheet*, lxw_row_t, lxw_col_t, const finding_row&)>;
        struct column {
            int text;
            double width;
            cell_writer write;
        };
        const auto planned_coordinate = [this](double planned_spot::*axis) {
            return [this, axis](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                if (f.planned)
                    book_.write_number(s, r, c, f.planned->*axis);
            };
        };
        const auto programmed_coordinate = [this](double programmed_spot::*axis) {
            return [this, axis](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                if (f.programmed)
                    book_.write_number(s, r, c, f.programmed->*axis);
            };
        };
        const auto programmed_text = [this](auto member) {
            return [this, member](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                if (f.programmed)
                    write_any(s, r, c, f.programmed->*member);
            };
        };
        const std::vector<column> columns{
            {t_severity, 11,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 const plan_severity severity = severity_of(f.finding.kind);
                 book_.write_text(s, r, c, severity_text(severity), severity_format(severity));
             }},
            {t_finding, 30,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 book_.write_text(s, r, c, text_(t_kinds + static_cast<int>(f.finding.kind)));
             }},
            {t_spot, 12,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 book_.write_text(s, r, c, f.planned ? f.planned->id : f.programmed->id);
             }},
            {t_robot, 16, programmed_text(&programmed_spot::robot)},
            {t_backup, 30, programmed_text(&programmed_spot::entry)},
            {t_module, 16, programmed_text(&programmed_spot::module)},
            {t_procedure, 16, programmed_text(&programmed_spot::procedure)},
            {t_line, 7,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 if (f.programmed)
                     book_.write_number(s, r, c, f.programmed->line);
             }},
            {t_target, 16, programmed_text(&programmed_spot::target)},
            {t_work_object, 14, programmed_text(&programmed_spot::work_object)},
            {t_planned_robot, 14,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 if (f.planned)
                     book_.write_optional(s, r, c, f.planned->robot);
             }},
            {t_plan_row, 8,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 if (f.planned)
                     book_.write_number(s, r, c, f.planned->row);
             }},
            {t_planned_xyz, 11, planned_coordinate(&planned_spot::x)},
            {t_planned_xyz + 1, 11, planned_coordinate(&planned_spot::y)},
            {t_planned_xyz + 2, 11, planned_coordinate(&planned_spot::z)},
            {t_programmed_xyz, 11, programmed_coordinate(&programmed_spot::x)},
            {t_programmed_xyz + 1, 11, programmed_coordinate(&programmed_spot::y)},
            {t_programmed_xyz + 2, 11, programmed_coordinate(&programmed_spot::z)},
            {t_distance, 11,
             [this](lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const finding_row& f) {
                 if (f.planned && f.programmed)
                     book_.write_number(s, r, c, plan_distance(*f.planned, *f.programmed), distance_);
             }},
        };
        std::vector<int> headers;
        std::vector<double> widths;
        for (const column& c : columns) {
            headers.push_back(c.text);
            widths.push_back(c.width);
        }
        continued_writer out =
            table(findings_table, t_sheet_findings, 2, headers, widths, static_cast<lxw_col_t>(columns.size() - 1),
                  fill_in(text_(t_reading_note), {number_text(in_.tolerance_mm), in_.plan.file}));
        const auto write_row = [&](const finding_row& f) {
            const auto [s, row] = out.next_row();
            for (std::size_t k = 0; k < columns.size(); ++k)
                columns[k].write(s, row, static_cast<lxw_col_t>(k), f);
        };
        for (const plan_finding& f : check_.findings) {
            const planned_spot* planned = f.planned ? &in_.plan.spots[*f.planned] : nullptr;
            if (f.programmed.empty())
                write_row({f, planned, nullptr});
            for (const std::size_t at : f.programmed)
                write_row({f, planned, &in_.spots[at]});
        }
        out.finish();
    }

    void summary()
    {
        std::vector<int> headers{t_robot};
        std::vector<double> widths{24};
        for (int k = 0; k < 8; ++k) {
            headers.push_back(t_tally + k);
            widths.push_back(13);
        }
        continued_writer out = table(summary_table, t_sheet_summary, 1, headers, widths, 8);
        const auto tally_row = [&](const std::optional<std::string>& robot, const plan_tally& t, lxw_format* format) {
            const auto [s, row] = out.next_row();
            book_.write_text(s, row, 0, robot.value_or(language::no_text), format);
            lxw_col_t c = 1;
            for (const std::size_t n :
                 {t.planned, t.programmed, t.matched, t.missing, t.welded_twice, t.moved, t.other_robot, t.extra})
                book_.write_number(s, row, c++, static_cast<double>(n), format);
        };
        for (const robot_tally& r : check_.robots)
            tally_row(r.robot, r.counts, nullptr);
        tally_row(text_(t_whole_line), check_.total, total_);
        if (!notes_.empty()) {
            out.next_row();
            const auto [s, row] = out.next_row();
            book_.write_text(s, row, 0, text_(t_notes));
        }
        for (const std::string& line : notes_) {
            const auto [s, row] = out.next_row();
            book_.write_text(s, row, 0, line);
        }
        out.finish();
    }

    void bad_rows()
    {
        continued_writer out =
            table(bad_rows_table, t_sheet_bad_rows, 1, {t_plan_file, t_row, t_problem}, {40, 8, 80}, 2);
        for (const bad_plan_row& b : in_.plan.bad_rows) {
            const auto [s, row] = out.next_row();
            book_.write_text(s, row, 0, in_.plan.file);
            book_.write_number(s, row, 1, b.row);
            book_.write_text(s, row, 2, b.reason);
        }
        out.finish();
    }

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
    // the sheets each table takes, and the summary's lines on those that continue
    std::vector<continued_table> tables_;
    std::vector<std::string> notes_;

    // The sheets of one table, each a table sheet of the frame.
    continued_writer table(table_index index, int name, lxw_row_t header_row, const std::vector<int>& headers,
                           const std::vector<double>& widths, lxw_col_t last_col, const std::string& note = {})
    {
        return continued_writer(
            tables_[index],
            [this, name, header_row, captions = text_(headers), widths, note](const std::string& sheet_name) {
                return book_.add_table_sheet({sheet_name, header_row, captions, widths, header_, note, name});
            },
            [this, header_row, last_col](lxw_worksheet* s, lxw_row_t last) {
                book_.set_printing(
                    s, {.header_first = header_row, .header_last = header_row, .last_row = last, .last_col = last_col});
            });
    }

    const std::string& severity_text(plan_severity severity)
    {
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

    void write_any(lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const std::string& value)
    {
        book_.write_text(s, r, c, value);
    }
    void write_any(lxw_worksheet* s, lxw_row_t r, lxw_col_t c, const std::optional<std::string>& value)
    {
        book_.write_optional(s, r, c, value);
    }
};

} // namespace

ABB_SpotPlan_Excel::ABB_SpotPlan_Excel(input in, std::string excel_file, report_opener open,
                                       std::filesystem::path data_folder, std::size_t sheet_rows)
    : _input(std::move(in))
{
    language texts(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    _check = check_against_plan(_input.plan, _input.spots, _input.robots, _input.match, _input.tolerance_mm);

    report_workbook book(platform::path_from_utf8(excel_file), cell_storage::streamed, data_folder);
    writer w(book, texts, _input, _check, sheet_rows);
    w.findings();
    w.summary();
    w.bad_rows();
    book.set_properties({"Ruvex weld-spot plan check", "package/spotplan",
                         "package, weld-spot plan, spots, Ruvex, ABB, robots", created_by_comment(false)});
    book.close_and_open(open);
}

} // namespace ruvex

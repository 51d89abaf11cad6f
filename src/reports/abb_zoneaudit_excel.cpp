#include "reports/abb_zoneaudit_excel.h"

#include "lang/language.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"

#include <map>

namespace ruvex {

namespace {

// Text indexes of this report.
constexpr int t_sheet_findings = 72, t_sheet_zones = 73, t_sheet_order = 74;
constexpr int t_head_findings = 75; // 75 to 88: severity ... explanation
constexpr int t_severity_error = 89, t_severity_warning = 90;
constexpr int t_kind_first = 91;        // 91 to 95 in the order of audit_kind
constexpr int t_explanation_first = 96; // 96 to 100 in the order of audit_kind
constexpr int t_reading_note = 101;
constexpr int t_head_zones = 102; // 102 to 106
constexpr int t_head_order = 107; // 107 to 109, then robot to line (78 to 82), held since

constexpr lxw_col_t findings_columns = 14;

// The template with %1 to %9 replaced by the arguments.
std::string fill_in(const std::string& pattern, const std::vector<std::string>& arguments)
{
    std::string result;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
            if (n < arguments.size()) {
                result += arguments[n];
                ++i;
                continue;
            }
        }
        result += c;
    }
    return result;
}

std::string robot_text(const optional_text& robot)
{
    return robot.value_or(language::no_text);
}

std::string robots_text(const std::vector<optional_text>& robots)
{
    std::string t;
    for (const optional_text& r : robots)
        t += (t.empty() ? "" : ", ") + robot_text(r);
    return t;
}

std::string cycle_text(const std::vector<int>& zones)
{
    std::string t;
    for (int z : zones)
        t += std::to_string(z) + " \u2192 ";
    return t + std::to_string(zones.front());
}

class writer {
public:
    writer(report_workbook& wb, language& jezyk, const zone_audit& audit) : wb_(wb), lang_(jezyk), audit_(audit)
    {
        header_ = wb_.add_format();
        format_set_bold(header_);
        format_set_bottom(header_, LXW_BORDER_MEDIUM);
        for (auto [format, background, font] :
             {std::tuple{&error_, 0xFFC7CE, 0x9C0006}, std::tuple{&warning_, 0xFFEB9C, 0x9C5700}}) {
            *format = wb_.add_format();
            format_set_bg_color(*format, static_cast<lxw_color_t>(background));
            format_set_font_color(*format, static_cast<lxw_color_t>(font));
            format_set_bold(*format);
        }
        // explanations wrap inside their column, so a printed page shows them whole
        explanation_ = wb_.add_format();
        format_set_text_wrap(explanation_);
    }

    void findings()
    {
        std::vector<int> headers;
        for (int k = 0; k < static_cast<int>(findings_columns); ++k)
            headers.push_back(t_head_findings + k);
        lxw_worksheet* s =
            table_sheet(t_sheet_findings, 2, headers, {11, 30, 14, 16, 34, 14, 16, 7, 16, 34, 14, 16, 7, 80});
        wb_.write_text(s, 1, 0, text(t_reading_note));
        lxw_row_t row = 3;
        for (const audit_finding& f : audit_.findings) {
            if (f.kind != audit_kind::opposite_order) {
                finding_row(s, row++, f, f.place, std::nullopt, explanation(f));
                continue;
            }
            for (std::size_t i = 0; i < f.cycle.size(); ++i) {
                const order_step& step = f.cycle[i];
                const order_step& following = f.cycle[(i + 1) % f.cycle.size()];
                finding_row(s, row++, f, step.place, following.place,
                            fill_in(text(t_explanation_first),
                                    {robot_text(step.place.robot), std::to_string(step.taken),
                                     std::to_string(step.held), std::to_string(step.held_since),
                                     robot_text(following.place.robot), std::to_string(following.taken)}));
            }
        }
        wb_.set_printing(s,
                         {.header_first = 2, .header_last = 2, .last_row = row - 1, .last_col = findings_columns - 1});
    }

    void zones()
    {
        lxw_worksheet* s = table_sheet(
            t_sheet_zones, 1, {t_head_zones, t_head_zones + 1, t_head_zones + 2, t_head_zones + 3, t_head_zones + 4},
            {8, 60, 60, 14, 14});
        lxw_row_t row = 2;
        for (const zone_summary& z : audit_.zones) {
            wb_.write_number(s, row, 0, z.zone);
            wb_.write_text(s, row, 1, robots_text(z.requesting));
            wb_.write_text(s, row, 2, robots_text(z.clearing));
            wb_.write_number(s, row, 3, static_cast<double>(z.requests));
            wb_.write_number(s, row, 4, static_cast<double>(z.clearances));
            ++row;
        }
        wb_.set_printing(s, {.header_first = 1, .header_last = 1, .last_row = row - 1, .last_col = 4});
    }

    void order()
    {
        lxw_worksheet* s =
            table_sheet(t_sheet_order, 1, {t_head_order, t_head_order + 1, 78, 79, 80, 81, 82, t_head_order + 2},
                        {14, 14, 16, 34, 16, 16, 8, 16});
        lxw_row_t row = 2;
        for (const order_step& step : audit_.order) {
            wb_.write_number(s, row, 0, step.held);
            wb_.write_number(s, row, 1, step.taken);
            place(s, row, 2, step.place);
            wb_.write_number(s, row, 7, step.held_since);
            ++row;
        }
        wb_.set_printing(s, {.header_first = 1, .header_last = 1, .last_row = row - 1, .last_col = 7});
    }

private:
    report_workbook& wb_;
    language& lang_;
    const zone_audit& audit_;
    // Each text looked up once: a lookup walks the language file's entries.
    std::map<int, std::string> texts_;
    lxw_format* header_ = nullptr;
    lxw_format* error_ = nullptr;
    lxw_format* warning_ = nullptr;
    lxw_format* explanation_ = nullptr;

    const std::string& text(int index)
    {
        auto it = texts_.find(index);
        if (it == texts_.end())
            it = texts_.emplace(index, lang_[index]).first;
        return it->second;
    }

    // A sheet with its banner, header row, autofilter and column widths,
    // frozen below the headers.
    lxw_worksheet* table_sheet(int name, lxw_row_t header_row, const std::vector<int>& headers,
                               const std::vector<double>& widths)
    {
        lxw_worksheet* s = wb_.add_sheet(text(name));
        worksheet_freeze_panes(s, header_row + 1, 0);
        wb_.write_banner(s, {0, {{4, banner_last_col}}, header_row + 1, 0});
        const auto last = static_cast<lxw_col_t>(headers.size() - 1);
        for (lxw_col_t k = 0; k <= last; ++k) {
            wb_.write_text(s, header_row, k, text(headers[k]), header_);
            wb_.set_columns(s, k, k, widths[k]);
        }
        wb_.check(worksheet_autofilter(s, header_row, 0, header_row, last), "autofilter");
        return s;
    }

    // robot, backup, module, procedure, line from column `c` on
    void place(lxw_worksheet* s, lxw_row_t row, lxw_col_t c, const audit_place& p)
    {
        wb_.write_optional(s, row, c, p.robot);
        wb_.write_text(s, row, c + 1, p.entry);
        wb_.write_text(s, row, c + 2, p.module);
        wb_.write_text(s, row, c + 3, p.procedure);
        wb_.write_number(s, row, c + 4, p.line);
    }

    std::string explanation(const audit_finding& f)
    {
        const std::string& pattern = text(t_explanation_first + static_cast<int>(f.kind));
        const std::string zone = std::to_string(f.zones.front());
        switch (f.kind) {
        case audit_kind::requested_while_held:
            return fill_in(pattern, {robot_text(f.place.robot), zone, std::to_string(f.since_line)});
        case audit_kind::held_at_end:
        case audit_kind::cleared_without_request: return fill_in(pattern, {zone, f.place.procedure});
        case audit_kind::one_robot_only: return fill_in(pattern, {zone, robot_text(f.place.robot)});
        case audit_kind::opposite_order: break;
        }
        return pattern;
    }

    void finding_row(lxw_worksheet* s, lxw_row_t row, const audit_finding& f, const audit_place& where,
                     const std::optional<audit_place>& second, const std::string& explanation)
    {
        const bool fail = severity_of(f.kind) == audit_severity::error;
        wb_.write_text(s, row, 0, text(fail ? t_severity_error : t_severity_warning), fail ? error_ : warning_);
        wb_.write_text(s, row, 1, text(t_kind_first + static_cast<int>(f.kind)));
        if (f.zones.size() == 1)
            wb_.write_number(s, row, 2, f.zones.front());
        else
            wb_.write_text(s, row, 2, cycle_text(f.zones));
        place(s, row, 3, where);
        if (second)
            place(s, row, 8, *second);
        wb_.write_text(s, row, 13, explanation, explanation_);
    }
};

} // namespace

ABB_ZoneAudit_Excel::ABB_ZoneAudit_Excel(std::vector<audit_backup> backupy, std::string plik_excela,
                                         report_opener open_workbook, std::filesystem::path data_folder)
    : _plik_excela(std::move(plik_excela))
{
    language jezyk(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    _audit = audit_zones(backupy);

    report_workbook workbook(platform::path_from_utf8(_plik_excela), cell_storage::in_memory, data_folder);
    writer w(workbook, jezyk, _audit);
    w.findings();
    w.zones();
    w.order();
    workbook.set_properties({"Ruvex zone audit", "package/zoneaudit",
                             "package, zone audit, anticollision, Ruvex, ABB, robots", created_by_comment(false)});
    workbook.close_and_open(open_workbook);
}

std::vector<audit_backup> audit_backups_of(const ABB_backups& scan, const std::vector<rekord_backupu>& selected,
                                           std::vector<std::string>* passed_over, const backup_progress& progress)
{
    std::vector<audit_backup> backupy;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const rekord_backupu& entry = selected[i];
        progress.next(i, selected.size(), entry.entry_name);
        auto collected = scan.collisions_of_selected_robots({entry});
        backupy.push_back({entry.entry_name, std::move(collected.records)});
        if (passed_over)
            passed_over->insert(passed_over->end(), collected.passed_over_modules.begin(),
                                collected.passed_over_modules.end());
    }
    return backupy;
}

std::string audit_summary(const zone_audit& audit)
{
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return count(audit.count(audit_severity::error), "error", "errors") + ", " +
           count(audit.count(audit_severity::warning), "warning", "warnings");
}

} // namespace ruvex

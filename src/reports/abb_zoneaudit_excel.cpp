#include "reports/abb_zoneaudit_excel.h"

#include "lang/language.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"

#include <map>

namespace ruvex {

namespace {

// Texts of the language table.
enum tekst : int {
    sheet_findings = 72,
    sheet_zones = 73,
    sheet_order = 74,
    head_findings = 75, // 75 to 88: severity ... explanation
    severity_error = 89,
    severity_warning = 90,
    kind_first = 91,        // 91 to 95 in the order of audit_kind
    explanation_first = 96, // 96 to 100 in the order of audit_kind
    reading_note = 101,
    head_zones = 102, // 102 to 106
    head_order = 107, // 107 to 109, then robot to line (78 to 82), held since
};

constexpr lxw_col_t findings_columns = 14;

// The template with %1 to %9 replaced by the arguments.
std::string fill_in(const std::string& szablon, const std::vector<std::string>& argumenty)
{
    std::string wynik;
    for (std::size_t i = 0; i < szablon.size(); ++i) {
        const char c = szablon[i];
        if (c == '%' && i + 1 < szablon.size() && szablon[i + 1] >= '1' && szablon[i + 1] <= '9') {
            const auto n = static_cast<std::size_t>(szablon[i + 1] - '1');
            if (n < argumenty.size()) {
                wynik += argumenty[n];
                ++i;
                continue;
            }
        }
        wynik += c;
    }
    return wynik;
}

std::string robot_text(const tekst_opcjonalny& robot)
{
    return robot.value_or(language::brak_tekstu);
}

std::string robots_text(const std::vector<tekst_opcjonalny>& roboty)
{
    std::string t;
    for (const tekst_opcjonalny& r : roboty)
        t += (t.empty() ? "" : ", ") + robot_text(r);
    return t;
}

std::string cycle_text(const std::vector<int>& strefy)
{
    std::string t;
    for (int z : strefy)
        t += std::to_string(z) + " \u2192 ";
    return t + std::to_string(strefy.front());
}

class writer {
public:
    writer(report_workbook& wb, language& jezyk, const zone_audit& audyt) : wb_(wb), jezyk_(jezyk), audyt_(audyt)
    {
        naglowek_ = wb_.add_format();
        format_set_bold(naglowek_);
        format_set_bottom(naglowek_, LXW_BORDER_MEDIUM);
        for (auto [format, tlo, czcionka] :
             {std::tuple{&blad_, 0xFFC7CE, 0x9C0006}, std::tuple{&ostrzezenie_, 0xFFEB9C, 0x9C5700}}) {
            *format = wb_.add_format();
            format_set_bg_color(*format, static_cast<lxw_color_t>(tlo));
            format_set_font_color(*format, static_cast<lxw_color_t>(czcionka));
            format_set_bold(*format);
        }
        // explanations wrap inside their column, so a printed page shows them whole
        wyjasnienie_ = wb_.add_format();
        format_set_text_wrap(wyjasnienie_);
    }

    void findings()
    {
        std::vector<int> naglowki;
        for (int k = 0; k < static_cast<int>(findings_columns); ++k)
            naglowki.push_back(head_findings + k);
        lxw_worksheet* s =
            table_sheet(sheet_findings, 2, naglowki, {11, 30, 14, 16, 34, 14, 16, 7, 16, 34, 14, 16, 7, 80});
        wb_.write_text(s, 1, 0, text(reading_note));
        lxw_row_t wiersz = 3;
        for (const audit_finding& f : audyt_.findings) {
            if (f.kind != audit_kind::opposite_order) {
                finding_row(s, wiersz++, f, f.place, std::nullopt, explanation(f));
                continue;
            }
            for (std::size_t i = 0; i < f.cycle.size(); ++i) {
                const order_step& krok = f.cycle[i];
                const order_step& nastepny = f.cycle[(i + 1) % f.cycle.size()];
                finding_row(s, wiersz++, f, krok.place, nastepny.place,
                            fill_in(text(explanation_first),
                                    {robot_text(krok.place.robot), std::to_string(krok.taken),
                                     std::to_string(krok.held), std::to_string(krok.held_since),
                                     robot_text(nastepny.place.robot), std::to_string(nastepny.taken)}));
            }
        }
        wb_.set_printing(
            s, {.header_first = 2, .header_last = 2, .last_row = wiersz - 1, .last_col = findings_columns - 1});
    }

    void zones()
    {
        lxw_worksheet* s =
            table_sheet(sheet_zones, 1, {head_zones, head_zones + 1, head_zones + 2, head_zones + 3, head_zones + 4},
                        {8, 60, 60, 14, 14});
        lxw_row_t wiersz = 2;
        for (const zone_summary& z : audyt_.zones) {
            wb_.write_number(s, wiersz, 0, z.strefa);
            wb_.write_text(s, wiersz, 1, robots_text(z.requesting));
            wb_.write_text(s, wiersz, 2, robots_text(z.clearing));
            wb_.write_number(s, wiersz, 3, static_cast<double>(z.requests));
            wb_.write_number(s, wiersz, 4, static_cast<double>(z.clearances));
            ++wiersz;
        }
        wb_.set_printing(s, {.header_first = 1, .header_last = 1, .last_row = wiersz - 1, .last_col = 4});
    }

    void order()
    {
        lxw_worksheet* s = table_sheet(sheet_order, 1, {head_order, head_order + 1, 78, 79, 80, 81, 82, head_order + 2},
                                       {14, 14, 16, 34, 16, 16, 8, 16});
        lxw_row_t wiersz = 2;
        for (const order_step& krok : audyt_.order) {
            wb_.write_number(s, wiersz, 0, krok.held);
            wb_.write_number(s, wiersz, 1, krok.taken);
            place(s, wiersz, 2, krok.place);
            wb_.write_number(s, wiersz, 7, krok.held_since);
            ++wiersz;
        }
        wb_.set_printing(s, {.header_first = 1, .header_last = 1, .last_row = wiersz - 1, .last_col = 7});
    }

private:
    report_workbook& wb_;
    language& jezyk_;
    const zone_audit& audyt_;
    // Each text looked up once: a lookup walks the language file's entries.
    std::map<int, std::string> texts_;
    lxw_format* naglowek_ = nullptr;
    lxw_format* blad_ = nullptr;
    lxw_format* ostrzezenie_ = nullptr;
    lxw_format* wyjasnienie_ = nullptr;

    const std::string& text(int index)
    {
        auto it = texts_.find(index);
        if (it == texts_.end())
            it = texts_.emplace(index, jezyk_[index]).first;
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
            wb_.write_text(s, header_row, k, text(headers[k]), naglowek_);
            wb_.set_columns(s, k, k, widths[k]);
        }
        wb_.check(worksheet_autofilter(s, header_row, 0, header_row, last), "autofilter");
        return s;
    }

    // robot, backup, module, procedure, line from column `c` on
    void place(lxw_worksheet* s, lxw_row_t wiersz, lxw_col_t c, const audit_place& p)
    {
        wb_.write_optional(s, wiersz, c, p.robot);
        wb_.write_text(s, wiersz, c + 1, p.wpis);
        wb_.write_text(s, wiersz, c + 2, p.modul);
        wb_.write_text(s, wiersz, c + 3, p.procedura);
        wb_.write_number(s, wiersz, c + 4, p.linia);
    }

    std::string explanation(const audit_finding& f)
    {
        const std::string& szablon = text(explanation_first + static_cast<int>(f.kind));
        const std::string strefa = std::to_string(f.strefy.front());
        switch (f.kind) {
        case audit_kind::requested_while_held:
            return fill_in(szablon, {robot_text(f.place.robot), strefa, std::to_string(f.since_line)});
        case audit_kind::held_at_end:
        case audit_kind::cleared_without_request: return fill_in(szablon, {strefa, f.place.procedura});
        case audit_kind::one_robot_only: return fill_in(szablon, {strefa, robot_text(f.place.robot)});
        case audit_kind::opposite_order: break;
        }
        return szablon;
    }

    void finding_row(lxw_worksheet* s, lxw_row_t wiersz, const audit_finding& f, const audit_place& miejsce,
                     const std::optional<audit_place>& drugie, const std::string& wyjasnienie)
    {
        const bool blad = severity_of(f.kind) == audit_severity::error;
        wb_.write_text(s, wiersz, 0, text(blad ? severity_error : severity_warning), blad ? blad_ : ostrzezenie_);
        wb_.write_text(s, wiersz, 1, text(kind_first + static_cast<int>(f.kind)));
        if (f.strefy.size() == 1)
            wb_.write_number(s, wiersz, 2, f.strefy.front());
        else
            wb_.write_text(s, wiersz, 2, cycle_text(f.strefy));
        place(s, wiersz, 3, miejsce);
        if (drugie)
            place(s, wiersz, 8, *drugie);
        wb_.write_text(s, wiersz, 13, wyjasnienie, wyjasnienie_);
    }
};

} // namespace

ABB_ZoneAudit_Excel::ABB_ZoneAudit_Excel(std::vector<audit_backup> backupy, std::string plik_excela,
                                         report_opener otworz, std::filesystem::path folder_danych)
    : _plik_excela(std::move(plik_excela))
{
    language jezyk(platform::path_to_utf8(data_file(folder_danych, "language.xml")));
    _audyt = audit_zones(backupy);

    report_workbook skoroszyt(platform::path_from_utf8(_plik_excela), cell_storage::in_memory, folder_danych);
    writer w(skoroszyt, jezyk, _audyt);
    w.findings();
    w.zones();
    w.order();
    skoroszyt.set_properties({"Ruvex zone audit", "package/zoneaudit",
                              "package, zone audit, anticollision, Ruvex, ABB, robots", created_by_comment(false)});
    skoroszyt.close_and_open(otworz);
}

std::vector<audit_backup> audit_backups_of(const ABB_backups& skan, const std::vector<rekord_backupu>& wybrane,
                                           std::vector<std::string>* pominiete, const backup_progress& progress)
{
    std::vector<audit_backup> backupy;
    for (std::size_t i = 0; i < wybrane.size(); ++i) {
        const rekord_backupu& wpis = wybrane[i];
        progress.next(i, wybrane.size(), wpis.nazwa_wpisu);
        auto zebrane = skan.antykolizje_dla_wybranych_robotow({wpis});
        backupy.push_back({wpis.nazwa_wpisu, std::move(zebrane.rekordy)});
        if (pominiete)
            pominiete->insert(pominiete->end(), zebrane.pominiete_moduly.begin(), zebrane.pominiete_moduly.end());
    }
    return backupy;
}

std::string audit_summary(const zone_audit& audyt)
{
    auto ile = [](std::size_t n, const char* jedno, const char* wiele) {
        return std::to_string(n) + " " + (n == 1 ? jedno : wiele);
    };
    return ile(audyt.count(audit_severity::error), "error", "errors") + ", " +
           ile(audyt.count(audit_severity::warning), "warning", "warnings");
}

} // namespace ruvex

/*
 * Audits how robot programs request and clear zones and writes the outcome into a streamed
 * workbook; it also reads the backups for the audit and sums the outcome up in one line.
 * audit_backups_of turns selected backups into the programs that the constructor takes, and the
 * constructor audits them and lets one writer produce the findings, the zones and the order of
 * taking. Each table runs its rows twice, to measure and then to write, with table() in between.
 * The flat option runs through the whole writer: it picks the wording, empties the call paths and
 * drops the column of entry routines.
 */
#include "reports/abb_zoneaudit_excel.h"

#include "backup/abb_backup.h"
#include "backup/in_order.h"
#include "backup/rapid_program.h"
#include "lang/language.h"
#include "platform/platform.h"
#include "reports/report_workbook.h"
#include "text/text.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace ruvex {

namespace {

// Text indexes of this report.
constexpr int t_sheet_findings = 72;
constexpr int t_sheet_zones = 73;
constexpr int t_sheet_order = 74;
constexpr int t_head_findings = 75; // 75 to 88: severity ... explanation
constexpr int t_severity_error = 89;
constexpr int t_severity_warning = 90;
constexpr int t_kind_first = 91; // 91 to 95 in the order of audit_kind
// two backups of one robot name: the kind and its explanation
constexpr int t_kind_same_robot = 172, t_explanation_same_robot = 173;
constexpr int t_explanation_first = 96; // 96 to 100 in the order of audit_kind
constexpr int t_reading_note = 101;
constexpr int t_head_zones = 102; // 102 to 106
constexpr int t_head_order = 107; // 107 to 109, then robot to line (78 to 82), held since
constexpr int t_head_call_path = 330;
constexpr int t_head_its_call_path = 331;
constexpr int t_head_entry_routines = 332;
constexpr int t_head_steps = 333;
constexpr int t_severity_note = 334;
constexpr int t_kind_more = 335; // 335 to 338: the kinds after one_robot_only, in order
constexpr int t_followed_held_at_end = 339;
constexpr int t_followed_cleared = 340;
constexpr int t_followed_requested = 341;
constexpr int t_followed_requested_in_loop = 342;
constexpr int t_followed_one_branch = 343;
constexpr int t_followed_unresolved = 344;
constexpr int t_followed_recursion = 345;
constexpr int t_followed_too_deep = 346;
constexpr int t_not_reached = 347;
constexpr int t_followed_reading_note = 348;
constexpr int t_no_entry_routine = 349;
constexpr int t_followed_held_unless_skipped = 410;
constexpr int t_followed_held_when_skipped = 411;

constexpr int t_no_order = 224;
constexpr int t_step_shared = 231;
constexpr int t_continued_on = 311;
// the findings' column where the explanations wrap
constexpr double explanation_width = 60;
// Severity to explanation take columns 0 to 13 and the two call paths 14 and 15; findings() passes
// this number less one as the last column.
constexpr lxw_col_t findings_columns = 16;
// the tables in the order of their sheets
enum table_index { findings_table, zones_table, order_table };

// The kinds of the flat reading have their texts in one run, the later ones in another.
int kind_text(audit_kind kind)
{
    // With one_robot_only as the fifth kind, values 0 to 4 give texts 91 to 95, and value 5 gives
    // 335 + 5 - 5 = 335. A kind put in before one_robot_only would shift both runs.
    const int k = static_cast<int>(kind);
    const int flat_kinds = static_cast<int>(audit_kind::one_robot_only) + 1;
    return k < flat_kinds ? t_kind_first + k : t_kind_more + k - flat_kinds;
}

std::string lines_text(const std::vector<int>& lines)
{
    std::string t;
    for (int line : lines)
        t += (t.empty() ? "" : ", ") + std::to_string(line);
    return t;
}

// The routine a place was followed from.
const std::string& started_from(const audit_place& p)
{
    // The first call in the list is the outermost one. Without calls the place lies in the
    // starting routine itself.
    return p.calls.empty() ? p.procedure : p.calls.front().routine;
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

// Repeats the first zone at the end to close the circle: zones 3 and 5 give "3 → 5 → 3". The list
// must not be empty, because front() is read; finding_row calls this for two zones or more.
std::string cycle_text(const std::vector<int>& zones)
{
    std::string t;
    for (int z : zones)
        t += std::to_string(z) + " \u2192 ";
    return t + std::to_string(zones.front());
}

// Holds references to the workbook, the language, the audit and the options, so all four have to
// outlive it. The constructor fixes formats and row counts; after that each public table method
// can run its two passes.
class writer {
public:
    writer(report_workbook& wb, language& jezyk, const zone_audit& audit, const audit_options& options,
           std::size_t sheet_rows)
        : wb_(wb), lang_(jezyk), audit_(audit), options_(options)
    {
        // every table's rows known before the first sheet, whose note names those that continue
        std::size_t findings = audit_.repeated_robots.size();
        // Has to agree with finding_rows: a cycle takes one row for each of its steps, other
        // findings one row, and each repeated robot name one more. A cycle of two steps, one other
        // finding and one repeated name make 2 + 1 + 1 = 4 rows.
        for (const audit_finding& f : audit_.findings)
            findings += f.kind == audit_kind::opposite_order ? f.cycle.size() : 1;
        // Stands in the order of table_index. The order table counts at least one row, because an
        // empty relation still gets a sentence in order_rows.
        tables_ = {{text(t_sheet_findings), findings, 3, sheet_rows},
                   {text(t_sheet_zones), audit_.zones.size(), 2, sheet_rows},
                   {text(t_sheet_order), std::max<std::size_t>(audit_.order.size(), 1), 2, sheet_rows}};
        // Each sentence gets a space in front and a full stop behind, so that the lot can be
        // appended to the reading note as it is. With no continued table the text stays empty.
        for (const std::string& line : continuation_notes(tables_, text(t_continued_on)))
            continued_ += " " + line + ".";
        header_ = wb_.add_format();
        format_set_bold(header_);
        format_set_bottom(header_, LXW_BORDER_MEDIUM);
        format_set_text_wrap(header_);
        format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
        for (auto [format, background, font] :
             {std::tuple{&error_, 0xFFC7CE, 0x9C0006}, std::tuple{&warning_, 0xFFEB9C, 0x9C5700},
              std::tuple{&note_, 0xDDEBF7, 0x1F4E78}}) {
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
        // The first 14 headers are one run of texts, 75 to 88; the two call path headers lie
        // elsewhere in the language file and are added by hand.
        for (int k = 0; k < 14; ++k)
            headers.push_back(t_head_findings + k);
        headers.push_back(t_head_call_path);
        headers.push_back(t_head_its_call_path);
        const std::string note =
            (options_.flat ? text(t_reading_note) : fill_in(text(t_followed_reading_note), {options_.entry_routine})) +
            continued_;
        // severity ... explanation, the two call paths; the line numbers keep their widths
        fitted_table t(
            wb_, {{6}, {6}, {6}, {6}, {6}, {6}, {6}, {7}, {6}, {6}, {6}, {6}, {7}, {6, explanation_width}, {6}, {6}},
            explanation_);
        finding_rows(t);
        // the first column on every page of a sheet printed more than one page across
        table(t, findings_table, t_sheet_findings, 2, headers, findings_columns - 1, note);
        finding_rows(t);
        t.finish();
    }

    // Runs once for measuring and once for writing, and has to give the same rows both times, as
    // many as the constructor counted.
    void finding_rows(fitted_table& t)
    {
        for (const audit_finding& f : audit_.findings) {
            // Every kind but opposite_order is told at a single place and needs no second one, so
            // columns 8 to 12 and the second call path stay empty.
            if (f.kind != audit_kind::opposite_order) {
                const audit_place at = audit_.place(f.place);
                finding_row(t, f, at, std::nullopt, explanation(f, at));
                continue;
            }
            // Each step gets a row that names its own place and that of the following step. The
            // remainder leads the last step back to the first: in a cycle of three, step 2 is
            // followed by (2 + 1) % 3 = 0.
            for (std::size_t i = 0; i < f.cycle.size(); ++i) {
                const order_step& step = f.cycle[i];
                const audit_place at = audit_.place(step.place);
                const audit_place next = audit_.place(f.cycle[(i + 1) % f.cycle.size()].place);
                std::string explanation =
                    fill_in(text(t_explanation_first),
                            {robot_text(at.robot), std::to_string(step.taken), std::to_string(step.held),
                             std::to_string(step.held_since.line), robot_text(next.robot),
                             std::to_string(f.cycle[(i + 1) % f.cycle.size()].taken)});
                // a step many robots share names one of them; how many there are, and
                // where all of them stand
                const step_sharing& shared = sharing()[{step.held, step.taken}];
                // With a single robot the explanation has already named it, so the sentence on
                // sharing is left out.
                if (shared.robots.size() > 1)
                    explanation +=
                        " " + fill_in(text(t_step_shared),
                                      {std::to_string(shared.robots.size()), std::to_string(shared.backups.size()),
                                       std::to_string(step.taken), std::to_string(step.held)});
                finding_row(t, f, at, next, explanation);
            }
        }
        // The rows below tell of a robot name and not of an instruction, so the source left by the
        // last finding is cleared.
        wb_.set_source({});
        // Column 4 names the second backup with the name and the explanation lists all of them.
        // Reading entries[1] requires that each repeated robot comes with at least two entries.
        for (const repeated_robot& r : audit_.repeated_robots) {
            std::string entries;
            for (const std::string& e : r.entries)
                entries += (entries.empty() ? "" : ", ") + e;
            t.next_row();
            t.text(0, text(t_severity_warning), warning_);
            t.text(1, text(t_kind_same_robot));
            t.text(3, r.robot);
            t.text(4, r.entries[1]);
            t.text(13, fill_in(text(t_explanation_same_robot), {entries, r.robot}), explanation_);
        }
    }

    void zones()
    {
        std::vector<int> headers{t_head_zones, t_head_zones + 1, t_head_zones + 2, t_head_zones + 3, t_head_zones + 4};
        std::vector<column_bounds> bounds{{8}, {6, 60}, {6, 60}, {14}, {14}};
        // zone_rows tests the same option before it fills column 5; the two tests have to agree,
        // or the column would lack its header or its content.
        if (!options_.flat) {
            headers.push_back(t_head_entry_routines);
            bounds.push_back({6, 60});
        }
        fitted_table t(wb_, bounds, explanation_);
        zone_rows(t);
        // The last column follows from the headers: 4 in the flat reading, 5 with the entry
        // routines.
        table(t, zones_table, t_sheet_zones, 1, headers, static_cast<lxw_col_t>(headers.size() - 1));
        zone_rows(t);
        t.finish();
    }

    void zone_rows(fitted_table& t)
    {
        // the entry routine of each robot, by name as the zones name them
        std::map<optional_text, std::string> entries;
        for (const audit_robot& r : audit_.robots) {
            // Backups with the same robot name share one entry, and so do robots without a name,
            // since the missing name is a key like any other.
            std::string& e = entries[r.robot];
            // A robot in which no entry routine was found gets a sentence naming the routine that
            // was looked for, so its place in the cell is not blank.
            const std::string routine =
                r.entry_routine.empty() ? fill_in(text(t_no_entry_routine), {options_.entry_routine}) : r.entry_routine;
            if (e.find(routine) == std::string::npos)
                e += (e.empty() ? "" : ", ") + routine;
        }
        for (const zone_summary& z : audit_.zones) {
            t.next_row();
            t.number(0, z.zone);
            t.text(1, robots_text(z.requesting));
            t.text(2, robots_text(z.clearing));
            t.number(3, static_cast<double>(z.requests));
            t.number(4, static_cast<double>(z.clearances));
            if (!options_.flat) {
                std::string named_entries;
                // Requesting robots come first and clearing ones after them, and `shown` lets each
                // name through once: requesting R1 and R2 with clearing R2 and R3 gives R1, R2,
                // R3. A semicolon parts the robots, because a comma already parts the routines of
                // one robot.
                std::vector<optional_text> named = z.requesting;
                named.insert(named.end(), z.clearing.begin(), z.clearing.end());
                std::set<optional_text> shown;
                for (const optional_text& r : named)
                    if (shown.insert(r).second)
                        named_entries += (named_entries.empty() ? "" : "; ") + robot_text(r) + ": " + entries[r];
                t.text(5, named_entries);
            }
        }
    }

    void order()
    {
        // grouped by the pair of zones, so that every robot taking B while
        // holding A stands together; within a pair in the order found
        std::vector<const order_entry*> entries;
        // Collects pointers, so the entries themselves are neither copied nor moved, and the audit
        // keeps them in the order found.
        for (const order_entry& entry : audit_.order)
            entries.push_back(&entry);
        // The zone held decides first and the zone taken second, so held 1, taken 3 comes before
        // held 2, taken 1. The sort has to be a stable one for equal pairs to keep the order
        // found.
        std::stable_sort(entries.begin(), entries.end(), [](const order_entry* a, const order_entry* b) {
            return std::pair(a->first.held, a->first.taken) < std::pair(b->first.held, b->first.taken);
        });
        fitted_table t(wb_, {{14}, {14}, {6}, {6}, {6}, {6}, {8}, {16}, {10}, {6}}, explanation_);
        order_rows(t, entries);
        // 78 to 82 are the headers of the five columns that place() fills from column 2 on; the
        // list has to match the column numbers in order_rows.
        table(t, order_table, t_sheet_order, 1,
              {t_head_order, t_head_order + 1, 78, 79, 80, 81, 82, t_head_order + 2, t_head_steps, t_head_call_path},
              9);
        order_rows(t, entries);
        t.finish();
    }

    void order_rows(fitted_table& t, const std::vector<const order_entry*>& entries)
    {
        // This is the one row the constructor counts for an empty relation. The measuring pass
        // steps over the row without giving its text to `t`, so the sentence does not widen the
        // first column.
        if (audit_.order.empty()) {
            // the sentence runs across the empty columns beside it
            t.next_row();
            if (!t.measuring())
                wb_.write_text(t.sheet(), t.row(), 0, text(t_no_order));
        }
        for (const order_entry* each : entries) {
            const order_entry& entry = *each;
            const order_step& step = entry.first;
            const audit_place at = audit_.place(step.place);
            // Names the instruction this row comes from before any of its cells is written, for a
            // cell that cannot hold its text.
            wb_.set_source({at.entry, at.member, at.line});
            t.next_row();
            t.number(0, step.held);
            t.number(1, step.taken);
            place(t, 2, at);
            t.number(7, step.held_since.line);
            // The row shows the first step of the entry; this number tells how many steps the
            // entry stands for.
            t.number(8, static_cast<double>(entry.steps));
            t.text(9, path_text(at));
        }
        // Otherwise the last instruction would still count as the source of whatever is written
        // next.
        wb_.set_source({});
    }

private:
    report_workbook& wb_;
    language& lang_;
    const zone_audit& audit_;
    const audit_options& options_;
    // Each text looked up once: a lookup walks the language file's entries.
    std::map<int, std::string> texts_;
    lxw_format* header_ = nullptr;
    lxw_format* error_ = nullptr;
    lxw_format* warning_ = nullptr;
    lxw_format* note_ = nullptr;
    lxw_format* explanation_ = nullptr;
    // the sheets each table takes, and what the findings' note says of those that continue
    std::vector<continued_table> tables_;
    std::string continued_;

    // The robots and backups that take a zone while holding another, by the
    // pair (held, taken) of a cycle's step; gathered once, when a cycle first
    // asks. Only the cycles' pairs: the order relation may have millions.
    struct step_sharing {
        // Sets, so a robot that takes the pair at several places counts once. Robots without a
        // name fall together under the one placeholder text.
        std::set<std::string> robots, backups;
    };
    // The optional tells "not gathered yet" from "gathered, and no cycles found", which an empty
    // map could not.
    std::optional<std::map<std::pair<int, int>, step_sharing>> sharing_;
    std::map<std::pair<int, int>, step_sharing>& sharing()
    {
        // First enters the pair of every cycle step with empty sets, then goes through the order
        // relation once. As finding_rows asks for pairs of cycle steps, its lookup meets an entry
        // made here.
        if (!sharing_) {
            sharing_.emplace();
            for (const audit_finding& f : audit_.findings)
                for (const order_step& step : f.cycle)
                    sharing_->try_emplace({step.held, step.taken});
            for (const order_entry& entry : audit_.order) {
                // Uses find and not the index operator, which would add an entry for every pair
                // outside the cycles.
                const auto it = sharing_->find({entry.first.held, entry.first.taken});
                if (it == sharing_->end())
                    continue;
                // The place is worked out after the pair has proved to belong to a cycle, which
                // spares that work for the rest of the relation.
                const audit_place at = audit_.place(entry.first.place);
                it->second.robots.insert(robot_text(at.robot));
                it->second.backups.insert(at.entry);
            }
        }
        return *sharing_;
    }

    // The reference stays valid while more texts are looked up, because a std::map does not move
    // its entries on insertion. Callers rely on this when they hold one text and ask for another.
    const std::string& text(int index)
    {
        auto it = texts_.find(index);
        if (it == texts_.end())
            it = texts_.emplace(index, lang_[index]).first;
        return it->second;
    }

    // Ends the measuring of `t`: the sheets of its table, each with its
    // banner, header row, autofilter and the column widths its texts need,
    // frozen below the headers, and the note row between banner and headers
    // where given; printed with the first column on every page. Rows are
    // written top to bottom, as the streamed workbook needs.
    void table(fitted_table& t, table_index index, int name, lxw_row_t header_row, const std::vector<int>& headers,
               lxw_col_t last_col, const std::string& note = {})
    {
        std::vector<std::string> captions;
        for (int h : headers)
            captions.push_back(text(h));
        // Ends the measuring pass; rows given to `t` after this call become cells.
        t.write_sheets(tables_[index],
                       {.name = {},
                        .caption_row = header_row,
                        .captions = captions,
                        .caption_format = header_,
                        .note = note,
                        .name_text = name},
                       {.header_first = header_row,
                        .header_last = header_row,
                        .last_row = 0,
                        .last_col = last_col,
                        .repeated_col = 0});
    }

    // robot, backup, module, procedure, line from column `c` on
    static void place(fitted_table& t, lxw_col_t c, const audit_place& p)
    {
        // Takes five columns: from 3 it fills 3 to 7, from 8 it fills 8 to 12, right up to the
        // explanation in 13. A column added here would run into its neighbours in finding_row and
        // order_rows.
        t.optional(c, p.robot);
        t.text(c + 1, p.entry);
        t.text(c + 2, p.module);
        t.text(c + 3, p.procedure);
        t.number(c + 4, p.line);
    }

    // The call path where the audit followed the program; none in the flat reading.
    std::string path_text(const audit_place& p) const { return options_.flat ? "" : call_path_text(p); }

    // Serves the findings told at one place; the steps of a cycle get their explanation in
    // finding_rows. The sentence on unreached code is added to either wording and names the
    // routine from which the place was followed.
    std::string explanation(const audit_finding& f, const audit_place& at)
    {
        std::string t = options_.flat ? flat_explanation(f, at) : followed_explanation(f, at);
        if (f.unreached)
            t += " " + fill_in(text(t_not_reached), {options_.entry_routine, started_from(at)});
        return t;
    }

    std::string flat_explanation(const audit_finding& f, const audit_place& at)
    {
        const std::string& pattern = text(t_explanation_first + static_cast<int>(f.kind));
        // Some findings concern no zone, such as an unresolved call; the text stays empty for
        // them, since front() needs an element.
        const std::string zone = f.zones.empty() ? "" : std::to_string(f.zones.front());
        switch (f.kind) {
        case audit_kind::requested_while_held:
            // This wording needs just the line of the earlier request, so the place is not worked
            // out; without an earlier request the line reads 0.
            return fill_in(pattern, {robot_text(at.robot), zone, std::to_string(f.since ? f.since->line : 0)});
        case audit_kind::held_at_end:
        case audit_kind::cleared_without_request: return fill_in(pattern, {zone, at.procedure});
        case audit_kind::one_robot_only: return fill_in(pattern, {zone, robot_text(at.robot)});
        // The kinds beyond the flat ones have a single wording, which the other method holds.
        default: return followed_explanation(f, at);
        }
    }

    std::string followed_explanation(const audit_finding& f, const audit_place& at)
    {
        const std::string zone = f.zones.empty() ? "" : std::to_string(f.zones.front());
        const std::string robot = robot_text(at.robot);
        // Worked out once here, since the text below uses its line, its procedure and its call
        // path.
        const std::optional<audit_place> since =
            f.since ? std::optional<audit_place>(audit_.place(*f.since)) : std::nullopt;
        switch (f.kind) {
        case audit_kind::requested_while_held:
            // A loop line of 0 means that no loop is involved, and the wording with the earlier
            // request applies. Any other value names the loop and leaves the earlier request out.
            if (f.loop_line)
                return fill_in(text(t_followed_requested_in_loop), {robot, zone, std::to_string(f.loop_line)});
            return fill_in(text(t_followed_requested),
                           {robot, zone, std::to_string(since ? since->line : 0), since ? since->procedure : "",
                            since ? call_path_text(*since) : ""});
        case audit_kind::held_at_end: return fill_in(text(t_followed_held_at_end), {zone, started_from(at)});
        case audit_kind::cleared_without_request: return fill_in(text(t_followed_cleared), {zone, started_from(at)});
        case audit_kind::held_on_one_branch:
            // the way round an IF without ELSE has no line of its own: named by its IF (the
            // place) where it is alone on its side, otherwise the other branches show the fault
            if (f.held_when_skipped == false && f.free_after.empty())
                return fill_in(text(t_followed_held_unless_skipped),
                               {zone, lines_text(f.held_after), std::to_string(at.line)});
            if (f.held_when_skipped == true && f.held_after.empty())
                return fill_in(text(t_followed_held_when_skipped),
                               {zone, lines_text(f.free_after), std::to_string(at.line)});
            // Both sides have branches with lines of their own, so both lists are named and the
            // line of the IF is not needed.
            return fill_in(text(t_followed_one_branch), {zone, lines_text(f.held_after), lines_text(f.free_after)});
        case audit_kind::call_unresolved: return fill_in(text(t_followed_unresolved), {f.call});
        case audit_kind::recursion: return fill_in(text(t_followed_recursion), {f.call});
        case audit_kind::calls_too_deep: return fill_in(text(t_followed_too_deep), {f.call});
        case audit_kind::one_robot_only:
            return fill_in(text(t_explanation_first + static_cast<int>(f.kind)), {zone, robot});
        // Its wording needs the following step as well, which this method does not get, so an
        // empty text is returned.
        case audit_kind::opposite_order: break;
        }
        return {};
    }

    // Writes all 16 columns of a finding. `second` is the place of the next step in a cycle and is
    // left out for other kinds.
    void finding_row(fitted_table& t, const audit_finding& f, const audit_place& where,
                     const std::optional<audit_place>& second, const std::string& explanation)
    {
        // a cell that cannot hold its text names the instruction
        wb_.set_source({where.entry, where.member, where.line});
        t.next_row();
        const audit_severity severity = severity_of(f.kind);
        // Text and format are chosen by two separate conditions that have to stay alike, or a row
        // would show the word of one severity in the colours of another.
        t.text(0,
               text(severity == audit_severity::error     ? t_severity_error
                    : severity == audit_severity::warning ? t_severity_warning
                                                          : t_severity_note),
               severity == audit_severity::error     ? error_
               : severity == audit_severity::warning ? warning_
                                                     : note_);
        t.text(1, text(kind_text(f.kind)));
        // A single zone goes in as a number and several as the text of a cycle; a finding without
        // zones leaves the cell empty.
        if (f.zones.size() == 1)
            t.number(2, f.zones.front());
        else if (!f.zones.empty())
            t.text(2, cycle_text(f.zones));
        place(t, 3, where);
        if (second)
            place(t, 8, *second);
        t.text(13, explanation, explanation_);
        t.text(14, path_text(where));
        if (second)
            t.text(15, path_text(*second));
    }
};

} // namespace

// Does all the work at once: audit, tables, closing. `options` is a copy that lives until the end
// of the constructor, which the writer needs, as it keeps a reference to it.
ABB_ZoneAudit_Excel::ABB_ZoneAudit_Excel(std::vector<audit_backup> backupy, std::string plik_excela,
                                         report_opener open_workbook, std::filesystem::path data_folder,
                                         audit_options options, const std::vector<left_out_backup>& left_out,
                                         std::size_t sheet_rows, const backup_progress& progress)
    : _plik_excela(std::move(plik_excela))
{
    language jezyk(platform::path_to_utf8(data_file(data_folder, "language.xml")));
    // Comes before the workbook is created, so an error in the audit leaves no output begun. The
    // writer reads _audit by reference, so it must not change while the tables are written.
    _audit = audit_zones(backupy, options);

    // streamed: the order relation may run to many sheets
    report_workbook workbook(platform::path_from_utf8(_plik_excela), cell_storage::streamed, data_folder);
    writer w(workbook, jezyk, _audit, options, sheet_rows);
    // The calls follow table_index, which makes the sheets come in the order that the tables'
    // entries assume.
    w.findings();
    w.zones();
    w.order();
    // The writer keeps its header format to itself, so the sheet of left-out backups gets a
    // similar one here.
    lxw_format* caption = workbook.add_format();
    format_set_bold(caption);
    format_set_bottom(caption, LXW_BORDER_MEDIUM);
    write_left_out_sheet(workbook, jezyk, left_out, caption);
    workbook.set_properties({"Ruvex zone audit", "package/zoneaudit",
                             "package, zone audit, anticollision, Ruvex, ABB, robots", created_by_comment(false)});
    // Comes last, as nothing can be added to the workbook once it is closed.
    workbook.close_and_open(open_workbook, progress);
}

// Reads each selected backup into its entry name, robot name and program. `passed_over` may be
// null when the caller does not want the modules that were left out; otherwise they are appended
// to what it already holds.
std::vector<audit_backup> audit_backups_of(const ABB_backups& scan, const std::vector<rekord_backupu>& selected,
                                           std::vector<std::string>* passed_over, const backup_progress& progress)
{
    // Carries the names of passed-over modules along with the backup, so the reading step writes
    // to nothing outside its own result.
    struct read_backup {
        audit_backup backup;
        std::vector<std::string> passed_over_modules;
    };
    std::vector<audit_backup> backups;
    // The first function reads one backup and changes no shared state; the second takes the result
    // and is the one that appends to the two lists. Keep additions to shared lists in the second.
    for_each_in_order(
        selected.size(),
        [&](std::size_t i) {
            const rekord_backupu& entry = selected[i];
            return reading_backup(entry.entry_name, [&] {
                // Lives just for this reading; what remains of it is the robot name and the
                // program.
                const ABB_backup backup(entry_path(scan.sciezka_do_folderu, entry.entry_name), entry.container);
                read_backup r;
                r.backup = {entry.entry_name, backup._nazwa_robota, read_rapid_program(backup, r.passed_over_modules)};
                return r;
            });
        },
        [&](std::size_t i, read_backup r) {
            // Each module is noted together with the entry name of its backup, since the module
            // name alone would not tell where it was found.
            if (passed_over)
                for (const std::string& module : r.passed_over_modules)
                    passed_over->push_back(passed_over_module(selected[i].entry_name, module));
            backups.push_back(std::move(r.backup));
        },
        [&](std::size_t i) { progress.next(i, selected.size(), selected[i].entry_name); });
    return backups;
}

// One error and no warnings give "1 error, 0 warnings". Findings with the severity of a note are
// not mentioned.
std::string audit_summary(const zone_audit& audit)
{
    // The singular is used for exactly 1, so zero takes the plural.
    auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return count(audit.count(audit_severity::error), "error", "errors") + ", " +
           count(audit.count(audit_severity::warning), "warning", "warnings");
}

} // namespace ruvex

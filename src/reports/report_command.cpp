/*
 * Turns a report request into one finished workbook and an account of what the caller should show.
 * The functions gather their input from the scan and the chosen entries, build a report object
 * from it, and read passed-over modules, counts or a summary back from that object or from the
 * collected data. The two spot lists share one helper and differ only in where the spot texts go.
 * Errors pass through to the caller, so an outcome comes back only after the report object has
 * been built.
 */
#include "reports/report_command.h"

#include "platform/error.h"
#include "platform/platform.h"
#include "reports/abb_anticollision_excel.h"
#include "reports/abb_changes_excel.h"
#include "reports/abb_robotinfo_excel.h"
#include "reports/abb_spotinfo_excel.h"
#include "reports/abb_spotplan_excel.h"
#include "reports/abb_zoneaudit_excel.h"

#include "backup/member_reader.h"
#include "platform/error.h"
#include "platform/platform.h"

#include <map>
#include <optional>
#include <string>

namespace ruvex {

// The reports that read program modules check the code-page setting first
// (platform::check_ansi_codepage), so a wrong setting is named as such.

report_outcome write_robot_info(const report_request& request)
{
    // The report is a temporary whose construction is its whole effect; it has nothing to tell
    // afterwards, so the outcome stays empty.
    ABB_RobotInfo_Excel(request.path, request.entries, request.open_workbook, request.data, request.progress);
    return {};
}

report_outcome write_collision_zones(const report_request& request)
{
    platform::check_ansi_codepage();
    auto collected = request.scan.collisions_of_selected_robots(request.entries, request.progress);
    std::vector<optional_text> robots;
    for (const rekord_backupu& entry : request.entries)
        robots.push_back(entry.nazwa_robota);
    // The records and sources are moved out here, so of `collected` only the passed-over modules
    // may still be read below.
    ABB_Anticollision_Excel(std::move(collected.records), request.path, std::move(robots), request.open_workbook,
                            std::move(collected.sources), request.data, request.progress);
    report_outcome outcome;
    outcome.passed_over = std::move(collected.passed_over_modules);
    return outcome;
}

namespace {

report_outcome spot_list(const report_request& request, spot_texts texts)
{
    platform::check_ansi_codepage();
    const ABB_SpotInfo_Excel report(request.scan.sciezka_do_folderu, request.path, request.entries,
                                    request.open_workbook, request.data, request.progress, texts);
    report_outcome outcome;
    outcome.passed_over = report.passed_over_modules();
    return outcome;
}

} // namespace

report_outcome write_spot_list(const report_request& request)
{
    return spot_list(request, spot_texts::comments);
}

report_outcome write_spot_list_in_columns(const report_request& request)
{
    return spot_list(request, spot_texts::columns);
}

report_outcome write_zone_audit(const report_request& request)
{
    // The second argument picks the overload below, here with the default options.
    return write_zone_audit(request, {});
}

report_outcome write_zone_audit(const report_request& request, const audit_options& options)
{
    platform::check_ansi_codepage();
    report_outcome outcome;
    // The backups are read while the arguments are built, and that call fills outcome.passed_over
    // through the pointer, so `outcome` must exist before the report.
    const ABB_ZoneAudit_Excel report(
        audit_backups_of(request.scan, request.entries, &outcome.passed_over, request.progress), request.path,
        request.open_workbook, request.data, options, request.scan.left_out, sheet_row_limit, request.progress);
    outcome.summary = audit_summary(report._audit);
    outcome.errors = report._audit.count(audit_severity::error);
    outcome.warnings = report._audit.count(audit_severity::warning);
    outcome.found_errors = outcome.errors > 0;
    // In a flat audit the list stays empty, whatever entry_routine holds.
    if (!options.flat)
        for (const audit_robot& r : report._audit.robots)
            if (r.entry_routine.empty())
                outcome.without_entry_routine.push_back(r.entry);
    return outcome;
}

report_outcome write_changes(const report_request& request, const changes_options& options)
{
    platform::check_ansi_codepage();
    const std::string& folder = request.scan.sciezka_do_folderu;
    // Read only for backups whose time stamps tie, once each; a backup that
    // cannot be opened has no time to tell.
    std::map<std::string, std::optional<long long>> member_times;
    const member_time times = [&](const rekord_backupu& b) {
        // try_emplace puts an empty time in first. If reading throws, that empty value stays, and
        // the next question about the same entry is answered from the map.
        auto [it, added] = member_times.try_emplace(b.entry_name);
        if (added) {
            try {
                it->second =
                    member_reader(entry_path(folder, b.entry_name), b.container, b.entry_name).newest_member_time();
            } catch (const Error&) {
            }
        }
        return it->second;
    };
    std::vector<backup_pair> pairs;
    // A given pair takes the place of the selection: request.entries does not decide what is
    // compared then.
    if (options.pair)
        pairs.push_back(*options.pair);
    else
        pairs = pairs_with_previous(request.scan._lista_backupow, request.entries, request.scan.left_out, times);
    const ABB_Changes_Excel report(folder, request.path, pairs, options.tolerance_mm, request.open_workbook,
                                   request.data, request.progress, request.scan.left_out);
    report_outcome outcome;
    // The report's _counts runs parallel to `pairs`, so index i must mean the same pair in both.
    for (std::size_t i = 0; i < pairs.size(); ++i)
        outcome.compared.push_back({pairs[i].newer.nazwa_robota, pairs[i].newer.entry_name, report._counts[i]});
    return outcome;
}

report_outcome write_spot_plan(const report_request& request, const spot_plan_options& options)
{
    platform::check_ansi_codepage();
    const std::filesystem::path target = platform::path_from_utf8(request.path);
    // With the error code, a workbook that does not exist yet makes equivalent return false
    // instead of throwing, and the report goes on.
    std::error_code ec;
    if (std::filesystem::equivalent(options.plan, target, ec))
        throw Error({request.path}, "is the weld-spot plan; the workbook must go to another file");

    plan_options reading;
    reading.sheet = options.sheet;
    reading.columns = options.columns;
    reading.ids_ignore_case = options.match == plan_match::by_name;
    ABB_SpotPlan_Excel::input in;
    in.plan = read_weld_plan_file(options.plan, reading);
    report_outcome outcome;
    in.spots = programmed_spots_of(request.scan, request.entries, &outcome.passed_over, request.progress);
    for (const rekord_backupu& entry : request.entries)
        in.robots.push_back(entry.nazwa_robota);
    in.match = options.match;
    in.tolerance_mm = options.tolerance_mm;
    in.left_out = request.scan.left_out;

    // The input moves into the report, so the plan is read back from report._input from here on;
    // `in` must not be used again.
    const ABB_SpotPlan_Excel report(std::move(in), request.path, request.open_workbook, request.data, sheet_row_limit,
                                    request.progress);
    const weld_plan& plan = report._input.plan;
    const plan_check& check = report._check;
    outcome.summary = plan_check_summary(check, plan);
    outcome.found_errors = check.count(plan_severity::error) > 0;
    for (const bad_plan_row& bad : plan.bad_rows)
        outcome.notes.push_back(Error::format({plan.file, std::nullopt, bad.row}, bad.reason));
    // Callers read these counts by position, so this order is part of the result: the five kinds
    // as listed, then the unusable plan rows as the sixth number.
    for (const plan_finding_kind kind :
         {plan_finding_kind::missing, plan_finding_kind::welded_twice, plan_finding_kind::moved,
          plan_finding_kind::other_robot, plan_finding_kind::extra})
        outcome.counts.push_back(check.count(kind));
    outcome.counts.push_back(plan.bad_rows.size());
    return outcome;
}

} // namespace ruvex

#pragma once

// One report command for the window and the batch command: write this report
// for these backups to this path, and say what was passed over.
//
// Every report is one function of the shape `report_command`; the window's
// menu entries and the batch command's subcommands only choose which one to
// call. A report with options of its own takes them as a second argument
// with defaults (write_changes). A new report adds one such function here
// and its entries in the menu and in `ruvex`.

#include "backup/abb_backups.h"
#include "backup/backup_progress.h"
#include "backup/records.h"
#include "checks/backup_changes.h"
#include "checks/plan_check.h"
#include "checks/previous_backup.h"
#include "checks/weld_plan.h"
#include "checks/zone_audit.h"
#include "reports/report_opener.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// What a report is written for.
struct report_request {
    const ABB_backups& scan;                        // the listing the entries were chosen from
    std::vector<rekord_backupu> entries;            // the chosen entries, in table order
    std::string path;                               // the workbook to write
    report_opener open_workbook = default_opener(); // hands the finished workbook over
    std::filesystem::path data{};                   // language.xml and the pictures; empty: the working directory
    backup_progress progress{};                     // told of each backup read; may stop the report (work_cancelled)
};

// What the caller shows after a report was written.
struct report_outcome {
    // passed_over_module of every binary (encrypted) program module passed over
    std::vector<std::string> passed_over;
    // one line on what the report found ("2 errors, 1 warning"); empty for none
    std::string summary;
    // the report found errors in the line (the zone audit, the weld-spot plan)
    bool found_errors = false;
    // the zone audit's findings by severity
    std::size_t errors = 0;
    std::size_t warnings = 0;
    // the zone audit followed from an entry routine: the entries whose program
    // has none of that name, so that every routine was followed on its own
    std::vector<std::string> without_entry_routine;
    // the comparison, pair by pair: the newer backup's robot and entry, and what
    // changed; no counts for a backup without a previous one
    struct compared_pair {
        optional_text robot;
        std::string entry;
        std::optional<change_counts> changes;
    };
    std::vector<compared_pair> compared;
    // lines naming what the report left out of its other inputs (the plan
    // rows that could not be used, "plan.csv:12: ...")
    std::vector<std::string> notes;
    // the counts behind the summary, in its order, for a caller that words
    // them itself (the window's box after the weld-spot plan check)
    std::vector<std::size_t> counts;
};

using report_command = report_outcome (*)(const report_request& request);
// A report command with its options bound (the weld-spot plan check's plan).
using report_call = std::function<report_outcome(const report_request& request)>;

report_outcome write_robot_info(const report_request& request);
// The robot names of the chosen entries, in their order with repeats, head the matrix.
report_outcome write_collision_zones(const report_request& request);
report_outcome write_spot_list(const report_request& request);
// The same with the spot name, robtarget value and instruction in columns of
// their own instead of comments: the form LibreOffice loads for a big line.
report_outcome write_spot_list_in_columns(const report_request& request);
report_outcome write_zone_audit(const report_request& request);
// The same followed from another entry routine, or read flat.
report_outcome write_zone_audit(const report_request& request, const audit_options& options);

struct changes_options {
    // one given pair instead of each chosen entry against its previous backup
    std::optional<backup_pair> pair;
    double tolerance_mm = default_tolerance_mm;
};
report_outcome write_changes(const report_request& request, const changes_options& options);
inline report_outcome write_changes(const report_request& request)
{
    return write_changes(request, {});
}

struct spot_plan_options {
    std::filesystem::path plan; // the weld-spot plan, CSV or .xlsx
    plan_match match = plan_match::by_id;
    double tolerance_mm = default_plan_tolerance_mm;
    std::optional<std::string> sheet{}; // of an .xlsx plan; none: the first
    plan_columns columns{};
};
// Refuses a workbook path that is the plan itself, before anything is read.
report_outcome write_spot_plan(const report_request& request, const spot_plan_options& options);

} // namespace ruvex

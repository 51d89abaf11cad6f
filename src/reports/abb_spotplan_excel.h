#pragma once

#include "backup/abb_backups.h"
#include "backup/backup_progress.h"
#include "checks/plan_check.h"
#include "checks/weld_plan.h"
#include "reports/report_opener.h"
#include "reports/report_workbook.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// The weld-spot plan workbook: the findings of the spots against the plan, the
// tally per robot and for the line, and the plan rows that could not be used.
// Does all its work in the constructor; throws Error and writes nothing on
// failure. A sheet has `sheet_rows` rows (fewer only in tests); rows past its
// end continue on further sheets of the kind, named at the end of the summary.
class ABB_SpotPlan_Excel {
public:
    struct input {
        weld_plan plan;
        std::vector<programmed_spot> spots;
        // the robot names of the chosen backups, in their order
        std::vector<std::optional<std::string>> robots;
        plan_match match = plan_match::by_id;
        double tolerance_mm = default_plan_tolerance_mm;
        // the backups left out of the listing or of the reading, named on a sheet of their own
        std::vector<left_out_backup> left_out = {};
    };

    ABB_SpotPlan_Excel(input in, std::string excel_file, report_opener open = default_opener(),
                       std::filesystem::path data_folder = {}, std::size_t sheet_rows = sheet_row_limit,
                       const backup_progress& progress = {});

    input _input;
    plan_check _check;
};

} // namespace ruvex

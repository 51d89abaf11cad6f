#pragma once

#include "backup/backup_progress.h"
#include "checks/backup_changes.h"
#include "checks/previous_backup.h"
#include "reports/report_opener.h"
#include "reports/report_workbook.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// The comparison workbook: for each pair of backups of the given folder what
// changed from the older to the newer, a summary sheet first, then the system
// description, modules, lines, points, spots and collision instructions. Does
// all its work in the constructor; the backups `left_out` of the listing are
// named on a sheet of their own; throws Error naming the backup and writes
// nothing on failure. A sheet has `sheet_rows` rows (fewer only in tests);
// rows past its end continue on further sheets of the kind.
class ABB_Changes_Excel {
public:
    ABB_Changes_Excel(std::string folder, std::string plik_excel, std::vector<backup_pair> pairs,
                      double tolerance_mm = default_tolerance_mm, report_opener open_workbook = default_opener(),
                      std::filesystem::path data_folder = {}, const backup_progress& progress = {},
                      const std::vector<left_out_backup>& left_out = {}, std::size_t sheet_rows = sheet_row_limit);

    std::string _folder;
    std::vector<backup_pair> _pairs;
    double _tolerance_mm;
    // what each pair's comparison found, in the order of the pairs; none without an older backup
    std::vector<std::optional<change_counts>> _counts;
};

} // namespace ruvex

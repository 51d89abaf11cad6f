#pragma once

#include "backup/abb_backups.h"
#include "backup/backup_progress.h"
#include "backup/records.h"
#include "checks/zone_audit.h"
#include "reports/report_opener.h"
#include "reports/report_workbook.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ruvex {

// The zone audit workbook: the findings, the zone summary and the order
// relation of the given backups' programs. Does all its work in the
// constructor; throws Error and writes nothing on failure. A sheet has
// `sheet_rows` rows (fewer only in tests); rows past its end continue on
// further sheets of the kind, named in the findings' note.
class ABB_ZoneAudit_Excel {
public:
    // The backups `left_out` of the listing are named on a sheet of their own.
    ABB_ZoneAudit_Excel(std::vector<audit_backup> backupy, std::string plik_excela,
                        report_opener open_workbook = default_opener(), std::filesystem::path data_folder = {},
                        audit_options options = {}, const std::vector<left_out_backup>& left_out = {},
                        std::size_t sheet_rows = sheet_row_limit, const backup_progress& progress = {});

    std::string _plik_excela;
    zone_audit _audit;
};

// The programs of the chosen entries of a scan, backup by backup; the binary
// modules passed over are added to `passed_over` where given.
std::vector<audit_backup> audit_backups_of(const ABB_backups& scan, const std::vector<rekord_backupu>& selected,
                                           std::vector<std::string>* passed_over = nullptr,
                                           const backup_progress& progress = {});

// "2 errors, 5 warnings"
std::string audit_summary(const zone_audit& audit);

} // namespace ruvex

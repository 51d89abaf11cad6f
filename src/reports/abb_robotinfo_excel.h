#pragma once

#include "backup/backup_progress.h"
#include "backup/records.h"
#include "reports/report_opener.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ruvex {

// The robot inventory workbook: one row per backup with its option matrix.
// Does all its work in the constructor; throws Error and writes nothing on failure.
class ABB_RobotInfo_Excel {
public:
    ABB_RobotInfo_Excel(std::string plik_excel, std::vector<rekord_backupu> lista_backapow,
                        report_opener open_workbook = default_opener(), std::filesystem::path data_folder = {},
                        const backup_progress& progress = {});

    std::vector<std::string> lista_opcji_softwer() const;
    std::vector<std::string> lista_opcji_hardware() const;

    std::vector<rekord_backupu> _lista_backapow;
    std::vector<std::string> _lista_opcji_softwer;
    std::vector<std::string> _lista_opcji_hardware;
};

} // namespace ruvex

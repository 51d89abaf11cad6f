#pragma once

#include "backup/backup_progress.h"
#include "backup/records.h"
#include "reports/report_opener.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ruvex {

// Where a spot row's name, robtarget value and instruction text stand.
enum class spot_texts {
    // as comments on the number, Y and procedure cells (the default workbook)
    comments,
    // in three columns of their own at the end of the row: a spreadsheet
    // program loads a list of a hundred thousand spots in seconds this way,
    // where hundreds of thousands of comments take it hours
    columns,
};

// The spot list workbook: every SpotL of the given backups with its coordinates.
// Does all its work in the constructor; throws Error and writes nothing on failure.
class ABB_SpotInfo_Excel {
public:
    ABB_SpotInfo_Excel(std::string folder, std::string plik_excel, std::vector<rekord_backupu> lista_backapow,
                       report_opener open_workbook = default_opener(), std::filesystem::path data_folder = {},
                       const backup_progress& progress = {}, spot_texts texts = spot_texts::comments);

    std::string _folder;
    std::vector<rekord_backupu> _lista_backapow;

    // passed_over_module of every binary program module passed over
    const std::vector<std::string>& passed_over_modules() const { return passed_over_modules_; }

private:
    std::vector<std::string> passed_over_modules_;
};

} // namespace ruvex

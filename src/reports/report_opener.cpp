/*
 * Supplies the defaults the reports fall back on: the platform's spreadsheet program as opener and
 * the working directory as data folder.
 */
#include "reports/report_opener.h"

#include "platform/platform.h"

namespace ruvex {

report_opener default_opener()
{
    return [](const std::filesystem::path& workbook) { platform::open_in_spreadsheet(workbook); };
}

std::filesystem::path data_file(const std::filesystem::path& data_folder, std::string_view name)
{
    return data_folder.empty() ? platform::working_dir_file(name) : data_folder / platform::path_from_utf8(name);
}

} // namespace ruvex

/*
 * Supplies the default way to open a finished workbook, and places data files given by UTF-8 name
 * under a folder.
 */
#include "reports/report_opener.h"

#include "platform/platform.h"

namespace ruvex {

report_opener domyslny_opener()
{
    return [](const std::filesystem::path& workbook) { platform::open_in_spreadsheet(workbook); };
}

std::filesystem::path data_file(const std::filesystem::path& folder_danych, std::string_view name)
{
    return folder_danych.empty() ? platform::working_dir_file(name) : folder_danych / platform::path_from_utf8(name);
}

} // namespace ruvex

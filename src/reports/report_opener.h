#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace ruvex {

// Hands a finished workbook to the spreadsheet program. Tests pass their own.
using report_opener = std::function<void(const std::filesystem::path& workbook)>;

// The platform's spreadsheet program (excel.exe on Windows, xdg-open elsewhere).
report_opener default_opener();

// A data file of the reports (language.xml, the banner picture) in
// `data_folder`, the folder the reports take their data from; an empty
// folder is the working directory, where the programs keep their data.
std::filesystem::path data_file(const std::filesystem::path& data_folder, std::string_view name);

} // namespace ruvex

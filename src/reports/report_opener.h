#pragma once

#include <filesystem>
#include <functional>

namespace ruvex {

// Hands a finished workbook to the spreadsheet program. Tests pass their own.
using report_opener = std::function<void(const std::filesystem::path& workbook)>;

// The platform's spreadsheet program (excel.exe on Windows, xdg-open elsewhere).
report_opener domyslny_opener();

} // namespace ruvex

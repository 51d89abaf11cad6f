#include "reports/report_opener.h"

#include "platform/platform.h"

namespace ruvex {

report_opener domyslny_opener()
{
    return [](const std::filesystem::path& workbook) { platform::open_in_spreadsheet(workbook); };
}

} // namespace ruvex

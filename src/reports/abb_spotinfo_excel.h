#pragma once

#include "backup/records.h"
#include "reports/report_opener.h"

#include <string>
#include <vector>

namespace ruvex {

// The spot list workbook: every SpotL of the given backups with its coordinates.
// Does all its work in the constructor; throws Error and writes nothing on failure.
class ABB_SpotInfo_Excel {
public:
    ABB_SpotInfo_Excel(std::string folder, std::string plik_excel, std::vector<rekord_backupu> lista_backapow,
                       report_opener otworz = domyslny_opener());

    std::string _folder;
    std::vector<rekord_backupu> _lista_backapow;

    // "entry: member" for every binary program module passed over
    std::vector<std::string> _pominiete_moduly;
};

} // namespace ruvex

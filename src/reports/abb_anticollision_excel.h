#pragma once

#include "backup/records.h"
#include "reports/report_opener.h"

#include <string>
#include <vector>

namespace ruvex {

// The collision-zone workbook: a list sheet and a zone-by-robot matrix sheet.
// Does all its work in the constructor; throws Error and writes nothing on failure.
class ABB_Anticollision_Excel {
public:
    ABB_Anticollision_Excel(std::vector<rekord_antykolizji> lista_antykolizji, std::string plik_excela,
                            std::vector<tekst_opcjonalny> lista_robotow, report_opener otworz = domyslny_opener());

    std::vector<rekord_antykolizji> _lista_antykolizji;
    std::string _plik_excela;
    std::vector<tekst_opcjonalny> _lista_robotow;
};

} // namespace ruvex

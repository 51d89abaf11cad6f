#pragma once

// The line classifier: the kind of a program line and its payload, as a view
// into the line. ABB_backup::klucz gives the same with an owned payload.

#include "backup/abb_backup.h"

#include <optional>
#include <string_view>

namespace ruvex {

// The classifier's result with the payload as a view into the line.
struct klucz_linii {
    std::optional<rodzaj_linii> rodzaj;
    std::string_view tresc;
    bool ma_tresc = false;
};

klucz_linii klucz_widok(std::string_view linia);
linia_zkluczowana do_klucza(const klucz_linii& klucz);

} // namespace ruvex

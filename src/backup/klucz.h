#pragma once

// The line classifier: the kind of a program line and its payload, as a view
// into the line. ABB_backup::klucz gives the same with an owned payload.

#include "backup/abb_backup.h"

#include <optional>
#include <string_view>

namespace ruvex {

// The classifier's result with the payload as a view into the line.
struct keyed_view {
    std::optional<line_kind> kind;
    std::string_view payload;
    bool has_payload = false;
};

keyed_view classify_view(std::string_view line);
linia_zkluczowana to_keyed_line(const keyed_view& klucz);

} // namespace ruvex

#pragma once

// The declaration parser behind the data lists. It knows nothing of members
// or line numbers.

#include "backup/records.h"

#include <optional>
#include <string_view>

namespace ruvex {

// The type words of the three declaration lists.
inline constexpr std::string_view wobjdata_type = "wobjdata";
inline constexpr std::string_view tooldata_type = "tooldata";
inline constexpr std::string_view robtarget_type = "robtarget";

// One data line taken apart as a declaration of `type_word` (lower case);
// nullopt when it declares another type. Never throws.
std::optional<rekord_deklaracji> parse_declaration(const rekord_danych& data, std::string_view type_word);

} // namespace ruvex

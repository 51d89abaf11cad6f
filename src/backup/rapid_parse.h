#pragma once

// One-line parsers behind the collision, declaration and spot scans. They know
// nothing of members or line numbers; where a line cannot be read they throw
// an Error without a place and the module scan adds where the line stands.

#include "backup/records.h"

#include <optional>
#include <string>
#include <string_view>

namespace ruvex {

std::string_view trim_blanks(std::string_view text);

// `text` without a trailing RAPID comment: from the first "!" that stands
// outside a string literal. Strings double their quotes, so toggling on every
// quote character is enough.
std::string_view strip_comment(std::string_view text);

// A whole decimal number with optional sign and blanks around it; nullopt for
// anything else, including values outside int.
std::optional<int> parse_whole_number(std::string_view text);

// The type words of the three declaration lists.
inline constexpr std::string_view typ_wobjdata = "wobjdata";
inline constexpr std::string_view typ_tooldata = "tooldata";
inline constexpr std::string_view typ_robtarget = "robtarget";

// One data line taken apart as a declaration of `type_word` (lower case);
// nullopt when it declares another type. Never throws.
std::optional<rekord_deklaracji> parse_declaration(const rekord_danych& dane, std::string_view type_word);

// One SpotL line taken apart; the target's value (field 5) is left empty for
// the caller to resolve. `instrukcja` is the classifier's payload. Never throws.
rekord_spotu parse_spot(const naglowek_rekordu& naglowek, const std::string& instrukcja);

} // namespace ruvex

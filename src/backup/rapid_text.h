#pragma once

// Pieces of RAPID text every line parser takes apart the same way: blanks,
// trailing comments and whole numbers.

#include <optional>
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

// 1 for a whole number above int's range, -1 below it, 0 otherwise.
int whole_number_sign_beyond_int(std::string_view text);

} // namespace ruvex

#pragma once

// The one reading of a text file that is UTF-8 or else the ANSI code page:
// program modules and weld-spot plans alike.

#include <functional>
#include <string_view>

namespace ruvex {

// Calls `each(line)` for every line of `bytes` (for_each_line's lines, line
// end included) as UTF-8 text. A leading byte-order mark is dropped; bytes
// that are then valid UTF-8 are taken as they stand (RobotWare 7 and today's
// editors write UTF-8), any others are decoded line by line from the ANSI
// code page (text of a single-byte code page beyond ASCII is next to never
// valid UTF-8). A byte the code page leaves undefined throws decode_ansi's
// Error, without a place, once the lines before it were given, so the caller
// names the line; a fault of the code-page setting comes with the setting's
// place. The views live for the call.
void for_each_decoded_line(std::string_view bytes, bool universal_newlines,
                           const std::function<void(std::string_view line)>& each);

} // namespace ruvex

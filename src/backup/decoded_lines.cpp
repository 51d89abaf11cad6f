/*
 * Decides once for the whole text whether it is valid UTF-8, then passes its lines on untouched or
 * decodes them one at a time.
 */
#include "backup/decoded_lines.h"

#include "platform/platform.h"
#include "text/text.h"

#include <string>

namespace ruvex {

void for_each_decoded_line(std::string_view bytes, bool universal_newlines,
                           const std::function<void(std::string_view line)>& each)
{
    if (bytes.starts_with(utf8_bom))
        bytes.remove_prefix(utf8_bom.size());
    if (first_invalid_utf8(bytes) == std::string_view::npos) {
        for_each_line(bytes, universal_newlines, each);
        return;
    }
    // One buffer serves all decoded lines, so the next decoded line overwrites the view given for
    // the last.
    std::string decoded;
    for_each_line(bytes, universal_newlines, [&](std::string_view line) {
        if (is_plain_ascii(line)) {
            each(line);
            return;
        }
        decoded = platform::decode_ansi(line);
        each(decoded);
    });
}

} // namespace ruvex

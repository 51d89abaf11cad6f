#include "backup/parse_spot.h"

#include "backup/rapid_text.h"

#include <algorithm>
#include <array>

namespace ruvex {

rekord_spotu parse_spot(const record_header& header, const std::string& instruction)
{
    rekord_spotu spot;
    spot.nazwa_robota = header.nazwa_robota;
    spot.module = header.module;
    spot.procedure = header.procedure;
    spot.line = header.line;
    spot.instruction = instruction;

    // Only the statement itself is taken apart: a trailing comment, or
    // anything behind the first ";", could hold commas, "\" or "=" of its own.
    std::string_view tekst = strip_comment(instruction);
    tekst = tekst.substr(0, tekst.find(';'));

    // target, gun, identifier, opening, speed: the texts between "SpotL" and
    // the fifth comma; a field whose comma is missing runs to the end and the
    // fields after it stay empty
    std::array<std::string*, 5> fields{&spot.spot_name, &spot.gun, &spot.identifier, &spot.opening, &spot.speed};
    std::size_t start = std::min<std::size_t>(5, tekst.size());
    bool all_commas = true;
    for (std::string* field : fields) {
        const auto comma = tekst.find(',', start);
        *field =
            trim_blanks(tekst.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) {
            all_commas = false;
            break;
        }
        start = comma + 1;
    }
    if (!all_commas)
        return spot;

    // The tool runs up to the first backslash argument; the work object is
    // the value after the last "=" behind it, whichever argument that is.
    const std::string_view tail = tekst.substr(start);
    const auto backslash = tail.find('\\');
    spot.tool = trim_blanks(tail.substr(0, backslash));
    if (backslash != std::string_view::npos) {
        const auto equals = tail.rfind('=');
        if (equals != std::string_view::npos && equals > backslash)
            spot.workobject = std::string(trim_blanks(tail.substr(equals + 1)));
    }
    return spot;
}

} // namespace ruvex

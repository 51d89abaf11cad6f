/*
 * Sorts a program line by its leading keyword, in either letter case, and picks the payload that
 * goes with it. klucz_widok trims the line, then switches on its first character so that few
 * prefixes are compared. Its payload views the caller's text, which must outlive it; do_klucza
 * copies that into an owned string.
 */
#include "backup/klucz.h"

#include "backup/rapid_text.h"
#include "text/text.h"

#include <initializer_list>

namespace ruvex {

namespace {

std::string_view before(std::string_view s, char delimiter)
{
    const std::size_t at = s.find(delimiter);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

} // namespace

klucz_linii klucz_widok(std::string_view linia)
{
    std::string_view line = trim_blanks(linia);
    // Dropped so that "LOCAL PERS ..." is classed by PERS; the payload loses the word too.
    if (starts_with_nocase(line, "local"))
        line = trim_blanks(line.substr(5));

    // Must come before the switch, since front() of an empty view is undefined.
    if (line.empty())
        return {std::nullopt, line, true};

    struct prefix_kind {
        std::string_view prefix;
        rodzaj_linii rodzaj;
    };
    // The payload is the whole line, keyword included, whether or not a prefix matches.
    auto first_of = [line](std::initializer_list<prefix_kind> prefixes) -> klucz_linii {
        for (const prefix_kind& p : prefixes)
            if (starts_with_nocase(line, p.prefix))
                return {p.rodzaj, line, true};
        return {std::nullopt, line, true};
    };
    // Most lines are told apart by their first character alone.
    switch (line.front()) {
    case '!': return {rodzaj_linii::comment, {}, false};
    case 'M':
    case 'm':
        if (starts_with_nocase(line, "module")) {
            // the character after the keyword (normally a space) is not part of the name
            const std::string_view rest = trim_blanks(skip_character(line.substr(6)));
            return {rodzaj_linii::module, before(rest, '!'), true};
        }
        return first_of({{"movej_collreq", rodzaj_linii::coll},
                         {"movel_collreq", rodzaj_linii::coll},
                         {"movej_collclr", rodzaj_linii::coll},
                         {"movel_collclr", rodzaj_linii::coll}});
    case 'E':
    case 'e':
        if (starts_with_nocase(line, "endmodule"))
            return {rodzaj_linii::endmodule, {}, false};
        if (starts_with_nocase(line, "endproc"))
            return {rodzaj_linii::endproc, {}, false};
        return {std::nullopt, line, true};
    case 'P':
    case 'p':
        // "PROC main()" gives "main"; the blank in the prefix keeps a name like "process1" out.
        if (starts_with_nocase(line, "proc "))
            return {rodzaj_linii::proc, before(trim_blanks(line.substr(5)), '('), true};
        return first_of({{"pers", rodzaj_linii::data}});
    case 'V':
    case 'v': return first_of({{"var", rodzaj_linii::data}});
    case 'C':
    case 'c': return first_of({{"const", rodzaj_linii::data}});
    case 'S':
    case 's': return first_of({{"spotl", rodzaj_linii::spot}});
    default: return {std::nullopt, line, true};
    }
}

linia_zkluczowana do_klucza(const klucz_linii& klucz)
{
    // ma_tresc tells no payload from an empty one: ENDPROC gives nullopt, a blank line an empty
    // string.
    return {klucz.rodzaj, klucz.ma_tresc ? tekst_opcjonalny(std::string(klucz.tresc)) : std::nullopt};
}

} // namespace ruvex

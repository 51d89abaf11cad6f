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

keyed_view classify_view(std::string_view line)
{
    std::string_view trimmed = trim_blanks(line);
    if (starts_with_nocase(trimmed, "local"))
        trimmed = trim_blanks(trimmed.substr(5));

    if (trimmed.empty())
        return {std::nullopt, trimmed, true};

    struct prefix_kind {
        std::string_view prefix;
        line_kind kind;
    };
    auto first_of = [trimmed](std::initializer_list<prefix_kind> prefixes) -> keyed_view {
        for (const prefix_kind& p : prefixes)
            if (starts_with_nocase(trimmed, p.prefix))
                return {p.kind, trimmed, true};
        return {std::nullopt, trimmed, true};
    };
    // Most lines are told apart by their first character alone.
    switch (trimmed.front()) {
    case '!': return {line_kind::comment, {}, false};
    case 'M':
    case 'm':
        if (starts_with_nocase(trimmed, "module")) {
            // the character after the keyword (normally a space) is not part of the name
            const std::string_view rest = trim_blanks(skip_character(trimmed.substr(6)));
            return {line_kind::module, before(rest, '!'), true};
        }
        return first_of({{"movej_collreq", line_kind::coll},
                         {"movel_collreq", line_kind::coll},
                         {"movej_collclr", line_kind::coll},
                         {"movel_collclr", line_kind::coll}});
    case 'E':
    case 'e':
        if (starts_with_nocase(trimmed, "endmodule"))
            return {line_kind::endmodule, {}, false};
        if (starts_with_nocase(trimmed, "endproc"))
            return {line_kind::endproc, {}, false};
        return {std::nullopt, trimmed, true};
    case 'P':
    case 'p':
        if (starts_with_nocase(trimmed, "proc "))
            return {line_kind::proc, before(trim_blanks(trimmed.substr(5)), '('), true};
        return first_of({{"pers", line_kind::data}});
    case 'V':
    case 'v': return first_of({{"var", line_kind::data}});
    case 'C':
    case 'c': return first_of({{"const", line_kind::data}});
    case 'S':
    case 's': return first_of({{"spotl", line_kind::spot}});
    default: return {std::nullopt, trimmed, true};
    }
}

linia_zkluczowana to_keyed_line(const keyed_view& klucz)
{
    return {klucz.kind, klucz.has_payload ? optional_text(std::string(klucz.payload)) : std::nullopt};
}

} // namespace ruvex

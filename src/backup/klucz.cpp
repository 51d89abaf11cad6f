#include "backup/klucz.h"

#include "backup/rapid_text.h"
#include "text/text.h"

#include <algorithm>
#include <initializer_list>

namespace ruvex {

namespace {

std::string_view before(std::string_view s, char delimiter)
{
    const std::size_t at = s.find(delimiter);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

// The name on a module or procedure header, from after its keyword: neither
// a comment behind it nor its attribute or parameter list, and no blank in
// front of either ("PROC rMain (num nMode)" is rMain).
std::string_view header_name(std::string_view rest)
{
    return trim_blanks(before(before(rest, '!'), '('));
}

// A TASK PERS or TASK VAR declaration is one like PERS or VAR, shared by the
// modules of its task only. The word must stand alone, so a name such as
// taskCount keeps its line.
std::string_view without_task(std::string_view line)
{
    if (!starts_with_nocase(line, "task"))
        return line;
    const std::string_view rest = trim_blanks(line.substr(4));
    if (rest.size() == line.size() - 4)
        return line;
    for (std::string_view storage : {"pers", "var", "const"})
        if (starts_with_nocase(rest, storage))
            return rest;
    return line;
}

} // namespace

keyed_view classify_view(std::string_view line)
{
    std::string_view trimmed = trim_blanks(line);
    if (starts_with_nocase(trimmed, "local"))
        trimmed = trim_blanks(trimmed.substr(5));
    else
        trimmed = without_task(trimmed);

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
            return {line_kind::module, header_name(skip_character(trimmed.substr(6))), true};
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
            return {line_kind::proc, header_name(trimmed.substr(5)), true};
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

namespace {

int parenthesis_balance(std::string_view code)
{
    int balance = 0;
    for (char c : code)
        balance += c == '(' ? 1 : c == ')' ? -1 : 0;
    return balance;
}

bool opens_routine(const keyed_view& view)
{
    return view.kind == line_kind::proc || (!view.kind && starts_with_nocase(view.payload, "func") &&
                                            trim_blanks(view.payload.substr(4)).size() < view.payload.size() - 4);
}

} // namespace

bool parameter_list::holds(const keyed_view& view, std::string_view line)
{
    // most lines are neither in a header nor open one: no need to look for a comment
    if (open_ == 0 && !opens_routine(view))
        return false;
    const std::string_view code = strip_comment(line);
    if (open_ > 0) {
        // A ";" or a routine or module line means the header was never
        // closed: what follows is the routine's body.
        const bool structural = view.kind && *view.kind != line_kind::data && *view.kind != line_kind::comment;
        if (code.find(';') == std::string_view::npos && !structural) {
            open_ = std::max(0, open_ + parenthesis_balance(code));
            return true;
        }
        open_ = 0;
        if (!opens_routine(view))
            return false;
    }
    open_ = std::max(0, parenthesis_balance(code));
    return false;
}

linia_zkluczowana to_keyed_line(const keyed_view& klucz)
{
    return {klucz.kind, klucz.has_payload ? optional_text(std::string(klucz.payload)) : std::nullopt};
}

} // namespace ruvex

#include "backup/abb_backup.h"
#include "backup/rapid_parse.h"

#include <array>

namespace ruvex {

namespace {

bool starts_with_nocase(std::string_view s, std::string_view lower_prefix)
{
    if (s.size() < lower_prefix.size())
        return false;
    for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
        if (c != lower_prefix[i])
            return false;
    }
    return true;
}

// Skips one character, not one byte: the text is UTF-8.
std::string_view skip_character(std::string_view s)
{
    if (s.empty())
        return s;
    std::size_t n = 1;
    while (n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        ++n;
    return s.substr(n);
}

std::string_view before(std::string_view s, char delimiter)
{
    const std::size_t at = s.find(delimiter);
    return at == std::string_view::npos ? s : s.substr(0, at);
}

} // namespace

linia_zkluczowana ABB_backup::klucz(std::string_view linia)
{
    std::string_view line = trim_blanks(linia);
    if (starts_with_nocase(line, "local"))
        line = trim_blanks(line.substr(5));

    if (line.empty())
        return {std::nullopt, std::string()};
    if (line.front() == '!')
        return {rodzaj_linii::comment, std::nullopt};
    if (starts_with_nocase(line, "module")) {
        // the character after the keyword (normally a space) is not part of the name
        const std::string_view rest = trim_blanks(skip_character(line.substr(6)));
        return {rodzaj_linii::module, std::string(before(rest, '!'))};
    }
    if (starts_with_nocase(line, "endmodule"))
        return {rodzaj_linii::endmodule, std::nullopt};
    if (starts_with_nocase(line, "proc "))
        return {rodzaj_linii::proc, std::string(before(trim_blanks(line.substr(5)), '('))};
    if (starts_with_nocase(line, "endproc"))
        return {rodzaj_linii::endproc, std::nullopt};

    struct prefix_kind {
        std::string_view prefix;
        rodzaj_linii rodzaj;
    };
    static constexpr std::array<prefix_kind, 8> by_prefix{{
        {"pers", rodzaj_linii::data},
        {"var", rodzaj_linii::data},
        {"const", rodzaj_linii::data},
        {"movej_collreq", rodzaj_linii::coll},
        {"movel_collreq", rodzaj_linii::coll},
        {"movej_collclr", rodzaj_linii::coll},
        {"movel_collclr", rodzaj_linii::coll},
        {"spotl", rodzaj_linii::spot},
    }};
    for (const prefix_kind& p : by_prefix)
        if (starts_with_nocase(line, p.prefix))
            return {p.rodzaj, std::string(line)};
    return {std::nullopt, std::string(line)};
}

bool ABB_backup::jest_modulem_programu(std::string_view plik)
{
    return starts_with_nocase(plik, "rapid/task1/progmod/") || starts_with_nocase(plik, "rapid\\task1\\progmod\\");
}

} // namespace ruvex

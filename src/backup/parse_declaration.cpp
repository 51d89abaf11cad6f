/*
 * Splits one RAPID data line into storage word, name and value by looking for the first ":", the
 * first "=" and the last ";" instead of cutting it into tokens.
 */
#include "backup/parse_declaration.h"

#include "backup/rapid_text.h"
#include "text/text.h"

namespace ruvex {

std::optional<rekord_deklaracji> parse_declaration(const rekord_danych& data, std::string_view type_word)
{
    // A comment may hold ":", "=" or ";" of its own.
    const std::string_view tekst = strip_comment(data.declaration);

    std::string storage;
    for (std::string_view word : {"pers", "var", "const"}) {
        if (starts_with_nocase(tekst, word)) {
            storage = word;
            break;
        }
    }
    if (storage.empty())
        return std::nullopt;

    const std::string_view rest = trim_blanks(tekst.substr(storage.size()));
    if (!starts_with_nocase(rest, type_word))
        return std::nullopt;
    const std::string_view after_type = rest.substr(type_word.size());

    rekord_deklaracji result{data.nazwa_robota, data.module, data.procedure, storage, {}, std::nullopt};
    const auto colon = after_type.find(':');
    // No ":" means no value: the name runs up to the first ";" and the value stays nullopt.
    if (colon == std::string_view::npos) {
        result.name = trim_blanks(after_type.substr(0, after_type.find(';')));
        return result;
    }
    result.name = trim_blanks(after_type.substr(0, colon));
    // Without "=" the value is taken from just after the ":".
    auto start = after_type.find('=');
    if (start == std::string_view::npos)
        start = colon;
    ++start;
    // Searching from the back keeps a ";" inside a string value. "PERS tooldata t1:=[TRUE];" gives
    // the name "t1" and the value "[TRUE]"; a ";" lying before the value is ignored.
    auto end = after_type.rfind(';');
    if (end == std::string_view::npos || end < start)
        end = after_type.size();
    result.value = std::string(after_type.substr(start, end - start));
    return result;
}

} // namespace ruvex

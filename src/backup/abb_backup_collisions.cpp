/*
 * Turns MoveJ and MoveL lines with _CollReq or _CollClr into collision records, one per zone
 * number. antykolizja_info parses a single line and returns nothing for any other instruction;
 * collect_zones wraps it as the visitor that adds robot, module, procedure and line from the
 * header. The list methods hand that visitor to scan_member for one file or to scan_modules for
 * the whole backup.
 */
#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/rapid_text.h"
#include "platform/error.h"
#include "text/text.h"

namespace ruvex {

std::optional<collision_instruction> ABB_backup::antykolizja_info(std::string_view line)
{
    // Lower-casing keeps every position, so `tekst` serves for the messages.
    // A trailing comment may name zones of its own ("! old: \Coll_B:=43").
    const std::string_view tekst = trim_blanks(strip_comment(line));
    const std::string lower = ascii_lower(tekst);
    const std::string_view lowered = lower;

    collision_instruction result;
    const std::string_view name = lowered.substr(0, 13);
    if (name == "movej_collreq" || name == "movel_collreq")
        result.kind = "req";
    else if (name == "movej_collclr" || name == "movel_collclr")
        result.kind = "clr";
    else
        return std::nullopt;

    // the name and the one character after it, which may be a no-break space
    std::size_t pos = lowered.size() - skip_character(lowered.substr(13)).size();
    std::size_t end = lowered.size();
    // The description goes first, so nothing inside it can pass for a zone.
    const auto description = lowered.find("coll_desc:=", pos + 1);
    // The search starts at pos + 1, so a hit leaves end, one character before it, no lower than
    // pos; otherwise end - pos would wrap around.
    if (description != std::string_view::npos)
        end = description - 1;

    // Reads the number from pos up to the next backslash or comma and moves pos past that
    // delimiter, or to end when there is none. For "5\Coll_B:=43" the first call yields 5 and
    // leaves pos on "Coll_B". The min() stops the last number at end, before the description.
    auto read_zone = [&] {
        const std::string_view rest = lowered.substr(pos, end - pos);
        const auto delimiter = rest.find_first_of("\\,");
        const std::string_view number = tekst.substr(pos, std::min(delimiter, rest.size()));
        pos = delimiter == std::string_view::npos ? end : pos + delimiter + 1;
        const auto zone = parse_whole_number(number);
        if (!zone) {
            const int beyond = whole_number_sign_beyond_int(number);
            throw Error("zone \"" + std::string(trim_blanks(number)) + "\" " +
                        (beyond > 0   ? "is too large (at most 2147483647)"
                         : beyond < 0 ? "is too small (at least -2147483648)"
                                      : "is not a whole number"));
        }
        result.zones.push_back(*zone);
    };

    read_zone();
    // The further zones are optional: a word that is not found leaves pos alone, so the next
    // search covers the same text.
    for (std::string_view word : {"coll_b", "coll_c", "coll_d", "coll_e"}) {
        const auto found = lowered.substr(pos, end - pos).find(word);
        if (found == std::string_view::npos)
            continue;
        // The "=" of this argument, not one of an argument in front of it.
        const auto equals = lowered.substr(0, end).find('=', pos + found);
        // With pos on "Coll_B:=43" the "=" is at offset 7, and reading goes on at offset 8 with
        // "43".
        if (equals != std::string_view::npos)
            pos = equals + 1;
        read_zone();
    }
    return result;
}

namespace {

view_visitor collect_zones(std::vector<rekord_antykolizji>& result)
{
    // The visitor keeps a reference to `result`, which therefore has to outlive the scan.
    return [&result](const record_header& header, const keyed_view&, std::string_view line) {
        const auto info = ABB_backup::antykolizja_info(line);
        if (!info)
            return;
        for (int zone : info->zones)
            result.push_back({header.nazwa_robota, header.module, header.procedure, header.line, info->kind, zone});
    };
}

constexpr unsigned collision_lines = kind_bit(line_kind::coll);

} // namespace

std::vector<rekord_antykolizji> ABB_backup::lista_antykolizji_w_pliku(const std::string& plik) const
{
    std::vector<rekord_antykolizji> result;
    scan_member(*this, plik, collision_lines, collect_zones(result));
    return result;
}

std::vector<rekord_antykolizji> ABB_backup::lista_antykolizji_w_robocie()
{
    return lista_antykolizji_w_robocie({});
}

std::vector<rekord_antykolizji>
ABB_backup::lista_antykolizji_w_robocie(const std::function<void(const std::string& plik, std::size_t from)>& on_member)
{
    std::vector<rekord_antykolizji> result;
    scan_modules(*this, collision_lines, collect_zones(result), [&](const std::string& plik) {
        // The size at this moment is the index the member's first record will get; a member
        // without records shares it with the next one.
        if (on_member)
            on_member(plik, result.size());
    });
    return result;
}

} // namespace ruvex

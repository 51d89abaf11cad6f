/*
 * Collects the data lines of program modules as raw records and, on request, parses them into
 * declarations of one type. collect_data stores each payload with its place, and declarations_of
 * filters the finished list by type word. Each typed list scans the whole backup again.
 */
#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/parse_declaration.h"

namespace ruvex {

namespace {

view_visitor collect_data(std::vector<rekord_danych>& result)
{
    // The payload is a view, so the record takes its own copy to outlast the scan.
    return [&result](const record_header& header, const keyed_view& klucz, std::string_view) {
        result.push_back(
            {header.nazwa_robota, header.module, header.procedure, header.line, std::string(klucz.payload)});
    };
}

constexpr unsigned data_lines = kind_bit(line_kind::data);

} // namespace

std::vector<rekord_danych> ABB_backup::lista_danych_w_pliku(const std::string& plik) const
{
    std::vector<rekord_danych> result;
    scan_member(*this, plik, data_lines, collect_data(result));
    return result;
}

std::vector<rekord_danych> ABB_backup::lista_danych_w_robocie()
{
    std::vector<rekord_danych> result;
    scan_modules(*this, data_lines, collect_data(result));
    return result;
}

namespace {

std::vector<rekord_deklaracji> declarations_of(const std::vector<rekord_danych>& data, std::string_view type_word)
{
    std::vector<rekord_deklaracji> result;
    // Records for which parse_declaration gives nothing drop out; the others keep scan order, and
    // a name declared twice appears twice.
    for (const rekord_danych& d : data)
        if (auto declaration = parse_declaration(d, type_word))
            result.push_back(std::move(*declaration));
    return result;
}

} // namespace

std::vector<rekord_deklaracji> ABB_backup::lista_workobjektow_w_robocie()
{
    return declarations_of(lista_danych_w_robocie(), wobjdata_type);
}

std::vector<rekord_deklaracji> ABB_backup::lista_tooli_w_robocie()
{
    return declarations_of(lista_danych_w_robocie(), tooldata_type);
}

std::vector<rekord_deklaracji> ABB_backup::lista_robtargetow_w_robocie()
{
    return declarations_of(lista_danych_w_robocie(), robtarget_type);
}

} // namespace ruvex

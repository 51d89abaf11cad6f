#include "backup/abb_backup.h"
#include "backup/module_scan.h"
#include "backup/parse_declaration.h"
#include "backup/parse_spot.h"
#include "platform/error.h"
#include "text/text.h"

#include <unordered_map>

namespace ruvex {

namespace {

constexpr unsigned spot_lines = kind_bit(line_kind::spot);
constexpr unsigned data_lines = kind_bit(line_kind::data);

// The robtarget declarations of a backup by lower-case name; the first
// declaration of a name wins, also when it carries no value.
class TargetIndex {
public:
    explicit TargetIndex(std::string entry) : entry_(std::move(entry)) {}

    // `klucz` is that of a data line: both scans ask only for those.
    void add(const record_header& header, const keyed_view& klucz)
    {
        const rekord_danych data{header.nazwa_robota, header.module, header.procedure, header.line,
                                 std::string(klucz.payload)};
        if (auto declaration = parse_declaration(data, robtarget_type))
            by_name_.try_emplace(ascii_lower(declaration->name),
                                 target{std::move(declaration->value), member_, header.line});
    }

    // the member whose lines come next, for messages
    void member(const std::string& plik) { member_ = plik; }

    view_visitor visitor()
    {
        return [this](const record_header& header, const keyed_view& klucz, std::string_view) { add(header, klucz); };
    }

    // Every spot carries its own copy of the value; a value far longer than a
    // robtarget is (and than the cell comment the spot list puts it in) is
    // refused before a thousand spots copy it.
    void resolve(rekord_spotu& spot) const
    {
        const auto it = by_name_.find(ascii_lower(spot.spot_name));
        if (it == by_name_.end()) {
            spot.value = std::nullopt;
            return;
        }
        const target& c = it->second;
        if (c.value && c.value->size() > longest_value) {
            const std::size_t characters = utf8_characters(*c.value).size();
            if (characters > longest_value)
                throw Error({entry_, c.plik, c.line}, "the value of robtarget \"" + spot.spot_name + "\" has " +
                                                          std::to_string(characters) +
                                                          " characters, more than the 32,767 a spot may take");
        }
        spot.value = c.value;
    }

private:
    static constexpr std::size_t longest_value = 32767;
    struct target {
        optional_text value;
        std::string plik;
        int line;
    };
    std::string entry_;
    std::string member_;
    std::unordered_map<std::string, target> by_name_;
};

} // namespace

std::vector<rekord_spotu> ABB_backup::lista_spotow_w_pliku(const std::string& plik) const
{
    std::vector<rekord_spotu> result;
    scan_member(*this, plik, spot_lines, [&](const record_header& header, const keyed_view& klucz, std::string_view) {
        result.push_back(parse_spot(header, std::string(klucz.payload)));
    });
    if (result.empty())
        return result;
    // The declarations come from the same module scan as lista_spotow_w_robocie
    // (encrypted modules passed over), which here leaves _passed_over_modules alone.
    TargetIndex targets(entry_name());
    std::vector<std::string> passed_over;
    scan_modules(*this, passed_over, data_lines, targets.visitor(), [&](const std::string& p) { targets.member(p); });
    for (rekord_spotu& spot : result)
        targets.resolve(spot);
    return result;
}

std::vector<std::pair<std::string, rekord_spotu>> ABB_backup::spots_with_members()
{
    // One pass collects both the declarations and the spots; the targets are
    // resolved once every declaration is known.
    TargetIndex targets(entry_name());
    std::vector<std::pair<std::string, rekord_spotu>> result;
    std::string current_member;
    scan_modules(
        *this, spot_lines | data_lines,
        [&](const record_header& header, const keyed_view& klucz, std::string_view) {
            if (klucz.kind == line_kind::spot)
                result.emplace_back(current_member, parse_spot(header, std::string(klucz.payload)));
            else
                targets.add(header, klucz);
        },
        [&](const std::string& plik) {
            current_member = plik;
            targets.member(plik);
        });
    for (auto& pair : result)
        targets.resolve(pair.second);
    return result;
}

std::vector<rekord_spotu> ABB_backup::lista_spotow_w_robocie()
{
    std::vector<rekord_spotu> result;
    for (auto& pair : spots_with_members())
        result.push_back(std::move(pair.second));
    return result;
}

} // namespace ruvex

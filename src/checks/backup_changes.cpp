/*
 * Compares two backups and lists what differs in their system description, program modules, lines,
 * points, spots and collision instructions. compare_backups drives it: read_content turns each
 * backup into a backup_content, and the compare functions append their findings to one
 * backup_changes. Modules are paired by walking two sorted maps, their lines through diff_lines.
 * Points, spots and zones are grouped under text keys by match, which hands out pointers into the
 * backup_content vectors, so those must stay unchanged while a comparison runs. Files encrypted on
 * one side are taken out before points, spots and zones are compared.
 */
#include "checks/backup_changes.h"

#include "backup/abb_robtarget.h"
#include "backup/member_reader.h"
#include "backup/module_scan.h"
#include "backup/parse_declaration.h"
#include "backup/parse_spot.h"
#include "backup/rapid_text.h"
#include "checks/line_diff.h"
#include "platform/error.h"
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace ruvex {

namespace {

// Used as a length, so the letter case and the kind of slash in the stored name do not matter: the
// first 20 characters of "RAPID/TASK1/PROGMOD/Main.mod" go and "Main.mod" stays.
constexpr std::size_t progmod_prefix = std::string_view("rapid/task1/progmod/").size();

// One module as read from the backup. The raw bytes are kept because equality is decided on them
// first; they are split into lines when a diff or a line count needs it.
struct module_content {
    std::string path; // below PROGMOD, with "/"
    // The name as the backup stores it, handed to member_lines together with the backup's name.
    std::string member;
    std::string bytes;
    // What looks_binary said of the bytes. A binary module is not scanned, so it yields no points,
    // spots or zones, and its line counts stay 0.
    bool binary = false;
};

// `file` is the key of the module_content an item was read from.
struct declared_point {
    std::string module;
    std::string name;
    optional_text value;
    std::string file;
};

struct collision_line {
    std::string module;
    std::string procedure;
    int line = 0;
    collision_instruction info;
    std::string file;
};

struct backup_content {
    std::map<std::string, module_content> modules; // by lower-case path; the first member of a path
    std::vector<declared_point> points;
    std::vector<rekord_spotu> spots;
    // Runs parallel to `spots`: index i of both belongs to the same instruction, so whatever adds
    // or removes an entry has to do it in both.
    std::vector<std::string> spot_files; // the file of each spot
    std::vector<collision_line> zones;
};

// Passed to scan_bytes as the kinds wanted; the visitor in read_content has one case for each of
// the three.
constexpr unsigned compared_kinds = kind_bit(line_kind::data) | kind_bit(line_kind::spot) | kind_bit(line_kind::coll);

// Reads every module once and collects its items in reading order. That order matters later:
// compare_points takes the first declaration of a name, and compare_spots and compare_zones pair
// repeated items by their rank.
backup_content read_content(const ABB_backup& backup)
{
    backup_content content;
    // Spot targets resolve as the spot scan resolves them: the first
    // declaration of a name in the whole backup.
    std::unordered_map<std::string, optional_text> targets;
    // Set for each module before its scan and captured by reference, so the one visitor tags every
    // item with the key of the module being read.
    std::string file;
    const view_visitor visitor = [&](const record_header& header, const keyed_view& klucz, std::string_view line) {
        switch (*klucz.kind) {
        case line_kind::data: {
            const rekord_danych data{header.nazwa_robota, header.module, header.procedure, header.line,
                                     std::string(klucz.payload)};
            if (auto declaration = parse_declaration(data, robtarget_type)) {
                // Copies the value, which the next statement moves away; the two cannot change
                // places. try_emplace leaves an earlier declaration of the same name in place.
                targets.try_emplace(ascii_lower(declaration->name), declaration->value);
                content.points.push_back({header.module, declaration->name, std::move(declaration->value), file});
            }
            break;
        }
        case line_kind::spot:
            content.spots.push_back(parse_spot(header, std::string(klucz.payload)));
            content.spot_files.push_back(file);
            break;
        case line_kind::coll:
            // Takes the whole line, not the payload. A line for which no info comes back adds no
            // zone.
            if (auto info = ABB_backup::antykolizja_info(line))
                content.zones.push_back({header.module, header.procedure, header.line, std::move(*info), file});
            break;
        default: break;
        }
    };
    read_modules(backup, [&](const std::string& plik, std::string bytes) {
        // ZIP directory entries below PROGMOD are no modules
        if (plik.ends_with('/') || plik.ends_with('\\'))
            return;
        std::string path = plik.substr(progmod_prefix);
        std::replace(path.begin(), path.end(), '\\', '/');
        // Lower case makes "Main.mod" in one backup and "MAIN.MOD" in the other the same module;
        // module.path keeps the spelling for the report.
        file = ascii_lower(path);
        // A second member with the same lower-case path is dropped here, before its scan, so its
        // items are not counted twice.
        auto [it, added] = content.modules.try_emplace(file);
        if (!added)
            return;
        module_content& module = it->second;
        module.path = std::move(path);
        module.member = plik;
        module.bytes = std::move(bytes);
        module.binary = looks_binary(module.bytes);
        if (!module.binary)
            scan_bytes(backup, plik, module.bytes, compared_kinds, visitor);
    });
    // Has to wait until all modules are read, since a spot may come before the declaration of its
    // target, even in an earlier module. A name without a declaration leaves the spot without a
    // value.
    for (rekord_spotu& spot : content.spots) {
        const auto it = targets.find(ascii_lower(spot.spot_name));
        spot.value = it == targets.end() ? std::nullopt : it->second;
    }
    return content;
}

// --- system description ---

void compare_options(system_field field, const std::vector<std::string>& older, const std::vector<std::string>& newer,
                     std::vector<system_change>& out)
{
    // The sets hold views into the two vectors, which outlive them. Membership is all that counts:
    // a changed order gives no entry, while an option listed twice on one side and missing on the
    // other is reported twice.
    const std::unordered_set<std::string_view> in_older(older.begin(), older.end());
    const std::unordered_set<std::string_view> in_newer(newer.begin(), newer.end());
    for (const std::string& option : older)
        if (!in_newer.count(option))
            out.push_back({field, change_kind::removed, option, std::nullopt});
    for (const std::string& option : newer)
        if (!in_older.count(option))
            out.push_back({field, change_kind::added, std::nullopt, option});
}

std::vector<system_change> compare_system(const ABB_backup& older, const ABB_backup& newer)
{
    std::vector<system_change> out;
    // Compares optionals, so a value present on one side and absent on the other is a change as
    // well.
    auto field = [&](system_field what, const optional_text& a, const optional_text& b) {
        if (a != b)
            out.push_back({what, change_kind::changed, a, b});
    };
    field(system_field::robot_name, older._nazwa_robota, newer._nazwa_robota);
    field(system_field::version, older._wersja_oprogramowania[2], newer._wersja_oprogramowania[2]);
    field(system_field::serial_number, older._numer_seryjny, newer._numer_seryjny);
    compare_options(system_field::software_option, older._zainstalowane_opcje_software,
                    newer._zainstalowane_opcje_software, out);
    compare_options(system_field::hardware_option, older._zainstalowane_opcje_hardware,
                    newer._zainstalowane_opcje_hardware, out);
    return out;
}

// --- modules and lines ---

std::vector<std::string> text_lines(const ABB_backup& backup, const module_content& module)
{
    std::vector<std::string> lines =
        member_lines(module.bytes, universal_newlines(backup._typ_backupu), backup.entry_name(), module.member);
    // The "\n" has to go first, as the "\r" of "\r\n" is last only then. "x := 1;\r\n" and "x :=
    // 1;\n" both become "x := 1;", so a switch of line ends gives no line changes.
    for (std::string& line : lines) {
        if (line.ends_with('\n'))
            line.pop_back();
        if (line.ends_with('\r'))
            line.pop_back();
    }
    return lines;
}

// The routine each line stands in, as the scans read it: from its header
// line to the line before its end; empty outside a routine.
std::vector<std::string_view> routines_of(const std::vector<std::string_view>& lines)
{
    // Holds one entry per line, so it can be indexed with the same line index as `lines`. The
    // entries are views, not copies; compare_module keeps the text alive until the last line is
    // emitted.
    std::vector<std::string_view> routines;
    routines.reserve(lines.size());
    std::string_view routine;
    parameter_list parameters;
    for (std::string_view line : lines) {
        // `parameters` carries state from line to line and must see them in order. A line it holds
        // loses its kind, so it neither opens nor closes a routine.
        keyed_view k = classify_view(line);
        if (parameters.holds(k, line))
            k.kind = std::nullopt;
        if (k.kind == line_kind::proc)
            routine = k.payload;
        else if (k.kind == line_kind::endproc || k.kind == line_kind::endmodule)
            routine = {};
        routines.push_back(routine);
    }
    return routines;
}

// Appends at most one module_change, and sends each differing line to `lines` or to out.lines.
// Identical bytes end it before any decoding or diffing.
void compare_module(const ABB_backup& older, const module_content& a, const ABB_backup& newer, const module_content& b,
                    backup_changes& out, const line_sink& lines)
{
    if (a.bytes == b.bytes)
        return;
    if (a.binary || b.binary) {
        // With at least one side binary, equal flags mean both are, which is no change of
        // encryption. Text in `a` and binary in `b` gives encrypted, the reverse decrypted.
        const encryption_change encryption = a.binary == b.binary ? encryption_change::none
                                             : b.binary           ? encryption_change::encrypted
                                                                  : encryption_change::decrypted;
        out.modules.push_back({b.path, change_kind::changed, true, 0, 0, false, encryption});
        return;
    }
    const std::vector<std::string> lines_a = text_lines(older, a);
    const std::vector<std::string> lines_b = text_lines(newer, b);
    const std::vector<std::string_view> view_a(lines_a.begin(), lines_a.end());
    const std::vector<std::string_view> view_b(lines_b.begin(), lines_b.end());
    common_lines common = diff_lines(view_a, view_b);
    const std::vector<std::string_view> routines_a = routines_of(view_a), routines_b = routines_of(view_b);
    // An end mark one past both last lines, so the loop below also emits what follows the last
    // common line. Without it, lines appended at the end of a module would go unreported.
    common.kept.emplace_back(view_a.size(), view_b.size());

    // Between two kept lines the removed lines come first, then the added ones.
    module_change change{b.path, change_kind::changed, false, 0, 0, common.maybe_not_minimal};
    auto emit = [&](line_change&& line) {
        if (lines)
            lines(line);
        else
            out.lines.push_back(std::move(line));
    };
    std::size_t ia = 0;
    std::size_t ib = 0;
    for (const auto& [next_a, next_b] : common.kept) {
        for (; ia < next_a; ++ia, ++change.lines_removed)
            emit({b.path, static_cast<int>(ia + 1), static_cast<int>(ib + 1), change_kind::removed,
                  std::string(view_a[ia]), std::string(routines_a[ia])});
        for (; ib < next_b; ++ib, ++change.lines_added)
            emit({b.path, static_cast<int>(ia + 1), static_cast<int>(ib + 1), change_kind::added,
                  std::string(view_b[ib]), std::string(routines_b[ib])});
        ++ia;
        ++ib;
    }
    // only line ends differed
    if (change.lines_removed + change.lines_added > 0)
        out.modules.push_back(std::move(change));
}

// The count for a module present in one backup only. It splits lines as the diff does, so the
// totals of module_lines add up like with like.
int line_count(const ABB_backup& backup, const module_content& module)
{
    return module.binary ? 0 : static_cast<int>(text_lines(backup, module).size());
}

void compare_modules(const ABB_backup& older, const backup_content& a, const ABB_backup& newer, const backup_content& b,
                     backup_changes& out, const line_sink& lines)
{
    // Both maps are sorted by lower-case path, so one parallel walk pairs them: the smaller key
    // stands on one side only, equal keys are compared. With a.mod, b.mod against b.mod, c.mod, a
    // is removed, b compared and c added. Results come out in path order.
    auto ia = a.modules.begin();
    auto ib = b.modules.begin();
    while (ia != a.modules.end() || ib != b.modules.end()) {
        if (ib == b.modules.end() || (ia != a.modules.end() && ia->first < ib->first)) {
            const module_content& m = ia->second;
            out.modules.push_back({m.path, change_kind::removed, m.binary, 0, line_count(older, m)});
            ++ia;
        } else if (ia == a.modules.end() || ib->first < ia->first) {
            const module_content& m = ib->second;
            out.modules.push_back({m.path, change_kind::added, m.binary, line_count(newer, m), 0});
            ++ib;
        } else {
            compare_module(older, ia->second, newer, ib->second, out, lines);
            ++ia;
            ++ib;
        }
    }
}

// --- points, spots, zones ---

std::string name_key(std::string_view module, std::string_view name)
{
    // The line break keeps the parts apart: without it module "ab" with name "c" and module "a"
    // with name "bc" would share a key.
    return ascii_lower(module) + '\n' + ascii_lower(name);
}

// The items of both backups under one key, each side in its own order; the
// k-th of the older side is matched with the k-th of the newer.
template <class T> struct matched {
    std::vector<const T*> older;
    std::vector<const T*> newer;
};

// Stores pointers to the items, so both vectors must outlive the result and not grow or shrink
// meanwhile. A key exists once an item has it, hence at least one of its two lists is not empty.
// Iteration goes by key, which sets the order of the reported changes.
template <class T, class Key>
std::map<std::string, matched<T>> match(const std::vector<T>& older, const std::vector<T>& newer, Key key)
{
    std::map<std::string, matched<T>> by_key;
    for (const T& item : older)
        by_key[key(item)].older.push_back(&item);
    for (const T& item : newer)
        by_key[key(item)].newer.push_back(&item);
    return by_key;
}

// Gives nullopt both for a missing value and for one that does not parse, so the caller can fall
// back to comparing texts.
std::optional<std::vector<robtarget_component>> components(const optional_text& value)
{
    if (!value)
        return std::nullopt;
    try {
        return ABB_robtarget::tabala_koordynat(*value);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The marker of an unused axis is the number it writes: 9E+9 and 9E+09 are
// one value.
bool same_component(const robtarget_component& a, const robtarget_component& b)
{
    // A component that holds no double counts as 9e9, which makes it equal to another such
    // component and to a plain 9e9.
    const auto number = [](const robtarget_component& c) {
        const double* d = std::get_if<double>(&c);
        return d ? *d : 9e9;
    };
    return number(a) == number(b);
}

// Drops blanks at the ends but keeps a missing value missing, so it still differs from an empty
// text.
optional_text trimmed(const optional_text& value)
{
    return value ? optional_text(std::string(trim_blanks(*value))) : std::nullopt;
}

// False when either position is unknown, which leaves the verdict to the caller. The limit itself
// is not exceeded: with a tolerance of 0.5, a shift of exactly 0.5 is no move.
bool moved_beyond(const std::optional<position>& a, const std::optional<position>& b, double tolerance_mm)
{
    if (!a || !b)
        return false;
    // a distance past the largest number (or between infinities) is no
    // reason to call the point unmoved
    const double d = distance(*a, *b);
    // The test for finiteness is needed for NaN, which compares false with any tolerance.
    return !std::isfinite(d) || d > tolerance_mm;
}

void compare_points(const backup_content& a, const backup_content& b, double tolerance_mm, backup_changes& out)
{
    const auto by_key = match(a.points, b.points, [](const declared_point& p) { return name_key(p.module, p.name); });
    for (const auto& [key, items] : by_key) {
        // a name declared twice in one module: the first declaration counts
        const declared_point* pa = items.older.empty() ? nullptr : items.older.front();
        const declared_point* pb = items.newer.empty() ? nullptr : items.newer.front();
        if (!pb) {
            out.points.push_back(
                {pa->module, pa->name, change_kind::removed, position_of(pa->value), std::nullopt, pa->value, {}});
            continue;
        }
        if (!pa) {
            out.points.push_back(
                {pb->module, pb->name, change_kind::added, std::nullopt, position_of(pb->value), {}, pb->value});
            continue;
        }
        // most points stay as they were: equal texts need no parse
        if (pa->value == pb->value)
            continue;
        const std::optional<position> xa = position_of(pa->value);
        const std::optional<position> xb = position_of(pb->value);
        change_kind kind;
        // A move takes precedence: a point that moved and also changed elsewhere is reported once,
        // as moved, with both full values.
        if (moved_beyond(xa, xb, tolerance_mm)) {
            kind = change_kind::moved;
        } else {
            const auto ca = components(pa->value);
            const auto cb = components(pb->value);
            // Leaves out the first three components, X, Y and Z, whose shift was judged above:
            // 100.0 to 100.3 in X with a tolerance of 0.5 and the rest equal gives no entry. min
            // keeps the start inside a shorter list, and lists of unequal length past that start
            // differ.
            bool rest_differs;
            if (ca && cb)
                rest_differs =
                    !std::equal(ca->begin() + std::min<std::size_t>(3, ca->size()), ca->end(),
                                cb->begin() + std::min<std::size_t>(3, cb->size()), cb->end(), same_component);
            else
                // a value that is no robtarget literal (another target's name, say)
                rest_differs = trimmed(pa->value) != trimmed(pb->value);
            if (!rest_differs)
                continue;
            kind = change_kind::changed;
        }
        out.points.push_back({pb->module, pb->name, kind, xa, xb, pa->value, pb->value});
    }
}

void compare_spots(const backup_content& a, const backup_content& b, double tolerance_mm, backup_changes& out)
{
    const auto by_key = match(a.spots, b.spots, [](const rekord_spotu& s) { return name_key(s.module, s.spot_name); });
    for (const auto& [key, items] : by_key) {
        // Two spots of a name in the older backup and three in the newer give two pairs to
        // compare; the third newer one is added.
        const std::size_t both = std::min(items.older.size(), items.newer.size());
        for (std::size_t i = 0; i < both; ++i) {
            const rekord_spotu& sa = *items.older[i];
            const rekord_spotu& sb = *items.newer[i];
            // Values come from the resolved targets, so a spot can move although its own line is
            // the same. Equal texts skip the parse.
            if (sa.value == sb.value)
                continue;
            const auto xa = position_of(sa.value);
            const auto xb = position_of(sb.value);
            if (moved_beyond(xa, xb, tolerance_mm))
                out.spots.push_back(
                    {sb.module, sb.procedure, sb.spot_name, change_kind::moved, sa.line, sb.line, xa, xb});
        }
        for (std::size_t i = both; i < items.older.size(); ++i) {
            const rekord_spotu& s = *items.older[i];
            out.spots.push_back({s.module, s.procedure, s.spot_name, change_kind::removed, s.line, std::nullopt,
                                 position_of(s.value), std::nullopt});
        }
        for (std::size_t i = both; i < items.newer.size(); ++i) {
            const rekord_spotu& s = *items.newer[i];
            out.spots.push_back({s.module, s.procedure, s.spot_name, change_kind::added, std::nullopt, s.line,
                                 std::nullopt, position_of(s.value)});
        }
    }
}

void compare_zones(const backup_content& a, const backup_content& b, backup_changes& out)
{
    // Module, procedure, kind and the zones in their order all go into the key, so paired
    // instructions are equal in everything reported but the line. A shifted line is therefore no
    // change, and zones 1, 2 turned into 1, 3 show up as one removal and one addition.
    const auto by_key = match(a.zones, b.zones, [](const collision_line& z) {
        std::string key = name_key(z.module, z.procedure) + '\n' + z.info.kind;
        for (int zone : z.info.zones)
            key += '\n' + std::to_string(zone);
        return key;
    });
    for (const auto& [key, items] : by_key) {
        const std::size_t both = std::min(items.older.size(), items.newer.size());
        // Starts after the paired ones: with two equal instructions in the older backup and one in
        // the newer, the second older one is reported as removed.
        for (std::size_t i = both; i < items.older.size(); ++i) {
            const collision_line& z = *items.older[i];
            out.zones.push_back(
                {z.module, z.procedure, z.info.kind, z.info.zones, change_kind::removed, z.line, std::nullopt});
        }
        for (std::size_t i = both; i < items.newer.size(); ++i) {
            const collision_line& z = *items.newer[i];
            out.zones.push_back(
                {z.module, z.procedure, z.info.kind, z.info.zones, change_kind::added, std::nullopt, z.line});
        }
    }
}

// The files that are text in one backup and encrypted in the other: what they
// hold is known on one side only, so nothing of it counts as added or removed.
void leave_out_one_sided(backup_content& a, backup_content& b)
{
    std::unordered_set<std::string> files;
    for (const auto& [file, module] : a.modules) {
        // Files missing from the other backup, and files binary in both, are not collected: a
        // module that is really gone still has its points and zones reported as removed.
        const auto other = b.modules.find(file);
        if (other != b.modules.end() && other->second.binary != module.binary)
            files.insert(file);
    }
    if (files.empty())
        return;
    for (backup_content* c : {&a, &b}) {
        std::erase_if(c->points, [&](const declared_point& p) { return files.count(p.file) > 0; });
        std::erase_if(c->zones, [&](const collision_line& z) { return files.count(z.file) > 0; });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < c->spots.size(); ++i)
            if (!files.count(c->spot_files[i])) {
                c->spots[kept] = std::move(c->spots[i]);
                c->spot_files[kept] = std::move(c->spot_files[i]);
                ++kept;
            }
        c->spots.resize(kept);
        c->spot_files.resize(kept);
    }
}

} // namespace

std::optional<position> position_of(const optional_text& value)
{
    if (!value)
        return std::nullopt;
    try {
        const ABB_robtarget target(*value);
        // All three must be numbers; one that is not makes the whole position unknown rather than
        // partly filled.
        const double* x = std::get_if<double>(&target._x);
        const double* y = std::get_if<double>(&target._y);
        const double* z = std::get_if<double>(&target._z);
        if (!x || !y || !z)
            return std::nullopt;
        return position{*x, *y, *z};
    } catch (const Error&) {
        return std::nullopt;
    }
}

change_counts count_changes(const backup_changes& changes)
{
    // from the modules: the line rows may have gone to a sink
    return {changes.system.size(),
            changes.modules.size(),
            module_lines(changes.modules, change_kind::added) + module_lines(changes.modules, change_kind::removed),
            changes.points.size(),
            changes.spots.size(),
            changes.zones.size()};
}

std::size_t module_lines(const std::vector<module_change>& modules, change_kind kind)
{
    std::size_t n = 0;
    // Converted per module, so the sum is not bound to the range of int. Any kind other than added
    // sums the removed lines; binary modules contribute 0.
    for (const module_change& m : modules)
        n += static_cast<std::size_t>(kind == change_kind::added ? m.lines_added : m.lines_removed);
    return n;
}

double distance(const position& a, const position& b)
{
    // Halves do not overflow where the differences would (from -1e308 to
    // 1e308); halving is exact, so below the overflow this is the distance itself.
    const double half = std::hypot(b.x / 2 - a.x / 2, b.y / 2 - a.y / 2, b.z / 2 - a.z / 2);
    return 2 * half;
}

backup_changes compare_backups(const ABB_backup& older, const ABB_backup& newer, double tolerance_mm,
                               const line_sink& lines)
{
    backup_changes out;
    out.system = compare_system(older, newer);
    // Both backups are read in full before the first changed line reaches `lines`.
    backup_content a = read_content(older);
    backup_content b = read_content(newer);
    compare_modules(older, a, newer, b, out, lines);
    // Has to come before the three comparisons below. Otherwise a module encrypted in the newer
    // backup would have all its points and zones reported as removed, though they just cannot be
    // read there.
    leave_out_one_sided(a, b);
    compare_points(a, b, tolerance_mm, out);
    compare_spots(a, b, tolerance_mm, out);
    compare_zones(a, b, out);
    return out;
}

} // namespace ruvex

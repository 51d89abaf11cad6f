#pragma once

// What changed between two backups of a robot: the system description, the
// program modules of task 1 and their lines, the robtarget declarations, the
// spot instructions and the collision instructions.

#include "backup/abb_backup.h"
#include "backup/records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

enum class change_kind { added, removed, changed, moved };

enum class system_field { robot_name, version, serial_number, software_option, hardware_option };

struct system_change {
    system_field field;
    change_kind kind; // changed for name, version and serial number; added or removed for options
    optional_text older;
    optional_text newer;

    bool operator==(const system_change&) const = default;
};

// A module that is text in one backup and encrypted (binary) in the other.
enum class encryption_change { none, encrypted, decrypted };

struct module_change {
    std::string module;  // path below PROGMOD with "/", as the newer backup has it (the older when removed)
    change_kind kind;    // added, removed or changed
    bool binary = false; // compared by its bytes: no line counts
    int lines_added = 0;
    int lines_removed = 0;
    // the line counts may be larger than the least (line_diff.h)
    bool maybe_not_minimal = false;
    // encrypted: text in the older backup, binary in the newer; decrypted the
    // other way round. Such a module's points, spots and zones are not compared.
    encryption_change encryption = encryption_change::none;

    bool operator==(const module_change&) const = default;
};

// One line of a line diff. Both numbers are given: a removed line has its own
// older number and the newer line it would stand in front of, an added line
// the other way round.
struct line_change {
    std::string module;
    int older_line = 0;
    int newer_line = 0;
    change_kind kind; // added or removed
    std::string text; // without its line end
    // the routine the line stands in, in the module it comes from (the older
    // for a removed line, the newer for an added one); empty outside one
    std::string procedure = {};

    bool operator==(const line_change&) const = default;
};

struct position {
    double x = 0, y = 0, z = 0;
    bool operator==(const position&) const = default;
};

// X, Y, Z of a robtarget value; nullopt when there is none or it does not parse.
std::optional<position> position_of(const optional_text& value);

// A robtarget declaration, matched by module and name in any letter case.
struct point_change {
    std::string module;
    std::string name;
    change_kind kind; // added, removed, moved, or changed (the rest of the value only)
    std::optional<position> older;
    std::optional<position> newer;
    optional_text older_value;
    optional_text newer_value;

    bool operator==(const point_change&) const = default;
};

// A SpotL instruction, matched by module and spot name in any letter case.
struct spot_change {
    std::string module;
    std::string procedure;
    std::string spot;
    change_kind kind; // added, removed or moved
    std::optional<int> older_line;
    std::optional<int> newer_line;
    std::optional<position> older;
    std::optional<position> newer;

    bool operator==(const spot_change&) const = default;
};

// A collision instruction, matched by module, procedure, kind and zones.
struct zone_change {
    std::string module;
    std::string procedure;
    std::string instruction_kind; // "req" or "clr"
    std::vector<int> zones;
    change_kind kind; // added or removed
    std::optional<int> older_line;
    std::optional<int> newer_line;

    bool operator==(const zone_change&) const = default;
};

struct backup_changes {
    std::vector<system_change> system;
    std::vector<module_change> modules;
    std::vector<line_change> lines;
    std::vector<point_change> points;
    std::vector<spot_change> spots;
    std::vector<zone_change> zones;
};

// How many changes of each part a comparison found.
struct change_counts {
    std::size_t system = 0;
    std::size_t modules = 0;
    // lines added and removed, as the module sheet totals them (module_lines)
    std::size_t lines = 0;
    std::size_t points = 0;
    std::size_t spots = 0;
    std::size_t zones = 0;

    std::size_t total() const { return system + modules + lines + points + spots + zones; }
    bool operator==(const change_counts&) const = default;
};
change_counts count_changes(const backup_changes& changes);

// The lines added (or removed) of all modules, as the module sheet totals
// them: an added module with all its lines, a removed one too.
std::size_t module_lines(const std::vector<module_change>& modules, change_kind kind);

// Distance in mm between two positions; INF when it passes the largest number.
double distance(const position& a, const position& b);

inline constexpr double default_tolerance_mm = 0.5;

// Reads the program modules of both backups once each. A point or spot counts
// as moved when its position moved by more than `tolerance_mm`. Throws Error
// naming backup, member and line for a module that cannot be read or a
// collision instruction that does not parse.
// Where the changed lines of a comparison go, module by module in order, as
// they are found; without one they are kept in backup_changes::lines.
using line_sink = std::function<void(const line_change&)>;

backup_changes compare_backups(const ABB_backup& older, const ABB_backup& newer,
                               double tolerance_mm = default_tolerance_mm, const line_sink& lines = {});

} // namespace ruvex

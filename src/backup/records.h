#pragma once

// The records that the backup scans hand to the window and the reports.
// Members stand in their fixed positional order; "no value" is std::nullopt.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

using optional_text = std::optional<std::string>;

// year, month, day, hour, minute, second in local time; compares field by
// field from the year down.
using timestamp = std::array<int, 6>;

// path, name, version attributes of the system version element
using system_version = std::array<optional_text, 3>;

// One backup found by a scan of a folder.
struct rekord_backupu {
    std::string entry_name;                    // 0: entry name in the scanned folder
    std::string container;                     // 1: "zip", "tar" or "folder"
    optional_text nazwa_robota;                // 2
    optional_text numer_seryjny;               // 3
    system_version wersja_oprogramowania;      // 4
    std::vector<std::string> software_options; // 5
    std::vector<std::string> hardware_options; // 6
    timestamp time;                            // 7
    bool newest = false;                       // 8: no other entry of this robot is later

    bool operator==(const rekord_backupu&) const = default;
};

// Where a line of a program module stands; every scan record begins with it.
struct record_header {
    optional_text nazwa_robota;
    std::string module;
    std::string procedure;
    int line = 0; // counted from 1

    bool operator==(const record_header&) const = default;
};

// Where a run of collected records was read: the records from position
// `first` up to the next run's first were read from member `member` of the
// backup `entry`.
struct record_source {
    std::size_t first = 0;
    std::string entry;
    std::string member;

    bool operator==(const record_source&) const = default;
};

// The run that holds the record at `index`; none when the list has no run for it.
inline const record_source* source_of(const std::vector<record_source>& sources, std::size_t index)
{
    const record_source* found = nullptr;
    for (const record_source& s : sources) {
        if (s.first > index)
            break;
        found = &s;
    }
    return found;
}

// One collision zone named by a MoveJ/MoveL_CollReq/CollClr instruction.
struct rekord_antykolizji {
    optional_text nazwa_robota; // 0
    std::string module;         // 1
    std::string procedure;      // 2
    int line = 0;               // 3
    std::string kind;           // 4: "req" or "clr"
    int zone = 0;               // 5: zone number

    bool operator==(const rekord_antykolizji&) const = default;
};

// One data declaration line of a program module.
struct rekord_danych {
    optional_text nazwa_robota; // 0
    std::string module;         // 1
    std::string procedure;      // 2
    int line = 0;               // 3
    std::string declaration;    // 4: trimmed line without a leading "local"

    bool operator==(const rekord_danych&) const = default;
};

// One parsed wobjdata, tooldata or robtarget declaration.
struct rekord_deklaracji {
    optional_text nazwa_robota; // 0
    std::string module;         // 1
    std::string procedure;      // 2
    std::string storage;        // 3: "pers", "var" or "const"
    std::string name;           // 4: declared name, trimmed
    optional_text value;        // 5: value text, only when the line has a ":"

    bool operator==(const rekord_deklaracji&) const = default;
};

// One SpotL instruction with its resolved target value.
struct rekord_spotu {
    optional_text nazwa_robota; // 0
    std::string module;         // 1
    std::string procedure;      // 2
    int line = 0;               // 3
    std::string spot_name;      // 4: target point name
    optional_text value;        // 5: robtarget value text of the target
    std::string gun;            // 6: gun
    std::string identifier;     // 7: spot identifier
    std::string opening;        // 8: gun opening
    std::string speed;          // 9: speed
    std::string tool;           // 10: tool
    optional_text workobject;   // 11: work object
    std::string instruction;    // 12: whole instruction, trailing comment included

    bool operator==(const rekord_spotu&) const = default;
};

} // namespace ruvex

#pragma once

// The interlock check of a line's collision zones: reads the collision records
// of the chosen backups and finds zones taken in opposite order by different
// robots, requests of a zone already held, zones held at the end of a
// procedure, clearances without a request and zones only one robot names.
//
// Within one procedure the instructions are read in line order only: branches,
// loops and calls are not followed.

#include "backup/records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// The collision records of one backup, in the order its scan gave them.
struct audit_backup {
    std::string entry; // entry name in the scanned folder
    std::vector<rekord_antykolizji> records;
};

// Where one instruction stands.
struct audit_place {
    optional_text robot;
    std::string entry;
    std::string module;
    std::string procedure;
    int line = 0;

    bool operator==(const audit_place&) const = default;
};

// "takes `taken` while holding `held`": one request instruction of one robot,
// made while a zone it requested earlier in the same procedure was not cleared.
struct order_step {
    int held = 0;
    int taken = 0;
    audit_place place;  // the request of `taken`
    int held_since = 0; // line of the request of `held`, same procedure

    bool operator==(const order_step&) const = default;
};

enum class audit_severity { error, warning };

enum class audit_kind {
    opposite_order,          // a cycle of the order relation with steps of at least two robots
    requested_while_held,    // a request of a zone the procedure already holds
    held_at_end,             // requested and not cleared later in the procedure
    cleared_without_request, // a clearance of a zone the procedure does not hold
    one_robot_only,          // a zone that exactly one robot names
};

audit_severity severity_of(audit_kind kind);

struct audit_finding {
    audit_kind kind = audit_kind::opposite_order;
    // the zones concerned; for a cycle the zones in cycle order (held zone of
    // the first step first)
    std::vector<int> zones;
    audit_place place;
    // requested while held: line of the earlier request
    int since_line = 0;
    // opposite order: one step per edge of the cycle; step i takes the zone
    // that step i+1 holds
    std::vector<order_step> cycle;

    bool operator==(const audit_finding&) const = default;
};

// One zone: who requests it, who clears it, how many instructions do.
struct zone_summary {
    int zone = 0;
    std::vector<optional_text> requesting; // distinct, in order of first request
    std::vector<optional_text> clearing;   // distinct, in order of first clearance
    std::size_t requests = 0;              // request instructions naming the zone
    std::size_t clearances = 0;            // clearance instructions naming the zone

    bool operator==(const zone_summary&) const = default;
};

struct zone_audit {
    // errors first, then warnings; within a kind in the order of the records
    std::vector<audit_finding> findings;
    // ascending by zone number
    std::vector<zone_summary> zones;
    // every step of the order relation, in the order of the records
    std::vector<order_step> order;

    std::size_t count(audit_severity severity) const;
};

// Cycles: every edge A->B of the relation that lies in a strongly connected
// component yields the shortest cycle through it, looked for first over edges
// carrying a robot that A->B does not carry, then over any edge; a cycle is
// kept when its steps can come from two robots, and once. That is one or two
// breadth-first searches per distinct edge, bounded by the zones, not the
// records. It finds every two-zone cycle; of longer ones it may miss a cycle
// whose edges all lie on shorter one-robot cycles.
zone_audit audit_zones(const std::vector<audit_backup>& backups);

} // namespace ruvex

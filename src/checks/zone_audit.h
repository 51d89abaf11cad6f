#pragma once

// The interlock check of a line's collision zones: follows each robot's
// program of task 1 from its entry routine through its calls, branches and
// loops, and finds zones taken in opposite order by different robots,
// requests of a zone already held, zones still held at the end of the entry
// routine or held after one branch only, clearances of a zone not held, and
// zones only one robot names.
//
// The flat reading (today's, kept for comparison) reads each procedure's
// instructions in line order, alone: branches, loops and calls not followed.

#include "backup/rapid_program.h"
#include "backup/records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ruvex {

// The program of one backup.
struct audit_backup {
    std::string entry; // entry name in the scanned folder
    optional_text robot;
    rapid_program program;
};

// One call on the way to a place: the calling routine and the call's line.
struct audit_call {
    std::string routine;
    int line = 0;

    bool operator==(const audit_call&) const = default;
};

// Where one instruction stands, and how the audit got there.
struct audit_place {
    optional_text robot;
    std::string entry;
    std::string module;
    std::string procedure;
    int line = 0;
    std::string member;
    // the calls from the routine the audit followed to the one holding the
    // line; empty when it is that routine, or in the flat reading
    std::vector<audit_call> calls;

    bool operator==(const audit_place&) const = default;
};

// "main:12 → pStation1:40 → pPass2:7": the calls and the place's own line.
std::string call_path_text(const audit_place& place);

inline constexpr std::uint32_t no_call_path = 0xFFFFFFFF;

// A place kept as indexes into the audit's tables (zone_audit::place gives
// it in full): a line's order relation has far more steps than places.
struct audit_spot {
    std::uint32_t backup = 0;  // into zone_audit::sources
    std::uint32_t routine = 0; // into that source's routines
    int line = 0;
    std::uint32_t path = no_call_path; // into zone_audit::paths: the last call on the way

    bool operator==(const audit_spot&) const = default;
};

// One call followed: the call before it on the way, the calling routine and
// the call's line.
struct audit_path_node {
    std::uint32_t parent = no_call_path;
    std::uint32_t routine = 0;
    int line = 0;
};

// The names of one backup the spots refer to.
struct audit_source {
    optional_text robot;
    std::string entry;
    std::vector<rapid_module> modules;
    std::vector<std::pair<std::string, std::uint32_t>> routines; // name, module
};

// "takes `taken` while holding `held`": a request of `taken` made while
// `held`, requested earlier on the same way through the program, was held.
struct order_step {
    int held = 0;
    int taken = 0;
    audit_spot place;      // the request of `taken`
    audit_spot held_since; // the request of `held`

    bool operator==(const order_step&) const = default;
};

// The steps of one robot between one pair of zones: the first one found and
// how many were found.
struct order_entry {
    order_step first;
    std::size_t steps = 0;

    bool operator==(const order_entry&) const = default;
};

enum class audit_severity { error, warning, note };

enum class audit_kind {
    opposite_order,          // a cycle of the order relation with steps of at least two robots
    requested_while_held,    // a request of a zone already held
    held_at_end,             // requested and still held when the entry routine ends
    cleared_without_request, // a clearance of a zone not held on a way that reaches it
    one_robot_only,          // a zone that exactly one robot names
    held_on_one_branch,      // held after some ways through an IF or TEST and not after others
    call_unresolved,         // a call through a variable: not followed
    recursion,               // a routine that calls itself: followed one level
    calls_too_deep,          // calls nested deeper than the audit follows
};

audit_severity severity_of(audit_kind kind);

struct audit_finding {
    audit_kind kind = audit_kind::opposite_order;
    // the zones concerned; for a cycle the zones in cycle order (held zone of
    // the first step first)
    std::vector<int> zones;
    audit_spot place; // zone_audit::place gives it in full
    // requested while held: the earlier request
    std::optional<audit_spot> since;
    // requested while held on a loop's next pass: the loop's line
    int loop_line = 0;
    // held on one branch: the lines of the branches after which it is held and
    // of those after which it is not
    std::vector<int> held_after;
    std::vector<int> free_after;
    // held on one branch of an IF without ELSE: whether it is held when the
    // IF takes none of its branches (that way is in neither list)
    std::optional<bool> held_when_skipped;
    // a call not followed: its text as written
    std::string call;
    // found following a routine that the entry routine does not reach (with
    // nothing held at its start)
    bool unreached = false;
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

// How one robot's program was followed.
struct audit_robot {
    optional_text robot;
    std::string entry;
    // the entry routine as the program names it; empty when it has none
    std::string entry_routine;
    // routines followed on their own, as nothing reached them
    std::size_t unreached_routines = 0;

    bool operator==(const audit_robot&) const = default;
};

struct audit_options {
    // where each program is followed from, in any letter case
    std::string entry_routine = "main";
    // read each procedure alone in line order instead
    bool flat = false;
    // Routines followed per program, counting each start with other zones
    // held: a routine called both with and without a zone held, calling one
    // that is too, doubles the starts at each level. Beyond it the audit
    // throws an Error naming the backup.
    std::size_t max_routine_starts = 250'000;
};

// A robot name read from two backups or more: its findings repeat.
struct repeated_robot {
    std::string robot;
    std::vector<std::string> entries; // in reading order

    bool operator==(const repeated_robot&) const = default;
};

struct zone_audit {
    // errors first, then warnings, then notes; within a kind in the order found
    std::vector<audit_finding> findings;
    // one warning each, counted with the warnings
    std::vector<repeated_robot> repeated_robots;
    // ascending by zone number
    std::vector<zone_summary> zones;
    // one entry per robot and pair of zones, in the order first found
    std::vector<order_entry> order;
    // in the order of the backups
    std::vector<audit_robot> robots;
    // what the spots of the order steps refer to
    std::vector<audit_source> sources;
    std::vector<audit_path_node> paths;

    std::size_t count(audit_severity severity) const;
    audit_place place(const audit_spot& at) const;
};

// Cycles: the order relation's strongly connected components, found once;
// every pair of zones taken in both orders by two robots is a cycle of its
// own, and a component without such a pair yields one shortest cycle that
// two robots' steps make, looked for once per robot of the component. Linear
// in zones and steps for a line's handful of robots per component.
zone_audit audit_zones(const std::vector<audit_backup>& backups, const audit_options& options = {});

} // namespace ruvex

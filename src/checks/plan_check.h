#pragma once

// The spots the chosen robots weld against the weld-spot plan: planned spots
// no robot welds, spots welded twice, spots programmed farther from the plan
// than a tolerance or on another robot than planned, and spots the plan does
// not hold.
//
// A programmed spot's position is its target's X, Y, Z as the spot list shows
// it, in the target's own work object: a plan in car-body coordinates matches
// only targets taught in that frame.

#include "backup/abb_backups.h"
#include "backup/backup_progress.h"
#include "backup/records.h"
#include "checks/weld_plan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// One spot instruction of a chosen backup with its target's position.
struct programmed_spot {
    std::optional<std::string> robot;
    std::string entry;
    std::string module;
    std::string procedure;
    int line = 0;
    std::string target; // the target's name
    std::string id;     // the instruction's spot identifier
    std::optional<std::string> work_object;
    double x = 0, y = 0, z = 0;

    bool operator==(const programmed_spot&) const = default;
};

// How a programmed spot is found in the plan: by its spot identifier, or by
// its target's name in any letter case (when the plan lists target names).
enum class plan_match { by_id, by_name };

// The default of "moved": more than 2 mm from the planned position.
inline constexpr double default_plan_tolerance_mm = 2.0;

enum class plan_severity { error, warning, note };

enum class plan_finding_kind {
    missing,      // planned, programmed on no chosen robot
    welded_twice, // programmed more than once: on two robots, or twice on one
    moved,        // farther from the planned position than the tolerance
    other_robot,  // on another robot than the plan names
    extra,        // programmed, not in the plan
};

plan_severity severity_of(plan_finding_kind kind);

struct plan_finding {
    plan_finding_kind kind = plan_finding_kind::missing;
    // index into the plan's spots; none for an extra spot
    std::optional<std::size_t> planned;
    // indices into the programmed spots: none for a missing spot, every one
    // for a spot welded twice, one otherwise
    std::vector<std::size_t> programmed;

    bool operator==(const plan_finding&) const = default;
};

struct plan_tally {
    std::size_t planned = 0;      // plan spots naming the robot
    std::size_t programmed = 0;   // spot instructions of the robot
    std::size_t matched = 0;      // of those, found in the plan
    std::size_t missing = 0;      // plan spots naming the robot that no robot welds
    std::size_t welded_twice = 0; // instructions of the robot whose spot is welded more than once
    std::size_t moved = 0;
    std::size_t other_robot = 0;
    std::size_t extra = 0;

    bool operator==(const plan_tally&) const = default;
};

struct robot_tally {
    std::optional<std::string> robot;
    plan_tally counts;

    bool operator==(const robot_tally&) const = default;
};

struct plan_check {
    // by kind in the order of plan_finding_kind (errors, warnings, notes);
    // within a kind in plan row order, extra spots in the order of the spots
    std::vector<plan_finding> findings;
    // the chosen robots in their order, then robots only the plan names
    std::vector<robot_tally> robots;
    // the line: planned and missing over the whole plan, the rest summed
    plan_tally total;

    std::size_t count(plan_finding_kind kind) const;
    std::size_t count(plan_severity severity) const;
};

// Distance in mm between a planned and a programmed position.
double plan_distance(const planned_spot& planned, const programmed_spot& programmed);

// `robots` are the robot names of the chosen backups, in their order (a
// robot without spots still gets its row). A distance counts as moved when
// it is more than `tolerance_mm`.
plan_check check_against_plan(const weld_plan& plan, const std::vector<programmed_spot>& spots,
                              const std::vector<std::optional<std::string>>& robots, plan_match match,
                              double tolerance_mm = default_plan_tolerance_mm);

// The spots of the chosen entries of a scan with their positions, backup by
// backup as the spot list reads them. Throws Error naming backup, member and
// line for a spot whose target has no value or no number for X, Y or Z. The
// binary modules passed over are added to `passed_over` where given.
std::vector<programmed_spot> programmed_spots_of(const ABB_backups& scan, const std::vector<rekord_backupu>& chosen,
                                                 std::vector<std::string>* passed_over = nullptr,
                                                 const backup_progress& progress = {});

// "3 missing, 1 welded twice, 2 moved, 0 on another robot, 5 extra, 1 bad plan row"
std::string plan_check_summary(const plan_check& check, const weld_plan& plan);

} // namespace ruvex

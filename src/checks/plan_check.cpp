/*
 * Matches spot instructions against a weld plan by a lookup key and turns the outcome into
 * findings and per-robot counts. programmed_spots_of reads the chosen backups into a flat list of
 * spots with positions; check_against_plan groups those by plan row, judges the groups and sums
 * the tallies; plan_check_summary puts the counts into one line. Findings hold indices into the
 * plan's spots and the programmed spots, so they make sense only together with the same, unchanged
 * vectors. Robot names are compared without regard to letter case throughout.
 */
#include "checks/plan_check.h"

#include "backup/abb_backup.h"
#include "backup/abb_robtarget.h"
#include "backup/in_order.h"
#include "platform/error.h"
#include "text/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <variant>

namespace ruvex {

namespace {

// A spot without a robot name and one with an empty name get the same key, so they share one tally
// row.
std::string robot_key(const std::optional<std::string>& robot)
{
    return robot ? ascii_lower(*robot) : std::string();
}

// The tally rows: one per robot key, in the order first met.
class tallies {
public:
    // The reference points into rows_ and dangles once a later call adds a row, so it must be used
    // up before the next call with another robot.
    plan_tally& of(const std::optional<std::string>& robot)
    {
        // rows_.size() is the index the new row is about to get; for a known key emplace changes
        // nothing and hands back the old index. The row keeps the spelling met first: "R1"
        // followed by "r1" stays one row, "R1".
        const auto [it, added] = index_.emplace(robot_key(robot), rows_.size());
        if (added)
            rows_.push_back({robot, {}});
        return rows_[it->second].counts;
    }
    // Callable on an rvalue only, because it moves the rows out and leaves index_ pointing at
    // nothing.
    std::vector<robot_tally> rows() && { return std::move(rows_); }

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<robot_tally> rows_;
};

} // namespace

// The enumerators run from errors to notes, and check_against_plan orders its findings by
// enumerator. A new kind needs its place in the enum chosen to match the severity given here.
plan_severity severity_of(plan_finding_kind kind)
{
    switch (kind) {
    case plan_finding_kind::missing:
    case plan_finding_kind::welded_twice: return plan_severity::error;
    case plan_finding_kind::moved:
    case plan_finding_kind::other_robot: return plan_severity::warning;
    case plan_finding_kind::extra: break;
    }
    return plan_severity::note;
}

std::size_t plan_check::count(plan_finding_kind kind) const
{
    return static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(), [&](const plan_finding& f) { return f.kind == kind; }));
}

// Severity is not stored in a finding; it is derived from the kind, so both counts rest on the
// same list.
std::size_t plan_check::count(plan_severity severity) const
{
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [&](const plan_finding& f) { return severity_of(f.kind) == severity; }));
}

// Straight-line distance over three axes: offsets of 1, 2 and 2 mm give 3 mm, which is over the
// default tolerance although no single axis is.
double plan_distance(const planned_spot& planned, const programmed_spot& programmed)
{
    return std::hypot(programmed.x - planned.x, programmed.y - planned.y, programmed.z - planned.z);
}

plan_check check_against_plan(const weld_plan& plan, const std::vector<programmed_spot>& spots,
                              const std::vector<std::optional<std::string>>& robots, plan_match match,
                              double tolerance_mm)
{
    // Both keys must be folded the same way. With by_name the plan's identifiers are taken as
    // target names and compared in lower case; with by_id they must agree letter for letter.
    const auto plan_key = [&](const std::string& id) { return match == plan_match::by_name ? ascii_lower(id) : id; };
    const auto spot_key = [&](const programmed_spot& s) {
        return match == plan_match::by_name ? ascii_lower(s.target) : s.id;
    };

    // Looks up a plan row by key in one step instead of scanning the plan for each instruction.
    // With by_name, uniqueness has to hold after lower-casing, which is what the reader's
    // ids_ignore_case option checks; otherwise the second of two such rows would get no
    // instructions and count as missing.
    std::unordered_map<std::string, std::size_t> planned_at;
    planned_at.reserve(plan.spots.size());
    for (std::size_t p = 0; p < plan.spots.size(); ++p)
        planned_at.emplace(plan_key(plan.spots[p].id), p); // the reader has left duplicates out

    // the instructions of each planned spot, and those the plan does not hold
    std::vector<std::vector<std::size_t>> welded(plan.spots.size());
    std::vector<std::size_t> extra;
    for (std::size_t s = 0; s < spots.size(); ++s) {
        const auto it = planned_at.find(spot_key(spots[s]));
        if (it == planned_at.end())
            extra.push_back(s);
        else
            welded[it->second].push_back(s);
    }

    plan_check check;
    // The order of these three loops fixes the order of the rows: chosen robots first, even those
    // without spots, then robots met in the spots, then those named by the plan alone.
    tallies rows;
    for (const std::optional<std::string>& robot : robots)
        rows.of(robot);
    for (const programmed_spot& s : spots)
        rows.of(s.robot).programmed++;
    // A plan spot that names no robot adds to no row; it shows up in the total, which is taken
    // from the plan's size.
    for (const planned_spot& p : plan.spots)
        if (p.robot)
            rows.of(p.robot).planned++;

    // One bucket per kind, sized from the last enumerator. Filling buckets lets a single pass over
    // the plan produce findings sorted by kind and, within a kind, by plan row.
    std::vector<std::vector<plan_finding>> by_kind(static_cast<std::size_t>(plan_finding_kind::extra) + 1);
    const auto add = [&](plan_finding_kind kind, std::optional<std::size_t> planned, std::vector<std::size_t> at) {
        by_kind[static_cast<std::size_t>(kind)].push_back({kind, planned, std::move(at)});
    };
    for (std::size_t p = 0; p < plan.spots.size(); ++p) {
        const planned_spot& planned = plan.spots[p];
        const std::vector<std::size_t>& at = welded[p];
        if (at.empty()) {
            // With no instruction there is nothing to measure, so the spot is booked on the robot
            // the plan names, if it names one.
            add(plan_finding_kind::missing, p, {});
            if (planned.robot)
                rows.of(planned.robot).missing++;
            continue;
        }
        // One finding covers the whole spot, while the tallies below count instructions: a spot
        // programmed three times gives one finding with three indices and adds 3 to the
        // welded_twice counts.
        if (at.size() > 1)
            add(plan_finding_kind::welded_twice, p, at);
        for (const std::size_t s : at) {
            // Held across the loop body, which is sound because nothing below asks for another row
            // before the next round.
            plan_tally& tally = rows.of(spots[s].robot);
            tally.matched++;
            if (at.size() > 1)
                tally.welded_twice++;
            // A distance equal to the tolerance still passes. The checks are independent, so one
            // instruction may be welded twice, moved and on another robot at once.
            if (plan_distance(planned, spots[s]) > tolerance_mm) {
                add(plan_finding_kind::moved, p, {s});
                tally.moved++;
            }
            // Skipped when the plan names no robot, since then no robot is the wrong one.
            if (planned.robot && robot_key(planned.robot) != robot_key(spots[s].robot)) {
                add(plan_finding_kind::other_robot, p, {s});
                tally.other_robot++;
            }
        }
    }
    for (const std::size_t s : extra) {
        add(plan_finding_kind::extra, std::nullopt, {s});
        rows.of(spots[s].robot).extra++;
    }
    for (std::vector<plan_finding>& kind : by_kind)
        check.findings.insert(check.findings.end(), std::make_move_iterator(kind.begin()),
                              std::make_move_iterator(kind.end()));

    check.robots = std::move(rows).rows();
    // Planned and missing come from the plan and the findings, not from the rows, because spots
    // without a planned robot are in no row. The remaining counts belong to instructions, and each
    // instruction was booked on some row, so summing the rows loses none.
    plan_tally& t = check.total;
    t.planned = plan.spots.size();
    t.missing = check.count(plan_finding_kind::missing);
    for (const robot_tally& r : check.robots) {
        t.programmed += r.counts.programmed;
        t.matched += r.counts.matched;
        t.welded_twice += r.counts.welded_twice;
        t.moved += r.counts.moved;
        t.other_robot += r.counts.other_robot;
        t.extra += r.counts.extra;
    }
    return check;
}

namespace {

// The component holds a number or something else; anything but a number stops the reading with an
// error that names the backup, member and line, so no made-up position reaches the distance check.
double coordinate(const robtarget_component& component, const char* axis, const std::string& entry,
                  const std::string& member, const rekord_spotu& spot)
{
    if (const double* value = std::get_if<double>(&component))
        return *value;
    throw Error({entry, member, spot.line},
                "spot \"" + spot.spot_name + "\": " + axis + " of its target is " + marker_9e09 + ", no position");
}

} // namespace

std::vector<programmed_spot> programmed_spots_of(const ABB_backups& scan, const std::vector<rekord_backupu>& chosen,
                                                 std::vector<std::string>* passed_over, const backup_progress& progress)
{
    struct read_backup {
        std::vector<programmed_spot> spots;
        std::vector<std::string> passed_over;
    };
    // Positions are taken apart on the reading threads; the results are
    // joined in the order of the entries.
    const auto read = [&](std::size_t i) {
        const rekord_backupu& entry = chosen[i];
        return reading_backup(entry.entry_name, [&] {
            ABB_backup backup(entry_path(scan.sciezka_do_folderu, entry.entry_name), entry.container);
            read_backup r;
            for (auto& [member, spot] : backup.spots_with_members()) {
                const ABB_robtarget target = spot_target(entry.entry_name, member, spot);
                // The braces are evaluated left to right, so the moves happen before the
                // coordinate calls. The spot's name is copied, not moved, because coordinate still
                // puts it into its message.
                r.spots.push_back({std::move(spot.nazwa_robota), entry.entry_name, std::move(spot.module),
                                   std::move(spot.procedure), spot.line, spot.spot_name, std::move(spot.identifier),
                                   std::move(spot.workobject),
                                   coordinate(target._x, "X", entry.entry_name, member, spot),
                                   coordinate(target._y, "Y", entry.entry_name, member, spot),
                                   coordinate(target._z, "Z", entry.entry_name, member, spot)});
            }
            for (const std::string& module : backup._passed_over_modules)
                r.passed_over.push_back(passed_over_module(entry.entry_name, module));
            return r;
        });
    };
    std::vector<programmed_spot> spots;
    for_each_in_order(
        chosen.size(), read,
        [&](std::size_t, read_backup r) {
            spots.insert(spots.end(), std::make_move_iterator(r.spots.begin()), std::make_move_iterator(r.spots.end()));
            // Callers that do not care about skipped modules pass null, and the names are dropped.
            if (passed_over)
                passed_over->insert(passed_over->end(), r.passed_over.begin(), r.passed_over.end());
        },
        [&](std::size_t i) { progress.next(i, chosen.size(), chosen[i].entry_name); });
    return spots;
}

// The counts are of findings, so "welded twice" tells spots here, not the instructions that
// total.welded_twice counts.
std::string plan_check_summary(const plan_check& check, const weld_plan& plan)
{
    const auto n = [](std::size_t count, const char* what) { return std::to_string(count) + " " + what; };
    const std::size_t bad = plan.bad_rows.size();
    return n(check.count(plan_finding_kind::missing), "missing") + ", " +
           n(check.count(plan_finding_kind::welded_twice), "welded twice") + ", " +
           n(check.count(plan_finding_kind::moved), "moved") + ", " +
           n(check.count(plan_finding_kind::other_robot), "on another robot") + ", " +
           n(check.count(plan_finding_kind::extra), "extra") + ", " +
           n(bad, bad == 1 ? "bad plan row" : "bad plan rows");
}

} // namespace ruvex

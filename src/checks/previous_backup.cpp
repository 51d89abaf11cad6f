/*
 * Finds, for a backup, the older backup of the same robot to compare it with, or records why none
 * can be named. pair_with_previous first looks at backups with the entry's own time stamp, then at
 * the newest earlier one, and finally checks whether a backup that was left out would have come
 * closer. Member times are consulted where time stamps are equal and a member_time function is
 * given. Each way out fills `how`, and `older` stays empty unless one backup could be settled on.
 */
#include "checks/previous_backup.h"

namespace ruvex {

namespace {

// Two backups without a robot name count as the same robot. The entry name keeps the backup from
// being paired with itself when it is in the list too.
bool same_robot(const rekord_backupu& r, const rekord_backupu& entry)
{
    return r.nazwa_robota == entry.nazwa_robota && r.entry_name != entry.entry_name;
}

// The latest of `group` by member time; `tie` is a backup whose order
// against it cannot be told (the same time, or one unknown).
struct latest_by_members {
    // Both point at elements of the caller's list and are good only as long as that list is.
    const rekord_backupu* latest = nullptr;
    const rekord_backupu* tie = nullptr;
};

// The group must not be empty, or `latest` stays null, and the callers dereference it. With times
// 5, 7, 7, 9 the first 7 replaces 5, the second sets the tie, and 9 becomes the latest and clears
// the tie.
latest_by_members order_by_members(const std::vector<const rekord_backupu*>& group, const member_time& times)
{
    latest_by_members result;
    std::optional<long long> latest_time;
    for (const rekord_backupu* b : group) {
        const std::optional<long long> t = times(*b);
        if (!result.latest) {
            result.latest = b;
            latest_time = t;
        } else if (!t || !latest_time || *t == *latest_time) {
            // Keeps the first tied backup, so the pair of names reported follows the list order.
            result.tie = result.tie ? result.tie : b;
        } else if (*latest_time < *t) {
            result.latest = b;
            latest_time = t;
            result.tie = nullptr;
        }
    }
    return result;
}

} // namespace

// Strict comparison on both sides: a backup with the entry's own time does not qualify, which also
// rules out the entry itself, and among equal times the first one found stays. The result is a
// copy, independent of the list.
std::optional<rekord_backupu> previous_backup(const std::vector<rekord_backupu>& list, const rekord_backupu& entry)
{
    const rekord_backupu* best = nullptr;
    for (const rekord_backupu& r : list)
        if (r.nazwa_robota == entry.nazwa_robota && r.time < entry.time && (!best || best->time < r.time))
            best = &r;
    if (!best)
        return std::nullopt;
    return *best;
}

backup_pair pair_with_previous(const std::vector<rekord_backupu>& list, const rekord_backupu& entry,
                               const std::vector<left_out_backup>& left_out, const member_time& times)
{
    backup_pair pair{std::nullopt, entry};
    // Leaves `older` empty and names both backups.
    const auto cannot_order = [&](const rekord_backupu& a, const rekord_backupu& b) {
        pair.how = pairing::cannot_be_ordered;
        pair.named = {a.entry_name, b.entry_name};
        return pair;
    };
    // Copies give every backup the copy's creation time: the members' own
    // times tell which of two equal time stamps is older.
    const auto at_time = [&](const timestamp& time) {
        std::vector<const rekord_backupu*> group;
        for (const rekord_backupu& r : list)
            if (same_robot(r, entry) && r.time == time)
                group.push_back(&r);
        return group;
    };
    // Without member times, equal stamps cannot be told apart, so this step is skipped and the
    // search goes straight to earlier stamps.
    if (times) {
        if (const auto tied = at_time(entry.time); !tied.empty()) {
            const std::optional<long long> own = times(entry);
            std::vector<const rekord_backupu*> older;
            for (const rekord_backupu* b : tied) {
                const std::optional<long long> t = times(*b);
                // One backup that cannot be placed before or after the entry ends the search, even
                // if another was already found older, since it might be the closer one.
                if (!own || !t || *t == *own)
                    return cannot_order(*b, entry);
                // A tied backup with later member times is newer than the entry and drops out.
                if (*t < *own)
                    older.push_back(b);
            }
            if (!older.empty()) {
                const latest_by_members order = order_by_members(older, times);
                if (order.tie)
                    return cannot_order(*order.latest, *order.tie);
                pair.older = *order.latest;
                pair.how = pairing::by_member_times;
                return pair;
            }
        }
    }
    // Reached when no backup with the entry's time stamp turned out older.
    std::optional<rekord_backupu> previous = previous_backup(list, entry);
    if (previous && times) {
        std::vector<const rekord_backupu*> rivals = at_time(previous->time);
        // The group contains the previous backup itself, so two or more are needed for a contest.
        // The winner replaces the first in listing order that previous_backup picked.
        if (rivals.size() > 1) {
            const latest_by_members order = order_by_members(rivals, times);
            if (order.tie)
                return cannot_order(*order.latest, *order.tie);
            previous = *order.latest;
            pair.how = pairing::by_member_times;
        }
    }
    // A left-out backup of this robot counts when its time lies strictly between the found one and
    // the entry. With backups at 1 and 5 and one left out at 3, pairing 5 with 1 would hide the
    // gap, so the pair goes without an older backup.
    for (const left_out_backup& out : left_out)
        if (out.listed && out.listed->nazwa_robota == entry.nazwa_robota && out.listed->time < entry.time &&
            (!previous || previous->time < out.listed->time)) {
            pair.how = pairing::older_left_out;
            pair.named = {out.entry};
            pair.reason = out.reason;
            return pair;
        }
    // Left-out backups with no listing data could belong to this robot, so they are named rather
    // than claiming there is no previous one. With none of those, `how` stays by_time, which then
    // means the robot's first backup in the list.
    if (!previous) {
        for (const left_out_backup& out : left_out)
            if (!out.listed)
                pair.named.push_back(out.entry);
        if (!pair.named.empty())
            pair.how = pairing::unread_backups;
        return pair;
    }
    pair.older = std::move(previous);
    return pair;
}

// Results match `selected` by position, also where no older backup was found.
std::vector<backup_pair> pairs_with_previous(const std::vector<rekord_backupu>& list,
                                             const std::vector<rekord_backupu>& selected,
                                             const std::vector<left_out_backup>& left_out, const member_time& times)
{
    std::vector<backup_pair> pairs;
    for (const rekord_backupu& entry : selected)
        pairs.push_back(pair_with_previous(list, entry, left_out, times));
    return pairs;
}

} // namespace ruvex

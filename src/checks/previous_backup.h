#pragma once

// Which backups a comparison puts side by side.

#include "backup/abb_backups.h"
#include "backup/records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// How the older backup of a pair was found, where the time stamps alone do
// not tell it.
enum class pairing {
    by_time,           // the newest earlier time stamp; none: no previous backup
    by_member_times,   // equal time stamps, ordered by the members' modification times
    cannot_be_ordered, // equal time stamps and member times: `named` holds both backups
    older_left_out,    // the previous backup could not be read: `named` holds it, `reason` why
    unread_backups,    // none among those read, while backups of unknown robot were not: `named`
};

struct backup_pair {
    std::optional<rekord_backupu> older; // none: see `how`
    rekord_backupu newer;
    pairing how = pairing::by_time;
    std::vector<std::string> named{};
    std::string reason{};

    bool operator==(const backup_pair&) const = default;
};

// The previous backup of `entry` in `list`: the newest of those with the same
// robot name (no name counting as one robot) and an earlier time stamp; of
// several with that time stamp the first in listing order.
std::optional<rekord_backupu> previous_backup(const std::vector<rekord_backupu>& list, const rekord_backupu& entry);

// The latest modification time of a backup's members (member_reader's
// newest_member_time); none when it cannot be told.
using member_time = std::function<std::optional<long long>(const rekord_backupu& backup)>;

// `entry` with its previous backup in `list`. With `times`, backups of the
// robot whose time stamps equal (entry's own, or the previous one's) are
// ordered by their member times. A backup of the robot in `left_out` between
// the two (or before `entry` when none was found) makes the pair say it
// could not be read.
backup_pair pair_with_previous(const std::vector<rekord_backupu>& list, const rekord_backupu& entry,
                               const std::vector<left_out_backup>& left_out = {}, const member_time& times = {});

// Each chosen entry, in the given order, with its previous backup.
std::vector<backup_pair> pairs_with_previous(const std::vector<rekord_backupu>& list,
                                             const std::vector<rekord_backupu>& selected,
                                             const std::vector<left_out_backup>& left_out = {},
                                             const member_time& times = {});

} // namespace ruvex

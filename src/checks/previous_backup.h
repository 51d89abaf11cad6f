#pragma once

// Which backups a comparison puts side by side.

#include "backup/records.h"

#include <optional>
#include <vector>

namespace ruvex {

struct backup_pair {
    std::optional<rekord_backupu> older; // none: the robot has no previous backup
    rekord_backupu newer;

    bool operator==(const backup_pair&) const = default;
};

// The previous backup of `entry` in `list`: the newest of those with the same
// robot name (no name counting as one robot) and an earlier time stamp; of
// several with that time stamp the first in listing order.
std::optional<rekord_backupu> previous_backup(const std::vector<rekord_backupu>& list, const rekord_backupu& entry);

// Each chosen entry, in the given order, with its previous backup.
std::vector<backup_pair> pairs_with_previous(const std::vector<rekord_backupu>& list,
                                             const std::vector<rekord_backupu>& selected);

} // namespace ruvex

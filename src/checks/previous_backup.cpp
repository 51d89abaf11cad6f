#include "checks/previous_backup.h"

namespace ruvex {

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

std::vector<backup_pair> pairs_with_previous(const std::vector<rekord_backupu>& list,
                                             const std::vector<rekord_backupu>& selected)
{
    std::vector<backup_pair> pairs;
    for (const rekord_backupu& entry : selected)
        pairs.push_back({previous_backup(list, entry), entry});
    return pairs;
}

} // namespace ruvex

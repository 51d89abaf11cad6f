/*
 * Finds a backup's predecessor in one pass over the whole list, which therefore needs no sorting,
 * and repeats that pass for each chosen entry.
 */
#include "backup/previous_backup.h"

namespace ruvex {

std::optional<rekord_backupu> previous_backup(const std::vector<rekord_backupu>& lista, const rekord_backupu& wpis)
{
    const rekord_backupu* best = nullptr;
    // Both time comparisons are strict: with times 1, 3, 3 and 5, the entry at 5 gets the first 3.
    for (const rekord_backupu& r : lista)
        if (r.nazwa_robota == wpis.nazwa_robota && r.czas < wpis.czas && (!best || best->czas < r.czas))
            best = &r;
    if (!best)
        return std::nullopt;
    return *best;
}

std::vector<backup_pair> pairs_with_previous(const std::vector<rekord_backupu>& lista,
                                             const std::vector<rekord_backupu>& wybrane)
{
    std::vector<backup_pair> pary;
    for (const rekord_backupu& wpis : wybrane)
        pary.push_back({previous_backup(lista, wpis), wpis});
    return pary;
}

} // namespace ruvex

#pragma once

#include "backup/records.h"

#include <functional>
#include <string>
#include <vector>

namespace ruvex {

// The scan of one folder of backups: lists every backup among the folder's own
// entries when it is built.
class ABB_backups {
public:
    // Told before each entry of the folder is examined: entries done, entries
    // in all, the entry's name.
    using progress = std::function<void(std::size_t done, std::size_t total, const std::string& entry)>;

    explicit ABB_backups(std::string sciezka_do_folderu, progress on_progress = {});

    // Scans the folder again and returns its backups in directory order with
    // the newest flags set. Throws Error naming the failing entry.
    std::vector<rekord_backupu> lista_backupow() const;

    // The collision records of the given entries of this folder, entry after
    // entry. Binary modules passed over are added to _pominiete_moduly.
    std::vector<rekord_antykolizji> lista_antykolizji_dla_wybranych_robotow(const std::vector<rekord_backupu>& wybrane);

    std::string sciezka_do_folderu;
    std::vector<rekord_backupu> _lista_backupow;

    // "entry: member" for every binary program module the last collection
    // passed over
    std::vector<std::string> _pominiete_moduly;
    // backup and member of the records the last collection returned
    std::vector<record_source> _zrodla_antykolizji;

private:
    progress on_progress_;
};

// Sets the newest flag of every entry: set unless another entry with the same
// robot name (no name counting as one robot) has a later time stamp.
void mark_newest(std::vector<rekord_backupu>& lista);

} // namespace ruvex

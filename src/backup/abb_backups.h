#pragma once

#include "backup/backup_progress.h"
#include "backup/records.h"
#include "platform/error.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruvex {

// A backup left out because it cannot be read: its entry, the error, and its
// record when the listing had read it (a report met the fault later).
struct left_out_backup {
    std::string entry;
    std::string reason;
    std::optional<rekord_backupu> listed;

    bool operator==(const left_out_backup&) const = default;
};

// The scan of one folder of backups: lists every backup among the folder's own
// entries when it is built.
class ABB_backups {
public:
    // Told of an entry that cannot be read, which is then left out of the
    // list; without one, such an entry ends the scan with its error.
    using damaged = std::function<void(const Error& error)>;

    // `progress` is told of each entry of the folder before it is examined
    // and may stop the scan (work_cancelled).
    explicit ABB_backups(std::string sciezka_do_folderu, backup_progress progress = {}, damaged on_damaged = {});

    // Scans the folder again and returns its backups in directory order with
    // the newest flags set. Throws Error naming the failing entry.
    std::vector<rekord_backupu> lista_backupow() const;

    // The collision records of the given entries of this folder, entry after entry.
    std::vector<rekord_antykolizji>
    lista_antykolizji_dla_wybranych_robotow(const std::vector<rekord_backupu>& selected) const;

    // The same records, with the binary program modules passed over.
    struct selected_collisions {
        std::vector<rekord_antykolizji> records;
        std::vector<std::string> passed_over_modules; // passed_over_module of each
        std::vector<record_source> sources;           // backup and member of the records, for messages
    };
    // `progress` is told of each entry before its records are taken.
    selected_collisions collisions_of_selected_robots(const std::vector<rekord_backupu>& selected,
                                                      const backup_progress& progress = {}) const;

    std::string sciezka_do_folderu;
    std::vector<rekord_backupu> _lista_backupow;
    // Each backup left out of the list by `on_damaged`'s scan, in folder
    // order; a caller that leaves out more later adds them here.
    std::vector<left_out_backup> left_out;

private:
    std::vector<rekord_backupu> scan(const backup_progress& progress,
                                     std::vector<left_out_backup>* left_out_list) const;

    damaged on_damaged_;
};

// The full path of an entry of a scanned folder: the folder and the entry
// name, joined with the system's separator.
std::string entry_path(const std::string& folder, const std::string& entry);

// How a report names a binary program module it passed over: "entry: member".
std::string passed_over_module(const std::string& entry, const std::string& plik);

// Sets the newest flag of every entry: set unless another entry with the same
// robot name (no name counting as one robot) has a later time stamp.
void mark_newest(std::vector<rekord_backupu>& list);

} // namespace ruvex

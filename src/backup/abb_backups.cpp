/*
 * Finds the robot backups in a folder, whether ZIP, TAR or plain folder, and gathers collision
 * records from chosen ones. The constructor and lista_backupow both go through scan, which lists
 * the names, lets read_entry examine each and finally sets the newest flags. An unreadable entry
 * either ends the scan or goes to on_damaged_ and is left out. The collision report reopens the
 * selected backups by entry name and joins their records in the order of the selection.
 */
#include "backup/abb_backups.h"

#include "backup/abb_backup.h"
#include "backup/in_order.h"
#include "backup/member_reader.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "text/text.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace ruvex {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> folder_entries(const std::string& folder)
{
    std::error_code ec;
    fs::directory_iterator it(platform::path_from_utf8(folder), ec);
    if (ec)
        throw Error({folder}, "cannot list the folder: " + ec.message());
    std::vector<std::string> names;
    // A directory iterator that reports an error becomes equal to the end iterator, so a failed
    // increment ends the loop before the test inside it runs.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            throw Error({folder}, "cannot list the folder: " + ec.message());
        names.push_back(platform::path_to_utf8(it->path().filename()));
    }
    // Catches that failed increment; without it a half-read folder would pass for a complete one.
    if (ec)
        throw Error({folder}, "cannot list the folder: " + ec.message());
    return names;
}

rekord_backupu entry_of(const std::string& name, const std::string& type, const ABB_backup& backup,
                        const platform::LocalTime& time)
{
    return {name,
            type,
            backup._nazwa_robota,
            backup._numer_seryjny,
            backup._wersja_oprogramowania,
            backup._zainstalowane_opcje_software,
            backup._zainstalowane_opcje_hardware,
            time,
            false};
}

// One entry per root member named system.xml in any letter case (TAR: with
// "./"); all of them read the member of the exact name. The archive is opened
// once for the test, system.xml and the member list.
void scan_archive(const std::string& full, const std::string& name, const std::string& type,
                  std::vector<rekord_backupu>& out)
{
    const std::string wanted = system_xml_name(type);
    const member_reader reader(full, type, name, [&wanted](std::string_view stored) { return stored == wanted; });
    std::size_t matches = 0;
    // Letter case is ignored for counting only: an archive holding both "system.xml" and
    // "SYSTEM.XML" counts 2 and gives two equal entries.
    for (const member_reader::stored_entry& e : reader.stored_entries())
        if (ascii_lower(e.name) == wanted)
            ++matches;
    // An archive without a system.xml at its root is no backup and is passed over without an
    // error.
    if (matches == 0)
        return;
    const ABB_backup backup(full, type, reader);
    const platform::LocalTime time = platform::creation_time(platform::path_from_utf8(full));
    for (std::size_t i = 0; i < matches; ++i)
        out.push_back(entry_of(name, type, backup, time));
}

// Adds the backups of one entry of the folder to `result`; one that cannot
// be read adds nothing.
void read_entry(const std::string& name, const std::string& full, std::vector<rekord_backupu>& result)
{
    reading_backup(name, [&] {
        std::error_code ec;
        if (fs::is_regular_file(platform::path_from_utf8(full), ec)) {
            // The length test comes first because size() - 4 would wrap around for a shorter name
            // and substr would throw.
            const std::string extension = name.size() >= 4 ? ascii_lower(name.substr(name.size() - 4)) : "";
            if (extension == ".zip")
                scan_archive(full, name, "zip", result);
            else if (extension == ".tar")
                scan_archive(full, name, "tar", result);
            return;
        }
        const fs::path system_xml = platform::path_from_utf8(full) / "system.xml";
        // The overloads taking `ec` answer false instead of throwing, so a path that cannot be
        // examined is passed over like a folder without system.xml.
        if (!fs::exists(system_xml, ec))
            return;
        const ABB_backup backup(full, "folder");
        // A folder backup is dated by its system.xml, an archive by the archive file itself.
        result.push_back(entry_of(name, "folder", backup, platform::creation_time(system_xml)));
    });
}

} // namespace

ABB_backups::ABB_backups(std::string path, backup_progress progress, damaged on_damaged)
    : sciezka_do_folderu(std::move(path)), on_damaged_(std::move(on_damaged))
{
    // Runs in the body because scan uses on_damaged_ and fills left_out, both declared after
    // _lista_backupow and so not yet constructed if this were a member initializer.
    _lista_backupow = scan(progress, &left_out);
}

std::vector<rekord_backupu> ABB_backups::lista_backupow() const
{
    // The null list keeps left_out as the constructor filled it; on_damaged_ is still told of each
    // unreadable entry again.
    return scan({}, nullptr);
}

std::vector<rekord_backupu> ABB_backups::scan(const backup_progress& progress,
                                              std::vector<left_out_backup>* left_out_list) const
{
    std::vector<rekord_backupu> result;
    const std::vector<std::string> names = folder_entries(sciezka_do_folderu);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // A stop request leaves the scan from here as work_cancelled, which is not an Error and so
        // never counts as a damaged backup.
        progress.next(i, names.size(), name);
        const std::string full = entry_path(sciezka_do_folderu, name);
        try {
            read_entry(name, full, result);
        } catch (const Error& e) {
            if (!on_damaged_)
                throw;
            if (left_out_list)
                left_out_list->push_back({name, e.what(), std::nullopt});
            on_damaged_(e);
        }
    }
    // Has to wait for the full list. Only entries that were read compete, so when the latest
    // backup of a robot is left out, the next latest gets the flag.
    mark_newest(result);
    return result;
}

std::string entry_path(const std::string& folder, const std::string& entry)
{
    return platform::join_path(folder, entry);
}

std::string passed_over_module(const std::string& entry, const std::string& plik)
{
    return entry + ": " + plik;
}

void mark_newest(std::vector<rekord_backupu>& list)
{
    // First pass: the latest time per robot name, with an absent name as a key of its own.
    std::map<optional_text, timestamp> latest;
    for (const rekord_backupu& r : list) {
        auto [it, added] = latest.emplace(r.nazwa_robota, r.time);
        if (!added && it->second < r.time)
            it->second = r.time;
    }
    // Equal times share the flag: for one robot with times 10, 12 and 12 the latest is 12, and the
    // last two are both newest. at() finds every name because the first pass entered them all.
    for (rekord_backupu& r : list)
        r.newest = !(r.time < latest.at(r.nazwa_robota));
}

std::vector<rekord_antykolizji>
ABB_backups::lista_antykolizji_dla_wybranych_robotow(const std::vector<rekord_backupu>& selected) const
{
    return collisions_of_selected_robots(selected).records;
}

ABB_backups::selected_collisions ABB_backups::collisions_of_selected_robots(const std::vector<rekord_backupu>& selected,
                                                                            const backup_progress& progress) const
{
    selected_collisions result;
    struct from_backup {
        std::vector<rekord_antykolizji> records;
        std::vector<std::string> passed_over_modules;
        // member and the number of records before it
        std::vector<std::pair<std::string, std::size_t>> members;
    };
    // The first callback works on its own backup and returns what it found; `result` is changed
    // only in the second, which takes the backups in order.
    for_each_in_order(
        selected.size(),
        [&](std::size_t i) {
            return reading_backup(selected[i].entry_name, [&] {
                ABB_backup backup(entry_path(sciezka_do_folderu, selected[i].entry_name), selected[i].container);
                from_backup z;
                z.records = backup.lista_antykolizji_w_robocie(
                    [&z](const std::string& plik, std::size_t from) { z.members.emplace_back(plik, from); });
                // Taken after the listing, since that scan is what fills _passed_over_modules.
                z.passed_over_modules = std::move(backup._passed_over_modules);
                return z;
            });
        },
        [&](std::size_t i, from_backup z) {
            reading_backup(selected[i].entry_name, [&] {
                // `from` counts within this backup, so it is shifted by the records already
                // joined: with 40 in `result`, a member starting at 3 gets 43. This has to come
                // before the insert below, which changes that size.
                for (auto& [plik, from] : z.members)
                    result.sources.push_back({result.records.size() + from, selected[i].entry_name, std::move(plik)});
                result.records.insert(result.records.end(), std::make_move_iterator(z.records.begin()),
                                      std::make_move_iterator(z.records.end()));
                for (const std::string& module : z.passed_over_modules)
                    result.passed_over_modules.push_back(passed_over_module(selected[i].entry_name, module));
            });
        },
        [&](std::size_t i) { progress.next(i, selected.size(), selected[i].entry_name); });
    return result;
}

} // namespace ruvex

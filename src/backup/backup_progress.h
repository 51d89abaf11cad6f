#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>

namespace ruvex {

// How work over many backups (a listing, a report) tells where it is, and
// how it learns that it is to stop. Both are asked on the thread that runs
// the work, before each backup, in the order of the backups.
struct backup_progress {
    // The backup about to be read: its position from 0, how many there are, its entry name.
    std::function<void(std::size_t index, std::size_t count, const std::string& entry)> on_backup;
    // True when the work is to stop before the next backup.
    std::function<bool()> cancelled;

    // Tells on_backup, then throws work_cancelled when the work is to stop.
    void next(std::size_t index, std::size_t count, const std::string& entry) const
    {
        if (on_backup)
            on_backup(index, count, entry);
        check();
    }
    // Throws work_cancelled when the work is to stop.
    void check() const;
};

// The work was stopped on request; what it would have written is not written.
// No Error: no backup is at fault.
class work_cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

inline void backup_progress::check() const
{
    if (cancelled && cancelled())
        throw work_cancelled();
}

} // namespace ruvex

#pragma once

#include "backup/backup_progress.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

class QWidget;

namespace ruvex {

// Runs work over many backups on a thread of its own while the calling
// thread's event loop keeps turning, so the window repaints and answers
// meanwhile. Past `delay` a progress dialog over `parent` shows the backup
// being read and the count ("12 / 300"), with a Cancel button that stops the
// work before its next backup (work_cancelled). Returns when the work has
// ended and rethrows what it threw. `before_each_backup`, when given, runs on
// the work's thread before each backup (tests slow the work down with it);
// `stop`, when given, stops the work as Cancel does once it is set.
struct background_work {
    QWidget* parent = nullptr;
    QString title;
    std::chrono::milliseconds delay{500};
    std::function<void()> before_each_backup;
    const std::atomic<bool>* stop = nullptr;

    void run(const std::function<void(const backup_progress& progress)>& work) const;
};

// "12 / 300": the count the progress dialog shows for the backup at `index`.
QString progress_count_text(std::size_t index, std::size_t count);

} // namespace ruvex

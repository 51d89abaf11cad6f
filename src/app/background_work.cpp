/*
 * Runs a piece of work on a second thread while a local event loop keeps the calling thread
 * responsive. Progress flows one way through a mutex-guarded record that a timer polls, and the
 * wish to stop flows back through an atomic flag that the work has to ask for. The thread's
 * finished signal ends the loop, and only then is a stored exception rethrown to the caller. All
 * shared state lives on the stack of run, so run must not return before the thread has ended.
 */
#include "app/background_work.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <mutex>

namespace ruvex {

namespace {

// What the work's thread last told, read by the window's thread.
class shared_progress {
public:
    // One lock covers all the fields, so a reader never pairs one backup's index with another's
    // name.
    void tell(std::size_t index, std::size_t count, const std::string& entry)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        index_ = index;
        count_ = count;
        entry_ = entry;
        told_ = true;
    }
    struct seen {
        bool told;
        std::size_t index, count;
        QString entry;
    };
    seen get() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return {told_, index_, count_, QString::fromStdString(entry_)};
    }

private:
    mutable std::mutex mutex_;
    bool told_ = false;
    std::size_t index_ = 0, count_ = 0;
    std::string entry_;
};

// How often the window's thread looks at the progress.
constexpr std::chrono::milliseconds poll_interval{50};

void show_progress(QProgressDialog& dialog, QPushButton& cancel, const shared_progress::seen& now)
{
    if (!now.told)
        return;
    // The dialog counts in int, so larger counts are capped at INT_MAX.
    const int count = static_cast<int>(std::min<std::size_t>(now.count, INT_MAX));
    if (dialog.maximum() != count)
        dialog.setMaximum(count);
    // a value set again to the minimum would put off the dialog's showing
    if (const int value = static_cast<int>(std::min(now.index, now.count)); dialog.value() != value)
        dialog.setValue(value);
    // The bar shows backups completed, the label the one in hand: index 11 of 300 sets the bar to
    // 11 and the text to "12 / 300".
    dialog.setLabelText(now.entry + QStringLiteral("\n") + progress_count_text(now.index, now.count));
    // The work asks whether to stop before each backup: past the last one's
    // start, a Cancel would change nothing.
    cancel.setEnabled(now.index + 1 < now.count);
}

} // namespace

QString progress_count_text(std::size_t index, std::size_t count)
{
    return QStringLiteral("%1 / %2").arg(index + 1).arg(count);
}

void background_work::run(const std::function<void(const backup_progress& progress)>& work) const
{
    shared_progress told;
    std::atomic<bool> cancel_asked{false};
    std::exception_ptr failure;
    const backup_progress progress{
        [&, hook = before_each_backup](std::size_t index, std::size_t count, const std::string& entry) {
            // Told before the hook runs, so the dialog can already name this backup while the hook
            // takes its time.
            told.tell(index, count, entry);
            if (hook)
                hook();
        },
        [&cancel_asked, stop = stop] { return cancel_asked.load() || (stop && stop->load()); }};

    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(progress);
        } catch (...) {
            // An exception leaving the thread's function would terminate the program. It is kept
            // here and needs no lock, because it is read only after wait.
            failure = std::current_exception();
        }
    }));
    // Queued, so that the quit is delivered inside the loop: a direct quit from work that finished
    // before exec began would be lost, and the loop would never end.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);

    QProgressDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("progress_dialog"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    auto* cancel = new QPushButton(QProgressDialog::tr("Cancel"), &dialog);
    cancel->setEnabled(false);
    dialog.setCancelButton(cancel);
    // An empty range shows a busy indicator until the first progress arrives.
    dialog.setRange(0, 0);
    dialog.setMinimumDuration(static_cast<int>(delay.count()));
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        // Cancelling only sets the flag; the loop runs on until the work notices it and ends.
        cancel_asked = true;
        cancel->setEnabled(false);
    });

    QTimer poll;
    poll.setInterval(poll_interval);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        // After a cancel the updates stop, as show_progress could enable the button again.
        if (!cancel_asked)
            show_progress(dialog, *cancel, told.get());
    });

    thread->start();
    poll.start();
    loop.exec();
    // The finished signal comes shortly before the thread has really ended, so this wait protects
    // the locals it uses.
    thread->wait();
    poll.stop();
    dialog.hide();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace ruvex

/*
 * Gives menus and their entries Alt+letter keys as they are added. An event filter on the menu
 * bar, and on the menus found in it, sees a new action, collects the letters its neighbours use
 * and rewrites its text with a free one.
 */
#include "app/mnemonics.h"

#include <QAction>
#include <QActionEvent>
#include <QMenu>
#include <QMenuBar>

#include <optional>

namespace ruvex {

namespace {

// The letter or digit after a single '&', or none.
std::optional<QChar> mnemonic_of(const QString& label)
{
    for (qsizetype i = 0; i + 1 < label.size(); ++i) {
        if (label[i] != QLatin1Char('&'))
            continue;
        if (label[i + 1].isLetterOrNumber())
            return label[i + 1].toLower();
        // Steps over the second half of a doubled '&', so "A&&B" has no mnemonic.
        if (label[i + 1] == QLatin1Char('&'))
            ++i;
    }
    return std::nullopt;
}

// Gives `added` a mnemonic no other entry of `owner` has.
void mark(QWidget* owner, QAction* added)
{
    if (added->isSeparator() || added->text().isEmpty() || mnemonic_of(added->text()))
        return;
    // Collected afresh at each addition, so changed neighbours are seen.
    std::set<QChar> used;
    for (QAction* other : owner->actions())
        if (other != added)
            if (const auto letter = mnemonic_of(other->text()))
                used.insert(*letter);
    added->setText(with_mnemonic(added->text(), used));
}

class mnemonic_keeper : public QObject {
public:
    using QObject::QObject;

    void watch(QWidget* owner)
    {
        owner->installEventFilter(this);
        for (QAction* action : owner->actions())
            added(owner, action);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActionAdded)
            added(static_cast<QWidget*>(watched), static_cast<QActionEvent*>(event)->action());
        // The widget still has to handle the event itself.
        return false;
    }

private:
    void added(QWidget* owner, QAction* action)
    {
        mark(owner, action);
        // Submenus are watched in their turn.
        if (QMenu* menu = action->menu())
            watch(menu);
    }
};

} // namespace

QString with_mnemonic(const QString& label, std::set<QChar>& used)
{
    if (const auto letter = mnemonic_of(label)) {
        used.insert(*letter);
        return label;
    }
    QString escaped = label;
    // "Save & Exit" becomes "Save && Exit", then "&Save && Exit" if s is free; with no free letter
    // it keeps just the doubling.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        if (!c.isLetterOrNumber() || used.count(c.toLower()))
            continue;
        used.insert(c.toLower());
        return escaped.left(i) + QLatin1Char('&') + escaped.mid(i);
    }
    return escaped;
}

void keep_mnemonics(QMenuBar* bar)
{
    // The bar owns the keeper and deletes it.
    auto* keeper = new mnemonic_keeper(bar);
    keeper->watch(bar);
}

} // namespace ruvex

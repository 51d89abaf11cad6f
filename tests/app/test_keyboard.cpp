// The window from the keyboard: shortcuts, mnemonics, the focus among the
// ticks, the table's scroll keys, and a first size that shows every column.

#include "gui_support.h"

#include "app/about_window.h"
#include "app/mnemonics.h"

#include <QAction>
#include <QCheckBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <set>

namespace ruvex::test {
namespace {

// PageKeysHomeAndEndScrollTheTable asserts that the scroll range is longer than one page, so this
// count must keep the table more than two viewports high.
constexpr int rows = 60;

class KeyboardTest : public GuiTest {
protected:
    okno* listed_window()
    {
        okno* w = open_window();
        for (int i = 0; i < rows; ++i)
            make_backup(backups.path(), "R" + std::to_string(100 + i) + ".zip", Kind::zip, {});
        choose_folder(w, backups.path());
        // A widget in an inactive window does not report hasFocus() after setFocus(), so the focus
        // tests need the window active first.
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return w;
    }
};

// The letter after the '&' of a label, in lower case; none without one.
QChar mnemonic(const QString& label)
{
    // Looks at the first '&' alone: "F&iles" gives 'i'. Without an '&' indexOf returns -1, and an
    // '&' at the very end has no letter after it; both give a null QChar.
    const qsizetype at = label.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < label.size() ? label[at + 1].toLower() : QChar();
}

// Distinct within one list of actions; the set starts empty on each call, so two menus may share a
// letter. The checks do not abort, so one run reports every clash.
void expect_distinct_mnemonics(const QList<QAction*>& actions, const std::string& where)
{
    SCOPED_TRACE(where);
    std::set<QChar> seen;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        const QChar letter = mnemonic(a->text());
        EXPECT_FALSE(letter.isNull()) << a->text().toStdString();
        EXPECT_TRUE(seen.insert(letter).second) << "used twice: " << a->text().toStdString();
    }
}

TEST_F(KeyboardTest, EveryMenuAndEntryHasAMnemonicOfItsOwn)
{
    // The report entries and the checks menu exist only after a listing, so an unlisted window
    // would leave them unchecked.
    okno* w = listed_window();
    expect_distinct_mnemonics(w->menuBar()->actions(), "menu bar");
    for (QAction* title : w->menuBar()->actions())
        expect_distinct_mnemonics(title->menu()->actions(), plain(title->text()).toStdString());
    // the label reads as the language table has it
    EXPECT_EQ(plain(w->subMenu->actions().at(0)->text()), "Open folder");
}

TEST(Mnemonics, FirstFreeLetterOrDigitAndAnAmpersandOfTheTextKept)
{
    struct Case {
        QString label;
        std::set<QChar> used;
        QString marked;
    };
    // "Robot info" with r, o and b taken: R, o, b and o are passed over, whatever their case, and
    // t gets the mark. In "12 / 300" the 1 is taken, so the 2 is marked.
    const Case cases[] = {
        {"File", {}, "&File"},
        {"Files", {'f'}, "F&iles"},
        {"Robot info", {'r', 'o', 'b'}, "Robo&t info"},
        {"O&pen", {}, "O&pen"},                 // a label that has one keeps it
        {"Save & close", {}, "&Save && close"}, // the text's own '&' shows as itself
        {"12 / 300", {'1'}, "1&2 / 300"},
        {"...", {}, "..."}, // nothing to mark
        {QString::fromUtf8("Za\u017c\u00f3\u0142\u0107"), {'z', 'a'}, QString::fromUtf8("Za&\u017c\u00f3\u0142\u0107")},
    };
    for (const Case& c : cases) {
        // A copy, because with_mnemonic adds the letter it settles on to the set it is given.
        std::set<QChar> used = c.used;
        EXPECT_EQ(with_mnemonic(c.label, used), c.marked) << c.label.toStdString();
    }
    // A label that brings its own mark must still claim its letter, or a later label could be
    // given the same one.
    std::set<QChar> used;
    with_mnemonic("O&pen", used);
    EXPECT_EQ(used, std::set<QChar>{'p'});
}

TEST_F(KeyboardTest, ShortcutsOpenAFolderShowAboutAndQuit)
{
    okno* w = open_window();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // No folder answer is queued, so the chooser counts the request and is then cancelled.
    QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(rec.folder_requests, 1);

    QTest::keyClick(w, Qt::Key_F1);
    EXPECT_EQ(w->findChildren<about_window*>().size(), 1);

    const QPointer<okno> alive(w);
    QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
    flush_deletions();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(KeyboardTest, TabReachesTheTicksScrollsToTheFocusedRowAndShowsItsOutline)
{
    okno* w = listed_window();
    QGraphicsView* view = w->canvas();
    QApplication::processEvents();
    ASSERT_FALSE(w->tabela_checkow.front()->hasFocus());
    // The picture to compare with; it must be taken before the focus moves, which the assertion
    // above makes sure of.
    const QImage unfocused = view->viewport()->grab().toImage();

    // the table takes the focus with Tab, its first tick with it, and shows it
    view->setFocus(Qt::TabFocusReason);
    QCheckBox* first = w->tabela_checkow.front();
    ASSERT_TRUE(first->hasFocus());
    QApplication::processEvents();
    const QImage focused = view->viewport()->grab().toImage();
    // The first tick is centred on (10, 30), so this scene rectangle frames it. Comparing that
    // patch alone keeps changes elsewhere in the table from passing as an outline.
    const QRect tick_area = view->mapFromScene(QRectF(0, 20, 20, 20)).boundingRect();
    EXPECT_NE(focused.copy(tick_area), unfocused.copy(tick_area)) << "no focus outline on the focused tick";

    // Tab on and on: each focused tick comes into view
    for (int i = 1; i < rows; ++i) {
        // The key goes to whichever widget holds the focus at that moment, as each Tab moves it
        // on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(w->tabela_checkow[i]->hasFocus()) << "row " << i;
        const QRectF tick = view->scene()->focusItem()->sceneBoundingRect();
        // The whole tick must lie inside the visible part of the scene, not just touch it.
        EXPECT_TRUE(view->mapToScene(view->viewport()->rect()).boundingRect().contains(tick)) << "row " << i;
    }
    EXPECT_EQ(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
    // Space ticks the focused row as a click would
    const bool before = w->tabela_checkow.back()->isChecked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_NE(w->tabela_checkow.back()->isChecked(), before);
}

TEST_F(KeyboardTest, PageKeysHomeAndEndScrollTheTable)
{
    okno* w = listed_window();
    QGraphicsView* view = w->canvas();
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), bar->pageStep());
    // The scroll keys must work the same when a tick box has the focus as when the table has it.
    for (QWidget* target : {static_cast<QWidget*>(view), static_cast<QWidget*>(w->tabela_checkow[0])}) {
        SCOPED_TRACE(target == view ? "table focused" : "a tick focused");
        target->setFocus();
        bar->setValue(0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        // Exactly one page from 0, which holds because the range was asserted to be longer than a
        // page.
        EXPECT_EQ(bar->value(), bar->pageStep());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        EXPECT_EQ(bar->value(), bar->maximum());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        EXPECT_EQ(bar->value(), bar->maximum() - bar->pageStep());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        EXPECT_EQ(bar->value(), 0);
    }
}

TEST(FirstWindowSize, EveryColumnWhereTheScreenHasRoom)
{
    struct Case {
        QRect available;
        QSize size;
    };
    // Heights are two thirds of the screen, rounded down: 1040 gives 693. The width is 1000 + 17 =
    // 1017 for table and scroll bar, cut to the screen less 16 (1024 gives 1008) and raised to
    // half the screen (3840 gives 1920).
    const Case cases[] = {
        {{0, 0, 1024, 768}, {1008, 512}}, // the table's 1000 pixels less 9 behind the scroll bar
        {{0, 0, 1920, 1040}, {1017, 693}}, {{0, 0, 1280, 1024}, {1017, 682}},
        {{0, 0, 800, 600}, {784, 400}},    {{0, 0, 3840, 2160}, {1920, 1440}}, // never below half the screen
    };
    // The scroll bar's width is passed as a fixed 17, so the result does not depend on the style
    // the tests run with.
    for (const Case& c : cases)
        EXPECT_EQ(first_window_size(c.available, 17), c.size) << c.available.width() << "x" << c.available.height();
}

} // namespace
} // namespace ruvex::test

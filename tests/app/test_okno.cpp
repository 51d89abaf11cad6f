/*
 * Drives the main window as a user would and checks what it shows: its menus, the table of
 * backups, the ticks, the language change, damaged folders and the start of the program. The
 * dialogs are replaced by the recorder `rec`: a test queues the answers first, triggers a menu
 * entry or a click, and then reads what was asked and shown. Listing a folder fills the scan, the
 * canvas and the tick boxes together, so many tests compare all three. A language change replaces
 * the window by a new one, after which the old pointer must not be used.
 */
#include "gui_support.h"

#include "app/okno.h"
#include "lang/language.h"
#include "platform/settings.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <map>
#include <string>

namespace ruvex::test {
namespace {

// Separators have no text and come out as empty strings, which is why the expected lists of the
// checks menu contain a "".
QStringList labels(QMenu* menu)
{
    QStringList result;
    for (QAction* a : menu->actions())
        result << plain(a->text());
    return result;
}

QStringList menu_titles(okno* w)
{
    QStringList result;
    for (QAction* a : w->menuBar()->actions())
        result << plain(a->text());
    return result;
}

std::vector<QGraphicsProxyWidget*> tick_proxies(QGraphicsView* view)
{
    std::vector<QGraphicsProxyWidget*> result;
    // Ascending order runs from the bottom of the stack to the top. Items with equal z-values come
    // in the order they were added, so the index in the result is the row.
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder))
        if (auto* proxy = qgraphicsitem_cast<QGraphicsProxyWidget*>(item))
            result.push_back(proxy);
    return result;
}

// Read from the check boxes, in row order, and not from tabela_checkow_var; tests that care about
// that copy check it on its own.
std::vector<bool> ticks(const okno* w)
{
    std::vector<bool> result;
    for (QCheckBox* box : w->tabela_checkow)
        result.push_back(box->isChecked());
    return result;
}

// Clicks the tick box of `row` where the user would, on the canvas.
void click_tick(okno* w, int row)
{
    QGraphicsView* view = w->canvas();
    // Row 0 is at (10, 30) and row 1 at (10, 48) in the scene. Mapping through the view takes its
    // scroll position into account, but the row has to be in view for the click to land.
    const QPoint at = view->mapFromScene(QPointF(10, 30 + 18 * row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

class OknoTest : public GuiTest {
protected:
    // Three robots, one backup each, one of each container kind.
    std::filesystem::path three_robots()
    {
        // An empty description means the defaults, which the listing test expects to show as robot
        // R1, version 6.08.01 and serial number 1234-5678.
        make_backup(backups.path(), "R1_backup.zip", Kind::zip, {});
        SystemDesc r2;
        r2.robot = "R2";
        r2.serial = "2222-0002";
        r2.version = "6.10.02";
        make_backup(backups.path(), "R2_backup.tar", Kind::tar, r2);
        SystemDesc r3;
        r3.robot = "R3";
        // A backup without a serial number; its cell must stay empty and the row must still be
        // listed.
        r3.serial = std::nullopt;
        make_backup(backups.path(), "R3_folder", Kind::folder, r3);
        return backups.path();
    }
};

TEST_F(OknoTest, FirstStartShowsMenusAndNoTable)
{
    okno* w = open_window();

    EXPECT_EQ(w->windowTitle(), QString(settings::adres_www) + "     ver: 0.7.3");
    EXPECT_EQ(w->minimumSize(), QSize(300, 100));
    // wide enough for every column, centred
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Uses the scroll bar width of the running style, as the window does; the arithmetic itself is
    // tested with fixed numbers in FirstWindowSize.
    const QSize first = first_window_size(screen, w->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    EXPECT_EQ(w->size(), first);
    EXPECT_EQ(w->pos(), QPoint(screen.x() + (screen.width() - first.width()) / 2,
                               screen.y() + (screen.height() - first.height()) / 2));

    EXPECT_EQ(menu_titles(w), (QStringList{"File", "Language", "Help"}));
    EXPECT_EQ(labels(w->subMenu), QStringList{"Open folder"});
    EXPECT_EQ(labels(w->help_menu()), QStringList{"About"});
    ASSERT_EQ(labels(w->language_menu()), (QStringList{"English", "Polski"}));
    // The entry of the active language is greyed out, so choosing it cannot rebuild the window for
    // nothing.
    EXPECT_FALSE(w->language_menu()->actions()[0]->isEnabled());
    EXPECT_TRUE(w->language_menu()->actions()[1]->isEnabled());
    for (QMenu* menu : {w->subMenu, w->language_menu(), w->help_menu()})
        EXPECT_FALSE(menu->isTearOffEnabled());

    EXPECT_EQ(w->header_label()->text(), QString());
    // The canvas is created by the first listing; until then it is null, and code that uses it has
    // to reckon with that.
    EXPECT_EQ(w->canvas(), nullptr);
    EXPECT_TRUE(w->lista_wybranych_beckupow().empty());
    EXPECT_EQ(rec.folder_requests, 0);
}

TEST_F(OknoTest, ListingDrawsOneRowPerBackupAtItsPositions)
{
    okno* w = open_window();
    choose_folder(w, three_robots());

    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    EXPECT_EQ(w->header_label()->text(), QDir::toNativeSeparators(to_qstring(backups.path())));
    EXPECT_EQ(w->folder_path.get(), to_qstring(backups.path()));
    EXPECT_EQ(okno::otwarty_folder, to_qstring(backups.path()));

    QGraphicsView* view = w->canvas();
    ASSERT_NE(view, nullptr);
    // Each row takes 18 pixels and the header and margin 35: three rows give 18 * 3 + 35 = 89.
    EXPECT_EQ(view->sceneRect(), QRectF(0, 0, 1000, 18 * 3 + 35));
    // The viewport gets its final size only when the pending layout events have been handled.
    QCoreApplication::processEvents();
    // A precondition of the next check: in a viewport wider than the scene there would be no
    // scrolling and no corner to open at.
    ASSERT_LT(view->viewport()->width(), 1000); // scrolls sideways
    EXPECT_EQ(view->mapToScene(0, 0), QPointF(0, 0)) << "the table must open at its top-left corner";

    // Headers stand on y 15 with their left edge on the column's x.
    const std::pair<int, QString> headers[] = {{2, "en10"},   {50, "Robot"}, {150, "en12"}, {250, "en13"},
                                               {350, "en17"}, {500, "en14"}, {550, "en15"}};
    for (const auto& [x, text] : headers) {
        QGraphicsSimpleTextItem* item = find_text(view, text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        EXPECT_EQ(item->sceneBoundingRect().bottomLeft(), QPointF(x, 15)) << text.toStdString();
    }

    // Cells: middle of the left edge on (x, 30 + 18 * row), in scan order: robot,
    // version, serial number, date, container, entry. The dates are the files'
    // own, so only their form is known here; R3 has no serial number.
    const std::map<std::string, QStringList> expected = {
        {"R1_backup.zip", {"R1", "6.08.01", "1234-5678", "", "zip", "R1_backup.zip"}},
        {"R2_backup.tar", {"R2", "6.10.02", "2222-0002", "", "tar", "R2_backup.tar"}},
        {"R3_folder", {"R3", "6.08.01", "", "", "folder", "R3_folder"}},
    };
    // Numbers are written without leading zeros, so "2024-3-7 9:5 0'" matches and "2024-03-07
    // 09:05 00'" does not.
    const QRegularExpression date(
        QStringLiteral(R"(^\d{4}-[1-9]\d?-[1-9]\d? (0|[1-9]\d?):(0|[1-9]\d?) (0|[1-9]\d?)'$)"));
    const auto& list = w->backupy->_lista_backupow;
    ASSERT_EQ(list.size(), 3u);
    const int xs[] = {50, 150, 250, 350, 500, 550};
    for (std::size_t row = 0; row < list.size(); ++row) {
        // Looked up by entry name, so the test does not depend on the order in which the scan
        // finds the backups.
        ASSERT_EQ(expected.count(list[row].entry_name), 1u) << list[row].entry_name;
        const QStringList& cells = expected.at(list[row].entry_name);
        // The middle of the row: 30, 48 and 66 for the three rows.
        const qreal y = 30 + 18 * static_cast<qreal>(row);
        for (int c = 0; c < 6; ++c) {
            bool found = false;
            for (auto* item : text_items(view)) {
                const QRectF box = item->sceneBoundingRect();
                const bool text = c == 3 ? date.match(item->text()).hasMatch() : item->text() == cells[c];
                // Text and place must fit the same item, so the right text in the wrong column or
                // row is not accepted. The centre comes from halving a text height, hence the
                // small tolerance.
                if (text && box.left() == xs[c] && qAbs(box.center().y() - y) < 0.01)
                    found = true;
            }
            EXPECT_TRUE(found) << "row " << row << " column x " << xs[c] << ": " << cells[c].toStdString();
        }
    }
    // The same table once more, read as whole rows: the loop above would not notice an extra cell,
    // but the count of six here does.
    const std::vector<QStringList> rows = table_rows(view);
    ASSERT_EQ(rows.size(), 3u);
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 6) << row.join('|').toStdString();
        ASSERT_EQ(expected.count(row[5].toStdString()), 1u) << row.join('|').toStdString();
        QStringList without_date = row;
        // The date is blanked out to compare the rest of the row, and then checked by its form.
        without_date[3] = "";
        EXPECT_EQ(without_date, expected.at(row[5].toStdString()));
        EXPECT_TRUE(date.match(row[3]).hasMatch()) << row[3].toStdString();
    }

    // One tick box per row, centred on (10, y), ticked from the newest flag.
    const auto proxies = tick_proxies(view);
    ASSERT_EQ(proxies.size(), 3u);
    ASSERT_EQ(w->tabela_checkow.size(), 3u);
    for (std::size_t row = 0; row < 3; ++row) {
        // Ties each box to its row by position, so boxes stacked in another order than the list
        // would fail.
        EXPECT_EQ(proxies[row]->sceneBoundingRect().center(), QPointF(10, 30 + 18 * static_cast<qreal>(row)));
        EXPECT_EQ(w->tabela_checkow[row]->isChecked(), list[row].newest);
        // tabela_checkow_var holds the same state as 0 or 1 and must agree with the box from the
        // start.
        EXPECT_EQ(w->tabela_checkow_var[row], list[row].newest ? 1 : 0);
    }
    EXPECT_EQ(w->lista_wybranych_beckupow(), list); // three robots: all newest
}

TEST_F(OknoTest, ReportEntriesAreAddedOncePerWindow)
{
    okno* w = open_window();
    TempDir empty;

    // Even a folder without backups counts as a listing and adds the report entries.
    choose_folder(w, empty.path());
    const QStringList expected{"Open folder", "Robot info", "Collision zones", "Spot list"};
    EXPECT_EQ(labels(w->subMenu), expected);
    // Our own checks stand beside the window's own menus, before Help.
    const QStringList titles{"File", "Language", "Checks", "Help"};
    EXPECT_EQ(menu_titles(w), titles);
    ASSERT_NE(w->checks_menu(), nullptr);
    EXPECT_EQ(labels(w->checks_menu()),
              (QStringList{"Audit collision zones", "Compare with previous backups",
                           "Compare spots with a weld-spot plan", "", "Spot list: texts in columns"}));
    EXPECT_FALSE(w->checks_menu()->isTearOffEnabled());

    // Two more listings, one empty and one with backups: entries added at every listing would now
    // appear three times.
    choose_folder(w, empty.path());
    choose_folder(w, three_robots());
    EXPECT_EQ(labels(w->subMenu), expected);
    EXPECT_EQ(menu_titles(w), titles);
    EXPECT_EQ(labels(w->checks_menu()),
              (QStringList{"Audit collision zones", "Compare with previous backups",
                           "Compare spots with a weld-spot plan", "", "Spot list: texts in columns"}));
    EXPECT_EQ(w->tabela_checkow.size(), 3u);
}

TEST_F(OknoTest, FolderWithoutBackupsShowsHeadersOnly)
{
    okno* w = open_window();
    TempDir empty;
    choose_folder(w, empty.path());

    ASSERT_NE(w->canvas(), nullptr);
    EXPECT_EQ(w->canvas()->sceneRect(), QRectF(0, 0, 1000, 35));
    // The seven column headers and nothing else; a row would add its cells to the count.
    EXPECT_EQ(text_items(w->canvas()).size(), 7u);
    EXPECT_TRUE(w->tabela_checkow.empty());
    EXPECT_TRUE(w->tabela_checkow_var.empty());
}

TEST_F(OknoTest, CancelledChooserChangesNothing)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    // Differs from what a fresh listing would tick, so a table quietly built again would give
    // itself away.
    w->tabela_checkow[1]->setChecked(false);
    QGraphicsView* canvas = w->canvas();
    // Compared as an address: the scan must be the very same object, not an equal one made by a
    // second scan.
    const ABB_backups* scan = w->backupy.get();

    w->subMenu->actions().at(0)->trigger(); // no answer queued: cancel

    // One request for the listing and one for the cancelled chooser, so the menu entry did open
    // it.
    EXPECT_EQ(rec.folder_requests, 2);
    EXPECT_EQ(w->header_label()->text(), QDir::toNativeSeparators(to_qstring(backups.path())));
    EXPECT_EQ(okno::otwarty_folder, to_qstring(backups.path()));
    EXPECT_EQ(w->canvas(), canvas);
    EXPECT_EQ(w->backupy.get(), scan);
    EXPECT_EQ(ticks(w), (std::vector<bool>{true, false, true}));
}

TEST_F(OknoTest, TicksSetByHandAreTheSelection)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    // A copy, so the expected records do not depend on the window's own list.
    const auto list = w->backupy->_lista_backupow;
    ASSERT_EQ(ticks(w), (std::vector<bool>{true, true, true}));

    click_tick(w, 1);
    EXPECT_EQ(ticks(w), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(w->lista_wybranych_beckupow(), (std::vector<rekord_backupu>{list[0], list[2]}));

    click_tick(w, 0);
    click_tick(w, 2);
    EXPECT_TRUE(w->lista_wybranych_beckupow().empty());

    // Row 2 is clicked before row 1, yet the selection comes in list order, not in the order of
    // the clicks.
    click_tick(w, 2);
    click_tick(w, 1);
    EXPECT_EQ(w->lista_wybranych_beckupow(), (std::vector<rekord_backupu>{list[1], list[2]}));
}

TEST_F(OknoTest, RightClickMenuTicksAllNoneOrTheNewest)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    // The file times of the fixtures are alike; the scan's flag is what counts.
    w->backupy->_lista_backupow[1].newest = false;
    QGraphicsView* view = w->canvas();
    const QStringList menu_bar = menu_titles(w);
    QMenu* menu = w->table_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(labels(menu), (QStringList{"Tick all", "Tick none", "Tick newest only"}));

    // A right click anywhere on the table, a tick box included, opens it.
    for (const QPointF& at : {QPointF(300, 48), QPointF(10, 30)}) {
        const QPoint local = view->mapFromScene(at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, view->viewport()->mapToGlobal(local));
        QCoreApplication::sendEvent(view->viewport(), &event);
        EXPECT_TRUE(menu->isVisible());
        // Hidden again, so that the visible menu in the next round can only come from the next
        // right click.
        menu->hide();
    }

    struct Case {
        int action;
        std::vector<bool> ticked;
    };
    // Ordered so that each action has something to change: from all ticked to none, to all, and
    // then to the newest, where row 1 stays out because its flag was cleared above.
    const Case cases[] = {{1, {false, false, false}}, {0, {true, true, true}}, {2, {true, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(labels(menu)[c.action].toStdString());
        menu->actions()[c.action]->trigger();
        EXPECT_EQ(ticks(w), c.ticked);
        for (std::size_t i = 0; i < c.ticked.size(); ++i)
            EXPECT_EQ(w->tabela_checkow_var[i], c.ticked[i] ? 1 : 0);
    }
    // The menu bar keeps its own entries.
    EXPECT_EQ(menu_titles(w), menu_bar);
}

TEST_F(OknoTest, ScrollBarsLieOnTheWindowsEdges)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    // The positions of the scroll bars are only right once the layout has been carried out.
    QCoreApplication::processEvents();
    QScrollBar* across = w->canvas()->horizontalScrollBar();
    QScrollBar* down = w->canvas()->verticalScrollBar();
    // nothing below the horizontal one, nothing right of the vertical one
    EXPECT_EQ(across->mapTo(w, QPoint(0, across->height())).y(), w->height());
    // The right edge of the bar, in window coordinates, equals the window's width, so no margin is
    // left between them.
    EXPECT_EQ(down->mapTo(w, QPoint(down->width(), 0)).x(), w->width());
    EXPECT_EQ(across->mapTo(w, QPoint(0, 0)).x(), 0);
}

TEST_F(OknoTest, LabelShowsThePathWithTheSystemsSeparators)
{
    okno* w = open_window();
    // forward slashes, as Qt's folder chooser returns a path on every system
    const QString chosen = QDir::fromNativeSeparators(to_qstring(three_robots()));
    rec.folder_answers.push_back(chosen);
    w->subMenu->actions().at(0)->trigger();
    ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    // the listing and the save dialog take the path as given; the label shows it as the system writes it
    EXPECT_EQ(w->folder_path.get(), chosen);
    EXPECT_EQ(w->header_label()->text(), QDir::toNativeSeparators(chosen));
    // Where the separator is '/', the label keeps its slashes; on Windows none may be left: "C:/a"
    // must read "C:\a".
    EXPECT_EQ(w->header_label()->text().contains(QLatin1Char('/')), QDir::separator() == QLatin1Char('/'));
}

TEST_F(OknoTest, StatusBesideTheFolderCountsListedAndTickedBackups)
{
    okno* w = open_window();
    EXPECT_EQ(w->listing_status()->text(), QString());
    // beside the folder label, in the same strip
    EXPECT_EQ(w->listing_status()->parentWidget(), w->header_label()->parentWidget());

    choose_folder(w, three_robots());
    EXPECT_EQ(w->listing_status()->text(), "Backups: 3, ticked: 3");
    // A click on a box must refresh the count at once; the menu action below takes another way to
    // the same ticks and must do so too.
    click_tick(w, 1);
    EXPECT_EQ(w->listing_status()->text(), "Backups: 3, ticked: 2");
    w->table_menu()->actions().at(1)->trigger(); // tick none
    EXPECT_EQ(w->listing_status()->text(), "Backups: 3, ticked: 0");

    TempDir empty;
    choose_folder(w, empty.path());
    // Counts from the listing before must not linger when the new folder is empty.
    EXPECT_EQ(w->listing_status()->text(), "Backups: 0, ticked: 0");
}

TEST_F(OknoTest, ListingAgainResetsHandTicks)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    click_tick(w, 0);
    // The same folder again: the ticks come from the new scan's flags, and what was set by hand is
    // not remembered.
    choose_folder(w, backups.path());
    EXPECT_EQ(ticks(w), (std::vector<bool>{true, true, true}));
}

TEST_F(OknoTest, OlderBackupOfTheSameRobotIsNotTicked)
{
    okno* w = open_window();
    // Both have the default robot, so they compete for the newest flag. Which one wins is left
    // open, and the test only asks that box and flag agree.
    make_backup(backups.path(), "R1_old.zip", Kind::zip, {});
    make_backup(backups.path(), "R1_new.zip", Kind::zip, {});
    // The scan's time stamps come from the file system; only the newest flag
    // it computed decides the tick.
    choose_folder(w, backups.path());
    const auto& list = w->backupy->_lista_backupow;
    ASSERT_EQ(list.size(), 2u);
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(w->tabela_checkow[i]->isChecked(), list[i].newest);
}

TEST_F(OknoTest, LanguageChangeRebuildsInPlaceAndListsAgain)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    // Size, position and one tick are moved away from their defaults, so the checks below can tell
    // what the new window takes over.
    w->resize(520, 360);
    w->move(120, 80);
    click_tick(w, 1);
    const QPointer<okno> old(w);

    okno* fresh = nullptr;
    // The signal is the way to reach the new window, so it has to be connected before the entry is
    // triggered.
    QObject::connect(w, &okno::rebuilt, [&](okno* n) { fresh = n; });
    w->language_menu()->actions().at(1)->trigger(); // Polski
    flush_deletions();

    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(fresh->isVisible());
    // Size and place are carried over, so to the user it looks like the same window in another
    // language.
    EXPECT_EQ(fresh->size(), QSize(520, 360));
    EXPECT_EQ(fresh->pos(), QPoint(120, 80));

    EXPECT_EQ(menu_titles(fresh), (QStringList{"Plik", "Jezyk", "Kontrole", "Pomoc"}));
    EXPECT_EQ(labels(fresh->subMenu),
              (QStringList{"Otworz folder", "Info o robotach", "Antykolizje", "Lista zgrzein"}));
    EXPECT_EQ(labels(fresh->checks_menu()),
              (QStringList{"Audyt stref kolizji", "Porownaj z poprzednimi", "Porownaj z planem zgrzein", "",
                           "Lista zgrzein: teksty w kolumnach"}));
    EXPECT_TRUE(fresh->language_menu()->actions()[0]->isEnabled());
    EXPECT_FALSE(fresh->language_menu()->actions()[1]->isEnabled());
    EXPECT_NE(find_text(fresh->canvas(), "Robot_pl"), nullptr);
    // The English header must be gone, or the new table would have been drawn on top of the old
    // one.
    EXPECT_EQ(find_text(fresh->canvas(), "Robot"), nullptr);
    EXPECT_EQ(fresh->header_label()->text(), QDir::toNativeSeparators(to_qstring(backups.path())));
    // The tick taken off row 1 is back: the folder is listed anew, and hand-set ticks do not
    // survive the change.
    EXPECT_EQ(ticks(fresh), (std::vector<bool>{true, true, true}));
    // Still the single request of the first listing, so the folder was listed again without asking
    // for it.
    EXPECT_EQ(rec.folder_requests, 1);

    // Read back from the file, so the choice also holds for the next start.
    EXPECT_EQ(language(language::default_path()).aktywny_jezyk(), "pl");
}

TEST_F(OknoTest, QtsOwnTextsFollowTheWindowsLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The translations come with the Qt installation and not with the program, so the test is
    // skipped where they are absent.
    if (!QFile::exists(folder + "/qtbase_pl.qm"))
        GTEST_SKIP() << "no Polish Qt translation in " << folder.toStdString();
    // A function and not a value: the text has to be looked up again after each change of
    // language.
    auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
    auto replace = [] {
        return QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
    };

    // Written before the window opens, as the active language is read at that point.
    write_file(workdir.path() / "language.xml", language_file("pl"));
    okno* w = open_window();
    EXPECT_NE(yes(), "&Yes");
    const QString polish_yes = yes();
    EXPECT_NE(replace(), "%1 already exists.\nDo you want to replace it?");

    // switched with the language, and back
    w->language_menu()->actions().at(0)->trigger();
    flush_deletions();
    EXPECT_EQ(yes(), "&Yes");
    // The first window is gone after the rebuild and `w` must not be used any more; the newest
    // tracked window takes its place.
    windows.back()->language_menu()->actions().at(1)->trigger();
    flush_deletions();
    EXPECT_EQ(yes(), polish_yes);

    // a language Qt has no translation for: English
    write_file(workdir.path() / "language.xml", language_file("xx"));
    // The Polish texts were in force until now, so this also shows that the earlier translation is
    // taken out when there is none to replace it.
    open_window();
    EXPECT_EQ(yes(), "&Yes");
}

TEST_F(OknoTest, LanguageChangeBeforeAnyListingKeepsTheWindowEmpty)
{
    okno* w = open_window();
    okno* fresh = nullptr;
    QObject::connect(w, &okno::rebuilt, [&](okno* n) { fresh = n; });
    w->language_menu()->actions().at(1)->trigger();
    flush_deletions();

    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(labels(fresh->subMenu), QStringList{"Otworz folder"});
    // The checks menu comes with the first listing, and a rebuild without a folder must not bring
    // it in early.
    EXPECT_EQ(fresh->checks_menu(), nullptr);
    EXPECT_EQ(fresh->canvas(), nullptr);
    EXPECT_EQ(fresh->header_label()->text(), QString());
}

TEST_F(OknoTest, LanguageChangeThatCannotRebuildKeepsTheOldWindow)
{
    okno* w = open_window();
    // The running window has its icon already; it is the new window that cannot be built without
    // the file.
    std::filesystem::remove(workdir.path() / "vantrel_icon.ico");
    const QPointer<okno> old(w);

    w->language_menu()->actions().at(1)->trigger();
    flush_deletions();

    // The old window may be given up only when the new one stands, otherwise the user would be
    // left with none.
    ASSERT_FALSE(old.isNull());
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains("vantrel_icon.ico")) << rec.errors()[0].text.toStdString();
}

// A folder of one good and one damaged backup, as a copy from a stick gives.
std::filesystem::path folder_with_a_damaged_backup(const TempDir& broken)
{
    // One good backup is needed: the offer to list the others makes sense only if something can be
    // listed.
    make_backup(broken.path(), "R5_backup.zip", Kind::zip, {});
    write_file(broken / "R9_backup.zip", "this is no zip archive");
    return broken.path();
}

TEST_F(OknoTest, DeclinedListingOfTheOthersKeepsThePreviousFolderEverywhere)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    QGraphicsView* canvas = w->canvas();
    const ABB_backups* scan = w->backupy.get();
    const auto rows = table_rows(canvas);
    const QString listed = w->header_label()->text();

    TempDir broken;
    // The queued false declines the offer to list the others.
    rec.error_answers = {false};
    choose_folder(w, folder_with_a_damaged_backup(broken));

    // one box: the error, naming the backup, and the offer
    EXPECT_TRUE(rec.messages.empty());
    ASSERT_EQ(rec.error_questions.size(), 1u);
    const QString& text = rec.error_questions[0].text;
    EXPECT_EQ(rec.error_questions[0].title, "Open folder");
    EXPECT_TRUE(text.startsWith("Cannot list " + to_qstring(broken.path()))) << text.toStdString();
    EXPECT_TRUE(text.contains("R9_backup.zip")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("List the others?")) << text.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // label, remembered folder and table all still the folder listed before
    EXPECT_EQ(w->canvas(), canvas);
    // The failed scan must not take the place of the old one, not even for a moment that a later
    // report could see.
    EXPECT_EQ(w->backupy.get(), scan);
    EXPECT_EQ(table_rows(w->canvas()), rows);
    EXPECT_EQ(w->tabela_checkow.size(), 3u);
    EXPECT_EQ(w->header_label()->text(), listed);
    EXPECT_EQ(QDir::toNativeSeparators(okno::otwarty_folder), listed);

    // a report now proposes the folder whose backups it writes
    rec.save_answers = {};
    // No answer is queued for the save dialog, so the report ends there; the request alone shows
    // which folder it would propose.
    w->zapisz_info_o_robotach();
    ASSERT_EQ(rec.save_requests.size(), 1u);
    EXPECT_EQ(QDir::toNativeSeparators(rec.save_requests[0].folder), listed);
}

TEST_F(OknoTest, ListingTheOthersLeavesOutAndNamesEachDamagedBackup)
{
    okno* w = open_window();
    TempDir broken;
    // A second damaged file, so the test can tell one question for the whole folder from one
    // question per backup.
    write_file(broken / "R7_backup.zip", "no zip either");
    rec.error_answers = {true};
    choose_folder(w, folder_with_a_damaged_backup(broken));

    ASSERT_EQ(rec.error_questions.size(), 1u);
    ASSERT_NE(w->backupy, nullptr);
    // Only the good backup of the three is in the scan, so ticks and reports never meet the
    // damaged ones.
    ASSERT_EQ(w->backupy->_lista_backupow.size(), 1u);
    EXPECT_EQ(w->backupy->_lista_backupow[0].entry_name, "R5_backup.zip");
    EXPECT_EQ(w->tabela_checkow.size(), 1u);
    EXPECT_EQ(w->header_label()->text(), QDir::toNativeSeparators(to_qstring(broken.path())));
    EXPECT_EQ(okno::otwarty_folder, to_qstring(broken.path()));
    ASSERT_EQ(rec.messages.size(), 1u);
    // Information and not an error, since the user has already agreed to go on without them.
    EXPECT_EQ(rec.messages[0].kind, message_kind::information);
    const QString& text = rec.messages[0].text;
    EXPECT_TRUE(text.startsWith("Left out:")) << text.toStdString();
    EXPECT_TRUE(text.contains("R9_backup.zip") && text.contains("R7_backup.zip")) << text.toStdString();
}

TEST_F(OknoTest, FolderThatCannotBeListedOffersNothingAndKeepsTheTable)
{
    okno* w = open_window();
    choose_folder(w, three_robots());
    const QString listed = w->header_label()->text();
    TempDir gone;
    // The parent folder exists but this one was never created, so the listing fails as a whole.
    // There are no others to offer, and a plain error is shown instead of a question.
    const auto missing = gone.path() / "not_there";
    choose_folder(w, missing);
    EXPECT_TRUE(rec.error_questions.empty());
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_EQ(w->header_label()->text(), listed);
    EXPECT_EQ(QDir::toNativeSeparators(okno::otwarty_folder), listed);
    EXPECT_EQ(w->tabela_checkow.size(), 3u);
}

// One way to spoil the start. `name` becomes part of the test's name, where GoogleTest takes only
// letters, digits and underscores; `named_file` is the file the error must mention.
struct StartFailure {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture and get the folder
    // passed in.
    void (*spoil)(const std::filesystem::path& workdir);
    const char* named_file;
};

class StartupTest : public GuiTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(StartupTest, FailureIsShownAndNoWindowIsLeft)
{
    // Done before the start, while the fixture's other data files stay as they are, so the one
    // error must be about the spoilt file.
    GetParam().spoil(workdir.path());

    okno* w = start_main_window(rec.services());

    EXPECT_EQ(w, nullptr);
    ASSERT_EQ(rec.errors().size(), 1u);
    EXPECT_TRUE(rec.errors()[0].text.contains(GetParam().named_file)) << rec.errors()[0].text.toStdString();
    flush_deletions();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* t) { return qobject_cast<okno*>(t) != nullptr; }));
}

// Each file is tried both absent and present but unreadable, as the two fail at different points:
// one when it is looked for, the other when its content is read.
INSTANTIATE_TEST_SUITE_P(
    Okno, StartupTest,
    ::testing::Values(
        StartFailure{"MissingLanguageFile",
                     [](const std::filesystem::path& d) { std::filesystem::remove(d / "language.xml"); },
                     "language.xml"},
        StartFailure{"MalformedLanguageFile",
                     [](const std::filesystem::path& d) { write_file(d / "language.xml", "<root><languages>"); },
                     "language.xml"},
        StartFailure{"MissingIcon",
                     [](const std::filesystem::path& d) { std::filesystem::remove(d / "vantrel_icon.ico"); },
                     "vantrel_icon.ico"},
        StartFailure{"IconThatIsNoPicture",
                     [](const std::filesystem::path& d) { write_file(d / "vantrel_icon.ico", "not an icon"); },
                     "vantrel_icon.ico"}),
    [](const ::testing::TestParamInfo<StartFailure>& param_info) { return std::string(param_info.param.name); });

TEST_F(OknoTest, StartedWindowIsShown)
{
    okno* w = start_main_window(rec.services());
    ASSERT_NE(w, nullptr);
    windows.emplace_back(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(rec.messages.empty());
}

// In the order in which the message about missing files lists them; the expected text below relies
// on it.
const char* const data_files[] = {"language.xml", "vantrel_icon.ico", "vantrel_full_dark_logo_small.gif",
                                  "vantrel_full_dark_logo_small.png"};

TEST_F(OknoTest, StartWithoutTheDataFilesNamesEveryMissingFileAndWhereItMustBe)
{
    for (const char* name : data_files)
        std::filesystem::remove(workdir.path() / name);
    TempDir program;
    // With this one file present, the two lists must differ: four names for the working directory,
    // three beside the program.
    write_file(program / "vantrel_full_dark_logo_small.gif",
               read_file(data_dir() / "vantrel_full_dark_logo_small.gif"));
    window_services services = rec.services();
    services.program_folder = program.path();

    EXPECT_EQ(start_main_window(services), nullptr);
    ASSERT_EQ(rec.errors().size(), 1u);
    const std::string text = rec.errors()[0].text.toStdString();
    // The working directory is shown with symbolic links resolved, so a temporary folder reached
    // through a link needs the same treatment here. The program's folder is shown as it was passed
    // in.
    const auto canonical = [](const std::filesystem::path& p) {
        return platform::path_to_utf8(std::filesystem::canonical(p));
    };
    EXPECT_EQ(text, "The data files are missing; they must be beside the program or in the working directory.\n"
                    "Missing in the working directory (" +
                        canonical(workdir.path()) +
                        "): language.xml, vantrel_icon.ico, vantrel_full_dark_logo_small.gif, "
                        "vantrel_full_dark_logo_small.png\n"
                        "Missing beside the program (" +
                        platform::path_to_utf8(program.path()) +
                        "): language.xml, vantrel_icon.ico, vantrel_full_dark_logo_small.png");
}

TEST_F(OknoTest, StartedFromAnotherFolderTheWindowReadsItsFilesBesideTheProgram)
{
    TempDir program;
    // Moved and not copied: with nothing left in the working directory, the files can only be
    // found beside the program.
    for (const char* name : data_files)
        std::filesystem::rename(workdir.path() / name, program / name);
    window_services services = rec.services();
    services.program_folder = program.path();
    okno* w = start_main_window(services);
    ASSERT_NE(w, nullptr);
    track(w);
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(plain(w->subMenu->title()), "File");

    // the reports take their banner picture from there too, and a language change writes the file there
    make_backup(backups.path(), "R1.zip", Kind::zip, {});
    choose_folder(w, backups.path());
    TempDir out;
    rec.save_answers.push_back(to_qstring(out / "info.xlsx"));
    // A report run to its end shows that the folder found at the start also serves the code that
    // writes workbooks.
    w->zapisz_info_o_robotach();
    EXPECT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
    EXPECT_TRUE(std::filesystem::exists(out / "info.xlsx"));
    w->language_menu()->actions().at(1)->trigger();
    EXPECT_NE(read_file(program / "language.xml").find("<active>pl</active>"), std::string::npos);
    // A language file written to the working directory would be a second copy, apart from the one
    // the program was started with.
    EXPECT_FALSE(std::filesystem::exists(workdir.path() / "language.xml"));
}

} // namespace
} // namespace ruvex::test

// Listings and reports run off the window's thread: the window answers
// meanwhile, shows its progress, and a Cancel stops the work writing nothing.

#include "gui_support.h"

#include "app/about_window.h"
#include "backup/abb_backups.h"
#include "reports/report_command.h"
#include "support/xlsx_reader.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace ruvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// The count is also written out as "/ 12" in the label checks and in the pattern of
// cancel_from_fourth; change them together.
constexpr int line_size = 12;

struct WorkCase {
    const char* name;
    // A slot of the window, called as (w->*c.run)(), so one loop can drive every command.
    void (okno::*run)();
    report_command core; // none for the listing
};

// The commands that read backup after backup (robot info reads none).
const WorkCase reports[] = {
    {"collision zones", &okno::zapisz_info_o_antykolizjach, write_collision_zones},
    {"spot list", &okno::zapisz_info_o_spotach, write_spot_list},
    {"zone audit", &okno::write_zone_audit, write_zone_audit},
    {"changes", &okno::write_changes, write_changes},
    // the plan in the working directory, chosen there by the window too
    {"weld-spot plan", &okno::compare_with_plan,
     [](const report_request& r) { return write_spot_plan(r, {"plan.csv"}); }},
};

// What a timer saw on the window's thread while the work ran.
struct Watch {
    // Checked together with the flags below: they start true and are only ever cleared, so without
    // a single tick they would pass unproven.
    int ticks_while_busy = 0;
    // The longest time between two neighbouring ticks. A blocked event loop shows up here as one
    // long gap.
    clock_type::duration longest_gap{};
    bool menus_disabled = true;
    bool busy_cursor = true;
    bool dialog_seen = false;
    QString dialog_label;
};

class LongWorkTest : public GuiTest {
protected:
    LongWorkTest()
    {
        // Twelve different robots, so each backup is the newest of its robot and is ticked after a
        // listing. The reports therefore read all twelve.
        for (int i = 0; i < line_size; ++i) {
            SystemDesc desc;
            desc.robot = "ZA0712_05R" + std::to_string(10 + i);
            make_backup(backups.path(), "R" + std::to_string(10 + i) + ".zip", Kind::zip, desc,
                        {{"Station.mod", station_module}});
        }
        // Decimal commas, so the semicolon separates the columns. The plan case finds the file by
        // its bare name, relative to the working directory.
        write_file(workdir.path() / "plan.csv", "id;x;y;z\n117;2749,04;-525,98;1126\n");
    }

    // Work slowed to a few hundred milliseconds, its dialog shown early.
    window_services slow_services()
    {
        // Twelve backups at 30 ms each take at least 360 ms, well past the 50 ms after which the
        // dialog may show.
        window_services s = rec.services();
        s.progress_delay = 50ms;
        // Runs where the backups are read, off the window's thread, which is why backups_read is
        // atomic. It counts before it sleeps, so a Cancel that falls into the sleep finds that
        // backup already counted.
        s.before_each_backup = [this] {
            ++backups_read;
            std::this_thread::sleep_for(30ms);
        };
        return s;
    }

    okno* listed_slow_window()
    {
        okno* w = open_window(slow_services());
        choose_folder(w, backups.path());
        EXPECT_EQ(w->tabela_checkow.size(), std::size_t{line_size});
        // The listing went through the same hook and counted its backups; the tests want the count
        // of the report alone.
        backups_read = 0;
        return w;
    }

    // Runs `command` with a 5 ms timer watching the window; `on_tick` runs at every tick.
    Watch watched(okno* w, const std::function<void()>& command,
                  const std::function<void(QProgressDialog*)>& on_tick = {})
    {
        // The command returns only when its work has ended, but the window goes on handling events
        // meanwhile, and that is when the timer fires. The timer is local, so no tick can reach
        // the captured locals after the return.
        Watch watch;
        QTimer timer;
        timer.setInterval(5);
        clock_type::time_point last{};
        QObject::connect(&timer, &QTimer::timeout, [&] {
            // Ticks before the work starts or after it ends, for instance while a dialog is
            // answered, say nothing about the work and are not counted.
            if (!w->busy())
                return;
            const auto now = clock_type::now();
            // The first tick has no predecessor and only sets `last`; gaps are measured from the
            // second on.
            if (watch.ticks_while_busy++ > 0)
                watch.longest_gap = std::max(watch.longest_gap, now - last);
            last = now;
            watch.menus_disabled = watch.menus_disabled && !w->menuBar()->isEnabled();
            // Null when no override cursor is set, which counts as a failure of busy_cursor.
            const QCursor* cursor = QApplication::overrideCursor();
            watch.busy_cursor = watch.busy_cursor && cursor && cursor->shape() == Qt::BusyCursor;
            // May be null, or exist without being visible, in the first ticks; on_tick gets it as
            // it is and has to check for itself.
            auto* dialog = w->findChild<QProgressDialog*>(QStringLiteral("progress_dialog"));
            if (dialog && dialog->isVisible()) {
                watch.dialog_seen = true;
                watch.dialog_label = dialog->labelText();
            }
            if (on_tick)
                on_tick(dialog);
        });
        timer.start();
        const auto start = clock_type::now();
        command();
        // Kept in the fixture rather than in Watch; expect_answering is handed it after the run,
        // so read it before the next call overwrites it.
        duration = clock_type::now() - start;
        return watch;
    }

    // Clicks Cancel once the dialog counts four backups or more, and notes how
    // many the work had told by then.
    void cancel_from_fourth(QProgressDialog* dialog)
    {
        // Once read_at_cancel is set the click has been made, and later ticks do nothing.
        if (read_at_cancel >= 0 || !dialog || !dialog->isVisible())
            return;
        // The label ends in the count: "R13.zip", a line break and "4 / 12" gives 4. The number is
        // captured whole, so 10 is not read as 1.
        const QRegularExpressionMatch count =
            QRegularExpression(QStringLiteral("(\\d+) / 12$")).match(dialog->labelText());
        if (!count.hasMatch() || count.captured(1).toInt() < 4)
            return;
        if (auto* button = dialog->findChild<QPushButton*>(); button && button->isEnabled()) {
            // Noted before the click, so whatever the work reads from here on shows as a
            // difference.
            read_at_cancel = backups_read;
            button->click();
        }
    }
    const std::function<void(QProgressDialog*)> cancel_at_fourth = [this](QProgressDialog* d) {
        cancel_from_fourth(d);
    };

    // The work stopped at the next backup after the Cancel: it told at most one more.
    void expect_stopped_at_next_backup()
    {
        // Also proves that Cancel was clicked at all, since read_at_cancel would otherwise still
        // be -1.
        EXPECT_GE(read_at_cancel, 4);
        // One more is allowed because the work may pass into its next backup between the note and
        // the moment it sees the Cancel.
        EXPECT_LE(backups_read.load(), read_at_cancel + 1);
        EXPECT_LT(backups_read.load(), line_size);
    }

    // -1 stands for no Cancel yet. A test that cancels more than once must set it back before each
    // run.
    int read_at_cancel = -1;
    std::atomic<int> backups_read{0};
    clock_type::duration duration{};
    TempDir out;
};

void expect_answering(const Watch& watch, clock_type::duration duration)
{
    // the window's thread turned all along: many ticks, none far apart
    EXPECT_GE(watch.ticks_while_busy, 10);
    // The limit grows with the run, so a slow machine does not fail it: a run of 400 ms allows
    // gaps below 100 ms. A window blocked for the whole work would leave one gap of nearly the
    // full length.
    EXPECT_LT(watch.longest_gap, duration / 4) << "the window was blocked";
    EXPECT_TRUE(watch.menus_disabled);
    EXPECT_TRUE(watch.busy_cursor);
    EXPECT_TRUE(watch.dialog_seen);
}

TEST_F(LongWorkTest, WindowAnswersDuringListingAndEachReportAndShowsItsProgress)
{
    // The window opens without a folder here, because the first listing is itself the work to be
    // watched.
    okno* w = open_window(slow_services());
    rec.folder_answers.push_back(to_qstring(backups.path()));
    Watch listing = watched(w, [&] { w->subMenu->actions().at(0)->trigger(); });
    expect_answering(listing, duration);
    EXPECT_EQ(w->tabela_checkow.size(), std::size_t{line_size});
    EXPECT_TRUE(listing.dialog_label.contains(QStringLiteral(" / 12"))) << listing.dialog_label.toStdString();
    EXPECT_TRUE(listing.dialog_label.contains(QStringLiteral("R"))) << listing.dialog_label.toStdString();

    for (const WorkCase& c : reports) {
        SCOPED_TRACE(c.name);
        // Queued in every round; the commands that do not ask leave it unused, and as all the
        // answers are alike it does not matter which one the plan check takes.
        rec.open_answers.push_back("plan.csv"); // asked by the plan check only
        rec.save_answers.push_back(to_qstring(out / "report.xlsx"));
        // From the second report on, the file of the round before is in the way and the window
        // asks before it writes over it.
        rec.overwrite_answers.push_back(true);
        rec.opened.clear();
        // The command runs through the window's own slot, so the dialogs, the worker and the
        // opening of the workbook are all part of what is tested.
        const Watch report = watched(w, [&] { (w->*c.run)(); });
        ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
        expect_answering(report, duration);
        // the entry being read, then its count
        EXPECT_TRUE(report.dialog_label.contains(QRegularExpression(QStringLiteral("^R\\d+\\.zip\\n\\d+ / 12$"))))
            << report.dialog_label.toStdString();
        EXPECT_EQ(rec.opened, std::vector<fs::path>{out / "report.xlsx"});
        EXPECT_TRUE(w->menuBar()->isEnabled());
        // The busy cursor must be taken back as often as it was set; one left on the stack would
        // show here.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(LongWorkTest, CancelEndsAReportAtTheNextBackupAndWritesNothing)
{
    okno* w = listed_slow_window();
    for (const WorkCase& c : reports) {
        SCOPED_TRACE(c.name);
        // Both cases matter: a cancelled report must neither leave a new file nor touch the
        // workbook it was going to replace.
        for (const bool old_workbook : {false, true}) {
            SCOPED_TRACE(old_workbook ? "over an old workbook" : "new file");
            fs::remove(out / "report.xlsx");
            if (old_workbook) {
                write_file(out / "report.xlsx", "the old workbook");
                // The question comes only when the file exists, so the answer is queued only then;
                // a spare one would stay for a later round.
                rec.overwrite_answers.push_back(true);
            }
            rec.open_answers.push_back("plan.csv");
            rec.save_answers.push_back(to_qstring(out / "report.xlsx"));
            // Both counters start afresh for each run, or cancel_from_fourth would take the Cancel
            // of the last round for its own.
            backups_read = 0;
            read_at_cancel = -1;
            watched(
                w, [&] { (w->*c.run)(); }, cancel_at_fourth);

            EXPECT_TRUE(rec.messages.empty()) << rec.messages[0].text.toStdString();
            EXPECT_TRUE(rec.opened.empty());
            expect_stopped_at_next_backup();
            if (old_workbook)
                EXPECT_EQ(read_file(out / "report.xlsx"), "the old workbook");
            else
                EXPECT_FALSE(fs::exists(out / "report.xlsx"));
            // Counts the entries of the output folder, so a half-written or temporary file under
            // another name is found too.
            EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), old_workbook ? 1 : 0)
                << "a file was left behind";
            EXPECT_TRUE(w->menuBar()->isEnabled());
        }
    }
}

TEST_F(LongWorkTest, CancelledListingKeepsTheTableAndTheFolder)
{
    okno* w = listed_slow_window();
    TempDir other;
    // As many backups as in the first folder, so that the " / 12" pattern of cancel_from_fourth
    // fits this listing as well.
    for (int i = 0; i < line_size; ++i)
        make_backup(other.path(), "S" + std::to_string(10 + i) + ".zip", Kind::zip, SystemDesc{});
    rec.folder_answers.push_back(to_qstring(other.path()));
    watched(
        w, [&] { w->subMenu->actions().at(0)->trigger(); }, cancel_at_fourth);

    EXPECT_TRUE(rec.messages.empty());
    expect_stopped_at_next_backup();
    EXPECT_EQ(w->backupy->sciezka_do_folderu, to_qstring(backups.path()).toStdString());
    // Both folders hold twelve backups, so the size alone cannot tell them apart; the folder
    // checks around it do.
    EXPECT_EQ(w->tabela_checkow.size(), std::size_t{line_size});
    EXPECT_EQ(w->folder_path.get(), to_qstring(backups.path()));
    EXPECT_EQ(okno::otwarty_folder, to_qstring(backups.path()));
}

TEST_F(LongWorkTest, ShortcutsWaitWhileTheWorkRuns)
{
    okno* w = listed_slow_window();
    // The listing has already asked for a folder once, so the test compares with this count and
    // not with zero.
    const int folder_requests = rec.folder_requests;
    rec.save_answers.push_back(to_qstring(out / "report.xlsx"));
    bool pressed = false;
    watched(
        w, [&] { w->zapisz_info_o_spotach(); },
        [&](QProgressDialog*) {
            // Waits for the second backup, so the keys are pressed in the middle of the work, and
            // presses them once.
            if (pressed || backups_read < 2)
                return;
            pressed = true;
            QTest::keyClick(w, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_F1);
        });
    // Without this the test would pass when the keys were never pressed.
    EXPECT_TRUE(pressed);
    EXPECT_EQ(rec.folder_requests, folder_requests);
    EXPECT_TRUE(w->findChildren<about_window*>().isEmpty());
    EXPECT_TRUE(rec.errors().empty());
    EXPECT_TRUE(fs::exists(out / "report.xlsx"));
}

TEST_F(LongWorkTest, ClosingDuringAReportStopsItAndThenCloses)
{
    okno* w = listed_slow_window();
    const QPointer<okno> alive(w);
    rec.save_answers.push_back(to_qstring(out / "report.xlsx"));
    bool asked = false;
    watched(
        w, [&] { w->zapisz_info_o_spotach(); },
        [&](QProgressDialog*) {
            if (!asked && backups_read >= 2) {
                asked = true;
                read_at_cancel = backups_read;
                // Called from within the running command, so the window may not be destroyed yet:
                // it has to stop the work first and close when the command has returned.
                w->close();
            }
        });
    EXPECT_TRUE(asked);
    EXPECT_LE(backups_read.load(), read_at_cancel + 1);
    EXPECT_FALSE(fs::exists(out / "report.xlsx"));
    // The close put off during the work is carried out by the event loop; only after that can the
    // deletion be flushed and `alive` turn null.
    QApplication::processEvents();
    flush_deletions();
    EXPECT_TRUE(alive.isNull()) << "the window did not close once the work had ended";
}

// The members that hold what a workbook shows (the document properties hold its time of writing).
std::vector<std::string> content_members(const Xlsx& book)
{
    std::vector<std::string> members = {"xl/workbook.xml", "xl/styles.xml"};
    // Sheets are numbered from 1 in the member names: two sheets give sheet1.xml and sheet2.xml.
    for (std::size_t i = 1; i <= book.sheet_names().size(); ++i)
        members.push_back("xl/worksheets/sheet" + std::to_string(i) + ".xml");
    for (const char* optional : {"xl/sharedStrings.xml", "xl/comments1.xml", "xl/comments2.xml"})
        if (book.has(optional))
            members.emplace_back(optional);
    return members;
}

TEST_F(LongWorkTest, WorkbooksAreThoseOfTheCommandsRunDirectly)
{
    okno* w = open_window();
    choose_folder(w, backups.path());
    const ABB_backups scan(platform::path_to_utf8(backups.path()));
    // The direct call below is given the scan's whole list, so the comparison only means something
    // if the window has ticked exactly the same backups.
    ASSERT_EQ(w->lista_wybranych_beckupow(), scan._lista_backupow);
    // robot info too: it reads no backup, but runs off the window's thread all the same
    std::vector<WorkCase> every = {{"robot info", &okno::zapisz_info_o_robotach, write_robot_info}};
    every.insert(every.end(), std::begin(reports), std::end(reports));
    for (const WorkCase& c : every) {
        SCOPED_TRACE(c.name);
        // An empty folder for each command, so no overwrite question comes up and no workbook of
        // the round before can be compared by mistake.
        fs::remove_all(out.path());
        fs::create_directories(out.path());
        rec.open_answers.push_back("plan.csv");
        rec.save_answers.push_back(to_qstring(out / "window.xlsx"));
        (w->*c.run)();
        ASSERT_TRUE(rec.errors().empty()) << rec.errors()[0].text.toStdString();
        // The same function the window runs, with the same backups but without its services: the
        // callback does nothing and the last two members stay empty.
        c.core(
            {scan, scan._lista_backupow, platform::path_to_utf8(out / "direct.xlsx"), [](const fs::path&) {}, {}, {}});
        const Xlsx window(out / "window.xlsx"), direct(out / "direct.xlsx");
        const std::vector<std::string> members = content_members(direct);
        // Compared before the bytes, so a sheet or comment part that only one of the two workbooks
        // has is reported as such.
        EXPECT_EQ(content_members(window), members);
        for (const std::string& member : members)
            EXPECT_EQ(window.bytes(member), direct.bytes(member)) << member;
    }
}

} // namespace
} // namespace ruvex::test

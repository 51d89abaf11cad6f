/*
 * Runs the main window: it scans a folder of backups, shows them as a table with tick boxes and
 * writes reports on the ticked ones. A listing goes from folder_open through list_folder to
 * wypisz_backupy, which replaces the scan and then the table. A report goes from a menu entry
 * through run_command and write_report to a message box. Both do their slow part in
 * run_off_thread, while busy_ keeps other commands out, so the scan a report reads stays in place.
 * The row number ties the scan's list, the boxes and tabela_checkow_var together.
 */
#include "app/okno.h"

#include "app/about_window.h"
#include "app/background_work.h"
#include "app/data_folder.h"
#include "app/mnemonics.h"
#include "app/qt_translation.h"
#include "backup/date_text.h"
#include "checks/previous_backup.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "platform/settings.h"
#include "reports/report_workbook.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace ruvex {

namespace {

// Row i is centred on first_row_y + i * row_height, so the first rows lie on 30, 48 and 66;
// header_y is where the lower edge of the headings rests.
constexpr int row_height = 18;
constexpr int table_width = 1000;
constexpr int header_y = 15;
constexpr int first_row_y = 30;

// x is the column's left edge and must agree with the positions wypisz_backupy gives the cells of
// a row; indeks is the heading's number in the language table. The heading at 2 stands over the
// tick boxes.
struct column_header {
    int x;
    int indeks;
};
constexpr column_header headers[] = {{2, 10}, {50, 11}, {150, 12}, {250, 13}, {350, 17}, {500, 14}, {550, 15}};

// Listings and reports run off the window's thread: the window answers, the
// cursor says that work goes on.
class busy_cursor {
public:
    busy_cursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~busy_cursor() { QApplication::restoreOverrideCursor(); }
    busy_cursor(const busy_cursor&) = delete;
    busy_cursor& operator=(const busy_cursor&) = delete;
};

QString from_utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QString from_optional(const optional_text& text)
{
    return text ? from_utf8(*text) : QString();
}

std::filesystem::path to_path(const QString& text)
{
    return platform::path_from_utf8(text.toStdString());
}

// y is the lower edge of the text when bottom_left is set, otherwise its middle: a text 16 high on
// y 30 gets its top at 22.
void add_text(QGraphicsScene* scene, const QString& text, qreal x, qreal y, bool bottom_left)
{
    auto* item = scene->addSimpleText(text);
    const qreal h = item->boundingRect().height();
    item->setPos(x, bottom_left ? y - h : y - h / 2);
}

QIcon load_icon(const std::filesystem::path& file)
{
    // the bytes first: a FIFO in the icon's place must not stall the window
    const std::string bytes = platform::read_regular_file(file);
    // The reader works on the buffer and the buffer on data, so they are declared in this order
    // and live until the function returns.
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QImage image = reader.read();
    // The first image must decode or the window is not built; a later size that fails to decode is
    // skipped.
    if (image.isNull())
        throw Error({platform::path_to_utf8(file)},
                    "cannot read the window icon: " + reader.errorString().toStdString());
    // every size the icon file holds
    QIcon icon(QPixmap::fromImage(image));
    while (reader.jumpToNextImage())
        if (const QImage next = reader.read(); !next.isNull())
            icon.addPixmap(QPixmap::fromImage(next));
    return icon;
}

// The table's canvas: Home and End scroll to its ends, as PageUp and PageDown
// (the scroll area's own) scroll by a page, whichever tick has the focus.
class backup_table_view : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    // Home and End are taken here, before the view could pass the key to the focused tick in the
    // scene; other keys go on to the view.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
            QScrollBar* bar = verticalScrollBar();
            bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
            event->accept();
            return;
        }
        QGraphicsView::keyPressEvent(event);
    }
};

// A row's tick box. Embedded in the canvas it is a window of its own, which
// never learns that the keyboard moved the focus, so the style would draw no
// focus outline: it draws one itself while it has the focus.
class table_tick : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QCheckBox::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionButton button;
        initStyleOption(&button);
        QStyleOptionFocusRect focus;
        // The shared base carries the box's rectangle, state and palette over; the qualified call
        // is needed because the two option types have no assignment between them.
        focus.QStyleOption::operator=(button);
        focus.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        focus.rect = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &button, this);
        focus.backgroundColor = palette().window().color();
        QStylePainter painter(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
};

} // namespace

// At least half the screen's width, and more if the table needs it, less a margin of 16. With a
// scroll bar of 17, a screen 1920 wide gives 1017, one of 1024 gives 1008 and one of 3840 gives
// 1920. The height comes to two thirds, 720 of 1080.
QSize first_window_size(const QRect& available, int scroll_bar)
{
    // the whole width of the table where the screen has room for it
    const int wanted = table_width + scroll_bar;
    const int width = std::max(available.width() / 2, std::min(wanted, available.width() - 16));
    return {width, std::max(available.height() / 2, available.height() * 2 / 3)};
}

// The parts run together without separators, those after the first padded to two digits: a time
// starting 2024, 3, 7 gives a text starting 20240307.
QString timestamp_text(const platform::LocalTime& time)
{
    QString text = QString::number(time[0]);
    for (std::size_t i = 1; i < time.size(); ++i)
        text += QStringLiteral("%1").arg(time[i], 2, 10, QLatin1Char('0'));
    return text;
}

// Shared by the windows and kept when one closes, so the window built after a change of language
// lists the same folder again.
QString okno::otwarty_folder;

// Size and position are given when this window replaces another; at the start they are left out
// and worked out from the screen. window_language_ is initialised from services_, which must
// therefore be declared before it in the class.
okno::okno(std::optional<int> wysokosc, std::optional<int> szerokosc, std::optional<int> pol_x,
           std::optional<int> pol_y, window_services services)
    : services_(std::move(services)),
      window_language_(platform::path_to_utf8(data_file(services_.data_folder, "language.xml")))
{
    // The window deletes itself once closed, so it has to be created with new, and a pointer to it
    // is not to be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Qt's dialogs and buttons follow the window's language.
    use_qt_translation(window_language_.aktywny_jezyk());

    // First opened wide enough for every column, centred on the screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize first = first_window_size(screen, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    resize(szerokosc.value_or(first.width()), wysokosc.value_or(first.height()));
    // Comes after resize because width() and height() must already be the new size: 1017 on a
    // screen 1920 wide puts the left edge 451 from the screen's own.
    move(pol_x.value_or(screen.x() + (screen.width() - width()) / 2),
         pol_y.value_or(screen.y() + (screen.height() - height()) / 2));

    const QIcon icon = load_icon(data_file(services_.data_folder, "vantrel_icon.ico"));
    setWindowIcon(icon);
    QApplication::setWindowIcon(icon);

    setWindowTitle(QString::fromUtf8(settings::adres_www) + QStringLiteral("     ver: ") +
                   QString::fromUtf8(settings::wersja));
    setMinimumSize(300, 100);

    build_menus();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build_header_strip(central, layout);
    data_area_ = new QWidget(central);
    data_area_->setObjectName(QStringLiteral("data_area"));
    auto* data_layout = new QVBoxLayout(data_area_);
    data_layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(data_area_, 1);
    setCentralWidget(central);

    // Comes last, since a listing uses the menus, the status label and the data area made above.
    // While no folder is remembered the call returns at once.
    folder_open(true);
}

QString okno::tekst(int indeks)
{
    return from_utf8(window_language_[indeks]);
}

// Turns a menu label into the title of a box: "Open folder ..." loses its dots, then the second
// trim removes the space that stood before them.
QString okno::title_of(int indeks)
{
    QString label = tekst(indeks).trimmed();
    for (const QString& ellipsis : {QStringLiteral("..."), QStringLiteral("\u2026")})
        if (label.endsWith(ellipsis))
            label.chop(ellipsis.size());
    return label.trimmed();
}

void okno::build_menus()
{
    // Set up before the menus exist, so they pass the keeper as they are added, and so do the
    // entries that the first listing brings.
    keep_mnemonics(menuBar());
    subMenu = menuBar()->addMenu(tekst(1));
    subMenu->setTearOffEnabled(false);
    // Must remain the one entry made here: dodaj_menu_zapisywania takes a count of one as the sign
    // that the report entries are still to be added.
    subMenu->addAction(tekst(2), QKeySequence::Open, this, [this] { folder_open(false); });

    language_menu_ = menuBar()->addMenu(tekst(16));
    language_menu_->setTearOffEnabled(false);
    const std::string active = window_language_.aktywny_jezyk();
    // The active language is disabled and left unconnected. The others capture their code by
    // value, as the loop's variables are gone by the time an entry is chosen.
    for (const auto& [code, label] : window_language_.dostepne_jezyki()) {
        QAction* action = language_menu_->addAction(from_utf8(label));
        if (code == active)
            action->setEnabled(false);
        else
            connect(action, &QAction::triggered, this, [this, code] { zmiana_jezyka_aplikacji(code); });
    }

    help_menu_ = menuBar()->addMenu(tekst(3));
    help_menu_->setTearOffEnabled(false);
    help_menu_->addAction(tekst(4), QKeySequence::HelpContents, this, [this] { about_vantrel(); });

    // Ctrl+Q closes the window; the File menu keeps its entries.
    auto* quit = new QAction(this);
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    // Added to the window itself, so the shortcut needs no menu entry; closeEvent decides what
    // happens if work is running.
    addAction(quit);
}

void okno::build_header_strip(QWidget* parent, QVBoxLayout* layout)
{
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("header_strip"));
    strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(strip);
    grid->setContentsMargins(0, 0, 0, 0);
    header_label_ = new QLabel(strip);
    header_label_->setObjectName(QStringLiteral("folder_label"));
    // Keeps the strip one line high while the label has no text.
    header_label_->setMinimumHeight(header_label_->fontMetrics().height());
    grid->addWidget(header_label_, 0, 0);
    // The path takes the spare width, which pushes the status to the right end.
    grid->setColumnStretch(0, 1);
    // beside the path, at the strip's right end
    listing_status_ = new QLabel(strip);
    listing_status_->setObjectName(QStringLiteral("listing_status"));
    listing_status_->setContentsMargins(0, 0, 6, 0);
    grid->addWidget(listing_status_, 0, 1);
    // the path as the system writes it (backslashes on Windows)
    connect(&folder_path, &observable_text::changed, header_label_,
            [label = header_label_](const QString& path) { label->setText(QDir::toNativeSeparators(path)); });
    layout->addWidget(strip);
}

// Runs a command to its end on the window's thread and turns a std::exception into a message, so
// that it does not escape into Qt's event loop. A cancelled command ends silently.
void okno::run_command(const QString& title, const QString& lead, const std::function<void()>& command)
{
    // a shortcut may reach a command while the menus are disabled
    if (busy_)
        return;
    try {
        command();
    } catch (const work_cancelled&) {
        // the user stopped it: nothing to report
    } catch (const std::exception& e) {
        report_failure(title, lead, e.what());
    }
}

void okno::report_failure(const QString& title, const QString& lead, const std::string& message)
{
    // A lead that already ends in a colon gets no second one: "Failed" and "Failed:" both print as
    // "Failed: " and the message.
    std::cerr << lead.toStdString() << (lead.endsWith(QLatin1Char(':')) ? " " : ": ") << message << std::endl;
    services_.show_message(this, message_kind::error, title, lead + QStringLiteral("\n\n") + from_utf8(message));
}

// A flag and not a count: the first call with false ends the busy state, so busy stretches of one
// window must not be nested.
void okno::set_busy(bool on)
{
    busy_ = on;
    menuBar()->setEnabled(!on);
}

// The work may refer to the caller's local variables, as this returns after it has ended. The busy
// state is cleared on both ways out, and an exception is passed on to the caller.
void okno::run_off_thread(const QString& title, const std::function<void(const backup_progress& progress)>& work)
{
    set_busy(true);
    // A stop asked for during earlier work must not cancel this one.
    stop_asked_ = false;
    try {
        // Lives inside the try block, so the cursor is restored before the menus are enabled
        // again, also on failure.
        busy_cursor busy;
        background_work{this, title, services_.progress_delay, services_.before_each_backup, &stop_asked_}.run(work);
    } catch (...) {
        set_busy(false);
        throw;
    }
    set_busy(false);
}

// Closing deletes the window, which the running work still needs. A busy window therefore refuses,
// asks the work to stop and tries again from the event loop. While busy_ is still set, the new
// attempt ends up here again and sets the next timer.
void okno::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        stop_asked_ = true;
        close_pending_ = true;
        event->ignore();
        // closed again once the work has ended
        QTimer::singleShot(0, this, [this] {
            if (close_pending_)
                close();
        });
        return;
    }
    QMainWindow::closeEvent(event);
}

// With true the remembered folder is listed without asking; with false the user chooses. An empty
// path, from either source, changes nothing.
void okno::folder_open(bool ponowne_otwarcie)
{
    // a shortcut may reach a command while the menus are disabled
    if (busy_)
        return;
    QString path;
    if (ponowne_otwarcie) {
        path = otwarty_folder;
    } else {
        path = services_.choose_folder(this);
    }
    if (path.isEmpty())
        return;
    // Remembered after a successful listing alone, so a rebuilt window does not go back to a
    // folder that failed.
    if (list_folder(path))
        otwarty_folder = path;
}

// Lists in up to two passes. The first has no listing_damaged_ handler, so an unreadable backup
// ends it with an Error; if the user agrees to go on, the second scans from the start and collects
// such errors. When a scan fails or is stopped, the label returns to the previous folder and the
// old table is still there, since wypisz_backupy replaces it after the scan.
bool okno::list_folder(const QString& path)
{
    const QString previous = folder_path.get();
    const QString title = title_of(2);
    const QString lead = tekst(67) + QStringLiteral(" ") + path;
    const auto failed = [&](const std::string& message) {
        folder_path.set(previous);
        report_failure(title, lead, message);
        return false;
    };
    // Set before the scan because wypisz_backupy takes the folder from here; the label follows
    // through the changed signal.
    folder_path.set(path);
    try {
        wypisz_backupy();
        return true;
    } catch (const work_cancelled&) {
        // the user stopped it: nothing to report
        folder_path.set(previous);
        return false;
    } catch (const Error& e) {
        // one backup that cannot be read, not the folder itself
        const bool one_backup = e.place().entry && *e.place().entry != path.toStdString();
        // An error with no entry, or whose entry is the folder itself, ends the listing. For the
        // folder /backups, an error at the entry r1.zip leads to the question below instead.
        if (!one_backup)
            return failed(e.what());
        std::cerr << lead.toStdString() << " " << e.what() << std::endl;
        const QString text = lead + QStringLiteral("\n\n") + from_utf8(e.what()) + QStringLiteral("\n\n") + tekst(170);
        if (!services_.ask_on_error(this, title, text)) {
            folder_path.set(previous);
            return false;
        }
    } catch (const std::exception& e) {
        return failed(e.what());
    }
    QStringList left_out;
    // Refers to the local left_out, so it is emptied on the ways out below. Left set, it would
    // point to a dead list and would be handed to the next first pass too.
    listing_damaged_ = [&left_out](const Error& e) { left_out << from_utf8(e.what()); };
    try {
        wypisz_backupy();
        listing_damaged_ = {};
    } catch (const work_cancelled&) {
        listing_damaged_ = {};
        folder_path.set(previous);
        return false;
    } catch (const std::exception& e) {
        listing_damaged_ = {};
        return failed(e.what());
    }
    services_.show_message(this, message_kind::information, title,
                           tekst(171) + QStringLiteral("\n") + left_out.join(QStringLiteral("\n")));
    return true;
}

void okno::wypisz_backupy()
{
    // The scan goes into a local pointer first: if it is cancelled or fails, the exception leaves
    // the former scan, table and ticks as they were.
    std::unique_ptr<ABB_backups> scan;
    const std::string folder = folder_path.get().toStdString();
    run_off_thread(title_of(2), [&](const backup_progress& progress) {
        scan = std::make_unique<ABB_backups>(folder, progress, listing_damaged_);
    });
    backupy = std::move(scan);

    // The boxes live in the old canvas, so the pointers to them are dropped before it is deleted.
    // The scene and the context menu, its children, go with it.
    tabela_checkow.clear();
    tabela_checkow_var.clear();
    delete canvas_;

    const auto& list = backupy->_lista_backupow;
    canvas_ = new backup_table_view(data_area_);
    canvas_->setObjectName(QStringLiteral("backup_table"));
    canvas_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    canvas_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The view would centre a scene wider than itself; the table starts at the left.
    canvas_->setTransformationAnchor(QGraphicsView::NoAnchor);
    canvas_->setResizeAnchor(QGraphicsView::NoAnchor);
    // The scroll bars lie on the canvas's own edges; a frame would show as a
    // strip under the horizontal one at the window's bottom edge.
    canvas_->setFrameShape(QFrame::NoFrame);
    build_table_menu();
    auto* scene = new QGraphicsScene(canvas_);
    // a tick reached with Tab from off screen is scrolled into view
    connect(scene, &QGraphicsScene::focusItemChanged, canvas_, [this](QGraphicsItem* item) {
        if (item)
            canvas_->ensureVisible(item, 0, row_height);
    });
    // The 35 makes room for the headings and a margin below the last row: ten rows give a height
    // of 215, with the last one centred on 192.
    scene->setSceneRect(0, 0, table_width, row_height * static_cast<int>(list.size()) + 35);
    canvas_->setScene(scene);
    data_area_->layout()->addWidget(canvas_);

    for (const auto& header : headers)
        add_text(scene, tekst(header.indeks), header.x, header_y, true);

    int y = first_row_y;
    for (std::size_t i = 0; i < list.size(); ++i, y += row_height) {
        const rekord_backupu& entry = list[i];
        add_text(scene, from_optional(entry.nazwa_robota), 50, y, false);
        add_text(scene, from_optional(entry.wersja_oprogramowania[2]), 150, y, false);
        add_text(scene, from_optional(entry.numer_seryjny), 250, y, false);
        add_text(scene, from_utf8(date_text(entry.time)), 350, y, false);
        add_text(scene, from_utf8(entry.container), 500, y, false);
        add_text(scene, from_utf8(entry.entry_name), 550, y, false);

        // The value must exist before setChecked below, whose toggled signal writes to it.
        // Capturing i by value is enough, as rows keep their numbers until the next listing
        // deletes these boxes.
        tabela_checkow_var.push_back(0);
        auto* tick = new table_tick;
        connect(tick, &QCheckBox::toggled, this, [this, i](bool on) {
            tabela_checkow_var[i] = on ? 1 : 0;
            show_listing_status();
        });
        QGraphicsProxyWidget* proxy = scene->addWidget(tick);
        const QSizeF size = proxy->size();
        // Centres the box on x 10 and the row's y: one of 16 by 16 in the first row gets its
        // corner at 2, 22.
        proxy->setPos(10 - size.width() / 2, y - size.height() / 2);
        tabela_checkow.push_back(tick);
        // The newest backups start ticked. Setting a fresh box to unticked emits no signal, so
        // those rows keep the 0 pushed above.
        tick->setChecked(entry.newest);
    }
    canvas_->show();
    canvas_->horizontalScrollBar()->setValue(canvas_->horizontalScrollBar()->minimum());
    canvas_->verticalScrollBar()->setValue(canvas_->verticalScrollBar()->minimum());

    // Needed besides the calls from toggled: a list without a ticked row has emitted none, and the
    // old numbers would stay.
    show_listing_status();
    // Both calls add their entries after the window's first listing and do nothing on later ones.
    dodaj_menu_zapisywania();
    add_checks_menu();
}

void okno::show_listing_status()
{
    const auto ticked = std::count(tabela_checkow_var.begin(), tabela_checkow_var.end(), 1);
    // The first arg fills the lowest marker of the text with the number of rows, the second the
    // next one with the number ticked.
    listing_status_->setText(tekst(247).arg(tabela_checkow_var.size()).arg(ticked));
}

// Needs the new canvas_, which owns the menu; each listing therefore builds the menu again.
void okno::build_table_menu()
{
    table_menu_ = new QMenu(canvas_);
    table_menu_->setObjectName(QStringLiteral("table_menu"));
    table_menu_->addAction(tekst(58), this, [this] { tick_rows([](const rekord_backupu&) { return true; }); });
    table_menu_->addAction(tekst(59), this, [this] { tick_rows([](const rekord_backupu&) { return false; }); });
    table_menu_->addAction(tekst(60), this, [this] { tick_rows([](const rekord_backupu& b) { return b.newest; }); });
    canvas_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports the position in its viewport's coordinates, so it is mapped from there
    // and not from the canvas.
    connect(canvas_, &QWidget::customContextMenuRequested, table_menu_,
            [this](const QPoint& at) { table_menu_->popup(canvas_->viewport()->mapToGlobal(at)); });
}

// Works through the boxes and not the stored values: a box that changes emits toggled, which
// updates tabela_checkow_var and the status label.
void okno::tick_rows(const std::function<bool(const rekord_backupu&)>& wanted)
{
    if (!backupy)
        return;
    const auto& list = backupy->_lista_backupow;
    for (std::size_t i = 0; i < tabela_checkow.size() && i < list.size(); ++i)
        tabela_checkow[i]->setChecked(wanted(list[i]));
}

// Copies the ticked records in table order, giving a report a list of its own. Without a scan, or
// with nothing ticked, the list is empty.
std::vector<rekord_backupu> okno::lista_wybranych_beckupow() const
{
    std::vector<rekord_backupu> selected;
    if (!backupy)
        return selected;
    for (std::size_t i = 0; i < tabela_checkow_var.size() && i < backupy->_lista_backupow.size(); ++i)
        if (tabela_checkow_var[i] == 1)
            selected.push_back(backupy->_lista_backupow[i]);
    return selected;
}

void okno::zmiana_jezyka_aplikacji(const std::string& jezyk)
{
    // Both texts are taken before the change, in the language the user reads.
    run_command(tekst(16), tekst(69), [&] {
        window_language_.aktywny_jezyk(jezyk);
        // Built before this one closes: should the rebuild fail, the old window
        // stays. Its menus wait while the new one lists the folder.
        set_busy(true);
        okno* fresh = nullptr;
        try {
            // Height comes before width, as in the constructor. The new window lists
            // otwarty_folder itself while it is being built.
            fresh = new okno(height(), width(), x(), y(), services_);
        } catch (...) {
            set_busy(false);
            throw;
        }
        // Must come before close(), which closeEvent refuses while busy_ is set.
        set_busy(false);
        // Shown before the old window closes; otherwise Qt could take that one for the last window
        // and end the program.
        fresh->show();
        emit rebuilt(fresh);
        close();
    });
}

void okno::dodaj_menu_zapisywania()
{
    // After the first listing the menu holds four entries, the open entry and three reports, and
    // is left alone.
    if (subMenu->actions().size() != 1)
        return;
    subMenu->addAction(tekst(18), this, [this] { zapisz_info_o_robotach(); });
    subMenu->addAction(tekst(28), this, [this] { zapisz_info_o_antykolizjach(); });
    subMenu->addAction(tekst(47), this, [this] { zapisz_info_o_spotach(); });
}

void okno::add_checks_menu()
{
    if (checks_menu_)
        return;
    checks_menu_ = new QMenu(tekst(70), menuBar());
    checks_menu_->setTearOffEnabled(false);
    // Placed before Help. The insertion also brings the menu under the mnemonic keeper, which then
    // marks the entries added below.
    menuBar()->insertMenu(help_menu_->menuAction(), checks_menu_);
    checks_menu_->addAction(tekst(71), this, [this] { write_zone_audit(); });
    checks_menu_->addAction(tekst(120), this, [this] { write_changes(); });
    checks_menu_->addAction(tekst(270), this, [this] { compare_with_plan(); });
    // how the spot list carries its texts: comments (the default), or columns
    // for a line too big for a spreadsheet program's comments
    checks_menu_->addSeparator();
    spots_in_columns_ = checks_menu_->addAction(tekst(225));
    // No signal is connected: zapisz_info_o_spotach reads the state when the spot list is started.
    spots_in_columns_->setCheckable(true);
}

QString okno::data_godzina_tekst() const
{
    return timestamp_text(services_.clock());
}

// Asks until the user gives a free name or agrees to replace a file; a cancelled dialog gives
// nullopt. The time in the proposed name is taken once, before the first question.
std::optional<QString> okno::ask_report_path(const QString& prefix)
{
    QString folder = folder_path.get();
    QString proposed = prefix + data_godzina_tekst();
    for (;;) {
        const QString typed = services_.choose_save_file(this, tekst(19), folder, proposed, tekst(248));
        if (typed.isEmpty())
            return std::nullopt;
        QString path = typed;
        // The suffix is added before the check for an existing file, so "list" asks about
        // list.xlsx. "list.v2" already has the suffix v2 and stays as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xlsx");
        if (!QFileInfo::exists(path) || services_.confirm_overwrite(this, path))
            return path;
        // "No" to replacing: back into the dialog with the name as typed.
        folder = QFileInfo(typed).absolutePath();
        proposed = QFileInfo(typed).fileName();
    }
}

// Gives a report an error to show when nothing has been listed. The reference holds until the next
// listing replaces the scan.
const ABB_backups& okno::current_scan() const
{
    if (!backupy)
        throw Error("no folder has been listed");
    return *backupy;
}

// Checks the target, runs the report off the window's thread, then hands the workbook over and
// shows the notes. The refusals come before the probe because the probe may already create the
// file.
void okno::write_report(const QString& name, const QString& path, const report_call& command, findings_text findings)
{
    const std::filesystem::path plik = to_path(path);
    // before the probe below, which a FIFO in the target's place would stall
    refuse_unreplaceable_target(plik, services_.data_folder);
    if (backupy)
        refuse_backup_target(plik, backupy->sciezka_do_folderu, backupy->_lista_backupow);
    std::error_code ec;
    // Noted before the probe, which creates a file that was not there; the clean-up after a
    // failure depends on it.
    const bool existed = std::filesystem::exists(plik, ec);
    {
        // Append mode: a file held open elsewhere fails here, and a good old
        // workbook is not emptied before the new one is complete.
        std::ofstream probe(plik, std::ios::binary | std::ios::app);
        // The probe closes at the end of this block, before the report starts.
        if (!probe)
            throw Error({path.toStdString()}, "cannot be opened for writing");
    }

    // handed over on the window's thread, once the work has ended
    std::optional<std::filesystem::path> written;
    const report_opener keep = [&written](const std::filesystem::path& workbook) { written = workbook; };
    report_outcome outcome;
    try {
        // A reference is enough: folder_open returns at once while busy_ is set, so the scan is
        // not replaced during the work. The ticked records are copied, then moved into the
        // request.
        const ABB_backups& scan = current_scan();
        std::vector<rekord_backupu> entries = lista_wybranych_beckupow();
        const std::string target = path.toStdString();
        run_off_thread(name, [&](const backup_progress& progress) {
            outcome = command({scan, std::move(entries), target, keep, services_.data_folder, progress});
        });
    } catch (...) {
        // Removes the empty file left by the probe. A file that was there before, or one that has
        // content, stays.
        if (!existed && std::filesystem::is_regular_file(plik, ec) && std::filesystem::file_size(plik, ec) == 0)
            std::filesystem::remove(plik, ec);
        throw;
    }
    bool handed_over = false;
    // Asked at every report: a program may have been installed meanwhile.
    if (written && services_.spreadsheet_program_found()) {
        services_.open_workbook(*written);
        handed_over = true;
    }
    show_report_notes(name, path, findings ? (this->*findings)(outcome) : QString(), outcome.passed_over, handed_over);
}

QString okno::audit_findings(const report_outcome& outcome)
{
    // A count of 1 takes the singular text and the others, 0 included, the plural: one error and
    // no warnings use texts 240 and 243.
    const auto counted = [this](std::size_t n, int one, int many) { return tekst(n == 1 ? one : many).arg(n); };
    return counted(outcome.errors, 240, 241) + QStringLiteral(", ") + counted(outcome.warnings, 242, 243);
}

QString okno::plan_findings(const report_outcome& outcome)
{
    QString text = tekst(273);
    // Each count fills the lowest marker still open, so the order of outcome.counts must match the
    // numbering in text 273.
    for (const std::size_t count : outcome.counts)
        text = text.arg(count);
    return text;
}

QString okno::changes_findings(const report_outcome& outcome)
{
    // the parts by the names of their sheets
    struct part {
        int text;
        // A pointer to a member lets one loop read the different counters of change_counts.
        std::size_t change_counts::*count;
    };
    static constexpr part parts[] = {{122, &change_counts::system}, {123, &change_counts::modules},
                                     {124, &change_counts::lines},  {125, &change_counts::points},
                                     {126, &change_counts::spots},  {127, &change_counts::zones}};
    // a box stays on the screen: the first robots, then how many more
    constexpr std::size_t robots_shown = 15;
    std::size_t compared = 0, without_previous = 0;
    QStringList changed;
    for (const report_outcome::compared_pair& pair : outcome.compared) {
        // A pair without changes had nothing to be compared with and is counted apart. One whose
        // total is 0 counts as compared but gets no line.
        if (!pair.changes) {
            ++without_previous;
            continue;
        }
        ++compared;
        if (pair.changes->total() == 0)
            continue;
        QStringList counts;
        // Parts without a change are left out of the robot's line.
        for (const part& p : parts)
            if (const std::size_t n = (*pair.changes).*p.count; n > 0)
                counts << tekst(p.text) + QStringLiteral(" ") + QString::number(n);
        changed << (pair.robot
                        ? from_utf8(*pair.robot) + QStringLiteral(" (") + from_utf8(pair.entry) + QStringLiteral(")")
                        : from_utf8(pair.entry)) +
                       QStringLiteral(": ") + counts.join(QStringLiteral(", "));
    }
    QStringList lines = {tekst(244).arg(changed.size()).arg(compared)};
    if (without_previous > 0)
        lines << tekst(245).arg(without_previous);
    if (!changed.isEmpty())
        lines << QString();
    // With 20 changed robots, 15 get a line and text 246 reports the other 5.
    for (qsizetype i = 0; i < changed.size() && i < static_cast<qsizetype>(robots_shown); ++i)
        lines << changed[i];
    if (changed.size() > static_cast<qsizetype>(robots_shown))
        lines << tekst(246).arg(changed.size() - static_cast<qsizetype>(robots_shown));
    return lines.join(QStringLiteral("\n"));
}

// Joins the findings, the note that the workbook was not opened and the list of what was passed
// over, with a blank line between them.
void okno::show_report_notes(const QString& name, const QString& path, const QString& found,
                             const std::vector<std::string>& passed_over, bool handed_over)
{
    QStringList parts;
    if (!found.isEmpty())
        parts << found;
    if (!handed_over)
        parts << tekst(66);
    if (!passed_over.empty()) {
        QString list = tekst(64);
        for (const std::string& module : passed_over)
            list += QStringLiteral("\n") + from_utf8(module);
        parts << list;
    }
    // Tested before the path is added, so a workbook that was opened, with no findings and nothing
    // passed over, brings up no box.
    if (parts.isEmpty())
        return;
    // Findings alone do not bring the path: the workbook is then already open before the user.
    if (!handed_over || !passed_over.empty())
        parts << tekst(65) + QStringLiteral("\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    services_.show_message(this, message_kind::information, name, parts.join(QStringLiteral("\n\n")));
}

// The common way of the reports that need nothing but a target. Cancelling the dialog ends the
// command without a message.
void okno::run_report(const QString& name, const QString& prefix, report_command command, findings_text findings)
{
    run_command(name, tekst(68), [&] {
        if (const auto path = ask_report_path(prefix))
            write_report(name, *path, command, findings);
    });
}

void okno::zapisz_info_o_robotach()
{
    run_report(tekst(61), QStringLiteral("Vantrel_RobotInfo_"), write_robot_info);
}

void okno::zapisz_info_o_antykolizjach()
{
    run_report(tekst(62), QStringLiteral("Vantrel_Anticolision_table_"), write_collision_zones);
}

void okno::zapisz_info_o_spotach()
{
    // The entry does not exist before the first listing, hence the test of the pointer.
    const bool columns = spots_in_columns_ && spots_in_columns_->isChecked();
    run_report(tekst(63), QStringLiteral("Vantrel_GPS_spot_list_"),
               columns ? write_spot_list_in_columns : write_spot_list);
}

void okno::write_zone_audit()
{
    // The qualified name picks the free function; unqualified, it would mean this method, which
    // has the same name.
    run_report(title_of(71), QStringLiteral("Vantrel_ZoneAudit_"), ruvex::write_zone_audit, &okno::audit_findings);
}

void okno::write_changes()
{
    run_report(title_of(120), QStringLiteral("Vantrel_Changes_"), ruvex::write_changes, &okno::changes_findings);
}

// Does not go through run_report, because the plan has to be chosen before the target. Cancelling
// either dialog ends it with nothing written.
void okno::compare_with_plan()
{
    const QString name = title_of(270);
    run_command(name, tekst(68), [&] {
        const QString plan = services_.choose_open_file(this, tekst(271), folder_path.get(), tekst(272));
        if (plan.isEmpty())
            return;
        spot_plan_options options;
        options.plan = to_path(plan);
        if (const auto path = ask_report_path(QStringLiteral("Vantrel_SpotPlan_")))
            write_report(
                name, *path, [&options](const report_request& r) { return write_spot_plan(r, options); },
                &okno::plan_findings);
    });
}

void okno::about_vantrel()
{
    // F1 may come while the menus wait for a listing or report
    if (busy_)
        return;
    // A child of this window, which deletes it at the latest when it goes itself.
    auto* about = new about_window(this);
    const QRect main_window(x(), y(), width(), height());
    about->move(about_position(main_window, QGuiApplication::primaryScreen()->size()));
    about->show();

    // The window is already on the screen when its content is drawn, so an exception while drawing
    // is reported by run_command and does not prevent it from appearing.
    run_command(title_of(4), title_of(4) + QStringLiteral(":"), [&] {
        const QStringList text_block = {
            tekst(5),
            tekst(6),
            tekst(7) + QStringLiteral(": ") + QString::fromUtf8(settings::wersja),
            tekst(8) + QStringLiteral(": ") + QString::fromUtf8(settings::author) + QStringLiteral(" "),
            QStringLiteral(" ") + QString::fromUtf8(settings::legal_notice),
        };
        const QStringList address_block = {
            QString::fromUtf8(settings::program_page_address) + QStringLiteral(" "),
            QStringLiteral(" ") + QString::fromUtf8(settings::adres_email),
        };
        about->draw(data_file(services_.data_folder, "vantrel_full_dark_logo_small.gif"), text_block, address_block);
    });
}

// Gives the new window, which deletes itself when closed, or nullptr after the failure has been
// shown. A data folder already set in services is taken as it is, without a search.
okno* start_main_window(window_services services)
{
    try {
        if (services.data_folder.empty())
            services.data_folder = find_data_folder(services.program_folder);
        // services is copied and not moved, as the handler below still needs its show_message if
        // the constructor throws.
        auto* w = new okno(std::nullopt, std::nullopt, std::nullopt, std::nullopt, services);
        w->show();
        return w;
    } catch (const std::exception& e) {
        std::cerr << "Cannot start: " << e.what() << std::endl;
        // The text is fixed in English because the language table may be the very file that could
        // not be read.
        services.show_message(nullptr, message_kind::error, QStringLiteral("Cannot start"), from_utf8(e.what()));
        return nullptr;
    }
}

} // namespace ruvex

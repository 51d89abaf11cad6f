#include "gui_support.h"

#include <QAction>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QMenu>

#include <algorithm>
#include <map>

namespace ruvex::test {

// `active` only fills the <active> element; both languages are written whatever it says. The texts
// go into the XML unescaped, so a new one must not contain '&' or '<'.
std::string language_file(const std::string& active)
{
    const std::map<int, std::pair<std::string, std::string>> named = {
        {1, {"File", "Plik"}},
        {2, {"Open folder", "Otworz folder"}},
        {3, {"Help", "Pomoc"}},
        {4, {"About", "O programie"}},
        {11, {"Robot", "Robot_pl"}},
        {16, {"Language", "Jezyk"}},
        {18, {"Robot info", "Info o robotach"}},
        {19, {"Save report", "Zapisz raport"}},
        {28, {"Collision zones", "Antykolizje"}},
        {47, {"Spot list", "Lista zgrzein"}},
        {58, {"Tick all", "Zaznacz wszystkie"}},
        {59, {"Tick none", "Odznacz wszystkie"}},
        {60, {"Tick newest only", "Zaznacz najnowsze"}},
        {61, {"Robot inventory", "Inwentarz"}},
        {62, {"Zone table", "Tabela stref"}},
        {63, {"Spot weld list", "Lista zgrzein"}},
        {64, {"Passed over:", "Pominiete:"}},
        {65, {"Saved as:", "Zapisano jako:"}},
        {66, {"No spreadsheet program.", "Brak programu."}},
        {67, {"Cannot list", "Nie mozna odczytac"}},
        {68, {"Report not written:", "Raport nie zapisany:"}},
        {69, {"Language not changed:", "Jezyk nie zmieniony:"}},
        {70, {"Checks", "Kontrole"}},
        {71, {"Audit collision zones", "Audyt stref kolizji"}},
        {72, {"Findings", "Wyniki"}},
        {73, {"Zones", "Strefy"}},
        {74, {"Order", "Kolejnosc"}},
        {120, {"Compare with previous backups", "Porownaj z poprzednimi"}},
        {121, {"Summary", "Podsumowanie"}},
        {122, {"System", "System"}},
        {123, {"Modules", "Moduly"}},
        {124, {"Lines", "Wiersze"}},
        {125, {"Points", "Punkty"}},
        {126, {"Spots", "Zgrzeiny"}},
        {127, {"Changed zones", "Zmienione strefy"}},
        {170, {"List the others?", "Wypisac pozostale?"}},
        {171, {"Left out:", "Pominiete:"}},
        {225, {"Spot list: texts in columns", "Lista zgrzein: teksty w kolumnach"}},
        {240, {"%1 error", "%1 blad"}},
        {241, {"%1 errors", "bledy: %1"}},
        {242, {"%1 warning", "%1 ostrzezenie"}},
        {243, {"%1 warnings", "ostrzezenia: %1"}},
        {244, {"Robots changed: %1 of %2", "Zmienione roboty: %1 z %2"}},
        {245, {"Without a previous backup: %1", "Bez poprzedniej: %1"}},
        {246, {"... and %1 more", "... i %1 innych"}},
        {247, {"Backups: %1, ticked: %2", "Kopie: %1, zaznaczone: %2"}},
        {248, {"Excel workbook (*.xlsx)", "Skoroszyt programu Excel (*.xlsx)"}},
        {270, {"Compare spots with a weld-spot plan", "Porownaj z planem zgrzein"}},
        {271, {"Choose the plan", "Wybierz plan"}},
        {272, {"Plans (*.csv *.xlsx)", "Plany (*.csv *.xlsx)"}},
        {273,
         {"Missing: %1, twice: %2, moved: %3, other robot: %4, extra: %5, bad rows: %6",
          "Brak: %1, dwa razy: %2, przesuniete: %3, inny robot: %4, dodatkowe: %5, zle wiersze: %6"}},
    };
    std::string xml = "<?xml version=\"1.0\"?>\n<root>\n  <languages><English>en</English><Polski>pl</Polski>"
                      "</languages>\n  <active>" +
                      active + "</active>\n  <texts>\n";
    // Indexes 1 to 57 are written without a gap, with made-up texts where the map has none: 5
    // becomes "en5" and "pl5". From 58 on only mapped entries appear, so 75 is absent. An entry
    // added above 309 would need a higher limit to be written.
    for (int i = 1; i <= 309; ++i) {
        const auto it = named.find(i);
        if (i > 57 && it == named.end())
            continue;
        const std::string en = it != named.end() ? it->second.first : "en" + std::to_string(i);
        const std::string pl = it != named.end() ? it->second.second : "pl" + std::to_string(i);
        xml += "    <text index=\"" + std::to_string(i) + "\"><en>" + en + "</en><pl>" + pl + "</pl></text>\n";
    }
    xml += "  </texts>\n</root>\n";
    return xml;
}

// The callbacks capture `this`, so the object must stay at its address and outlive its users. They
// read the members when called: a test may queue answers or change clock_value after the window is
// built.
window_services recording_services::services()
{
    window_services s;
    s.choose_folder = [this](QWidget*) {
        ++folder_requests;
        // Without a queued answer the null string stands for a cancelled dialog; the request has
        // been counted by then.
        if (folder_answers.empty())
            return QString();
        QString answer = folder_answers.front();
        folder_answers.pop_front();
        return answer;
    };
    s.choose_save_file = [this](QWidget*, const QString& title, const QString& folder, const QString& proposed,
                                const QString& filter) {
        // Recorded before the answer is looked up, so a cancelled request can be checked as well.
        save_requests.push_back({title, folder, proposed, filter});
        if (save_answers.empty())
            return QString();
        QString answer = save_answers.front();
        save_answers.pop_front();
        return answer;
    };
    s.choose_open_file = [this](QWidget*, const QString& title, const QString& folder, const QString& filter) {
        // The proposed name stays empty, as a chooser for reading has none; this lets both
        // choosers share save_request.
        open_requests.push_back({title, folder, {}, filter});
        if (open_answers.empty())
            return QString();
        QString answer = open_answers.front();
        open_answers.pop_front();
        return answer;
    };
    s.confirm_overwrite = [this](QWidget*, const QString& file) {
        overwrite_questions.push_back(file);
        // With nothing queued the overwrite is declined, so a test that expects it must say so.
        if (overwrite_answers.empty())
            return false;
        const bool answer = overwrite_answers.front();
        overwrite_answers.pop_front();
        return answer;
    };
    s.show_message = [this](QWidget*, message_kind kind, const QString& title, const QString& text) {
        messages.push_back({kind, title, text});
    };
    s.ask_on_error = [this](QWidget*, const QString& title, const QString& text) {
        // Kept apart from `messages`: errors() does not return these questions, and a test has to
        // look for them in error_questions.
        error_questions.push_back({message_kind::error, title, text});
        if (error_answers.empty())
            return false;
        const bool answer = error_answers.front();
        error_answers.pop_front();
        return answer;
    };
    s.spreadsheet_program_found = [this] { return spreadsheet_program; };
    s.open_workbook = [this](const std::filesystem::path& workbook) { opened.push_back(workbook); };
    s.clock = [this] { return clock_value; };
    return s;
}

std::vector<shown_message> recording_services::errors() const
{
    std::vector<shown_message> result;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(result),
                 [](const shown_message& m) { return m.kind == message_kind::error; });
    return result;
}

// The language file has to exist before a test opens a window. otwarty_folder is static and would
// carry a folder from one test into the next, so it is cleared here and again in the destructor.
GuiTest::GuiTest()
{
    write_file(workdir.path() / "language.xml", language_file());
    okno::otwarty_folder.clear();
}

GuiTest::~GuiTest()
{
    // The QPointer is null for a window deleted during the test, which is then skipped.
    for (const auto& w : windows)
        if (w)
            w->close();
    // Deletions still posted run here, in the destructor's body, while `rec` and the working
    // directory exist; members are destroyed only after it.
    flush_deletions();
    okno::otwarty_folder.clear();
}

okno* GuiTest::open_window()
{
    return open_window(rec.services());
}

okno* GuiTest::open_window(window_services services)
{
    auto* w = new okno(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(services));
    w->show();
    track(w);
    return w;
}

// Tracking repeats itself for a rebuilt window, so a chain of rebuilds is followed to its end.
// With `w` as context the connection ends when `w` is destroyed.
void GuiTest::track(okno* w)
{
    windows.emplace_back(w);
    // a window rebuilt from a rebuilt one is closed at the end too
    QObject::connect(w, &okno::rebuilt, w, [this](okno* fresh) { track(fresh); });
}

// The answer is queued before the trigger, because an empty queue would mean cancel. It joins the
// end: an unused earlier answer would be taken first.
void GuiTest::choose_folder(okno* w, const std::filesystem::path& folder)
{
    rec.folder_answers.push_back(to_qstring(folder));
    w->subMenu->actions().at(0)->trigger();
}

// Ascending order runs from the bottom of the stack to the top; find_text returns the first match
// in that order. A null view gives an empty list.
std::vector<QGraphicsSimpleTextItem*> text_items(QGraphicsView* view)
{
    std::vector<QGraphicsSimpleTextItem*> result;
    if (!view)
        return result;
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder))
        if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
            result.push_back(text);
    return result;
}

QGraphicsSimpleTextItem* find_text(QGraphicsView* view, const QString& text)
{
    for (auto* item : text_items(view))
        if (item->text() == text)
            return item;
    return nullptr;
}

// Cells are grouped by the rounded middle of their height, so middles of 39.8 and 40.3 both land
// in row 40. The sorted maps then give rows from top to bottom and cells from left to right. A
// missing cell leaves no gap, it only shortens its row, and of two texts with the same rounded
// middle and left edge the later one stays.
std::vector<QStringList> table_rows(QGraphicsView* view)
{
    std::map<int, std::map<int, QString>> by_centre; // middle y -> x -> text
    for (auto* item : text_items(view)) {
        const QRectF r = item->sceneBoundingRect();
        const int middle = qRound(r.center().y());
        // Texts whose middle lies at 15 or higher up are left out of the rows.
        if (middle > 15)
            by_centre[middle][qRound(r.left())] = item->text();
    }
    std::vector<QStringList> rows;
    for (const auto& [y, cells] : by_centre) {
        QStringList row;
        for (const auto& [x, text] : cells)
            row << text;
        rows.push_back(row);
    }
    return rows;
}

QString to_qstring(const std::filesystem::path& path)
{
    return QString::fromStdString(platform::path_to_utf8(path));
}

// Removes only the first '&': "&File" becomes "File", and "A && B" becomes "A & B".
QString plain(const QString& label)
{
    QString text = label;
    const qsizetype at = text.indexOf(QLatin1Char('&'));
    if (at >= 0)
        text.remove(at, 1);
    return text;
}

void flush_deletions()
{
    // Asked for by type, because processEvents alone does not deliver deferred deletions when no
    // event loop is running. The null receiver means objects of any kind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace ruvex::test

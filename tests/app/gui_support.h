#pragma once

// Shared pieces of the window tests: a working directory with a language file
// of known texts, services that answer the dialogs and record what the window
// shows, and lookups into the backup table's canvas.

#include "app/okno.h"
#include "app/window_services.h"
#include "support/fixtures.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

class QGraphicsSimpleTextItem;
class QGraphicsView;

namespace ruvex::test {

// A language file with "en" (active) and "pl": text i reads "en<i>" / "pl<i>",
// except the few the tests look at by meaning.
std::string language_file(const std::string& active = "en");

struct shown_message {
    message_kind kind;
    QString title;
    QString text;
};

struct save_request {
    QString title;
    QString folder;
    QString proposed_name;
    QString filter;
};

// Answers and records for one test. Empty answer queues mean "cancel".
struct recording_services {
    std::deque<QString> folder_answers;
    std::deque<QString> save_answers;
    std::deque<QString> open_answers;
    std::deque<bool> overwrite_answers;
    // answers to error boxes that offer a way on
    std::deque<bool> error_answers;
    platform::LocalTime clock_value{2024, 3, 5, 9, 7, 4};
    // whether the desktop has a program for workbooks
    bool spreadsheet_program = true;

    int folder_requests = 0;
    std::vector<save_request> save_requests;
    // title, folder and filter of each file chooser for reading
    std::vector<save_request> open_requests;
    std::vector<QString> overwrite_questions;
    std::vector<shown_message> messages;
    std::vector<shown_message> error_questions;
    std::vector<std::filesystem::path> opened;

    window_services services();
    std::vector<shown_message> errors() const;
};

class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;

    // A window built with the recording services; closed at the end of the test.
    okno* open_window();
    okno* open_window(window_services services);
    // Lists `folder` through the File menu's first entry.
    void choose_folder(okno* w, const std::filesystem::path& folder);

    // Closes `w` and the windows rebuilt from it at the end of the test.
    void track(okno* w);

    ScopedWorkdir workdir;
    TempDir backups;
    recording_services rec;
    std::vector<QPointer<okno>> windows;
};

// The texts of the canvas.
std::vector<QGraphicsSimpleTextItem*> text_items(QGraphicsView* view);
QGraphicsSimpleTextItem* find_text(QGraphicsView* view, const QString& text);
// Text rows of the table in drawing order: one list per y of a cell.
std::vector<QStringList> table_rows(QGraphicsView* view);

QString to_qstring(const std::filesystem::path& path);

// A menu or entry label as it reads, without the '&' of its mnemonic.
QString plain(const QString& label);

// Runs posted deletions, so windows closed by the code under test are gone.
void flush_deletions();

} // namespace ruvex::test

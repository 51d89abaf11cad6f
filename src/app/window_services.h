#pragma once

#include "platform/platform.h"
#include "reports/report_opener.h"

#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>

class QWidget;

namespace ruvex {

enum class message_kind { error, information };

// Everything the window asks of the user or the outside world. Tests replace
// these to answer the dialogs and to record what would have been shown.
struct window_services {
    // Empty text when the user cancels.
    std::function<QString(QWidget* parent)> choose_folder;
    // Empty text when the user cancels. Asks nothing about existing files.
    // `filter` names the one kind of file offered: "Excel workbook (*.xlsx)".
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& proposed_name,
                          const QString& filter)>
        choose_save_file;
    // An existing file to read, shown with the `filter` of its kinds ("Plans
    // (*.csv *.xlsx)"); empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title, const QString& folder, const QString& filter)>
        choose_open_file;
    // True when the existing `file` may be replaced.
    std::function<bool(QWidget* parent, const QString& file)> confirm_overwrite;
    std::function<void(QWidget* parent, message_kind kind, const QString& title, const QString& text)> show_message;
    // An error box that offers a way on: true when the user takes it (Yes).
    std::function<bool(QWidget* parent, const QString& title, const QString& text)> ask_on_error;
    // Whether `open_workbook` can reach a program that opens workbooks.
    std::function<bool()> spreadsheet_program_found;
    report_opener open_workbook;
    std::function<platform::LocalTime()> clock;
    // The folder of language.xml and the pictures; empty: the working directory.
    std::filesystem::path data_folder;
    // The program's own folder, where the data files are looked for when the
    // working directory lacks them; empty: the working directory only.
    std::filesystem::path program_folder;
    // How long a listing or report runs before its progress dialog shows.
    std::chrono::milliseconds progress_delay{500};
    // Runs on the work's thread before each backup is read; tests slow the work down with it.
    std::function<void()> before_each_backup;

    // The real dialogs, message boxes, spreadsheet program and clock.
    static window_services defaults();
};

} // namespace ruvex

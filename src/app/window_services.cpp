/*
 * Fills the window's service slots with lambdas around Qt dialogs, message boxes and platform
 * calls. The dialogs block until the user answers, and a cancelled file or folder dialog comes
 * back as an empty string. The lambdas do their work when called, but the workbook opener and the
 * program folder are fixed while the set is built, so the application object must exist by then.
 */
#include "app/window_services.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace ruvex {

window_services window_services::defaults()
{
    window_services s;
    s.choose_folder = [](QWidget* parent) { return QFileDialog::getExistingDirectory(parent); };
    s.choose_save_file = [](QWidget* parent, const QString& title, const QString& folder,
                            const QString& proposed_name, const QString& filter) {
        QFileDialog dialog(parent, title, folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // A name typed without an extension gains this one: "plan" comes back as "plan.xlsx".
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.setNameFilter(filter);
        // The window asks itself, after it has settled the extension.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.selectFile(proposed_name);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // value(0) yields an empty string for an empty list, the same result as a cancel.
        return dialog.selectedFiles().value(0);
    };
    s.choose_open_file = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    };
    s.confirm_overwrite = [](QWidget* parent, const QString& file) {
        // The file dialog's own question, in Qt's translation of it.
        const QString question =
            QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?");
        // No is the default button, so pressing Enter by reflex keeps the existing file. The
        // question shows the bare file name, not its folder.
        const auto answer = QMessageBox::question(parent, QString(), question.arg(QFileInfo(file).fileName()),
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        return answer == QMessageBox::Yes;
    };
    s.show_message = [](QWidget* parent, message_kind kind, const QString& title, const QString& text) {
        if (kind == message_kind::error)
            QMessageBox::critical(parent, title, text);
        else
            QMessageBox::information(parent, title, text);
    };
    s.ask_on_error = [](QWidget* parent, const QString& title, const QString& text) {
        // Only an explicit Yes carries on; No is preselected, and dismissing the box counts as No.
        return QMessageBox::critical(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    };
    s.spreadsheet_program_found = [] { return platform::spreadsheet_program_found(); };
    s.open_workbook = default_opener();
    s.clock = [] { return platform::now(); };
    s.program_folder = platform::path_from_utf8(QCoreApplication::applicationDirPath().toStdString());
    return s;
}

} // namespace ruvex

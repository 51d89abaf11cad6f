#pragma once

#include "app/observable_text.h"
#include "app/window_services.h"
#include "backup/abb_backups.h"
#include "backup/records.h"
#include "lang/language.h"
#include "reports/report_command.h"

#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QCloseEvent;
class QGraphicsView;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace ruvex {

// The size the window first opens at on a screen with `available` room:
// the table's whole width (every column) and its vertical scroll bar where
// the screen has room, at least half the screen.
QSize first_window_size(const QRect& available, int scroll_bar);

// "20240305090704": the time stamp of proposed report names.
QString timestamp_text(const platform::LocalTime& time);

// The main window: menus, the header strip with the listed folder, and the
// table of backups with their tick boxes. Deletes itself when closed.
class okno : public QMainWindow {
    Q_OBJECT
public:
    // Throws Error when the language file or the icon cannot be read.
    explicit okno(std::optional<int> wysokosc = std::nullopt, std::optional<int> szerokosc = std::nullopt,
                  std::optional<int> pol_x = std::nullopt, std::optional<int> pol_y = std::nullopt,
                  window_services services = window_services::defaults());

    void folder_open(bool ponowne_otwarcie = false);
    void wypisz_backupy();
    std::vector<rekord_backupu> lista_wybranych_beckupow() const;
    void zmiana_jezyka_aplikacji(const std::string& jezyk);

    void dodaj_menu_zapisywania();
    void zapisz_info_o_robotach();
    void zapisz_info_o_antykolizjach();
    void zapisz_info_o_spotach();
    QString data_godzina_tekst() const;

    // The Checks menu, put in before Help by the first listing; its entries.
    void add_checks_menu();
    void write_zone_audit();
    // Each ticked backup against the previous backup of its robot.
    void write_changes();
    // The spots of the ticked backups against a weld-spot plan the user chooses.
    void compare_with_plan();

    void about_vantrel();

    // The last folder chosen successfully; outlives a rebuilt window.
    static QString otwarty_folder;

    observable_text folder_path;
    std::unique_ptr<ABB_backups> backupy;
    std::vector<QCheckBox*> tabela_checkow;
    std::vector<int> tabela_checkow_var;
    QMenu* subMenu = nullptr;

    QMenu* language_menu() const { return language_menu_; }
    QMenu* help_menu() const { return help_menu_; }
    // none before the first listing
    QMenu* checks_menu() const { return checks_menu_; }
    QLabel* header_label() const { return header_label_; }
    // The count of listed and ticked backups; empty before the first listing.
    QLabel* listing_status() const { return listing_status_; }
    // The table's canvas; none before the first listing.
    QGraphicsView* canvas() const { return canvas_; }
    // The table's right-click menu: tick all, none, the newest only.
    QMenu* table_menu() const { return table_menu_; }
    // Ticks the rows for which `wanted` says so, in table order.
    void tick_rows(const std::function<bool(const rekord_backupu&)>& wanted);

    // A listing or report is running; the menus are disabled meanwhile.
    bool busy() const { return busy_; }

signals:
    // A change of language built `fresh` in this window's place; this one is closing.
    void rebuilt(okno* fresh);

protected:
    // Closing during a listing or report stops the work and closes once it has ended.
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs `work` off the window's thread with a progress dialog, the menus
    // disabled, the window answering meanwhile; rethrows what the work threw
    // (work_cancelled for a Cancel).
    void run_off_thread(const QString& title, const std::function<void(const backup_progress& progress)>& work);
    void set_busy(bool on);

    // Lists `path`. When a backup in it cannot be read, the error box offers
    // to list the others; declined or failed, the label and the table stay
    // those of the folder listed before. True when the table shows `path`.
    bool list_folder(const QString& path);

    // Runs one command; an error that ends it goes to stderr and to a message
    // box with `title`, its text led by `lead`.
    void run_command(const QString& title, const QString& lead, const std::function<void()>& command);
    void report_failure(const QString& title, const QString& lead, const std::string& message);

    // What a report found, for the box after it; empty for nothing to say.
    using findings_text = QString (okno::*)(const report_outcome& outcome);

    // A report command: asks for the file, then writes the report of the
    // ticked entries into it. `name` titles the boxes the command shows.
    void run_report(const QString& name, const QString& prefix, report_command command,
                    findings_text findings = nullptr);
    // The save dialog with its extension and overwrite rules; nothing when cancelled.
    std::optional<QString> ask_report_path(const QString& prefix);
    // Checks that `path` can be written, then writes the report. A file the check
    // created is removed again when the report fails. Afterwards one box says
    // what the report found, and where the workbook was saved when modules
    // were passed over or no program could open it.
    void write_report(const QString& name, const QString& path, const report_call& command, findings_text findings);
    void show_report_notes(const QString& name, const QString& path, const QString& found,
                           const std::vector<std::string>& passed_over, bool handed_over);
    // "2 errors, 5 warnings"
    QString audit_findings(const report_outcome& outcome);
    // "Missing: 1, welded twice: 0, ..."
    QString plan_findings(const report_outcome& outcome);
    // how many robots changed, then each changed robot with its counts
    QString changes_findings(const report_outcome& outcome);
    // "Backups: 12, ticked: 4" beside the folder label
    void show_listing_status();
    const ABB_backups& current_scan() const;

    QString tekst(int indeks);
    // A menu label as a title: without its closing ellipsis.
    QString title_of(int indeks);
    void build_menus();
    void build_table_menu();
    void build_header_strip(QWidget* parent, QVBoxLayout* layout);

    window_services services_;
    // Told of each backup the listing leaves out; empty: one that cannot be read ends the listing.
    ABB_backups::damaged listing_damaged_;
    language window_language_;
    QMenu* language_menu_ = nullptr;
    QMenu* help_menu_ = nullptr;
    QMenu* checks_menu_ = nullptr;
    // checked: the spot list writes its texts in columns instead of comments
    QAction* spots_in_columns_ = nullptr;
    QLabel* header_label_ = nullptr;
    QWidget* data_area_ = nullptr;
    QGraphicsView* canvas_ = nullptr;
    QMenu* table_menu_ = nullptr;
    QLabel* listing_status_ = nullptr;
    bool busy_ = false;
    bool close_pending_ = false;
    std::atomic<bool> stop_asked_{false};
};

// Builds and shows the first main window. A failure is reported on stderr and
// in a message box, and gives no window.
okno* start_main_window(window_services services = window_services::defaults());

} // namespace ruvex

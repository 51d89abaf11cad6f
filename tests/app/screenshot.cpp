// Lists a folder of backups in the main window, opens its Checks menu and
// saves a picture of the window with the menu:
//   gui_screenshot <backups folder> <picture.png> [<about.png>]
// Run it in a folder holding language.xml and the pictures, on a real display
// (e.g. xvfb-run -s "-screen 0 1024x768x24"): the menu is a window of its own,
// so the picture is taken from the screen.

#include "app/okno.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <iostream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: gui_screenshot <backups folder> <picture.png> [<about.png>]\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString picture = QString::fromLocal8Bit(argv[2]);

    ruvex::window_services services = ruvex::window_services::defaults();
    services.choose_folder = [folder](QWidget*) { return folder; };
    services.open_workbook = [](const std::filesystem::path&) {};
    ruvex::okno* w = ruvex::start_main_window(services);
    if (!w)
        return 1;
    w->subMenu->actions().at(0)->trigger();
    QTimer::singleShot(500, [w] {
        const QRect title = w->menuBar()->actionGeometry(w->checks_menu()->menuAction());
        w->checks_menu()->popup(w->menuBar()->mapToGlobal(title.bottomLeft()));
    });
    if (argc == 4)
        w->about_vantrel();

    int result = 0;
    // Give the window system a moment to map and paint the window.
    QTimer::singleShot(1500, [&] {
        const QRect area = w->frameGeometry().united(w->checks_menu()->geometry());
        const QPixmap shot =
            QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        w->checks_menu()->hide();
        if (!shot.save(picture)) {
            std::cerr << "cannot save " << picture.toStdString() << "\n";
            result = 1;
        }
        if (argc == 4) {
            const auto about = w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget* child : about)
                if (child->isWindow() && !child->grab().save(QString::fromLocal8Bit(argv[3])))
                    result = 1;
        }
        w->close();
    });
    QApplication::exec();
    return result;
}

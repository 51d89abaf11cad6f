/*
 * Runs the main window under Qt; a failed start exits with 1.
 */
#include "app/okno.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!ruvex::start_main_window())
        return 1;
    return QApplication::exec();
}

// The program body of the client.
#include "artwork.h"
#include "frmmain.h"
#include "frmwelcome.h"
#include "workers.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("pemra");
    // The tray keeps the client alive with no window shown; it ends only through its main window.
    QApplication::setQuitOnLastWindowClosed(false);
    shell::art::applyDarkroom(app);
    // Workers still fetching at exit are cancelled and awaited before any window goes away.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &workers::StopAll);

    shell::TuFrmMain mainWindow;
    shell::TuFrmWelcome welcome;
    mainWindow.show();
    app.exec();
    return 0;
}

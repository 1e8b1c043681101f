// The program body of the client.
#include "client/app/application.h"
#include "client/core/installation.h"
#include "client/gui/dialogs/frmwelcome.h"
#include "common/theme/darktheme.h"
#include "common/workers.h"
#include "version.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("pemra");
    QApplication::setApplicationVersion(PEMRA_VERSION);
    // The tray keeps the client alive with no window shown; it ends only through its main window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Workers still fetching at exit are cancelled and awaited before any window goes away.
    QObject::connect(&qtApp, &QCoreApplication::aboutToQuit, &workers::stopAll);

    theme::applyDarkTheme(qtApp);
    app::Application application({core::Installation::ofRunningProgram(), presence::kPort, {}});
    if (!application.Start())
        return 0;
    // The program makes its welcome window at start, and nothing ever shows it.
    gui::TuFrmWelcome welcome;
    return qtApp.exec();
}

// The program body of the client.
#include "client/app/application.h"
#include "client/app/commandline.h"
#include "client/core/installation.h"
#include "client/gui/dialogs/frmwelcome.h"
#include "client/gui/widgets/messages.h"
#include "common/theme/darktheme.h"
#include "version.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

namespace {

int answer(const QString &text, std::FILE *stream, int exitCode)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    return exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    // Help and version are answered before the application starts, as a terminal may have no display.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const app::CommandLine asked = app::parseCommandLine(given, QDir::currentPath());
    if (asked.action == app::CommandLine::Action::Help)
        return answer(app::helpText(), stdout, 0);
    if (asked.action == app::CommandLine::Action::Version)
        return answer(app::versionText(), stdout, 0);

    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("pemra");
    QApplication::setApplicationVersion(PEMRA_VERSION);
    // Qt's own options (-platform, -style) are gone from the line now.
    const app::CommandLine line = app::parseCommandLine(QApplication::arguments().mid(1), QDir::currentPath());
    if (line.action == app::CommandLine::Action::Wrong)
        return answer("pemra: " + line.problem + "\nTry 'pemra --help'.\n", stderr, 2);
    // The tray keeps the client alive with no window shown; it ends only through its main window.
    QApplication::setQuitOnLastWindowClosed(false);

    theme::applyDarkTheme(qtApp);
    const core::Installation installation = core::Installation::ofRunningProgram();
    try {
        installation.prepare();
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "pemra: %s\n", failure.what());
        const gui::FailureText told = gui::describeFailure(failure, QStringLiteral("准备佩姆的文件夹"));
        QMessageBox box(QMessageBox::Critical, gui::applicationTitle(), told.text);
        box.setDetailedText(told.detail);
        box.exec();
        return 1;
    }
    app::Application application({installation, presence::kPort, {}, line.movie});
    if (!application.Start())
        return 0;
    // The program makes its welcome window at start, and nothing ever shows it.
    gui::TuFrmWelcome welcome;
    return qtApp.exec();
}

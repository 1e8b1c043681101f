// The program body of the updater. It takes no arguments and works on the files beside it.
#include "common/gbk.h"
#include "common/jobs.h"
#include "common/theme/darktheme.h"
#include "updater/gui/frmupdater.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("PMUpdate");
    // A download still running when the window closes is cancelled, and its package is not run.
    jobs::Runner jobs(1);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&jobs] { jobs.cancelAllAndWait(); });
    theme::applyDarkTheme(app);

    updater::TuFrmMain window(gbk::fromPath(QCoreApplication::applicationDirPath()) + "/", jobs);
    window.show();
    return app.exec();
}

// The journeys' program: the client's own look, and a home folder of the run's own, so that the
// autostart and desktop entries the client writes never reach the user's.
#include "common/theme/darktheme.h"
#include "tests/support/person.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int kUnansweredMs = 30000;

// A dialog that nobody answers would stop a journey for good: after a while it fails the
// journey, saying what the dialog says, and closes it.
void closeUnansweredDialogs()
{
    static QPointer<QWidget> seen;
    static int checks = 0;
    auto *guard = new QTimer(qApp);
    QObject::connect(guard, &QTimer::timeout, [] {
        QWidget *modal = QApplication::activeModalWidget();
        checks = modal && modal == seen ? checks + 1 : 0;
        seen = modal;
        if (!modal || checks * 1000 < kUnansweredMs)
            return;
        ADD_FAILURE() << "a dialog stayed unanswered: " << journey::describeDialog(modal).toStdString();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    guard->start(1000);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DESKTOP_DIR", (home.path() + "/Desktop").toUtf8());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    theme::applyDarkTheme(app);
    closeUnansweredDialogs();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

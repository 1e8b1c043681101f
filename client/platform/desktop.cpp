/*
 * Carries out desktop integration with freedesktop desktop entries and a child process. Autostart
 * and the desktop launcher are .desktop files in the user's config and desktop folders, named from
 * the GBK name autoRunName gives. Printing runs the office suite headless as a QProcess, and its
 * end is reported through a callback. The gbk helpers convert names between GBK bytes and Qt text.
 */
#include "client/platform/desktop.h"

#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

QString autostartEntryPath(const std::string &valueName)
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Example: a config home of ~/.config gives ~/.config/autostart/<name>.desktop.
    return configHome + "/autostart/" + gbk::toPath(valueName) + ".desktop";
}

// Desktop entries quote a program path in double quotes, escaping the characters that the
// launcher would otherwise read as syntax.
QString quotedForExec(const QString &path)
{
    QString quoted = path;
    // Backslash is escaped first, so the backslashes added for the other characters are not
    // doubled. Example: a"b becomes "a\"b".
    for (const char *special : {"\\", "\"", "`", "$"})
        quoted.replace(special, QString("\\") + special);
    return '"' + quoted + '"';
}

QString desktopEntry(const QString &comment, const Launcher &launcher)
{
    // The Path line is written only when a folder is given.
    const QString path = launcher.folder.isEmpty() ? QString() : "Path=" + launcher.folder + "\n";
    return QString("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=%1\n"
                   "Comment=%2\n"
                   "Exec=%3\n"
                   "%4"
                   "Icon=%5\n"
                   "Terminal=false\n")
        .arg(gbk::toQString(autoRunName()), comment, quotedForExec(launcher.program), path, launcher.icon);
}

bool writeEntry(const QString &path, const QString &text)
{
    // NewOnly makes an existing file fail the call rather than be overwritten, and a folder that
    // cannot be made fails it too.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    // The owner's execute bits are added even after a short write; the result still reports that
    // write.
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return written;
}

} // namespace

const std::string &autoRunName()
{
    static const std::string name = gbk::literal("佩姆(Pemra)");
    return name;
}

void printWithOfficeSuite(const std::string &path, std::function<void(bool printed)> done)
{
    // The process has no parent; finish schedules its deletion whichever way it ends.
    auto *process = new QProcess;
    auto finish = [process, done = std::move(done)](bool printed) {
        process->deleteLater();
        if (done)
            done(printed);
    };
    // Only a failure to start ends it here, because the process then never emits finished.
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
        // Printed only for a normal exit with code 0; a crash or any other code reports false.
        finish(status == QProcess::NormalExit && exitCode == 0);
    });
    process->start("soffice", {"--headless", "-p", gbk::toPath(path)});
}

bool IsAutoRun(const std::string &valueName)
{
    return QFileInfo::exists(autostartEntryPath(valueName));
}

void SetAutoRun(bool on, const Launcher &launcher)
{
    const std::string &name = autoRunName();
    // Each branch checks the entry first, so switching on twice or off twice does nothing. The
    // entry's Comment is the name itself.
    if (on && !IsAutoRun(name))
        writeEntry(autostartEntryPath(name), desktopEntry(gbk::toQString(name), launcher));
    else if (!on && IsAutoRun(name))
        QFile::remove(autostartEntryPath(name));
}

void CreateDesktopLink(const Launcher &launcher)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString link = desktop + "/" + gbk::toPath(autoRunName()) + ".desktop";
    // An existing launcher of that name is kept unchanged.
    if (QFileInfo::exists(link))
        return;
    writeEntry(link, desktopEntry(QStringLiteral("佩姆(Pemra)-海量试题下载软件"), launcher));
}

} // namespace platform

/*
 * Shell helpers that touch the desktop and the operating system: desktop entries for autostart and
 * the desktop link, counting processes by name under /proc, resolving a host to IPv4 text,
 * printing through soffice, ICO conversion, a delay that keeps events flowing, and small byte and
 * name utilities. Both desktop-entry uses share one text builder, desktopEntry, and one writer,
 * writeEntry, which never overwrites an existing file.
 */
#include "globalunit.h"

#include "gbk.h"
#include "global.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace shell {

namespace {

QString programPath()
{
    return QCoreApplication::applicationFilePath();
}

QString autostartEntryPath(const std::string &valueName)
{
    // Built under the user's generic config folder as autostart/<name>.desktop; IsAutoRun only
    // tests whether this file exists.
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return configHome + "/autostart/" + gbk::toPath(valueName) + ".desktop";
}

// Desktop entries quote a program path in double quotes, escaping the characters that the
// launcher would otherwise read as syntax.
QString quotedForExec(const QString &path)
{
    // Backslash comes first in the list so the backslashes added for the other characters are not
    // escaped again; /opt/a$b becomes "/opt/a\$b", quotes included.
    QString quoted = path;
    for (const char *special : {"\\", "\"", "`", "$"})
        quoted.replace(special, QString("\\") + special);
    return '"' + quoted + '"';
}

QString desktopEntry(const QString &comment)
{
    const QString appDir = QCoreApplication::applicationDirPath();
    // Only the comment varies: the name is the autorun name, Path is the program folder, and Icon
    // is pemra.png beside the program.
    return QString("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=%1\n"
                   "Comment=%2\n"
                   "Exec=%3\n"
                   "Path=%4\n"
                   "Icon=%5\n"
                   "Terminal=false\n")
        .arg(gbk::toQString(listfiles::AutoRunName()), comment, quotedForExec(programPath()), appDir,
             appDir + "/pemra.png");
}

bool writeEntry(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // NewOnly makes the open fail when the file already exists. The owner execute bit is added
    // even after a short write, and the result reports only whether every byte was written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return written;
}

// The name a process runs under: its program file when we may read it, else what the kernel
// keeps as its command name.
QString processProgramName(const QString &procDir)
{
    // The exe link can be read only for processes we may inspect, and the kernel appends "
    // (deleted)" for a removed executable, which is stripped before the file name is taken; comm
    // is the fallback.
    QString program = QFile::symLinkTarget(procDir + "/exe");
    if (!program.isEmpty()) {
        program.remove(QRegularExpression(" \\(deleted\\)$"));
        return QFileInfo(program).fileName();
    }
    QFile comm(procDir + "/comm");
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

std::string IconToString(const QImage &icon)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "ICO");
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QImage IconFromString(std::string_view bytes)
{
    return QImage::fromData(QByteArrayView(bytes.data(), qsizetype(bytes.size())), "ICO");
}

void Delay(int ms)
{
    // Pending events are handled even for zero or negative ms. Otherwise a nested loop returns
    // after ms, processing events meanwhile, including ones that may re-enter the caller.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ms <= 0)
        return;
    // A nested loop instead of spinning: events are handled as they come, the CPU stays idle.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void SwapBytes(char *buffer, std::size_t length)
{
    // Swaps each adjacent pair and leaves an odd last byte in place: "abcde" becomes "badce".
    for (std::size_t i = 0; i + 1 < length; i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

std::string SwfNameFromUrl(std::string_view address)
{
    // Keeps the last path part up to and including its first dot, then adds "swf":
    // ".../doc/a.b.doc" gives "a.swf", and a last part with no dot gives just "swf".
    const std::size_t slash = address.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
    const std::size_t dot = last.find('.');
    const std::string_view kept = dot == std::string_view::npos ? std::string_view() : last.substr(0, dot + 1);
    return std::string(kept) + "swf";
}

void PrintWithOfficeSuite(const std::string &path, std::function<void(bool printed)> done)
{
    // The process deletes itself later. done gets false when soffice fails to start, and otherwise
    // true only for a normal exit with code 0.
    auto *process = new QProcess;
    auto finish = [process, done = std::move(done)](bool printed) {
        process->deleteLater();
        if (done)
            done(printed);
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    QObject::connect(process, &QProcess::finished, process, [finish](int exitCode, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && exitCode == 0);
    });
    process->start("soffice", {"--headless", "-p", gbk::toPath(path)});
}

bool IsAutoRun(const std::string &valueName)
{
    return QFileInfo::exists(autostartEntryPath(valueName));
}

void SetAutoRun(bool on)
{
    // An entry is written or removed only when the state differs, so repeated calls change
    // nothing.
    const std::string &name = listfiles::AutoRunName();
    if (on && !IsAutoRun(name))
        writeEntry(autostartEntryPath(name), desktopEntry(gbk::toQString(name)));
    else if (!on && IsAutoRun(name))
        QFile::remove(autostartEntryPath(name));
}

void CreateDesktopLink()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString link = desktop + "/" + gbk::toPath(listfiles::AutoRunName()) + ".desktop";
    // An existing desktop link is left untouched.
    if (QFileInfo::exists(link))
        return;
    writeEntry(link, desktopEntry(QString::fromUtf8("佩姆(Pemra)-海量试题下载软件")));
}

std::string HostToIP(std::string_view host)
{
    std::string name(host.substr(0, std::min<std::size_t>(host.size(), 255)));
    name.resize(std::min(name.find(':'), name.size()));
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo *found = nullptr;
    if (name.empty() || ::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
        return " ";
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    const auto *b = reinterpret_cast<const unsigned char *>(&address->sin_addr.s_addr);
    char text[20];
    // Four octets of up to three digits, three dots, the blank and the terminator take at most 17
    // bytes.
    std::snprintf(text, sizeof text, "%d.%d.%d.%d ", b[0], b[1], b[2], b[3]);
    ::freeaddrinfo(found);
    return text;
}

int CountRunning(std::string_view programName)
{
    const QString wanted = QString::fromUtf8(programName.data(), qsizetype(programName.size()));
    int count = 0;
    const QDir proc("/proc");
    // Only numeric entries are processes; the count includes this process, which is why FormShow
    // treats more than one as another copy running.
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (isPid && processProgramName(proc.filePath(entry)).compare(wanted, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

} // namespace shell

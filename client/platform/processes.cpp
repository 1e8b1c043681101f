#include "client/platform/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace platform {

namespace {

// The name a process runs under: its program file when we may read it, else what the kernel
// keeps as its command name.
QString processProgramName(const QString &procDir)
{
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

int CountRunning(std::string_view programName)
{
    const QString wanted = QString::fromUtf8(programName.data(), qsizetype(programName.size()));
    int count = 0;
    const QDir proc("/proc");
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (isPid && processProgramName(proc.filePath(entry)).compare(wanted, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

} // namespace platform

#include "common/files.h"

#include "common/gbk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>

namespace files {

namespace {

// A save killed between naming its temporary file and renaming it into place leaves the
// temporary file behind. The next save of the same file removes such files; a young one may
// belong to a save still running in another program and is left alone. A leftover that cannot
// be removed costs only disk space, and the save itself succeeded, so that failure is ignored.
void removeLeftoversOf(const QString &path)
{
    constexpr qint64 kSettledSeconds = 60;
    const QFileInfo target(path);
    const QRegularExpression leftover(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(target.fileName()) + "\\.[A-Za-z0-9]{6}"));
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-kSettledSeconds);
    const QFileInfoList candidates =
        target.dir().entryInfoList({target.fileName() + ".??????"}, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
    for (const QFileInfo &file : candidates) {
        if (leftover.match(file.fileName()).hasMatch() && file.lastModified() < settled)
            QFile::remove(file.filePath());
    }
}

std::string described(const char *what, const QString &path, const std::string &cause)
{
    std::string text = what + path.toStdString();
    if (!cause.empty())
        text += ": " + cause;
    return text;
}

} // namespace

FileError FileError::cannotRead(const QString &path, const std::string &cause)
{
    return FileError(failure::Kind::ReadFailed, path, described("Cannot read file ", path, cause));
}

FileError FileError::cannotWrite(const QString &path, const std::string &cause)
{
    return FileError(failure::Kind::WriteFailed, path, described("Cannot write file ", path, cause));
}

void writeFileAtomically(const QString &path, std::string_view bytes)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) && file.commit();
    if (!written)
        throw FileError::cannotWrite(path, file.errorString().toStdString());
    removeLeftoversOf(path);
}

std::optional<std::string> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString setAside(const QString &path, const QDateTime &when)
{
    const QString named = path + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = named;
    for (int taken = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++taken)
        aside = named + QLatin1Char('-') + QString::number(taken);
    QFile file(path);
    if (!file.rename(aside))
        throw FileError::cannotWrite(
            path, "cannot move it aside to " + aside.toStdString() + ": " + file.errorString().toStdString());
    return aside;
}

std::optional<std::string> spaceShortage(const QString &path, std::int64_t bytes)
{
    const QFileInfo place(path);
    const QStorageInfo disk(place.isDir() ? place.absoluteFilePath() : place.absolutePath());
    if (!disk.isValid() || disk.bytesAvailable() >= bytes)
        return std::nullopt;
    return "the disk has " + std::to_string(disk.bytesAvailable()) + " bytes free, " + std::to_string(bytes)
        + " are needed";
}

// Judged on characters, not bytes: the second byte of a GBK character may be the byte of "\".
bool isPlainName(std::string_view name)
{
    const QString text = gbk::toQString(name);
    if (text.isEmpty() || text == "." || text == "..")
        return false;
    return std::none_of(text.begin(), text.end(),
        [](QChar c) { return c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

} // namespace files

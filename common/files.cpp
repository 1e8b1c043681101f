#include "files.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace files {

void writeFileAtomically(const QString &path, std::string_view bytes)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly)
        && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size())
        && file.commit();
    if (!written)
        throw FileError("Cannot write file " + path.toStdString() + ": " + file.errorString().toStdString());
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

bool isPlainName(std::string_view name)
{
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    return !name.empty() && name.find_first_of("/\\") == std::string_view::npos
        && name.find("..") == std::string_view::npos && std::none_of(name.begin(), name.end(), isControl);
}

} // namespace files

#include "gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {

namespace {
constexpr const char *kCodec = "GB18030";
}

QString toQString(std::string_view bytes)
{
    QStringDecoder decoder(kCodec);
    return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

std::string fromQString(const QString &text)
{
    QStringEncoder encoder(kCodec);
    const QByteArray bytes = encoder.encode(text);
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::string literal(std::string_view utf8)
{
    return fromQString(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

QString toPath(std::string_view bytes)
{
    return toQString(bytes);
}

std::filesystem::path toFsPath(std::string_view bytes)
{
    const QByteArray utf8 = toQString(bytes).toUtf8();
    return std::filesystem::path(std::string(utf8.constData(), size_t(utf8.size())));
}

std::string fromPath(const QString &path)
{
    return fromQString(path);
}

} // namespace gbk

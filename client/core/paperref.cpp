#include "client/core/paperref.h"

namespace core {

QString PaperRef::sizeText() const
{
    return sizeKB ? QString::number(*sizeKB) + QStringLiteral(" KB") : QString();
}

std::optional<std::int64_t> PaperRef::sizeFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.endsWith(QStringLiteral("KB")))
        return std::nullopt;
    bool ok = false;
    const std::int64_t kilobytes = trimmed.chopped(2).trimmed().toLongLong(&ok);
    if (!ok || kilobytes < 0)
        return std::nullopt;
    return kilobytes;
}

} // namespace core

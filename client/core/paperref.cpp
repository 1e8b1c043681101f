/*
 * Converts a paper's size between its number of KB and the "N KB" text the lists show, and derives
 * a reading file's SWF name from a document address.
 */
#include "client/core/paperref.h"

namespace core {

QString PaperRef::sizeText() const
{
    // Gives "123 KB" for 123, and an empty text when the size is unknown.
    return sizeKB ? QString::number(*sizeKB) + QStringLiteral(" KB") : QString();
}

std::optional<std::int64_t> PaperRef::sizeFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.endsWith(QStringLiteral("KB")))
        return std::nullopt;
    bool ok = false;
    // Spaces before KB are optional: "123KB" and " 123 KB " both give 123, while "-5 KB", "KB" and
    // "12.5 KB" give none.
    const std::int64_t kilobytes = trimmed.chopped(2).trimmed().toLongLong(&ok);
    if (!ok || kilobytes < 0)
        return std::nullopt;
    return kilobytes;
}

std::string SwfNameFromUrl(std::string_view address)
{
    const std::size_t slash = address.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? address : address.substr(slash + 1);
    const std::size_t dot = last.find('.');
    // Keeps the last path segment up to and including its first dot, so "x/a.b.doc" gives "a." and
    // then "a.swf". A name with no dot gives just "swf".
    const std::string_view kept = dot == std::string_view::npos ? std::string_view() : last.substr(0, dot + 1);
    return std::string(kept) + "swf";
}

} // namespace core

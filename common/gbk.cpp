/*
 * Converts GBK byte text to Qt strings and file system paths, and back, through a GB18030 codec.
 * It also walks GBK bytes one character at a time, so cutting and comparing never split a
 * multi-byte character. charLength is the step that headOfAtMost and equalsIgnoringAsciiCase
 * share.
 */
#include "common/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace gbk {

namespace {
constexpr const char *kCodec = "GB18030";

bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// Bytes of the character that starts at pos: 1 for ASCII and stray bytes,
// 2 for a GBK pair, 4 for a GB18030 four-byte sequence.
std::size_t charLength(std::string_view bytes, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[pos + i]); };
    const std::size_t left = bytes.size() - pos;
    // Only a lead byte from 0x81 to 0xFE with a byte after it can begin a multi-byte character.
    if (!inRange(at(0), 0x81, 0xFE) || left < 2)
        return 1;
    if (left >= 4 && inRange(at(1), 0x30, 0x39) && inRange(at(2), 0x81, 0xFE) && inRange(at(3), 0x30, 0x39))
        return 4;
    // A bad second byte makes the lead a stray single byte, so the walk advances one byte and
    // resynchronises.
    return inRange(at(1), 0x40, 0xFE) && at(1) != 0x7F ? 2 : 1;
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
} // namespace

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

std::string_view headOfAtMost(std::string_view bytes, std::size_t maxBytes)
{
    std::size_t end = 0;
    while (end < bytes.size()) {
        const std::size_t next = end + charLength(bytes, end);
        // For "a" followed by a two-byte character with maxBytes 2, end becomes 1, then next is 3,
        // so only "a" is kept.
        if (next > maxBytes)
            break;
        end = next;
    }
    return bytes.substr(0, end);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t pos = 0; pos < a.size();) {
        const std::size_t length = charLength(a, pos);
        // Lengths come from a alone. Since the sizes match, b.substr stays in range, and any byte
        // difference in a multi-byte character fails.
        if (length == 1 ? foldAscii(a[pos]) != foldAscii(b[pos]) : a.substr(pos, length) != b.substr(pos, length))
            return false;
        pos += length;
    }
    return true;
}

} // namespace gbk

#include "readernames.h"

#include "downnames.h"

#include "gbk.h"
#include "textcut.h"

#include <algorithm>

namespace reader {

std::string DelSizeField(std::string_view text)
{
    std::size_t fifth = std::string_view::npos;
    std::size_t sixth = std::string_view::npos;
    int seen = 0;
    for (std::size_t i = 0; i < text.size() && seen < 6; ++i) {
        if (text[i] != '_')
            continue;
        ++seen;
        if (seen == 5)
            fifth = i;
        else if (seen == 6)
            sixth = i;
    }
    if (sixth == std::string_view::npos)
        return std::string(text);
    return std::string(text.substr(0, fifth + 1)) + std::string(text.substr(sixth + 1));
}

std::optional<std::string> AnswerName(std::string_view fullName)
{
    const std::string_view kind = textcut::byteAt(fullName, 2);
    if (kind != "1" && kind != "2")
        return std::nullopt;
    const std::string t = downloads::EncodeSpace(DelSizeField(fullName));
    const std::int64_t dot = textcut::pos(".", t);
    const std::string_view middle = dot >= 3 ? textcut::copy(t, 3, dot - 2) : std::string_view();
    return (kind == "1" ? "14" : "15") + std::string(middle) + "swf";
}

// Judged on the characters, not the bytes: the second byte of a GBK character may be 0x5C.
std::string RequestAddress(std::string_view base, std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string address(base);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            address += '%';
            address += kHex[byte >> 4];
            address += kHex[byte & 0x0F];
        } else {
            address += c;
        }
    }
    return address;
}

std::string AfterLastUnderscore(std::string_view name)
{
    const std::size_t underscore = name.rfind('_');
    return std::string(underscore == std::string_view::npos ? name : name.substr(underscore + 1));
}

std::string ReadListName(std::string_view reference)
{
    const std::size_t slash = reference.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? reference : reference.substr(slash + 1);
    const std::size_t dot = last.find('.');
    return dot == std::string_view::npos ? std::string() : AfterLastUnderscore(last.substr(0, dot));
}

QUrl AnswerSearchUrl(const std::string &searchAddress, std::string_view name)
{
    const QString query = gbk::toQString(name) + QString::fromUtf8(" 答案");
    return QUrl::fromEncoded(QByteArray::fromStdString(searchAddress) + QUrl::toPercentEncoding(query));
}

} // namespace reader

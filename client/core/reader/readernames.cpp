/*
 * Derives the name of a paper's answer sheet from the paper's full name, and builds a site search
 * address for a paper's answer.
 */
#include "client/core/reader/readernames.h"

#include "client/core/downloads/downnames.h"
#include "common/gbk.h"
#include "common/textcut.h"

namespace reader {

// Removes the field between the fifth and sixth underscore and keeps the fifth underscore. For
// example, a_b_c_d_e_f_g becomes a_b_c_d_e_g. A text with fewer than six underscores comes back
// unchanged.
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

std::optional<std::string> answerName(std::string_view fullName)
{
    // Only the kinds 1 and 2 have an answer sheet; any other kind gives none.
    const std::string_view kind = textcut::byteAt(fullName, 2);
    if (kind != "1" && kind != "2")
        return std::nullopt;
    // The sixth field is dropped and the spaces are encoded before the dot is looked for, so the
    // part kept between position 3 and the dot comes from the changed name.
    const std::string t = downloads::EncodeSpace(DelSizeField(fullName));
    const std::int64_t dot = textcut::pos(".", t);
    const std::string_view middle = dot >= 3 ? textcut::copy(t, 3, dot - 2) : std::string_view();
    // Kind 1 gets the prefix 14 and kind 2 gets 15. If the dot comes before position 3, the middle
    // is empty.
    return (kind == "1" ? "14" : "15") + std::string(middle) + "swf";
}

QUrl answerSearchUrl(const std::string &searchAddress, std::string_view name)
{
    // name arrives as GBK bytes and is turned into Unicode before the answer word is added. The
    // query is then percent-encoded and appended to searchAddress, which is used as it stands.
    const QString query = gbk::toQString(name) + QStringLiteral(" 答案");
    return QUrl::fromEncoded(QByteArray::fromStdString(searchAddress) + QUrl::toPercentEncoding(query));
}

} // namespace reader

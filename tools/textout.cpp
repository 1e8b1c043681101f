/*
 * Converts GBK bytes to UTF-8, then escapes backslash, tab, line feed and carriage return byte by
 * byte; UTF-8 multibyte sequences never contain these bytes.
 */
#include "tools/textout.h"

#include "common/gbk.h"

namespace tool {

std::string escapedText(const std::string &gbkBytes)
{
    const QByteArray utf8 = gbk::toQString(gbkBytes).toUtf8();
    std::string out;
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace tool

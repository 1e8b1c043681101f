/*
 * Pulls readable text out of a paper document for the index. documentText looks at the first eight
 * bytes and the file's suffix, then hands the file to rtfFileText, catdocText or plainText, each
 * ending at MaxDocumentText bytes of UTF-8 through utf8Head. RtfText is a byte-at-a-time state
 * machine: feed passes each byte to take, which dispatches on m_state. Groups are a stack of
 * flags, copied on each '{' and dropped on '}'. Text bytes gather in m_bytes and are decoded in
 * the document's code page only when flushed.
 */
#include "client/core/search/documenttext.h"

#include "common/hex.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <set>

namespace search {

namespace {

constexpr qint64 ReadPiece = 64 * 1024;
constexpr int CatdocMs = 30000;
constexpr size_t MaxControlWord = 32;

// Groups whose text a reader of the document never sees.
const std::set<std::string> HiddenDestinations = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
    "themedata", "colorschememapping", "datastore", "latentstyles", "listtable", "listoverridetable", "rsidtbl",
    "generator", "xmlnstbl", "fldinst", "filetbl", "revtbl", "pgdsctbl", "userprops", "mmathPr", "nonshppict"};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string rtfFileText(QFile &file, std::string_view head)
{
    // The eight bytes documentText already read are fed first, so the reader sees the file from
    // its start.
    RtfText reader;
    reader.feed(head);
    while (!reader.full() && !file.atEnd()) {
        const QByteArray piece = file.read(ReadPiece);
        if (piece.isEmpty())
            break;
        reader.feed(std::string_view(piece.constData(), size_t(piece.size())));
    }
    return reader.text();
}

std::string cut(const QString &text)
{
    return utf8Head(text.toStdString(), MaxDocumentText);
}

std::string catdocText(const QString &path)
{
    const QString catdoc = QStandardPaths::findExecutable(QStringLiteral("catdoc"));
    if (catdoc.isEmpty())
        return {};
    QProcess process;
    process.start(catdoc, {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w"), path});
    // A catdoc still running after 30 s is killed and waited for again, so no process is left
    // behind; its output is dropped.
    if (!process.waitForFinished(CatdocMs)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return cut(QString::fromUtf8(process.readAllStandardOutput()));
}

// UTF-8 when the bytes are, UTF-16 after its byte-order mark, GBK otherwise: what a Chinese
// desktop saves text files in.
std::string plainText(QFile &file)
{
    const QByteArray bytes = file.read(qint64(MaxDocumentText));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return cut(QStringDecoder(QStringDecoder::Utf16)(bytes));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // Bytes that are not valid UTF-8 are decoded again from the start as GB18030, which holds GBK.
    if (utf8.hasError())
        text = QStringDecoder("GB18030")(bytes);
    return cut(text);
}

} // namespace

std::string utf8Head(std::string utf8, size_t maxBytes)
{
    if (utf8.size() > maxBytes) {
        size_t end = maxBytes;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls before a
        // character's lead byte. With maxBytes 4, "ab中" (61 62 E4 B8 AD) checks AD, then B8, stops
        // at E4 and keeps "ab".
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        utf8.resize(end);
    }
    return utf8;
}

std::string documentText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(8);
    if (head.startsWith("{\\rtf"))
        return rtfFileText(file, std::string_view(head.constData(), size_t(head.size())));
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        return catdocText(path);
    // Only files named .txt or .text, in any case, are read as plain text. seek(0) puts back the
    // eight bytes the signature test consumed.
    const QString suffix = path.section('.', -1).toLower();
    if (suffix == QLatin1String("txt") || suffix == QLatin1String("text")) {
        file.seek(0);
        return plainText(file);
    }
    return {};
}

RtfText::RtfText(size_t maxBytes)
    : m_maxBytes(maxBytes)
{
}

void RtfText::feed(std::string_view bytes)
{
    for (char c : bytes) {
        if (full())
            return;
        take(c);
    }
}

std::string RtfText::text()
{
    flushBytes();
    return utf8Head(m_text, m_maxBytes);
}

void RtfText::take(char c)
{
    switch (m_state) {
    case State::Text:
        takeText(c);
        break;
    case State::Escape:
        takeEscaped(c);
        break;
    case State::Word:
        if (isLetter(c)) {
            if (m_word.size() < MaxControlWord)
                m_word += c;
        } else if (isDigit(c) || c == '-') {
            m_parameter = c;
            m_state = State::Parameter;
        } else {
            // Any other byte ends the word. A space is its delimiter and is consumed; anything
            // else is handled again, so the '\' of "\par\tab" starts the next escape.
            endControlWord();
            if (c != ' ')
                take(c);
        }
        break;
    case State::Parameter:
        // The parameter keeps at most nine characters, sign included, so std::stoi in
        // endControlWord stays within int.
        if (isDigit(c) && m_parameter.size() < 9) {
            m_parameter += c;
        } else {
            endControlWord();
            if (c != ' ')
                take(c);
        }
        break;
    case State::Hex:
        if (hex::digitValue(c) < 0) {
            m_state = State::Text;
            take(c);
            break;
        }
        m_hex = m_hex * 16 + hex::digitValue(c);
        if (++m_hexDigits == 2) {
            m_state = State::Text;
            if (!group().skip) {
                if (m_skipChars > 0)
                    --m_skipChars;
                else
                    appendByte(char(m_hex));
            }
        }
        break;
    case State::Binary:
        // \binN: the next N bytes are raw data and are skipped whatever they hold.
        if (--m_binaryLeft <= 0)
            m_state = State::Text;
        break;
    }
}

void RtfText::takeText(char c)
{
    switch (c) {
    case '{':
        // A new group starts with its parent's flags, so a hidden group hides every group inside
        // it.
        m_groups.push_back(group());
        break;
    case '}':
        // The outermost group is never popped, so group() always has an element even when braces
        // are unbalanced.
        if (m_groups.size() > 1)
            m_groups.pop_back();
        break;
    case '\\':
        m_state = State::Escape;
        break;
    case '\r':
    case '\n':
        break;
    default:
        if (group().skip)
            break;
        if (m_skipChars > 0)
            --m_skipChars;
        else
            appendByte(c);
    }
}

void RtfText::takeEscaped(char c)
{
    m_state = State::Text;
    if (isLetter(c)) {
        m_word.assign(1, c);
        m_parameter.clear();
        m_state = State::Word;
    } else if (c == '\'') {
        m_hex = 0;
        m_hexDigits = 0;
        m_state = State::Hex;
    } else if (c == '*') {
        // \* marks the whole current group as hidden.
        group().skip = true;
    } else if (c == '\\' || c == '{' || c == '}') {
        if (!group().skip)
            appendByte(c);
    } else if (c == '~') {
        if (!group().skip)
            appendByte(' ');
    } else if (c == '_') {
        if (!group().skip)
            appendByte('-');
    } else if (c == '\r' || c == '\n') {
        if (!group().skip)
            appendByte('\n');
    }
}

void RtfText::endControlWord()
{
    m_state = State::Text;
    const bool hasParameter = !m_parameter.empty() && m_parameter != "-";
    controlWord(m_word, hasParameter ? std::stoi(m_parameter) : 1);
}

void RtfText::controlWord(const std::string &word, int parameter)
{
    if (word == "bin") {
        m_binaryLeft = parameter;
        m_state = parameter > 0 ? State::Binary : State::Text;
        return;
    }
    if (word == "uc") {
        group().unicodeSkip = std::max(0, parameter);
        return;
    }
    if (word == "ansicpg") {
        setCodePage(parameter);
        return;
    }
    if (HiddenDestinations.count(word)) {
        group().skip = true;
        return;
    }
    if (group().skip)
        return;
    if (word == "u") {
        appendText(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
        m_skipChars = group().unicodeSkip;
    } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
        appendByte('\n');
    } else if (word == "tab" || word == "cell") {
        appendByte(' ');
    }
}

void RtfText::appendByte(char c)
{
    m_bytes += c;
    if (m_bytes.size() >= 4096)
        flushBytes();
}

void RtfText::appendText(const QString &text)
{
    flushBytes();
    m_text += text.toStdString();
}

void RtfText::flushBytes()
{
    if (m_bytes.empty())
        return;
    m_text += QString(m_decoder(QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size())))).toStdString();
    m_bytes.clear();
}

void RtfText::setCodePage(int codePage)
{
    flushBytes();
    QStringDecoder decoder(
        codePage == 936 || codePage == 54936 ? QByteArray("GB18030") : "windows-" + QByteArray::number(codePage));
    m_decoder = decoder.isValid() ? std::move(decoder) : QStringDecoder("GB18030");
}

} // namespace search

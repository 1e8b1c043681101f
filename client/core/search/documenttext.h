// The text of a paper document for the index: RTF through our own reader (its Chinese in the
// code page the file names), Word's binary documents through catdoc when it is installed,
// plain text files as they are. A document that gives no text is still found by its name.
#pragma once

#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// No document gives more text than this (UTF-8 bytes); the rest is left out.
inline constexpr std::size_t MaxDocumentText = 2u << 20;

// At most maxBytes of UTF-8 text, cut between characters.
std::string utf8Head(std::string utf8, std::size_t maxBytes);

// UTF-8 text of the document at path; empty when it has none that can be read.
std::string documentText(const QString &path);

// The text of an RTF document, read a piece at a time: groups the reader does not show
// (fonts, styles, pictures, fields' instructions, every "\*" group) are skipped, paragraphs and
// rows end lines.
class RtfText {
public:
    explicit RtfText(std::size_t maxBytes = MaxDocumentText);
    void feed(std::string_view bytes);
    // The text so far, UTF-8.
    std::string text();
    bool full() const { return m_text.size() + m_bytes.size() >= m_maxBytes; }

private:
    struct Group {
        bool skip = false;
        int unicodeSkip = 1; // characters that stand for each \u character
    };
    enum class State { Text, Escape, Word, Parameter, Hex, Binary };

    void take(char c);
    void takeText(char c);
    void takeEscaped(char c);
    void endControlWord();
    void controlWord(const std::string &word, int parameter);
    void appendByte(char c);
    void appendText(const QString &text);
    void flushBytes();
    void setCodePage(int codePage);
    Group &group() { return m_groups.back(); }

    std::size_t m_maxBytes;
    std::string m_text;
    std::string m_bytes; // in the document's code page, not yet decoded
    QStringDecoder m_decoder {"GB18030"};
    std::vector<Group> m_groups {Group {}};
    State m_state = State::Text;
    std::string m_word;
    std::string m_parameter;
    int m_hex = 0;
    int m_hexDigits = 0;
    long long m_binaryLeft = 0;
    int m_skipChars = 0; // characters still to skip after a \u character
};

} // namespace search

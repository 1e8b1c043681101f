// Reading files shaped like exam papers, for the benchmarks of the paper index and of the window:
// pages of about 1,500 characters of exam text, Chinese with Latin words, formulas and numbers, every
// glyph with a code.
#pragma once

#include "common/gbk.h"
#include "tests/swf/swfbuilder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string_view>
#include <vector>

namespace benchsearch {

constexpr int PagesPerFile = 10;
constexpr int CharsPerPage = 1500;
constexpr int CharsPerLine = 38;

// Text shaped like exam papers: words drawn by frequency (a few very common, most rare) from a
// vocabulary of one to four Han characters taken from the 3,755 common characters of GB2312,
// sentences closed by Chinese punctuation, numbered questions, and Latin words, formulas and
// numbers among them.
class ExamText {
public:
    ExamText()
        : m_random(2008)
    {
        std::vector<QChar> common;
        for (int high = 0xB0; high <= 0xD7; ++high) {
            for (int low = 0xA1; low <= 0xFE; ++low) {
                const char bytes[] = {char(high), char(low)};
                const QString c = gbk::toQString(std::string_view(bytes, 2));
                if (c.size() == 1 && c[0].unicode() >= 0x4E00)
                    common.push_back(c[0]);
            }
        }
        std::shuffle(common.begin(), common.end(), m_random);
        std::discrete_distribution<int> character = zipf(int(common.size()));
        std::uniform_int_distribution<int> length(1, 10);
        for (int i = 0; i < 12000; ++i) {
            const int l = length(m_random);
            const int chars = l <= 2 ? 1 : l <= 8 ? 2 : l == 9 ? 3 : 4;
            QString word;
            for (int k = 0; k < chars; ++k)
                word += common[size_t(character(m_random))];
            m_words << word;
        }
        m_word = zipf(int(m_words.size()));
    }

    QString page(int number)
    {
        QString text = QString::fromUtf8("第%1页 共%2页 ").arg(number).arg(PagesPerFile);
        int question = (number - 1) * 4;
        while (text.size() < CharsPerPage) {
            text += QString::number(++question) + ". ";
            text += sentence();
        }
        return text;
    }

private:
    static std::discrete_distribution<int> zipf(int count)
    {
        std::vector<double> weights(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            weights[size_t(i)] = 1.0 / (i + 1);
        return std::discrete_distribution<int>(weights.begin(), weights.end());
    }

    QString sentence()
    {
        static const QStringList latin = {"f(x)=x²+2ax+3", "H2O", "CO2", "sin α", "v=at", "F=ma", "2023", "3.14", "60%",
            "Read the passage and answer", "the river rose slowly", "which of the following is true", "energy", "DNA",
            "km/h", "10 m/s²"};
        static const QStringList endings = {QString::fromUtf8("。"), QString::fromUtf8("？"), QString::fromUtf8("，"),
            QString::fromUtf8("；"), QString::fromUtf8("（　　）")};
        QString text;
        std::uniform_int_distribution<int> length(8, 40), roll(0, 99);
        const int wanted = length(m_random);
        while (text.size() < wanted) {
            if (roll(m_random) < 8)
                text += ' ' + latin[roll(m_random) % latin.size()] + ' ';
            else
                text += m_words[size_t(m_word(m_random))];
        }
        return text + endings[roll(m_random) % endings.size()] + ' ';
    }

    std::mt19937 m_random;
    QStringList m_words;
    std::discrete_distribution<int> m_word;
};

// One page of text as static text: a line every 300 twips, Han characters 240 twips wide and
// others 120, in a font whose glyphs carry their characters' codes.
inline QByteArray pageText(int id, int fontId, const QString &text, const std::map<char16_t, int> &glyphs)
{
    swftest::Bits body;
    body.u16(id).rect(0, 12000, 0, 16000).translate(0, 0).u8(16).u8(16);
    for (qsizetype start = 0, line = 0; start < text.size(); start += CharsPerLine, ++line) {
        const QString part = text.mid(start, CharsPerLine);
        body.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01).u16(fontId).u8(0).u8(0).u8(0);
        body.u16(400).u16(int(600 + 300 * line)).u16(240);
        body.u8(int(part.size()));
        for (QChar c : part)
            body.ubits(16, uint32_t(glyphs.at(c.unicode()))).sbits(16, c.unicode() >= 0x2E80 ? 240 : 120);
        body.align();
    }
    body.u8(0);
    return swftest::tag(11, body.data());
}

// The pages of one reading file.
inline std::vector<QString> examPages(ExamText &exam)
{
    std::vector<QString> pages;
    for (int p = 1; p <= PagesPerFile; ++p)
        pages.push_back(exam.page(p));
    return pages;
}

// A reading file of those pages, one a frame.
inline QByteArray readingFile(const std::vector<QString> &pages)
{
    std::set<char16_t> used;
    for (const QString &page : pages) {
        for (QChar c : page)
            used.insert(c.unicode());
    }
    std::map<char16_t, int> glyphs;
    std::vector<uint16_t> codes;
    for (char16_t c : used) {
        glyphs[c] = int(codes.size());
        codes.push_back(c);
    }
    QByteArray tags = swftest::wideFont(1, codes);
    for (int p = 0; p < int(pages.size()); ++p) {
        tags += pageText(2 + p, 1, pages[size_t(p)], glyphs);
        if (p > 0)
            tags += swftest::tag(28, swftest::Bits().u16(1).data()); // RemoveObject2 of the page before
        tags += swftest::placeObject2(1, 2 + p) + swftest::showFrame();
    }
    return swftest::movie(tags, swftest::Form::Zlib, 600, 800, int(pages.size()));
}

} // namespace benchsearch

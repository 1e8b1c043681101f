// The key of a mock exam (模拟考试), read from an answer sheet's text: one entry a question with
// its kind, its answer and its points. Answer sheets write their keys in many forms, all read
// here: "1．B 2．C", "1-5 BCDAB", a table of numbers over answers, "1．【答案】C【解析】…", "√"
// and "×", short values for fill-ins, and prose for questions a person marks. Points come from
// the section headings ("每小题5分", "部分选对的得3分"), of the sheet or of the paper itself.
#pragma once

#include "swf/pagetext.h"

#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace exam {

// Each page's lines in reading order, as swf::intoLines or the recognition's TextReader gives them.
using Pages = std::vector<std::vector<swf::TextLine>>;

enum class Kind {
    Choice, // one letter
    Multi, // several letters
    Judge, // true or false
    Fill, // a short value
    Open, // worked or written out: a person marks it
};

// "choice", "multi", "judge", "fill", "open".
QString kindName(Kind kind);

// "T" or "F" for a judgement as sheets and people write it: √ 对 T 正确, × 错 F 错误 (full-width
// forms and case aside); none for anything else.
std::optional<QString> judgementOf(const QString &text);

// What a section heading says a question is worth.
struct Points {
    std::optional<double> each; // "每小题5分", "全部选对的得5分", or a section's total over its count
    std::optional<double> part; // "部分选对的得3分": a proper part of a multiple choice's letters
};

struct KeyEntry {
    int number = 0;
    Kind kind = Kind::Open;
    // The letters in order ("B", "AC"), "T" or "F", the fill-in value as written; empty when the
    // sheet gives none or the question is open.
    QString key;
    QString reference; // an open question's written answer, for the person who marks it
    Points points;
};

struct Key {
    std::vector<KeyEntry> entries; // in the order of their numbers
    std::optional<int> minutes; // "考试时间：120分钟", "时量：90分钟"
    std::optional<double> fullMarks; // "满分150分"

    const KeyEntry *find(int number) const;
};

// The time allowed when neither the paper nor its sheet says.
inline constexpr int kDefaultMinutes = 120;

// The key of an answer sheet's pages, with the points and figures its own headings give.
Key readKey(const Pages &pages);

// What a paper's own text says: its time, full marks and the points of its questions, by number
// (each question's stem "1．" after a heading, up to the next heading).
struct PaperFacts {
    std::optional<int> minutes;
    std::optional<double> fullMarks;
    std::map<int, Points> points;
};
PaperFacts readPaper(const Pages &pages);

// Fills in from the paper what the key leaves unknown.
void addPaperFacts(Key &key, const PaperFacts &paper);

// A question's points when its heading gives none.
inline constexpr double kDefaultPoints = 1;

} // namespace exam

#include "client/core/exam/key.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace exam {

namespace {

using namespace Qt::StringLiterals;

// A line in NFKC, so that full-width digits, letters and marks read as their plain forms, each
// unit keeping the box of the character it comes from.
struct Line {
    QString text;
    std::vector<QRectF> boxes;
};

Line normalized(const swf::TextLine &line)
{
    Line out;
    for (qsizetype i = 0; i < line.text.size();) {
        const qsizetype length = line.text[i].isHighSurrogate() && i + 1 < line.text.size() ? 2 : 1;
        const QRectF box = size_t(i) < line.boxes.size() ? line.boxes[size_t(i)] : QRectF();
        for (const QChar c : line.text.mid(i, length).normalized(QString::NormalizationForm_KC)) {
            out.text += c;
            out.boxes.push_back(box);
        }
        i += length;
    }
    return out;
}

const QRegularExpression SectionStart(u"^\\s*[一二三四五六七八九十]+\\s*[、.]"_s);
const QRegularExpression EachPoints(u"(?:每小题|每题|每空|每问)\\s*(\\d+(?:\\.\\d+)?)\\s*分"_s);
const QRegularExpression AllRight(u"全部选对的?得\\s*(\\d+(?:\\.\\d+)?)\\s*分"_s);
const QRegularExpression PartRight(u"部分选对的?得\\s*(\\d+(?:\\.\\d+)?)\\s*分"_s);
const QRegularExpression CountAndTotal(u"共\\s*(\\d+)\\s*(?:小题|题)[^共]*共\\s*(\\d+(?:\\.\\d+)?)\\s*分"_s);
const QRegularExpression Minutes(u"(?:考试时间|考试用时|答题时间|时量|时间)\\s*[:为]?\\s*(\\d+)\\s*分钟"_s);
const QRegularExpression FullMarks(u"(?:满分|总分)\\s*[:为]?\\s*(\\d+(?:\\.\\d+)?)\\s*分"_s);
const QRegularExpression PageMark(u"^(?:第\\s*\\d+\\s*页.*|-\\s*\\d+\\s*-)$"_s);
// A question's number and its mark: "1." "1、" "1:" (after NFKC "１．" is "1.").
const QRegularExpression NumberMark(u"(\\d{1,3})\\s*[.、:]\\s*"_s);
// "1-5 BCDAB", "1~5" ("～" after NFKC), "1—5"; judgements too: "6-10 √×√√×", "6-10 TFTTF".
const QRegularExpression Range(
    u"(\\d{1,3})\\s*[-~—–―]\\s*(\\d{1,3})\\s*[.、:]?\\s*([A-GT√×](?:\\s*[A-GT√×])*)(?![A-Za-z])"_s);
// Where an entry may start inside a line: a number not inside another number or a fraction.
const QRegularExpression EntryStart(u"(?<![\\d./])(\\d{1,3})\\s*(?:[.、:]|[-~—–―]\\s*\\d)"_s);
const QRegularExpression ChoiceLetters(u"^[A-G]+$"_s);
const QRegularExpression Explanation(u"^(?:【|解析|分析|点评|详解|故选)"_s);

std::optional<double> numberIn(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch found = pattern.match(text);
    return found.hasMatch() ? std::optional(found.captured(1).toDouble()) : std::nullopt;
}

// The points a heading's text gives.
Points pointsOf(const QString &text)
{
    Points points;
    points.each = numberIn(EachPoints, text);
    if (!points.each)
        points.each = numberIn(AllRight, text);
    if (const QRegularExpressionMatch counted = CountAndTotal.match(text); !points.each && counted.hasMatch()) {
        if (const double count = counted.captured(1).toDouble(); count > 0)
            points.each = counted.captured(2).toDouble() / count;
    }
    points.part = numberIn(PartRight, text);
    return points;
}

bool givesPoints(const QString &text)
{
    const Points points = pointsOf(text);
    return points.each || points.part;
}

void merge(Points &into, const Points &more)
{
    if (!into.each)
        into.each = more.each;
    if (!into.part)
        into.part = more.part;
}

// What a paper's or a sheet's header says of its time and marks, kept from the first line that
// says it.
void readHeader(const QString &text, std::optional<int> &minutes, std::optional<double> &fullMarks)
{
    if (!minutes)
        minutes = numberIn(Minutes, text);
    if (!fullMarks)
        fullMarks = numberIn(FullMarks, text);
}

QString withoutTrailingMarks(QString text)
{
    text = text.trimmed();
    while (!text.isEmpty() && QStringLiteral(",;。.").contains(text.back()))
        text.chop(1);
    return text.trimmed();
}

// The letters of a choice, sorted and each once, or none when the text is no choice.
std::optional<QString> lettersOf(QString text)
{
    text.remove(QRegularExpression(u"[\\s、,]"_s));
    if (!ChoiceLetters.match(text).hasMatch() || text == u"F"_s)
        return std::nullopt;
    QString letters;
    for (const QChar c : text) {
        if (!letters.contains(c))
            letters += c;
    }
    std::sort(letters.begin(), letters.end());
    return letters;
}

bool isShortValue(const QString &text)
{
    static const QRegularExpression Prose(u"[。;:]|^解"_s);
    return text.size() <= 12 && !Prose.match(text).hasMatch();
}

// An entry being read: its answer as written, and the lines that went on after it.
struct Written {
    QString answer;
    QStringList more;
    size_t section = 0;
};

KeyEntry entryOf(int number, const Written &written)
{
    KeyEntry entry;
    entry.number = number;
    const QString answer = withoutTrailingMarks(written.answer);
    if (const std::optional<QString> letters = lettersOf(answer)) {
        entry.kind = letters->size() == 1 ? Kind::Choice : Kind::Multi;
        entry.key = *letters;
    } else if (const std::optional<QString> judged = judgementOf(answer)) {
        entry.kind = Kind::Judge;
        entry.key = *judged;
    } else if (!answer.isEmpty() && written.more.isEmpty() && isShortValue(answer)) {
        entry.kind = Kind::Fill;
        entry.key = answer;
    } else {
        entry.kind = Kind::Open;
        entry.reference = (QStringList {answer} + written.more).join(u'\n').trimmed();
    }
    return entry;
}

// The answer an entry's text gives: what follows "【答案】" when it is there, up to the next "【".
QString answerPart(const QString &text)
{
    QString answer = text;
    if (const qsizetype marked = answer.indexOf(u"【答案】"_s); marked >= 0)
        answer = answer.mid(marked + 4);
    if (const qsizetype next = answer.indexOf(u'【'); next >= 0)
        answer = answer.left(next);
    return answer;
}

// A word of a line and where it stands across the page.
struct Token {
    QString text;
    double left = 0, right = 0, height = 0;

    double middle() const { return (left + right) / 2; }
};

std::vector<Token> tokensOf(const Line &line)
{
    std::vector<Token> tokens;
    static const QRegularExpression Word(u"\\S+"_s);
    for (const QRegularExpressionMatch &word : Word.globalMatch(line.text)) {
        const qsizetype first = word.capturedStart(), last = word.capturedEnd() - 1;
        if (size_t(last) >= line.boxes.size())
            break;
        const QRectF &start = line.boxes[size_t(first)], &end = line.boxes[size_t(last)];
        tokens.push_back({word.captured(), start.left(), end.right(), std::max(start.height(), end.height())});
    }
    return tokens;
}

// Recognition may read the digits of one number as two words ("1 1" for "11"): digits closer
// than half their height are one number.
std::vector<Token> withNumbersWhole(std::vector<Token> tokens)
{
    static const QRegularExpression Digits(u"^\\d+$"_s);
    std::vector<Token> joined;
    for (Token &token : tokens) {
        const bool digits = Digits.match(token.text).hasMatch();
        if (digits && !joined.empty() && Digits.match(joined.back().text).hasMatch()
            && token.left - joined.back().right < token.height / 2) {
            joined.back().text += token.text;
            joined.back().right = token.right;
        } else {
            joined.push_back(std::move(token));
        }
    }
    return joined;
}

// A table's row of question numbers ("题号 1 2 3 4 5"): the numbers with their places, none when
// the line is no such row.
std::optional<std::vector<std::pair<int, double>>> numberRow(const Line &line)
{
    const std::vector<Token> tokens = withNumbersWhole(tokensOf(line));
    std::vector<std::pair<int, double>> numbers;
    static const QRegularExpression Whole(u"^\\d{1,3}$"_s);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!Whole.match(tokens[i].text).hasMatch()) {
            if (i == 0)
                continue; // the row's label
            return std::nullopt;
        }
        const int number = tokens[i].text.toInt();
        if (!numbers.empty() && number <= numbers.back().first)
            return std::nullopt;
        numbers.push_back({number, tokens[i].middle()});
    }
    if (numbers.size() < 2)
        return std::nullopt;
    return numbers;
}

// What a table's answer row may hold: letters and judgements only, or short values too.
enum class Cells { Choices, Values };

// The answers of a table's row under a row of numbers, each given to the number whose column it
// stands in (by where it stands, so that an empty cell shifts nothing); none when the line holds
// anything else in those columns.
std::optional<std::map<int, QString>> answerRow(
    const Line &line, const std::vector<std::pair<int, double>> &numbers, Cells cells)
{
    std::vector<double> gaps;
    for (size_t i = 1; i < numbers.size(); ++i)
        gaps.push_back(numbers[i].second - numbers[i - 1].second);
    std::nth_element(gaps.begin(), gaps.begin() + qsizetype(gaps.size() / 2), gaps.end());
    const double halfColumn = gaps[gaps.size() / 2] / 2;
    std::map<int, QString> answers;
    for (const Token &token : tokensOf(line)) {
        const double x = token.middle();
        const auto nearest = std::min_element(numbers.begin(), numbers.end(),
            [x](const auto &a, const auto &b) { return std::abs(a.second - x) < std::abs(b.second - x); });
        if (std::abs(nearest->second - x) > halfColumn)
            continue; // the row's label, left of the first column
        const QString answer = withoutTrailingMarks(token.text);
        const bool choice = lettersOf(answer) || judgementOf(answer);
        if (!choice && !(cells == Cells::Values && isShortValue(answer)))
            return std::nullopt;
        answers[nearest->first] += answer;
    }
    if (answers.empty())
        return std::nullopt;
    return answers;
}

// The key's entries a line holds, in the forms "1．B 2．C", "1-5 BCDAB" and "1．【答案】C"; none
// when the line does not start with one.
std::optional<std::vector<std::pair<int, QString>>> entriesOf(const QString &text)
{
    std::vector<std::pair<int, QString>> entries;
    qsizetype at = 0;
    while (at < text.size()) {
        const QRegularExpressionMatch range =
            Range.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (range.hasMatch()) {
            const int first = range.captured(1).toInt(), last = range.captured(2).toInt();
            const QString letters = range.captured(3).remove(u' ');
            if (last - first + 1 == letters.size()) {
                for (int number = first; number <= last; ++number)
                    entries.push_back({number, letters.mid(number - first, 1)});
                at = range.capturedEnd();
                while (at < text.size() && text[at].isSpace())
                    ++at;
                continue;
            }
        }
        const QRegularExpressionMatch mark =
            NumberMark.match(text, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!mark.hasMatch())
            break;
        const int number = mark.captured(1).toInt();
        // The answer runs to where the next number starts an entry: the number after it, or, on
        // a line that reads across two columns ("1．B 3．A"), a later one after a space.
        qsizetype end = text.size(), later = text.size();
        for (const QRegularExpressionMatch &next : EntryStart.globalMatch(text, mark.capturedEnd())) {
            const int nextNumber = next.captured(1).toInt();
            if (nextNumber == number + 1) {
                end = next.capturedStart();
                break;
            }
            if (nextNumber > number && later == text.size() && text[next.capturedStart() - 1].isSpace())
                later = next.capturedStart();
        }
        end = std::min(end, later);
        entries.push_back({number, text.mid(mark.capturedEnd(), end - mark.capturedEnd())});
        at = end;
    }
    if (entries.empty())
        return std::nullopt;
    return entries; // what follows a range and starts no entry is no answer
}

// Reading a sheet line by line: the sections met so far, and the entries with the section each
// stands in.
class SheetReader {
public:
    void readPage(const std::vector<swf::TextLine> &page)
    {
        std::vector<Line> lines;
        for (const swf::TextLine &line : page)
            lines.push_back(normalized(line));
        for (size_t i = 0; i < lines.size(); ++i)
            i += readLine(lines, i);
    }

    Key key() &&
    {
        for (const auto &[number, written] : m_written) {
            KeyEntry entry = entryOf(number, written);
            entry.points = m_sections[written.section];
            m_key.entries.push_back(std::move(entry));
        }
        return std::move(m_key);
    }

private:
    // Reads a line, and the line after it when it belongs to it; gives how many more it read.
    size_t readLine(const std::vector<Line> &lines, size_t at)
    {
        const QString text = lines[at].text.trimmed();
        if (text.isEmpty() || PageMark.match(text).hasMatch())
            return 0;
        readHeader(text, m_key.minutes, m_key.fullMarks);
        if (const QRegularExpressionMatch section = SectionStart.match(text); section.hasMatch()) {
            m_sections.push_back(pointsOf(text));
            m_last = nullptr;
            // "一、选择题：1-5 BCDAB": the answers after the heading on its line.
            const QRegularExpressionMatch first = EntryStart.match(text, section.capturedEnd());
            if (first.hasMatch())
                addEntries(text.mid(first.capturedStart()));
            return 0;
        }
        if (const auto numbers = numberRow(lines[at])) {
            // The answers stand in the row below, or the one below that when a row of scores or
            // what recognition made of the ruled lines lies between; a row of letters before one
            // of values.
            for (const Cells cells : {Cells::Choices, Cells::Values}) {
                for (size_t below = at + 1; below < lines.size() && below <= at + 2; ++below) {
                    if (numberRow(lines[below]))
                        break;
                    if (const auto answers = answerRow(lines[below], *numbers, cells)) {
                        for (const auto &[number, _] : *numbers)
                            add(number, answers->contains(number) ? answers->at(number) : QString());
                        m_last = nullptr;
                        return below - at;
                    }
                }
            }
        }
        if (addEntries(text))
            return 0;
        if (givesPoints(text)) {
            merge(m_sections.back(), pointsOf(text)); // a heading that goes on over two lines
            return 0;
        }
        if (Explanation.match(text).hasMatch())
            m_last = nullptr;
        else if (m_last)
            m_last->more << text;
        return 0;
    }

    // Adds the entries a line holds; false when it holds none.
    bool addEntries(const QString &text)
    {
        const auto entries = entriesOf(text);
        if (!entries)
            return false;
        for (const auto &[number, written] : *entries)
            add(number, answerPart(written));
        // Prose after the last answer goes on to the next lines, unless an explanation follows.
        m_last = entries->back().second.contains(u'【') ? nullptr : m_justAdded;
        return true;
    }

    void add(int number, const QString &answer)
    {
        // A number met again (an explanation after the list of answers) keeps what came first.
        const auto [entry, added] = m_written.try_emplace(number, Written {answer, {}, m_sections.size() - 1});
        m_justAdded = added ? &entry->second : nullptr;
    }

    Key m_key;
    std::vector<Points> m_sections {Points {}}; // the first holds what stands before any heading
    std::map<int, Written> m_written;
    Written *m_justAdded = nullptr;
    Written *m_last = nullptr; // the entry the next lines of prose go on
};

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Choice:
        return u"choice"_s;
    case Kind::Multi:
        return u"multi"_s;
    case Kind::Judge:
        return u"judge"_s;
    case Kind::Fill:
        return u"fill"_s;
    case Kind::Open:
        break;
    }
    return u"open"_s;
}

std::optional<QString> judgementOf(const QString &text)
{
    static const QStringList yes {u"√"_s, u"✓"_s, u"✔"_s, u"对"_s, u"T"_s, u"正确"_s, u"是"_s};
    static const QStringList no {u"×"_s, u"✗"_s, u"✘"_s, u"错"_s, u"F"_s, u"错误"_s, u"否"_s, u"X"_s};
    const QString written = text.normalized(QString::NormalizationForm_KC).trimmed().toUpper();
    if (yes.contains(written))
        return u"T"_s;
    if (no.contains(written))
        return u"F"_s;
    return std::nullopt;
}

const KeyEntry *Key::find(int number) const
{
    const auto found = std::find_if(
        entries.begin(), entries.end(), [number](const KeyEntry &entry) { return entry.number == number; });
    return found == entries.end() ? nullptr : &*found;
}

Key readKey(const Pages &pages)
{
    SheetReader reader;
    for (const std::vector<swf::TextLine> &page : pages)
        reader.readPage(page);
    return std::move(reader).key();
}

PaperFacts readPaper(const Pages &pages)
{
    PaperFacts facts;
    Points section;
    int lastNumber = 0;
    for (const std::vector<swf::TextLine> &page : pages) {
        for (const swf::TextLine &line : page) {
            const QString text = normalized(line).text.trimmed();
            readHeader(text, facts.minutes, facts.fullMarks);
            if (SectionStart.match(text).hasMatch()) {
                section = pointsOf(text);
                lastNumber = 0;
                continue;
            }
            // A stem: the number after the last one, or the first of a section; "1.5 千克" at a
            // line's start inside question 1 is none.
            const QRegularExpressionMatch stem = NumberMark.match(text);
            const bool isStem = stem.hasMatch() && stem.capturedStart() == 0;
            if (isStem && (lastNumber == 0 || stem.captured(1).toInt() == lastNumber + 1)) {
                lastNumber = stem.captured(1).toInt();
                facts.points[lastNumber] = section;
            } else if (givesPoints(text) && lastNumber == 0) {
                merge(section, pointsOf(text));
            }
        }
    }
    return facts;
}

void addPaperFacts(Key &key, const PaperFacts &paper)
{
    if (!key.minutes)
        key.minutes = paper.minutes;
    if (!key.fullMarks)
        key.fullMarks = paper.fullMarks;
    for (KeyEntry &entry : key.entries) {
        if (const auto found = paper.points.find(entry.number); found != paper.points.end())
            merge(entry.points, found->second);
    }
}

} // namespace exam

#include "client/core/notebook/questions.h"

#include "swf/render.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace notebook {

namespace {

// A stem's number at the start of a line. Arabic numbers need their mark and no digit after it,
// so that "1.5 千克" stays a number inside a question.
const QRegularExpression SectionStem(QStringLiteral("^\\s*([一二三四五六七八九十]{1,3})\\s*[、．.]"));
const QRegularExpression QuestionStem(
    QStringLiteral("^\\s*(?:第\\s*(\\d{1,3})\\s*题|(\\d{1,3})\\s*(?:[、．]|\\.(?!\\d)))"));
const QRegularExpression PartStem(QStringLiteral("^\\s*(?:[（(]\\s*(\\d{1,2})\\s*[)）]|([①-⑳]))"));
// The heading of the notes before a paper's questions: "注意事项", "考生须知", "说明：", "提示:".
const QRegularExpression NotesHeading(
    QStringLiteral("^\\s*(?:注意事项|考生须知|答题须知|温馨提示|说明|提示|注意)\\s*[:：]?"));
// What a question carries and notes do not: options "A．", a blank "____" or "（　）", its points "（5分）".
const QRegularExpression QuestionContent(
    QStringLiteral("(?:^|\\s)[A-D]\\s*[．.、]|_{2,}|[（(]\\s*[)）]|[（(]\\s*\\d+\\s*分\\s*[)）]"));
// Page furniture that belongs to no question: "第 2 页", "共 4 页", a bare page number.
const QRegularExpression PageMark(QStringLiteral("^\\s*(?:第\\s*\\d+\\s*页.*|共\\s*\\d+\\s*页|-?\\s*\\d+\\s*-?)\\s*$"));

struct Line {
    QRectF box;
    QString text;
    std::optional<QuestionLevel> level;
    QString number;
};

int chineseNumeral(const QString &text)
{
    static const QString Digits = QStringLiteral("一二三四五六七八九");
    int value = 0;
    int current = 0;
    for (const QChar c : text) {
        if (c == u'十') {
            value += (current == 0 ? 1 : current) * 10;
            current = 0;
        } else {
            current = int(Digits.indexOf(c)) + 1;
        }
    }
    return value + current;
}

int numberValue(QuestionLevel level, const QString &number)
{
    if (level == QuestionLevel::Section)
        return chineseNumeral(number);
    const QChar first = number.at(0);
    if (first >= u'①' && first <= u'⑳')
        return first.unicode() - u'①' + 1;
    return number.toInt();
}

QRectF lineBox(const swf::TextLine &line)
{
    QRectF box;
    for (std::size_t i = 0; i < line.boxes.size(); ++i) {
        if (!line.text.at(qsizetype(i)).isSpace())
            box = box.isNull() ? line.boxes[i] : box.united(line.boxes[i]);
    }
    return box;
}

// What only a question carries: options, a blank to fill, its points.
bool carriesContent(const QString &text)
{
    return QuestionContent.match(text).hasMatch();
}

// Question numbers that count up from one: the paper's questions, or the notes before them, or a
// list inside a question.
struct NumberRun {
    std::vector<std::size_t> stems; // lines
    int last = 0;
    int section = 0; // the sections above it on the page
    bool underNotesHeading = false; // the first run under a notes heading before any stem of the page
    std::size_t withContent = 0; // stems whose lines carry a question's content
    // Notes carry no options, blanks or points: a heading may stand above questions straight away.
    bool notes() const { return underNotesHeading && withContent == 0; }
};

// Runs of question numbers; a number that neither carries one on nor starts at one is no stem.
std::vector<NumberRun> numberRuns(std::vector<Line> &lines)
{
    std::vector<NumberRun> runs;
    int section = 0;
    bool underNotes = false, stemSeen = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        if (!line.level) {
            underNotes = underNotes || (!stemSeen && NotesHeading.match(line.text).hasMatch());
            continue;
        }
        stemSeen = true;
        if (*line.level == QuestionLevel::Section) {
            ++section;
            underNotes = false;
            continue;
        }
        if (*line.level != QuestionLevel::Question)
            continue;
        const int value = numberValue(*line.level, line.number);
        // A number that carries on a run of this section exactly goes with it, so that a list
        // inside a question leaves the questions' numbers to them.
        auto run = std::find_if(runs.rbegin(), runs.rend(),
            [&](const NumberRun &r) { return r.section == section && r.last + 1 == value; });
        if (run == runs.rend() && !runs.empty() && runs.back().section == section && value > runs.back().last)
            run = runs.rbegin();
        if (run != runs.rend()) {
            run->stems.push_back(i);
            run->last = value;
        } else if (value == 1 || runs.empty() || runs.back().section != section) {
            // A page may open in the middle of the paper's questions.
            runs.push_back({{i}, value, section, underNotes});
            underNotes = false;
        } else {
            line.level.reset();
        }
    }
    return runs;
}

// Counts the stems of each run whose lines (up to the next stem) carry a question's content.
void weighContent(std::vector<NumberRun> &runs, const std::vector<Line> &lines)
{
    for (NumberRun &run : runs) {
        for (const std::size_t stem : run.stems) {
            bool content = false;
            for (std::size_t i = stem; i < lines.size() && (i == stem || !lines[i].level) && !content; ++i)
                content = carriesContent(lines[i].text);
            run.withContent += content ? 1 : 0;
        }
    }
}

// Notes before the first section or question are no questions, and where numbers start again at
// one without a section between, the run that carries the questions' content (options, blanks,
// points) is the paper's; the other runs' numbers are text of the lines around them.
void keepThePapersQuestions(std::vector<Line> &lines)
{
    std::vector<NumberRun> runs = numberRuns(lines);
    weighContent(runs, lines);
    auto drop = [&](const NumberRun &run) {
        for (const std::size_t stem : run.stems)
            lines[stem].level.reset();
    };
    for (auto first = runs.begin(); first != runs.end();) {
        const auto end =
            std::find_if(first, runs.end(), [&](const NumberRun &r) { return r.section != first->section; });
        const auto kept = std::max_element(first, end, [](const NumberRun &a, const NumberRun &b) {
            return std::tuple(!a.notes(), a.withContent, a.stems.size())
                <= std::tuple(!b.notes(), b.withContent, b.stems.size());
        });
        for (auto run = first; run != end; ++run) {
            if (run != kept || run->notes())
                drop(*run);
        }
        // Before the first section, numbers that carry nothing while the section's start again
        // with content are the paper's notes.
        if (kept != end && kept->section == 0 && kept->withContent == 0 && end != runs.end() && end->section == 1
            && end->withContent > 0)
            drop(*kept);
        first = end;
    }
}

std::vector<Line> readLines(const std::vector<swf::TextLine> &textLines)
{
    std::vector<Line> lines;
    for (const swf::TextLine &textLine : textLines) {
        Line line {lineBox(textLine), textLine.text, std::nullopt, {}};
        if (line.box.isNull() || PageMark.match(line.text).hasMatch())
            continue;
        if (const auto m = SectionStem.match(line.text); m.hasMatch()) {
            line.level = QuestionLevel::Section;
            line.number = m.captured(1);
        } else if (const auto q = QuestionStem.match(line.text); q.hasMatch()) {
            line.level = QuestionLevel::Question;
            line.number = q.captured(1).isEmpty() ? q.captured(2) : q.captured(1);
        } else if (const auto p = PartStem.match(line.text); p.hasMatch()) {
            line.level = QuestionLevel::Part;
            line.number = p.captured(1).isEmpty() ? p.captured(2) : p.captured(1);
        }
        lines.push_back(std::move(line));
    }
    keepThePapersQuestions(lines);
    // Numbers go up within their level until a number above it starts again: a "2." after "5."
    // of the same run is a number in the text, such as a list inside a question.
    std::optional<int> last[3];
    for (Line &line : lines) {
        if (!line.level)
            continue;
        const int level = int(*line.level);
        const int value = numberValue(*line.level, line.number);
        if (last[level] && value <= *last[level]) {
            line.level.reset();
            continue;
        }
        last[level] = value;
        for (int below = level + 1; below < 3; ++below)
            last[below].reset();
    }
    return lines;
}

// The height most of the page's lines are set in.
double bodyHeight(const std::vector<Line> &lines)
{
    std::vector<double> heights;
    for (const Line &line : lines)
        heights.push_back(line.box.height());
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// Set larger or smaller than the text: a heading, a running head, a caption.
bool otherSize(const Line &line, double body)
{
    return std::abs(line.box.height() - body) > body / 4;
}

// The reading goes up the page: it has moved on to the next column.
bool startsNewColumn(const Line &previous, const Line &next)
{
    return next.box.top() < previous.box.top() - previous.box.height() / 2;
}

struct Segment {
    QRectF box;
    double reachBottom = std::numeric_limits<double>::infinity(); // where the next text below it starts
};

// The boxes of lines [first, end), one for each column they read through.
std::vector<Segment> segmentsOf(const std::vector<Line> &lines, std::size_t first, std::size_t end)
{
    std::vector<Segment> segments;
    for (std::size_t i = first; i < end; ++i) {
        if (segments.empty() || startsNewColumn(lines[i - 1], lines[i]))
            segments.push_back({lines[i].box});
        else
            segments.back().box = segments.back().box.united(lines[i].box);
    }
    if (end < lines.size() && !startsNewColumn(lines[end - 1], lines[end]))
        segments.back().reachBottom = lines[end].box.top();
    return segments;
}

bool overlapsAcross(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() && b.left() < a.right();
}

// Figures standing beside a segment, below its top and above the next text, join it.
void addFigures(std::vector<Segment> &segments, const std::vector<QRectF> &figures)
{
    for (Segment &segment : segments) {
        for (const QRectF &figure : figures) {
            const double middle = figure.center().y();
            if (middle >= segment.box.top() && middle < segment.reachBottom && overlapsAcross(figure, segment.box))
                segment.box = segment.box.united(figure);
        }
    }
}

QString joined(const std::vector<Line> &lines, std::size_t first, std::size_t end)
{
    QStringList texts;
    for (std::size_t i = first; i < end; ++i)
        texts << lines[i].text;
    return texts.join('\n');
}

} // namespace

QRectF Question::bounds() const
{
    QRectF all;
    for (const QRectF &box : boxes)
        all = all.isNull() ? box : all.united(box);
    return all;
}

std::vector<Question> findQuestions(const std::vector<swf::TextLine> &textLines, const std::vector<QRectF> &figures)
{
    const std::vector<Line> lines = readLines(textLines);
    const double body = bodyHeight(lines);
    std::vector<Question> questions;
    for (std::size_t start = 0; start < lines.size(); ++start) {
        if (!lines[start].level)
            continue;
        const QuestionLevel level = *lines[start].level;
        std::size_t end = start + 1;
        // A heading or a running head set in another size than the text ends a question too.
        while (end < lines.size() && !(lines[end].level && int(*lines[end].level) <= int(level))
            && (lines[end].level || !otherSize(lines[end], body)))
            ++end;
        std::vector<Segment> segments = segmentsOf(lines, start, end);
        addFigures(segments, figures);
        Question question;
        question.number = lines[start].number;
        question.level = level;
        for (const Segment &segment : segments)
            question.boxes.push_back(segment.box);
        question.text = joined(lines, start, end);
        // Only the page's furniture in another size, a running foot, may stand below it.
        question.reachesPageEnd = std::all_of(lines.begin() + std::ptrdiff_t(end), lines.end(),
            [&](const Line &line) { return !line.level && otherSize(line, body); });
        questions.push_back(std::move(question));
    }
    return questions;
}

std::optional<QRectF> carriedOver(const std::vector<swf::TextLine> &textLines, const std::vector<QRectF> &figures)
{
    const std::vector<Line> lines = readLines(textLines);
    std::size_t end = 0;
    while (end < lines.size() && !lines[end].level)
        ++end;
    // A running head at the top (the paper's name again) is set larger or smaller than the text:
    // it carries nothing on.
    const double body = bodyHeight(lines);
    std::size_t start = 0;
    while (start < end && otherSize(lines[start], body))
        ++start;
    if (start == end)
        return std::nullopt;
    std::vector<Segment> segments = segmentsOf(lines, start, end);
    addFigures(segments, figures);
    // Only the first column's top carries on; a page of loose text before its first stem does not.
    return segments.front().box;
}

std::vector<QRectF> figuresOf(const swf::Movie &movie, int frame)
{
    const swf::Rect &stage = movie.header().stage;
    const double half = double(stage.width()) * stage.height() / 2;
    std::vector<QRectF> figures = swf::frameLayout(movie, frame).pictures;
    for (const auto &[depth, item] : swf::displayListAt(movie.timeline(), frame)) {
        const auto *shape = std::get_if<swf::ShapeDefinition>(movie.character(item.characterId));
        if (!shape || !item.visible || item.clipDepth)
            continue;
        const swf::Rect &b = shape->bounds;
        const QRectF box = item.matrix.mapRect(QRectF(b.xMin, b.yMin, b.width(), b.height()));
        if (box.width() * box.height() < half)
            figures.push_back(box);
    }
    return figures;
}

std::optional<FoundAnswer> answerFor(const QString &number, const std::vector<std::vector<swf::TextLine>> &pages)
{
    for (std::size_t page = 0; page < pages.size(); ++page) {
        for (Question &question : findQuestions(pages[page])) {
            if (question.level == QuestionLevel::Question && question.number == number)
                return FoundAnswer {int(page), std::move(question)};
        }
    }
    return std::nullopt;
}

const Question *questionAt(const std::vector<Question> &questions, QPointF point)
{
    const Question *found = nullptr;
    for (const Question &question : questions) {
        const bool under = std::any_of(
            question.boxes.begin(), question.boxes.end(), [&](const QRectF &box) { return box.contains(point); });
        if (under && (!found || int(question.level) > int(found->level)))
            found = &question;
    }
    return found;
}

const Question *questionIn(const std::vector<Question> &questions, const QRectF &box)
{
    const Question *holding = nullptr;
    int stems = 0;
    for (const Question &question : questions) {
        if (question.level == QuestionLevel::Question && box.contains(question.boxes.front().topLeft())) {
            holding = &question;
            ++stems;
        }
    }
    if (stems == 1)
        return holding;
    for (const Question &question : questions) {
        if (question.level == QuestionLevel::Question
            && std::any_of(question.boxes.begin(), question.boxes.end(),
                [&](const QRectF &part) { return part.contains(box.center()); }))
            return &question;
    }
    return nullptr;
}

QString textInside(const std::vector<swf::TextLine> &lines, const QRectF &box)
{
    QStringList texts;
    for (const swf::TextLine &line : lines) {
        QString text;
        for (std::size_t i = 0; i < line.boxes.size() && qsizetype(i) < line.text.size(); ++i) {
            if (box.contains(line.boxes[i].center()))
                text += line.text.at(qsizetype(i));
        }
        text = text.trimmed();
        if (!text.isEmpty())
            texts << text;
    }
    return texts.join('\n');
}

} // namespace notebook

// Questions found in a page's text: a numbered stem ("1." "1．" "1、" "第1题", "（1）" "①",
// "一、") with its options and figures, up to the next number of the same level or above. A
// question keeps to its column: where the reading goes on at the top of the next column it takes
// a second box there. The last question of a page may go on at the top of the next page.
#pragma once

#include "swf/movie.h"
#include "swf/pagetext.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace notebook {

enum class QuestionLevel {
    Section = 0, // 一、选择题
    Question = 1, // 1．
    Part = 2, // （1）
};

struct Question {
    QString number; // as printed, without its mark: "3", "1", "二"
    QuestionLevel level = QuestionLevel::Question;
    std::vector<QRectF> boxes; // stage twips, one for each column it reads through, in reading order
    QString text; // its lines, joined by line breaks
    // Nothing but a running foot stands below its last line: it may go on at the next page.
    bool reachesPageEnd = false;

    QRectF bounds() const; // all its boxes together
};

// The numbered stems of the lines (in reading order, as swf::intoLines gives them) and what
// follows each. Numbered notes before the paper's questions are none, nor numbers that start
// again at one and carry less of a question's content (options, blanks, points) than another run. A figure (stage
// twips: pictures, drawings) joins the question beside which it stands in its column.
std::vector<Question> findQuestions(const std::vector<swf::TextLine> &lines, const std::vector<QRectF> &figures = {});

// The lines at the top of a page that carry on the last question of the page before, up to the
// first stem of this page, a running head set in another size left out: their box, none when the
// page starts with a stem.
std::optional<QRectF> carriedOver(const std::vector<swf::TextLine> &lines, const std::vector<QRectF> &figures = {});

// What a frame shows besides its text that may belong to a question: its pictures and its drawings
// (shapes placed on the stage), in stage twips. Whatever covers half the stage or more, such as the
// page's own paper, is left out.
std::vector<QRectF> figuresOf(const swf::Movie &movie, int frame);

// The answer numbered like a question in an answer sheet's pages (each page's lines in reading
// order): the first question of that number at the question level, and its page (0-based).
struct FoundAnswer {
    int page = 0;
    Question answer;
};
std::optional<FoundAnswer> answerFor(const QString &number, const std::vector<std::vector<swf::TextLine>> &pages);

// The question at the question level that a box taken from the page holds: the one whose stem
// lies inside it, or, when none or several do, the one under the box's middle; null when none is.
// A part taken alone gives the question it belongs to, whose number its answer carries.
const Question *questionIn(const std::vector<Question> &questions, const QRectF &box);

// The innermost question with a box under the point; null when none is.
const Question *questionAt(const std::vector<Question> &questions, QPointF point);

// The characters whose middle lies in the box, in reading order, a line break between lines.
QString textInside(const std::vector<swf::TextLine> &lines, const QRectF &box);

} // namespace notebook

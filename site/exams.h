// The exam papers of the demo site as a student sits them: sections of questions that fit the
// paper's subject, each with its points and its key, and the answer sheets that give the keys in
// the forms real sheets use. Deterministic: the same paper gives the same questions.
#pragma once

#include "site/catalog.h"
#include "site/movies.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace site {

enum class QuestionKind {
    Choice, // one of four options
    Multi, // one or more of four options
    Judge, // true or false
    Fill, // a value in the blank "______"
    Open, // answered in words
};

struct ExamQuestion {
    int number = 0; // as printed, from 1 through the paper
    QuestionKind kind = QuestionKind::Choice;
    QString stem; // as printed, with its number: "3．…"; a judge question ends with "（　　）"
    QStringList options; // choice and multi: the four option texts, without their letters
    // The key: "C"; "AC" (letters in order); "√" or "×"; the value ("-2", "3/4"); the model answer.
    QString key;
    QString reason; // why, in a sentence, as a sheet's 【解析】 gives it; empty for open questions
    double points = 0;
    double partialPoints = 0; // multi: the points for some right options and none wrong
};

struct ExamSection {
    QString heading; // "一、选择题（本大题共8小题，每小题5分，共40分）"
    std::vector<ExamQuestion> questions;
};

struct ExamPaper {
    QString header; // "考试时间：120分钟　满分150分" or "时量：90分钟　满分：120分"
    QStringList notes; // "注意事项：" and numbered notes before the questions; empty for most papers
    std::vector<ExamSection> sections;
    double fullMarks = 0; // the sum of every question's points, as the header says
};

// A paper's questions by section: its subject's questions, the same for the same paper.
ExamPaper examOf(const Paper &paper, Profile profile);

// A question as a page prints it, one paragraph: its stem, then its options four, two or one to a
// row ("A．…  B．…"), as many as a row of lineUnits holds (a Chinese character counting one).
QString printedQuestion(const ExamQuestion &question, qreal lineUnits);

// A paper's true key, every question in order with its number, kind, key and points: what its
// answer sheet means, for tests that mark a sitting against what was generated.
std::vector<ExamQuestion> answerKeyOf(const Paper &paper, Profile profile);

// The forms an answer sheet takes; each paper with a sheet uses one, by its sequence.
enum class SheetForm {
    Explained, // "1. 【答案】C【解析】…", one question a line
    Listed, // "1．B　2．C　3．A …", several a line, open answers below in prose
    Ranges, // "1-5 BCDAB", the rest as Listed
    Table, // a ruled table: a row of numbers over a row of answers, the rest as Listed
    ListedPictures, // Listed, every line drawn as a picture of its words
    TablePictures, // Table, its cells drawn as pictures
};

SheetForm sheetFormOf(const Paper &paper);

// The answer sheet's pages: its heading, then the keys in the paper's form, on as many pages as
// they need. Judge keys read "√"/"×", or "对"/"错" on some sheets.
std::vector<MoviePage> answerSheetOf(const Paper &paper, Profile profile);

} // namespace site

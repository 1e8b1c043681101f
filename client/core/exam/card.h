// The answer card (答题卡) of a mock exam: one entry for each question the notebook's question
// finder finds in the paper, with where it stands (to show it) and what kind of answer it takes.
// The kind is guessed from the question and its section ("多选题", "判断题", options "A．"…,
// blanks "____") and, once the key is known, taken from the key.
#pragma once

#include "client/core/exam/key.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace exam {

struct CardQuestion {
    int number = 0;
    Kind kind = Kind::Open;
    int options = 4; // the letters a choice offers, A onwards
    int page = 0; // 0-based frame of its stem
    std::vector<QRectF> boxes; // stage twips, one for each column it reads through
    QString section; // the heading of its section, "一、选择题（…）", or empty
};

// The questions of the paper's pages, numbered, once each, in reading order.
std::vector<CardQuestion> cardQuestions(const Pages &pages);

// The kinds the key gives, where it gives one.
void takeKindsFromKey(std::vector<CardQuestion> &card, const Key &key);

// The subject a paper's name names ("2010年高考语文全国卷真题": "语文"), or "其他".
QString subjectOf(const QString &paperName);

} // namespace exam

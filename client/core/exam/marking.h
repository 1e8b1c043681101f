// Marking a mock exam's answers against its key: each question right, wrong, partly right (some of
// a multiple choice's letters, when its heading gives part marks) or left to the person (an open
// question, or one the key gives no answer for), with the points it earns.
#pragma once

#include "client/core/exam/key.h"

#include <QString>

#include <map>
#include <vector>

namespace exam {

enum class Result { Right, Wrong, Part, Open };

// "right", "wrong", "part", "open"; resultNamed gives it back, none for any other text.
QString resultName(Result result);
std::optional<Result> resultNamed(const QString &name);

struct MarkedQuestion {
    int number = 0;
    Result result = Result::Open;
    double points = 0; // earned
    double possible = 0; // what the question is worth; 0 for one left to the person
};

struct Marking {
    std::vector<MarkedQuestion> questions; // the key's, in its order
    double score = 0;
    double possible = 0; // the points of the questions the key can mark
};

// An answer as it is compared: full-width forms, spaces and case aside; a choice's letters
// sorted, each once; a judgement as "T" or "F" (√, 对, 正确 and T are all "T").
QString normalizedAnswer(Kind kind, const QString &answer);

// Marks the answers (by question number; a missing one is wrong) against the key.
Marking mark(const Key &key, const std::map<int, QString> &answers);

} // namespace exam

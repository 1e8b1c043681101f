// The questions an attempt got wrong or partly right, as the notebook keeps them: each with its
// piece of the paper as the answer card found it, and its answer's piece of the answer sheet when
// the sheet holds an answer numbered like it, as capture keeps them.
#pragma once

#include "client/core/exam/card.h"
#include "client/core/notebook/item.h"

#include <cstdint>
#include <vector>

namespace exam {

struct ExamFiles {
    QString paperFile; // the paper's movie
    Pages paperPages;
    QString sheetFile; // the answer sheet's movie; empty when there is none
    Pages sheetPages;
};

struct WrongQuestion {
    int number = 0;
    QString reason; // kept as a tag, "不会做" unless the person picked another
};

// One item for each question the card holds; the others are left out.
std::vector<notebook::NewItem> notebookItems(const std::vector<CardQuestion> &card,
    const std::vector<WrongQuestion> &wrong, const ExamFiles &files, const QString &paperTitle, const QString &category,
    std::int64_t addedAt);

} // namespace exam

/*
 * Turns an attempt's wrong questions into notebook items. Each question is matched to its card
 * question by number and cut from the paper's pages by the card's boxes; its answer is looked up
 * on the answer sheet by the same number. Questions absent from the card, or without boxes, are
 * skipped.
 */
#include "client/core/exam/wrongquestions.h"

#include "client/core/notebook/questions.h"

#include <algorithm>

namespace exam {

namespace {

std::vector<notebook::NewPiece> piecesOf(
    const QString &file, const Pages &pages, int page, const std::vector<QRectF> &boxes)
{
    std::vector<notebook::NewPiece> pieces;
    for (const QRectF &box : boxes) {
        // A page index past the pages that were read still gives a piece, just with empty text.
        const QString text = page < int(pages.size()) ? notebook::textInside(pages[size_t(page)], box) : QString();
        // Each box becomes the smallest integer rectangle covering it.
        pieces.push_back({file, page, box.toAlignedRect(), text});
    }
    return pieces;
}

std::vector<notebook::NewPiece> answerPieces(int number, const ExamFiles &files)
{
    // With no answer sheet the item gets no answer pieces.
    if (files.sheetFile.isEmpty())
        return {};
    // The answer is looked up by the number as text, for example "12".
    const std::optional<notebook::FoundAnswer> found = notebook::answerFor(QString::number(number), files.sheetPages);
    if (!found)
        return {};
    return piecesOf(files.sheetFile, files.sheetPages, found->page, found->answer.boxes);
}

} // namespace

std::vector<notebook::NewItem> notebookItems(const std::vector<CardQuestion> &card,
    const std::vector<WrongQuestion> &wrong, const ExamFiles &files, const QString &paperTitle, const QString &category,
    std::int64_t addedAt)
{
    std::vector<notebook::NewItem> items;
    for (const WrongQuestion &question : wrong) {
        auto it = std::find_if(
            card.begin(), card.end(), [&](const CardQuestion &entry) { return entry.number == question.number; });
        if (it == card.end() || it->boxes.empty())
            continue;
        notebook::NewItem item;
        item.question = piecesOf(files.paperFile, files.paperPages, it->page, it->boxes);
        item.answer = answerPieces(question.number, files);
        item.paper = paperTitle;
        item.category = category;
        // The reason becomes the item's only tag.
        item.tags = {question.reason};
        item.added = addedAt;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace exam

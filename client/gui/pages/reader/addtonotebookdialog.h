// "加入错题本": a question taken out of the paper shown, drawn as it stands on the page, with its
// text to check, the piece that carries it on at the top of the next page, the answer numbered
// like it in the paper's answer sheet, the subject the paper's category gives, reasons for getting
// it wrong, tags of the person's own and a note.
#pragma once

#include "client/core/notebook/notebook.h"
#include "client/core/notebook/questions.h"
#include "client/core/reader/answersheet.h"
#include "swf/movie.h"

#include <QDialog>
#include <QImage>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace swf {
class Document;
class PlayerWidget;
} // namespace swf

namespace gui {

// The answer sheet shown to pick an answer's box on: the answer under the pointer is offered, a
// click takes it, a drag takes a box of the person's own.
class PickAnswerDialog : public QDialog {
    Q_OBJECT
public:
    PickAnswerDialog(std::shared_ptr<const reader::AnswerSheet> sheet, int page, QWidget *parent = nullptr);

    swf::PlayerWidget *player() const { return m_player; }

signals:
    // A box picked on a frame of the answer sheet (0-based), in stage twips.
    void picked(int frame, const QRectF &box);

private:
    std::optional<QRectF> answerUnder(int frame, QPointF at) const;

    std::shared_ptr<const reader::AnswerSheet> m_sheet;
    swf::Document *m_document;
    swf::PlayerWidget *m_player;
};

class AddToNotebookDialog : public QDialog {
    Q_OBJECT
public:
    // A box of a page drawn for the dialog: a quarter larger than the page at its own size, or
    // smaller where that would be wider than the dialog.
    static QImage drawn(const swf::Movie &movie, int frame, const QRectF &box);
    // A box with a margin for the ink that goes past the characters' boxes.
    static QRectF withInkMargin(const QRectF &box);
    // The box offered for the question under the point, with its margin: the box of the column the
    // point is in when the question reads through two; none when no question is there.
    static std::optional<QRectF> offeredBox(const std::vector<notebook::Question> &questions, QPointF at);

    // answerNumber: the number of the question taken, whose answer is looked for; empty when the
    // box holds no one question. Until answerSheetRead or noAnswerSheet, the answer is being looked for.
    AddToNotebookDialog(
        const QImage &question, notebook::NewItem item, const QString &answerNumber, QWidget *parent = nullptr);

    // The top of the next page, where the question goes on: offered as its second piece.
    void offerNextPage(const QImage &picture, notebook::NewPiece piece);
    // The paper's answer sheet has been read: the answer numbered like the question is offered.
    void answerSheetRead(std::shared_ptr<const reader::AnswerSheet> sheet);
    // The paper has no answer sheet, or it could not be had.
    void noAnswerSheet();

    // The item with the text as checked, the pieces and the answer kept, the subject, the reasons
    // ticked, the tags typed and the note.
    notebook::NewItem item() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findAnswer();
    void pickAnswer();
    void showAnswer(std::vector<notebook::NewPiece> pieces, const QString &where);
    void showNoAnswer(const QString &why);

    notebook::NewItem m_item;
    std::vector<notebook::NewPiece> m_nextPage;
    std::vector<notebook::NewPiece> m_answer;
    std::shared_ptr<const reader::AnswerSheet> m_sheet;
    QPlainTextEdit *m_text;
    QWidget *m_nextPageRow;
    QCheckBox *m_withNextPage;
    QLabel *m_nextPagePicture;
    QCheckBox *m_withAnswer;
    QLabel *m_answerState;
    QLineEdit *m_answerNumber;
    QPushButton *m_pickAnswer;
    int m_answerPage = 0; // the answer sheet's page the answer offered stands on
    QLabel *m_answerPicture;
    QWidget *m_answerPictureArea = nullptr;
    QPlainTextEdit *m_answerText;
    QLineEdit *m_subject;
    std::vector<QCheckBox *> m_reasons;
    QLineEdit *m_tags;
    QLineEdit *m_note;
};

} // namespace gui

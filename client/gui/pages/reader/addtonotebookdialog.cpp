/*
 * Two dialogs for putting a question into the notebook. AddToNotebookDialog shows the question's
 * picture and lets the person edit its text, take the next page's continuation, and attach an
 * answer, found by number on the answer sheet or boxed by hand. It also takes a subject, reason
 * tags, the person's own tags and a note; item() then gathers all of these into a NewItem. The
 * answer sheet arrives later through answerSheetRead or noAnswerSheet, and until then the answer
 * controls stay disabled. PickAnswerDialog shows the sheet in a player, where a click offers the
 * question box under it and a drag picks any box. Boxes are in twips and are widened by an ink
 * margin.
 */
#include "client/gui/pages/reader/addtonotebookdialog.h"

#include "client/core/notebook/questions.h"
#include "client/gui/widgets/notebookreasons.h"
#include "swf/document/document.h"
#include "swf/render.h"
#include "swf/widget/swfplayerwidget.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

// That is 0.0625 pixels a twip at most.
constexpr double PixelsPerTwip = 1.25 / 20.0;
// drawn scales by the smaller of the two limits. A box 12000 twips wide gets 560/12000 (about
// 0.0467), so it is drawn 560 pixels wide. A box 8000 twips wide keeps 0.0625 and comes out 500
// pixels wide.
constexpr double MaxWidth = 560;
constexpr double InkMarginTwips = 100; // 5 pixels of the page at its own size

// A fixed-height scroll area that centres its picture. The area does not resize the label, so
// showPicture sizes it.
QScrollArea *pictureArea(QLabel *picture, int maxHeight, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidget(picture);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setMinimumHeight(maxHeight);
    scroll->setMaximumHeight(maxHeight);
    return scroll;
}

void showPicture(QLabel *label, const QImage &picture)
{
    label->setPixmap(QPixmap::fromImage(picture));
    // Needed because the scroll area leaves its widget at whatever size it was given.
    label->resize(picture.size());
}

// Pictures one below the other, on the page's white.
QImage stacked(const std::vector<QImage> &pictures)
{
    int width = 0, height = 0;
    for (const QImage &picture : pictures) {
        width = std::max(width, picture.width());
        height += picture.height();
    }
    // At least 1 by 1, so an empty list still gives a valid, opaque white image.
    QImage all(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    all.fill(Qt::white);
    QPainter painter(&all);
    int y = 0;
    for (const QImage &picture : pictures) {
        painter.drawImage(0, y, picture);
        y += picture.height();
    }
    return all;
}

} // namespace

PickAnswerDialog::PickAnswerDialog(std::shared_ptr<const reader::AnswerSheet> sheet, int page, QWidget *parent)
    : QDialog(parent)
    , m_sheet(std::move(sheet))
    , m_document(new swf::Document(m_sheet->path, swf::DocumentOptions(), this))
    , m_player(new swf::PlayerWidget(this))
{
    setObjectName("dlgPickAnswer");
    setWindowTitle(QStringLiteral("在答案页上框选答案"));
    m_player->setObjectName("FlashAnswer");
    m_player->setDocument(m_document);
    // page counts from zero, as frames do, so one is added for goToPage.
    m_document->goToPage(page + 1);
    // For each click the player asks answerUnder which box to offer.
    m_player->startPicking([this](int frame, QPointF at) { return answerUnder(frame, at); });
    connect(m_player, &swf::PlayerWidget::boxPicked, this, [this](int frame, const QRectF &box) {
        emit picked(frame, box);
        // picked is emitted before accept, so its receivers run while the dialog is still open.
        accept();
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("点选答案，或拖出一个框；PgUp/PgDn 翻页"), this));
    layout->addWidget(m_player, 1);
    layout->addWidget(buttons);
    resize(520, 680);
    m_player->setFocus();
}

std::optional<QRectF> PickAnswerDialog::answerUnder(int frame, QPointF at) const
{
    // A frame outside the sheet's pages offers nothing.
    if (frame < 0 || std::size_t(frame) >= m_sheet->pages.size())
        return std::nullopt;
    return AddToNotebookDialog::offeredBox(notebook::findQuestions(m_sheet->pages[std::size_t(frame)]), at);
}

QImage AddToNotebookDialog::drawn(const swf::Movie &movie, int frame, const QRectF &box)
{
    return swf::renderBox(movie, frame, box, std::min(PixelsPerTwip, MaxWidth / box.width()));
}

// Takes the box under the point within the question found there, or else the question's whole
// bounds, widened either way. A box at (1000, 2000) that is 4000 by 600 becomes one at (900, 1900)
// that is 4200 by 800.
std::optional<QRectF> AddToNotebookDialog::offeredBox(const std::vector<notebook::Question> &questions, QPointF at)
{
    const notebook::Question *question = notebook::questionAt(questions, at);
    if (!question)
        return std::nullopt;
    for (const QRectF &box : question->boxes) {
        if (box.contains(at))
            return withInkMargin(box);
    }
    return withInkMargin(question->bounds());
}

QRectF AddToNotebookDialog::withInkMargin(const QRectF &box)
{
    return box.adjusted(-InkMarginTwips, -InkMarginTwips, InkMarginTwips, InkMarginTwips);
}

AddToNotebookDialog::AddToNotebookDialog(
    const QImage &question, notebook::NewItem item, const QString &answerNumber, QWidget *parent)
    : QDialog(parent)
    , m_item(std::move(item))
    , m_text(new QPlainTextEdit(this))
    , m_nextPageRow(new QWidget(this))
    , m_withNextPage(new QCheckBox(QStringLiteral("连同下一页的续题"), m_nextPageRow))
    , m_nextPagePicture(new QLabel)
    , m_withAnswer(new QCheckBox(QStringLiteral("附上答案"), this))
    , m_answerState(new QLabel(QStringLiteral("正在查找答案……"), this))
    , m_answerNumber(new QLineEdit(answerNumber, this))
    , m_pickAnswer(new QPushButton(QStringLiteral("在答案页上框选…"), this))
    , m_answerPicture(new QLabel)
    , m_answerText(new QPlainTextEdit(this))
    , m_subject(new QLineEdit(m_item.category, this))
    , m_tags(new QLineEdit(this))
    , m_note(new QLineEdit(this))
{
    setObjectName("dlgAddToNotebook");
    setWindowTitle(QStringLiteral("加入错题本"));

    auto *picture = new QLabel;
    picture->setObjectName("lblQuestionPicture");
    showPicture(picture, question);

    m_nextPagePicture->setObjectName("lblNextPagePicture");
    m_withNextPage->setObjectName("chkWithNextPage");
    auto *nextPageLayout = new QVBoxLayout(m_nextPageRow);
    nextPageLayout->setContentsMargins(0, 0, 0, 0);
    nextPageLayout->addWidget(m_withNextPage);
    nextPageLayout->addWidget(pictureArea(m_nextPagePicture, 120, m_nextPageRow));
    m_nextPageRow->hide();

    m_text->setObjectName("edtQuestionText");
    // The first piece's text goes in the editor; the editor is empty when the question has no
    // pieces.
    m_text->setPlainText(m_item.question.empty() ? QString() : m_item.question.front().text);
    m_text->setMaximumHeight(80);

    // The answer: kept unless declined; another number finds another answer.
    m_withAnswer->setObjectName("chkWithAnswer");
    // Held disabled until the answer sheet has been read.
    m_withAnswer->setEnabled(false);
    m_answerState->setObjectName("lblAnswerState");
    m_answerNumber->setObjectName("edtAnswerNumber");
    m_answerNumber->setMaximumWidth(60);
    m_answerNumber->setToolTip(QStringLiteral("答案页里另一个题号，回车查找"));
    // Enter there finds the answer, and does not keep the item as Enter elsewhere does.
    m_answerNumber->installEventFilter(this);
    m_pickAnswer->setObjectName("btnPickAnswer");
    m_pickAnswer->setEnabled(false);
    // Not an auto-default, so Enter in the dialog does not press it.
    m_pickAnswer->setAutoDefault(false);
    connect(m_pickAnswer, &QPushButton::clicked, this, &AddToNotebookDialog::pickAnswer);
    m_answerPicture->setObjectName("lblAnswerPicture");
    m_answerPictureArea = pictureArea(m_answerPicture, 120, this);
    m_answerText->setObjectName("edtAnswerText");
    m_answerText->setMaximumHeight(60);
    m_answerPictureArea->hide();
    m_answerText->hide();
    // Unchecking only greys the answer out. m_answer is kept, and item() leaves it out.
    connect(m_withAnswer, &QCheckBox::toggled, this, [this](bool kept) {
        m_answerPictureArea->setEnabled(kept);
        m_answerText->setEnabled(kept);
    });
    auto *answerRow = new QHBoxLayout;
    answerRow->addWidget(m_withAnswer);
    answerRow->addWidget(m_answerState, 1);
    answerRow->addWidget(new QLabel(QStringLiteral("题号"), this));
    answerRow->addWidget(m_answerNumber);
    answerRow->addWidget(m_pickAnswer);
    auto *answerLayout = new QVBoxLayout;
    answerLayout->addLayout(answerRow);
    answerLayout->addWidget(m_answerPictureArea);
    answerLayout->addWidget(m_answerText);

    auto *reasonRow = new QHBoxLayout;
    // One checkbox per reason tag. The checked ones become tags in item().
    for (const QString &reason : gui::notebookReasonTags()) {
        auto *box = new QCheckBox(reason, this);
        m_reasons.push_back(box);
        reasonRow->addWidget(box);
    }
    reasonRow->addStretch(1);
    m_subject->setObjectName("edtSubject");
    m_subject->setPlaceholderText(QStringLiteral("试题的分类，如 高考/数学"));
    m_tags->setObjectName("edtTags");
    m_tags->setPlaceholderText(QStringLiteral("自己的标签，用空格分开"));
    m_note->setObjectName("edtNote");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("题目文字"), m_text);
    form->addRow(QStringLiteral("答案"), answerLayout);
    form->addRow(QStringLiteral("试卷"), new QLabel(m_item.paper, this));
    form->addRow(QStringLiteral("科目"), m_subject);
    form->addRow(QStringLiteral("错因"), reasonRow);
    form->addRow(QStringLiteral("标签"), m_tags);
    form->addRow(QStringLiteral("笔记"), m_note);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("加入"), QDialogButtonBox::AcceptRole)->setObjectName("btnAddToNotebook");
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The question's area is its picture's height plus 4, but no more than 240.
    layout->addWidget(pictureArea(picture, std::min(question.height() + 4, 240), this));
    layout->addWidget(m_nextPageRow);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(640, sizeHint().height());
}

bool AddToNotebookDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_answerNumber && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            findAnswer();
            // Consumed, so QDialog never sees the Enter and does not accept.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddToNotebookDialog::offerNextPage(const QImage &picture, notebook::NewPiece piece)
{
    // The continuation is one piece, checked by default once offered.
    m_nextPage = {std::move(piece)};
    showPicture(m_nextPagePicture, picture);
    m_withNextPage->setChecked(true);
    m_nextPageRow->show();
}

void AddToNotebookDialog::answerSheetRead(std::shared_ptr<const reader::AnswerSheet> sheet)
{
    m_sheet = std::move(sheet);
    // Picking by hand becomes possible, and the number already in the field is tried at once.
    m_pickAnswer->setEnabled(true);
    findAnswer();
}

void AddToNotebookDialog::noAnswerSheet()
{
    m_sheet.reset();
    m_answerNumber->setEnabled(false);
    m_pickAnswer->setEnabled(false);
    showNoAnswer(QStringLiteral("无答案（这套试题没有可用的答案页）"));
}

void AddToNotebookDialog::showNoAnswer(const QString &why)
{
    // Clearing m_answer means item() adds no answer, even if the box were checked.
    m_answer.clear();
    m_withAnswer->setChecked(false);
    m_withAnswer->setEnabled(false);
    m_answerState->setText(why);
    m_answerPictureArea->hide();
    m_answerText->hide();
}

void AddToNotebookDialog::findAnswer()
{
    if (!m_sheet)
        return;
    const QString number = m_answerNumber->text().trimmed();
    const std::optional<notebook::FoundAnswer> found =
        number.isEmpty() ? std::nullopt : notebook::answerFor(number, m_sheet->pages);
    if (!found) {
        showNoAnswer(number.isEmpty() ? QStringLiteral("无答案（没有认出题号）")
                                      : QStringLiteral("无答案（答案页里没有第 %1 题）").arg(number));
        return;
    }
    std::vector<notebook::NewPiece> pieces;
    for (const QRectF &box : found->answer.boxes) {
        // Each answer box gets the ink margin, and its text is read inside the widened box on the
        // page that was found.
        const QRectF piece = withInkMargin(box);
        // toAlignedRect rounds the box out to whole twips.
        pieces.push_back(notebook::NewPiece {m_sheet->path, found->page, piece.toAlignedRect(),
            notebook::textInside(m_sheet->pages[std::size_t(found->page)], piece)});
    }
    showAnswer(std::move(pieces), QStringLiteral("答案页第 %1 页").arg(found->page + 1));
}

void AddToNotebookDialog::pickAnswer()
{
    if (!m_sheet)
        return;
    // The picker opens at the page of the last answer shown.
    auto *picking = new PickAnswerDialog(m_sheet, m_answerPage, this);
    picking->setAttribute(Qt::WA_DeleteOnClose);
    connect(picking, &PickAnswerDialog::picked, this, [this, sheet = m_sheet](int frame, const QRectF &box) {
        // The box is taken as the picker gives it. A clicked box has already been widened by
        // answerUnder.
        showAnswer({notebook::NewPiece {sheet->path, frame, box.toAlignedRect(),
                       notebook::textInside(sheet->pages[std::size_t(frame)], box)}},
            QStringLiteral("答案页第 %1 页，自己框选").arg(frame + 1));
    });
    picking->open();
}

void AddToNotebookDialog::showAnswer(std::vector<notebook::NewPiece> pieces, const QString &where)
{
    m_answer = std::move(pieces);
    // Needs at least one piece, since the first piece's frame is read here.
    m_answerPage = m_answer.front().frame;
    std::vector<QImage> pictures;
    QStringList texts;
    for (const notebook::NewPiece &piece : m_answer) {
        pictures.push_back(drawn(*m_sheet->movie, piece.frame, piece.box));
        texts << piece.text;
    }
    showPicture(m_answerPicture, stacked(pictures));
    m_answerText->setPlainText(texts.join('\n'));
    m_answerState->setText(where);
    m_withAnswer->setEnabled(true);
    // A found answer is kept by default.
    m_withAnswer->setChecked(true);
    m_answerPictureArea->show();
    m_answerText->show();
}

notebook::NewItem AddToNotebookDialog::item() const
{
    // A copy of the item as offered, with the dialog's edits laid over it.
    notebook::NewItem chosen = m_item;
    if (!chosen.question.empty())
        chosen.question.front().text = m_text->toPlainText();
    // m_nextPage is empty unless a next page was offered, so this adds nothing otherwise.
    if (m_withNextPage->isChecked())
        chosen.question.insert(chosen.question.end(), m_nextPage.begin(), m_nextPage.end());
    chosen.answer.clear();
    if (m_withAnswer->isChecked() && !m_answer.empty()) {
        chosen.answer = m_answer;
        // The text as checked stands for the answer's pieces together.
        chosen.answer.front().text = m_answerText->toPlainText();
        // The later pieces lose their text, so the answer's words are stored once.
        for (std::size_t i = 1; i < chosen.answer.size(); ++i)
            chosen.answer[i].text.clear();
    }
    chosen.category = m_subject->text().trimmed();
    chosen.tags.clear();
    // Reason tags come first, in the order of their checkboxes.
    for (QCheckBox *reason : m_reasons) {
        if (reason->isChecked())
            chosen.tags << reason->text();
    }
    // Splits on whitespace, ASCII commas or full-width commas, skipping tags already present: "函数
    // 计算，函数" adds 函数 and 计算 once each.
    for (const QString &tag :
        m_tags->text().split(QRegularExpression(QStringLiteral("[\\s,，]+")), Qt::SkipEmptyParts)) {
        if (!chosen.tags.contains(tag))
            chosen.tags << tag;
    }
    // The note is trimmed; the subject, above, is trimmed the same way.
    chosen.note = m_note->text().trimmed();
    return chosen;
}

} // namespace gui

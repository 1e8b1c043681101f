/*
 * Runs one review session over the items due when the dialog opens. showCurrent finds the next due
 * item still in the notebook and draws its question. showAnswer draws the answer and labels the
 * four rating buttons with the interval each would give. rate records the rating in the state and
 * moves on, and showDone closes the session with a count. m_at walks m_due, and m_answerShown
 * gates rating. Space and keys 1 to 4 drive the same methods as the buttons.
 */
#include "client/gui/pages/notebook/reviewdialog.h"

#include "client/core/notebook/notebookstate.h"
#include "client/gui/pages/notebook/piecespicture.h"
#include "client/gui/widgets/messages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace gui {

namespace {

// Indexed by rating minus one, in the order of the buttons.
const char *const RatingCaptions[] = {"重来", "困难", "良好", "简单"};

// One item at a time, drawn at once: the state keeps the movies it has read.
MovieOf movieOf(notebook::NotebookState &state)
{
    // The state is captured by reference, so the function must not outlive it; the dialog already
    // holds the state the same way.
    return [&state](const QString &hash) { return state.movie(hash); };
}
constexpr int PictureWidth = 760;

} // namespace

// Under 31 days the text is in days; under 365 in months of 30 days; otherwise in years of 365
// days. For example, 75 days gives 2.5 months, 60 days gives "2个月", and 400 days gives "1.1年".
QString intervalText(int days)
{
    auto tenths = [](double value) {
        // Values under 10 keep one decimal. Removing ".0" makes a whole number such as 2.0 read as
        // 2.
        return QString::number(value, 'f', value < 10 ? 1 : 0).remove(QStringLiteral(".0"));
    };
    if (days < 31)
        return QStringLiteral("%1天").arg(days);
    if (days < 365)
        return QStringLiteral("%1个月").arg(tenths(days / 30.0));
    return QStringLiteral("%1年").arg(tenths(days / 365.0));
}

ReviewDialog::ReviewDialog(notebook::NotebookState &state, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_due(state.dueNow())
    , m_lblProgress(new QLabel(this))
    , m_lblPaper(new QLabel(this))
    , m_lblQuestion(new QLabel)
    , m_lblAnswer(new QLabel)
    , m_scroll(new QScrollArea(this))
    , m_btnShowAnswer(new QPushButton(QStringLiteral("显示答案 (空格)"), this))
    , m_btnClose(new QPushButton(QStringLiteral("关闭"), this))
{
    setObjectName("dlgReview");
    setWindowTitle(QStringLiteral("今日复习"));
    m_lblProgress->setObjectName("lblReviewProgress");
    m_lblPaper->setObjectName("lblReviewPaper");
    m_lblQuestion->setObjectName("lblReviewQuestion");
    m_lblAnswer->setObjectName("lblReviewAnswer");
    auto *pieces = new QWidget;
    auto *piecesLayout = new QVBoxLayout(pieces);
    piecesLayout->addWidget(m_lblQuestion);
    piecesLayout->addSpacing(16); // the answer apart from the question
    piecesLayout->addWidget(m_lblAnswer);
    piecesLayout->addStretch(1);
    m_scroll->setWidget(pieces);
    m_scroll->setWidgetResizable(true);

    m_btnShowAnswer->setObjectName("btnShowAnswer");
    connect(m_btnShowAnswer, &QPushButton::clicked, this, &ReviewDialog::showAnswer);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_btnShowAnswer);
    for (int i = 0; i < 4; ++i) {
        m_ratings[std::size_t(i)] = new QPushButton(this);
        m_ratings[std::size_t(i)]->setObjectName(QStringLiteral("btnRate%1").arg(i + 1));
        buttons->addWidget(m_ratings[std::size_t(i)]);
        // Button i rates i + 1, matching keys 1 to 4.
        connect(m_ratings[std::size_t(i)], &QPushButton::clicked, this, [this, i] { rate(notebook::Rating(i + 1)); });
    }
    buttons->addStretch(1);
    m_btnClose->setObjectName("btnCloseReview");
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblProgress);
    layout->addWidget(m_lblPaper);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(buttons);
    resize(PictureWidth + 60, 480);
    // Shows the first due item at once, or the done text when nothing is due.
    showCurrent();
}

void ReviewDialog::showCurrent()
{
    std::optional<notebook::Item> item;
    // The assignment inside the condition keeps the first item that still exists. Ids whose item
    // is gone are stepped over.
    while (m_at < m_due.size() && !(item = m_state.item(m_due[m_at])))
        ++m_at; // deleted since the review began
    if (!item) {
        showDone();
        return;
    }
    m_answerShown = false;
    // The count is by position in m_due, so skipped items still count toward the total.
    m_lblProgress->setText(QStringLiteral("第 %1 题，共 %2 题").arg(m_at + 1).arg(m_due.size()));
    m_lblPaper->setText(item->category.isEmpty() ? item->paper : item->paper + QStringLiteral(" · ") + item->category);
    try {
        m_lblQuestion->setPixmap(QPixmap::fromImage(
            piecesPicture(movieOf(m_state), item->question, NaturalScale, PictureWidth, devicePixelRatioF())));
    } catch (const std::exception &) {
        m_lblQuestion->setText(item->text()); // its movie is gone: its text still asks the question
    }
    m_lblAnswer->clear();
    m_btnShowAnswer->show();
    for (QPushButton *button : m_ratings)
        button->hide();
    // A new item starts scrolled to the top, whatever was scrolled for the last one.
    m_scroll->ensureVisible(0, 0);
    m_btnShowAnswer->setFocus();
}

void ReviewDialog::showAnswer()
{
    // A second press, or a press after the last item, does nothing.
    if (m_answerShown || m_at >= m_due.size())
        return;
    const std::optional<notebook::Item> item = m_state.item(m_due[m_at]);
    if (!item)
        return;
    m_answerShown = true;
    QImage answer;
    try {
        answer = piecesPicture(movieOf(m_state), item->answer, NaturalScale, PictureWidth, devicePixelRatioF());
    } catch (const std::exception &) {
        // A failed render is treated like no picture, so the answer falls back to its text.
        answer = QImage();
    }
    // A word-wrapped label keeps the height of its last text: only words wrap.
    m_lblAnswer->setWordWrap(answer.isNull());
    if (!answer.isNull())
        m_lblAnswer->setPixmap(QPixmap::fromImage(answer)); // below the question, as on the answer sheet
    else if (!item->answer.empty())
        m_lblAnswer->setText(QStringLiteral("答案：") + item->answer.front().text);
    else
        m_lblAnswer->setText(QStringLiteral("这道题没有答案。"));
    // One interval per rating, from the item's memory at the state's current time.
    const std::array<int, 4> days = notebook::intervalsAt(item->memory, m_state.now());
    for (std::size_t i = 0; i < 4; ++i) {
        m_ratings[i]->setText(
            QStringLiteral("%1 %2（%3）").arg(i + 1).arg(QString::fromUtf8(RatingCaptions[i]), intervalText(days[i])));
        m_ratings[i]->show();
    }
    m_btnShowAnswer->hide();
    // Focus rests on the third rating, "良好".
    m_ratings[2]->setFocus();
}

void ReviewDialog::rate(notebook::Rating rating)
{
    // Keys 1 to 4 reach here in any state. Rating is ignored before the answer is shown and after
    // the last item.
    if (!m_answerShown || m_at >= m_due.size())
        return;
    try {
        // When the review cannot be recorded, the failure is reported and the same item stays up,
        // so the person can rate it again.
        m_state.review(m_due[m_at], rating);
    } catch (const std::exception &failure) {
        reportFailure(this, failure);
        return;
    }
    // Counts only ratings that were recorded; showDone reports this number.
    ++m_rated;
    ++m_at;
    showCurrent();
}

void ReviewDialog::showDone()
{
    m_lblProgress->setText(QStringLiteral("今日复习完成"));
    m_lblPaper->setText(QStringLiteral("复习了 %1 道题。").arg(m_rated));
    m_lblQuestion->clear();
    m_lblAnswer->clear();
    m_btnShowAnswer->hide();
    for (QPushButton *button : m_ratings)
        button->hide();
    m_btnClose->setFocus();
}

void ReviewDialog::keyPressEvent(QKeyEvent *event)
{
    // Space is taken only before the answer shows. After that it goes on to the base class.
    if (event->key() == Qt::Key_Space && !m_answerShown) {
        showAnswer();
        return;
    }
    // Qt::Key_1 to Key_4 are consecutive, so key minus Key_1 plus 1 gives ratings 1 to 4.
    if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_4) {
        rate(notebook::Rating(event->key() - Qt::Key_1 + 1));
        return;
    }
    // Every other key, Escape among them, keeps QDialog's handling.
    QDialog::keyPressEvent(event);
}

} // namespace gui

/*
 * Builds the answer card widget and keeps it in step with an exam::Session in both directions. The
 * constructor lays out a scrolling grid of number buttons and a stack of answer editors, one page
 * per question kind, then chooses the first question. Choosing a question fills its editor from
 * the session and emits questionChosen. An edit the person makes in any editor goes through
 * answerEdited, which reads the editor back into a string and hands it to the session. The
 * session's answerChanged, ticked and kindsChanged signals recolour one number, redraw the clock,
 * or refill the chosen editor.
 */
#include "client/gui/pages/reader/answercard.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace gui {

namespace {

// Number buttons per grid row. For example, the question at position 6 in the card goes to row 1,
// column 1.
constexpr int kColumns = 5;
// Option letters run from A to H. Buttons for all eight are built once, and those past a
// question's option count are hidden.
constexpr int kMostOptions = 8;
// Stored as the answer string of an open question once its done button is checked. showAnswer and
// answerFromEditor compare against this exact text.
const QString kOpenDone = QStringLiteral("已作答");

// The editors' pages, in the order of exam::Kind.
int editorOf(exam::Kind kind)
{
    // Relies on buildEditors adding its pages as Choice, Multi, Judge, Fill, Open, and on the
    // enum's values counting up from zero in that order.
    return int(kind);
}

QString kindCaption(exam::Kind kind)
{
    switch (kind) {
    case exam::Kind::Choice:
        return QStringLiteral("单选");
    case exam::Kind::Multi:
        return QStringLiteral("多选");
    case exam::Kind::Judge:
        return QStringLiteral("判断");
    case exam::Kind::Fill:
        return QStringLiteral("填空");
    case exam::Kind::Open:
        break;
    }
    // Open, and any value the switch does not name, gets the caption for a worked answer.
    return QStringLiteral("解答");
}

QString stateCaption(exam::CardState state)
{
    switch (state) {
    case exam::CardState::Answered:
        return QStringLiteral("已作答");
    case exam::CardState::Flagged:
        return QStringLiteral("标记");
    case exam::CardState::Unanswered:
        break;
    }
    return QStringLiteral("未作答");
}

// Values of the cardState property. They must match the selectors in the constructor's style sheet
// for the colours to apply; an unanswered button matches none of them.
const char *stateName(exam::CardState state)
{
    switch (state) {
    case exam::CardState::Answered:
        return "answered";
    case exam::CardState::Flagged:
        return "flagged";
    case exam::CardState::Unanswered:
        break;
    }
    return "unanswered";
}

void restyle(QWidget *widget)
{
    // Changing a dynamic property does not re-run style sheet selectors by itself. Unpolishing and
    // polishing again makes the cardState and chosen properties take effect.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QPushButton *checkable(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setMinimumWidth(36);
    return button;
}

} // namespace

AnswerCard::AnswerCard(exam::Session &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_lblClock(new QLabel(this))
    , m_lblQuestion(new QLabel(this))
{
    setObjectName("pnlAnswerCard");
    // Beside the paper, never in its place.
    setMinimumWidth(240);
    setMaximumWidth(320);
    // Colours come from the cardState and chosen properties set in showState and choose, and each
    // change needs restyle before it shows.
    setStyleSheet(QStringLiteral("QPushButton[cardState=\"answered\"] { background: #2f6f4f; }"
                                 "QPushButton[cardState=\"flagged\"] { background: #a8642a; }"
                                 "QPushButton[chosen=\"true\"] { border: 2px solid #4ea1ff; }"
                                 "#lblExamClock { font-size: 18px; font-weight: bold; }"));
    m_lblClock->setObjectName("lblExamClock");
    m_lblClock->setAlignment(Qt::AlignCenter);
    m_lblQuestion->setObjectName("lblCardQuestion");
    auto *title = new QLabel(QStringLiteral("答题卡"), this);
    title->setAlignment(Qt::AlignCenter);
    m_btnFlag = checkable(QStringLiteral("标记"), "btnFlag", this);
    m_btnFlag->setToolTip(QStringLiteral("标记这道题，交卷前再看"));
    m_btnHandIn = new QPushButton(QStringLiteral("交卷"), this);
    m_btnHandIn->setObjectName("btnHandIn");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblClock);
    layout->addWidget(title);
    layout->addWidget(buildNumbers(), 1);
    layout->addWidget(m_lblQuestion);
    layout->addWidget(buildEditors());
    layout->addWidget(m_btnFlag);
    layout->addWidget(m_btnHandIn);
    connect(m_btnFlag, &QPushButton::clicked, this, [this](bool on) {
        // Number 0 means no question is chosen, so a flag click before any choice is dropped.
        if (m_chosen)
            m_session.setFlagged(m_chosen, on);
    });
    connect(m_btnHandIn, &QPushButton::clicked, this, &AnswerCard::handInRequested);
    connect(&m_session, &exam::Session::answerChanged, this, &AnswerCard::showState);
    connect(&m_session, &exam::Session::ticked, this, &AnswerCard::showClock);
    // Kinds can change under a chosen question. Choosing it again switches the editor page and
    // refills it.
    connect(&m_session, &exam::Session::kindsChanged, this, [this] { choose(m_chosen); });
    showClock(m_session.timeLeftMs());
    // This runs only after both builders, since showAnswer uses the editors and choose uses
    // m_numbers.
    if (!m_session.card().empty())
        choose(m_session.card().front().number);
}

QString AnswerCard::clockText(qint64 timeLeftMs)
{
    // Rounds up to whole seconds, so the clock does not show a finished second while milliseconds
    // remain. For example, 7198001 ms gives 7199 s, shown as 剩余 1:59:59, and 1 ms gives 0:00:01.
    // Hours are not padded.
    const qint64 seconds = (timeLeftMs + 999) / 1000;
    return QStringLiteral("剩余 %1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

QWidget *AnswerCard::buildNumbers()
{
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *inside = new QWidget(area);
    auto *grid = new QGridLayout(inside);
    grid->setSpacing(4);
    int at = 0;
    for (const exam::CardQuestion &question : m_session.card()) {
        auto *button = new QPushButton(QString::number(question.number), inside);
        button->setObjectName(QStringLiteral("btnCard%1").arg(question.number));
        button->setFixedSize(40, 30);
        m_numbers[question.number] = button;
        grid->addWidget(button, at / kColumns, at % kColumns);
        ++at;
        connect(button, &QPushButton::clicked, this, [this, number = question.number] { choose(number); });
        // m_numbers already holds this button, so showState can colour it from the session's
        // current state.
        showState(question.number);
    }
    // An empty stretching row below the last one keeps the buttons packed at the top when the card
    // is taller than the grid.
    grid->setRowStretch(grid->rowCount(), 1);
    area->setWidget(inside);
    return area;
}

QWidget *AnswerCard::buildEditors()
{
    m_editors = new QStackedWidget(this);
    // Each page is one row of editors with a trailing stretch. Pages stack in call order, which
    // editorOf depends on.
    auto addPage = [this](const std::function<void(QHBoxLayout *, QWidget *)> &fill) {
        auto *page = new QWidget(m_editors);
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        fill(row, page);
        row->addStretch();
        m_editors->addWidget(page);
    };
    // m_choice stays exclusive, so a single-choice question has at most one letter checked. The
    // multi-choice toggles are kept out of any group so that several can be on.
    m_choice = new QButtonGroup(this);
    m_judge = new QButtonGroup(this);
    addPage([this](QHBoxLayout *row, QWidget *page) {
        for (int i = 0; i < kMostOptions; ++i) {
            const QString letter(QChar(u'A' + i));
            m_options.push_back(checkable(letter, QStringLiteral("btnOption") + letter, page));
            m_choice->addButton(m_options.back());
            row->addWidget(m_options.back());
        }
    });
    addPage([this](QHBoxLayout *row, QWidget *page) {
        for (int i = 0; i < kMostOptions; ++i) {
            const QString letter(QChar(u'A' + i));
            m_toggles.push_back(checkable(letter, QStringLiteral("btnToggle") + letter, page));
            row->addWidget(m_toggles.back());
            connect(m_toggles.back(), &QPushButton::clicked, this, &AnswerCard::answerEdited);
        }
    });
    addPage([this](QHBoxLayout *row, QWidget *page) {
        // √ is added before ×. showAnswer takes buttons().at(0) as the T button and at(1) as F, so
        // this order is relied on.
        for (const auto &[caption, name] : {std::pair {"√", "btnJudgeT"}, std::pair {"×", "btnJudgeF"}}) {
            auto *button = checkable(QString::fromUtf8(caption), QString::fromLatin1(name), page);
            m_judge->addButton(button);
            row->addWidget(button);
        }
    });
    addPage([this](QHBoxLayout *row, QWidget *page) {
        m_edtFill = new QLineEdit(page);
        m_edtFill->setObjectName("edtFill");
        m_edtFill->setPlaceholderText(QStringLiteral("填写答案"));
        row->addWidget(m_edtFill, 1);
        // Every keystroke stores the whole text as the answer.
        connect(m_edtFill, &QLineEdit::textEdited, this, &AnswerCard::answerEdited);
    });
    addPage([this](QHBoxLayout *row, QWidget *page) {
        m_chkDone = checkable(kOpenDone, "chkOpenDone", page);
        m_chkDone->setToolTip(QStringLiteral("在纸上答完后点这里；交卷后对照答案自己评分"));
        row->addWidget(m_chkDone);
        connect(m_chkDone, &QPushButton::clicked, this, &AnswerCard::answerEdited);
    });
    connect(m_choice, &QButtonGroup::buttonClicked, this, &AnswerCard::answerEdited);
    connect(m_judge, &QButtonGroup::buttonClicked, this, &AnswerCard::answerEdited);
    return m_editors;
}

void AnswerCard::choose(int number)
{
    const exam::CardQuestion *question = m_session.question(number);
    // An unknown number leaves the current choice, highlight and editor as they were.
    if (!question)
        return;
    // When m_chosen names no button, as 0 does before the first choice, nothing is un-highlighted.
    if (auto old = m_numbers.find(m_chosen); old != m_numbers.end()) {
        old->second->setProperty("chosen", false);
        restyle(old->second);
    }
    m_chosen = number;
    m_numbers[number]->setProperty("chosen", true);
    restyle(m_numbers[number]);
    m_lblQuestion->setText(QStringLiteral("第 %1 题（%2）").arg(number).arg(kindCaption(question->kind)));
    showAnswer();
    // A question with no boxes sends an empty rectangle along with its page.
    emit questionChosen(question->page, question->boxes.empty() ? QRectF() : question->boxes.front());
}

void AnswerCard::showState(int number)
{
    auto it = m_numbers.find(number);
    // Numbers without a button on the card are ignored.
    if (it == m_numbers.end())
        return;
    const exam::CardState state = m_session.stateOf(number);
    it->second->setProperty("cardState", stateName(state));
    it->second->setToolTip(QStringLiteral("第%1题：%2").arg(number).arg(stateCaption(state)));
    restyle(it->second);
}

// Fills the chosen question's editor from what the session holds.
void AnswerCard::showAnswer()
{
    // Precondition: m_chosen names a question in the session, because question is used without a
    // null check.
    const exam::CardQuestion *question = m_session.question(m_chosen);
    const QString answer = m_session.answerOf(m_chosen);
    m_editors->setCurrentIndex(editorOf(question->kind));
    // An exclusive group will not let its checked button be unchecked. Exclusivity is dropped
    // while clearing and restored afterwards.
    for (QButtonGroup *group : {m_choice, m_judge}) {
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        group->setExclusive(true);
    }
    // For example, the answer "ACD" checks toggles A, C and D but no single-choice button, since
    // only a one-letter answer equals a letter. Options past question->options are hidden, not
    // removed.
    for (int i = 0; i < kMostOptions; ++i) {
        const QChar letter(u'A' + i);
        m_options[size_t(i)]->setVisible(i < question->options);
        m_toggles[size_t(i)]->setVisible(i < question->options);
        m_options[size_t(i)]->setChecked(answer == QString(letter));
        m_toggles[size_t(i)]->setChecked(answer.contains(letter));
    }
    m_judge->buttons().at(0)->setChecked(answer == u"T");
    m_judge->buttons().at(1)->setChecked(answer == u"F");
    // Every editor is filled, not just the visible one. setChecked and setText do not fire
    // clicked, buttonClicked or textEdited, so refilling writes nothing back to the session.
    m_edtFill->setText(answer);
    m_chkDone->setChecked(answer == kOpenDone);
    m_btnFlag->setChecked(m_session.stateOf(m_chosen) == exam::CardState::Flagged);
}

QString AnswerCard::answerFromEditor() const
{
    // Same precondition as showAnswer: m_chosen must name a question.
    switch (m_session.question(m_chosen)->kind) {
    case exam::Kind::Choice:
        return m_choice->checkedButton() ? m_choice->checkedButton()->text() : QString();
    case exam::Kind::Multi: {
        QString letters;
        // Letters come out in A-to-H order, whatever order they were clicked in. For example, C
        // then A gives "AC".
        for (QPushButton *toggle : m_toggles)
            if (toggle->isChecked())
                letters += toggle->text();
        return letters;
    }
    case exam::Kind::Judge:
        if (!m_judge->checkedButton())
            return {};
        // Judge answers are stored as T or F, read from the button's object name rather than its
        // caption.
        return m_judge->checkedButton()->objectName() == u"btnJudgeT" ? QStringLiteral("T") : QStringLiteral("F");
    case exam::Kind::Fill:
        return m_edtFill->text();
    case exam::Kind::Open:
        break;
    }
    // Open questions, and any kind the switch does not name, store kOpenDone or an empty string.
    return m_chkDone->isChecked() ? kOpenDone : QString();
}

void AnswerCard::answerEdited()
{
    // Number 0 means nothing is chosen; answerFromEditor would have no question to read.
    if (m_chosen)
        m_session.setAnswer(m_chosen, answerFromEditor());
}

void AnswerCard::showClock(qint64 timeLeftMs)
{
    m_lblClock->setText(clockText(timeLeftMs));
}

} // namespace gui

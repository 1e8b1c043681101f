/*
 * Builds the two dialogs around a mock exam: one to set the time before it starts, and one to show
 * the marked result after hand-in. The start dialog emits startRequested with the minutes chosen.
 * The result dialog copies the marking it is given, adds an open row for each card question the
 * marking lacks, sorts by number, and shows one table row per question. Open rows carry a combo
 * box through which the person marks them; each mark updates the copy's totals and the score
 * labels, and emits personMarked. Wrong and partly right numbers go out with a reason through
 * wrongToNotebook, and showAdded reports the outcome.
 */
#include "client/gui/pages/reader/examdialogs.h"

#include "client/gui/widgets/notebookreasons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace gui {

namespace {

QString pointsText(double points)
{
    // Shows up to four significant digits with no trailing zeros. For example, 2.5 gives "2.5",
    // 12.0 gives "12" and 1/3 gives "0.3333".
    return QString::number(points, 'g', 4);
}

QString marksText(std::optional<double> marks)
{
    return marks ? QStringLiteral("满分：%1分").arg(pointsText(*marks)) : QStringLiteral("满分：试卷未注明");
}

// "一、选择题（本大题共8小题…）" gives "一、选择题".
QString sectionName(const QString &heading)
{
    // Matches a full-width or ASCII opening bracket. A bracket at position 0 leaves the whole
    // heading as the name, and an empty or blank heading becomes 其他.
    const qsizetype bracket = heading.indexOf(QRegularExpression(QStringLiteral("[（(]")));
    const QString name = (bracket > 0 ? heading.left(bracket) : heading).trimmed();
    return name.isEmpty() ? QStringLiteral("其他") : name;
}

QString shownAnswer(const QString &answer)
{
    // Judge answers are stored as T and F and are shown as √ and ×, as on the answer card.
    if (answer == u"T")
        return QStringLiteral("√");
    if (answer == u"F")
        return QStringLiteral("×");
    return answer.isEmpty() ? QStringLiteral("（未作答）") : answer;
}

QString resultCaption(exam::Result result)
{
    switch (result) {
    case exam::Result::Right:
        return QStringLiteral("✓ 对");
    case exam::Result::Wrong:
        return QStringLiteral("✗ 错");
    case exam::Result::Part:
        return QStringLiteral("部分对");
    case exam::Result::Open:
        break;
    }
    return QStringLiteral("待评");
}

QString usedText(std::int64_t ms)
{
    // Truncates to whole seconds, unlike the card's clock, which rounds up. For example, 3725999
    // ms shows 1:02:05.
    const std::int64_t seconds = ms / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// What a question left to the person is worth: its heading's points, or one.
double worth(const exam::Key &key, int number)
{
    const exam::KeyEntry *entry = key.find(number);
    // The value found here becomes the full worth offered to the person's marks in markByPerson.
    return entry && entry->points.each ? *entry->points.each : exam::kDefaultPoints;
}

// Table column indexes; Columns is the count, five.
enum Column { Number, Given, KeyColumn, Outcome, Points, Columns };

} // namespace

StartExamDialog::StartExamDialog(const QString &paperTitle, const exam::PaperFacts &facts, QWidget *parent)
    : QDialog(parent)
    , m_spnMinutes(new QSpinBox(this))
{
    setObjectName("dlgStartExam");
    setWindowTitle(QStringLiteral("模拟考试"));
    m_spnMinutes->setObjectName("spnMinutes");
    // setValue clamps to this range, so a paper's minutes above 600 open as 600.
    m_spnMinutes->setRange(1, 600);
    m_spnMinutes->setValue(facts.minutes.value_or(exam::kDefaultMinutes));
    m_spnMinutes->setSuffix(QStringLiteral(" 分钟"));
    auto *title = new QLabel(paperTitle, this);
    title->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("试卷："), title);
    form->addRow(QStringLiteral("考试时间："), m_spnMinutes);
    form->addRow(new QLabel(marksText(facts.fullMarks), this));
    auto *note = new QLabel(QStringLiteral("考试期间不能查看答案；每一步都随时保存，意外退出后可以继续。"), this);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *start = buttons->addButton(QStringLiteral("开始"), QDialogButtonBox::AcceptRole);
    start->setObjectName("btnStartExam");
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Emitted before accept, so handlers run while the dialog is still open.
        emit startRequested(m_spnMinutes->value());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ExamResultDialog::ExamResultDialog(
    const exam::Session &session, const exam::Key &key, exam::Marking marking, QWidget *parent)
    : QDialog(parent)
    , m_marking(std::move(marking))
    , m_timeUsedMs(session.timeUsedMs())
    , m_lblScore(new QLabel(this))
    , m_lblSections(new QLabel(this))
    , m_tblResult(new QTableWidget(this))
    , m_cmbReason(new QComboBox(this))
    , m_btnWrongToNotebook(new QPushButton(QStringLiteral("错题加入错题本"), this))
    , m_lblAdded(new QLabel(this))
{
    setObjectName("dlgExamResult");
    setWindowTitle(QStringLiteral("模拟考试成绩"));
    resize(640, 560);
    m_lblScore->setObjectName("lblExamScore");
    m_lblScore->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    m_lblSections->setObjectName("lblExamSections");
    m_tblResult->setObjectName("tblExamResult");
    m_cmbReason->setObjectName("cmbWrongReason");
    m_cmbReason->addItems(notebookReasonTags());
    // Selects 不会做 as the default reason only if notebookReasonTags holds it; otherwise the first
    // tag stays selected.
    m_cmbReason->setCurrentText(QStringLiteral("不会做"));
    m_btnWrongToNotebook->setObjectName("btnWrongToNotebook");
    m_lblAdded->setObjectName("lblWrongAdded");
    // m_sections must be filled before fillTable and showScore, which look section names up by
    // question number.
    for (const exam::CardQuestion &question : session.card())
        m_sections[question.number] = sectionName(question.section);
    fillTable(session, key);
    showScore();
    auto *toNotebook = new QHBoxLayout;
    toNotebook->addWidget(new QLabel(QStringLiteral("错因："), this));
    toNotebook->addWidget(m_cmbReason);
    toNotebook->addWidget(m_btnWrongToNotebook);
    toNotebook->addWidget(m_lblAdded, 1);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lblScore);
    layout->addWidget(m_lblSections);
    layout->addWidget(m_tblResult, 1);
    layout->addLayout(toNotebook);
    layout->addWidget(close);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_btnWrongToNotebook, &QPushButton::clicked, this, [this] {
        // Disabled at once so one result cannot be sent twice. The label keeps its waiting text
        // until showAdded replaces it.
        m_btnWrongToNotebook->setEnabled(false);
        m_lblAdded->setText(QStringLiteral("正在加入错题本…"));
        emit wrongToNotebook(wrongNumbers(), m_cmbReason->currentText());
    });
}

void ExamResultDialog::fillTable(const exam::Session &session, const exam::Key &key)
{
    // Questions of the card that the key does not hold are the person's to mark too.
    for (const exam::CardQuestion &question : session.card()) {
        auto &questions = m_marking.questions;
        // Each such question gets an Open row with 0 points out of 0, so it counts toward neither
        // the score nor the total until the person marks it.
        if (std::none_of(questions.begin(), questions.end(), [&](auto &q) { return q.number == question.number; }))
            questions.push_back({question.number, exam::Result::Open, 0, 0});
    }
    // Rows follow this sorted order, and markByPerson indexes m_marking.questions by row. The
    // vector must not be reordered after the combo boxes are connected.
    std::sort(m_marking.questions.begin(), m_marking.questions.end(),
        [](const exam::MarkedQuestion &a, const exam::MarkedQuestion &b) { return a.number < b.number; });
    m_tblResult->setColumnCount(Columns);
    m_tblResult->setHorizontalHeaderLabels({QStringLiteral("题号"), QStringLiteral("你的答案"), QStringLiteral("答案"),
        QStringLiteral("结果"), QStringLiteral("得分")});
    m_tblResult->setRowCount(int(m_marking.questions.size()));
    m_tblResult->verticalHeader()->hide();
    m_tblResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tblResult->horizontalHeader()->setSectionResizeMode(KeyColumn, QHeaderView::Stretch);
    for (int row = 0; row < int(m_marking.questions.size()); ++row) {
        const exam::MarkedQuestion &marked = m_marking.questions[size_t(row)];
        const exam::KeyEntry *entry = key.find(marked.number);
        // A missing entry gives a placeholder. An entry with an empty key shows at most 200
        // characters of its reference, with the full reference in the tooltip.
        const QString keyText = !entry ? QStringLiteral("（答案页里没有）")
            : entry->key.isEmpty()     ? entry->reference.left(200)
                                       : shownAnswer(entry->key);
        m_tblResult->setItem(row, Number, new QTableWidgetItem(QString::number(marked.number)));
        m_tblResult->setItem(row, Given, new QTableWidgetItem(shownAnswer(session.answerOf(marked.number))));
        m_tblResult->setItem(row, KeyColumn, new QTableWidgetItem(keyText));
        m_tblResult->item(row, KeyColumn)->setToolTip(entry ? entry->reference : QString());
        // The Points item is set before the Open check, so that markByPerson can rewrite it for
        // open rows.
        m_tblResult->setItem(row, Points,
            new QTableWidgetItem(QStringLiteral("%1/%2").arg(pointsText(marked.points), pointsText(marked.possible))));
        // Questions already marked get a fixed caption; only Open ones get a combo box.
        if (marked.result != exam::Result::Open) {
            m_tblResult->setItem(row, Outcome, new QTableWidgetItem(resultCaption(marked.result)));
            continue;
        }
        auto *marks = new QComboBox(m_tblResult);
        marks->setObjectName(QStringLiteral("cmbMark%1").arg(marked.number));
        marks->addItems(
            {QStringLiteral("待评"), QStringLiteral("全对"), QStringLiteral("部分对"), QStringLiteral("不得分")});
        // The question's worth rides on the combo box as a property, which markByPerson reads
        // back.
        marks->setProperty("worth", worth(key, marked.number));
        m_tblResult->setCellWidget(row, Outcome, marks);
        // Combo indexes 0 to 3 map to Open, Right, Part and Wrong in markByPerson.
        connect(marks, &QComboBox::currentIndexChanged, this, [this, row](int choice) { markByPerson(row, choice); });
    }
}

// The person's mark of an open question: full marks, half of them, or none.
void ExamResultDialog::markByPerson(int row, int choice)
{
    exam::MarkedQuestion &marked = m_marking.questions[size_t(row)];
    const double worthOf = m_tblResult->cellWidget(row, Outcome)->property("worth").toDouble();
    // The row's old points and possible are taken out before the new ones are added, so re-marking
    // never counts a question twice. For example, with worth 6, 部分对 gives 3/6 and adds 3 and 6 to
    // the totals; going back to 待评 removes them and leaves 0/0.
    m_marking.score -= marked.points;
    m_marking.possible -= marked.possible;
    static const exam::Result results[] = {
        exam::Result::Open, exam::Result::Right, exam::Result::Part, exam::Result::Wrong};
    marked.result = results[choice];
    // Only an unmarked (待评) question stays out of the total possible. 不得分 counts its full worth as
    // possible, with 0 points.
    marked.possible = choice == 0 ? 0 : worthOf;
    marked.points = choice == 1 ? worthOf : choice == 2 ? worthOf / 2 : 0;
    m_marking.score += marked.points;
    m_marking.possible += marked.possible;
    m_tblResult->item(row, Points)
        ->setText(QStringLiteral("%1/%2").arg(pointsText(marked.points), pointsText(marked.possible)));
    showScore();
    emit personMarked(marked.number, marked.result, marked.points);
}

void ExamResultDialog::showScore()
{
    m_lblScore->setText(QStringLiteral("得分：%1 / %2　　用时 %3")
                            .arg(pointsText(m_marking.score), pointsText(m_marking.possible), usedText(m_timeUsedMs)));
    std::vector<std::pair<QString, std::pair<double, double>>> sections; // in the paper's order
    // Sections are listed in order of first appearance among the number-sorted questions. Numbers
    // not on the card are summed under 其他.
    for (const exam::MarkedQuestion &marked : m_marking.questions) {
        const QString name = m_sections.contains(marked.number) ? m_sections[marked.number] : QStringLiteral("其他");
        auto it = std::find_if(sections.begin(), sections.end(), [&](auto &section) { return section.first == name; });
        if (it == sections.end())
            it = sections.insert(sections.end(), {name, {0, 0}});
        it->second.first += marked.points;
        it->second.second += marked.possible;
    }
    QStringList lines;
    for (const auto &[name, points] : sections)
        lines << QStringLiteral("%1：%2 / %3").arg(name, pointsText(points.first), pointsText(points.second));
    m_lblSections->setText(lines.join(u'\n'));
}

std::vector<int> ExamResultDialog::wrongNumbers() const
{
    std::vector<int> numbers;
    // Part-right counts as wrong here, while Open and Right questions are left out. Numbers come
    // out ascending because fillTable sorted them.
    for (const exam::MarkedQuestion &marked : m_marking.questions)
        if (marked.result == exam::Result::Wrong || marked.result == exam::Result::Part)
            numbers.push_back(marked.number);
    return numbers;
}

void ExamResultDialog::showAdded(int added, int alreadyKept)
{
    // The count already in the notebook is mentioned only when it is nonzero.
    m_lblAdded->setText(alreadyKept ? QStringLiteral("已加入 %1 道，错题本里已有 %2 道").arg(added).arg(alreadyKept)
                                    : QStringLiteral("已加入 %1 道").arg(added));
}

} // namespace gui

// The mock exam's two windows: the one that starts it ("模拟考试": the time, taken from the paper
// when it says, and its full marks) and the result after "交卷" (the score of what was marked with a
// line per section and the time used, every question with the answer given and the key, the open
// questions for the person to mark, and "错题加入错题本").
#pragma once

#include "client/core/exam/key.h"
#include "client/core/exam/marking.h"
#include "client/core/exam/session.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace gui {

class StartExamDialog : public QDialog {
    Q_OBJECT
public:
    StartExamDialog(const QString &paperTitle, const exam::PaperFacts &facts, QWidget *parent = nullptr);

signals:
    void startRequested(int minutes);

private:
    QSpinBox *m_spnMinutes;
};

class ExamResultDialog : public QDialog {
    Q_OBJECT
public:
    ExamResultDialog(
        const exam::Session &session, const exam::Key &key, exam::Marking marking, QWidget *parent = nullptr);

    const exam::Marking &marking() const { return m_marking; }
    // What came of "错题加入错题本": how many were added and how many the notebook held already.
    void showAdded(int added, int alreadyKept);

signals:
    // The wrong and part-marked questions, and the reason the person picked.
    void wrongToNotebook(const std::vector<int> &numbers, const QString &reason);
    // The person marked an open question.
    void personMarked(int number, exam::Result result, double points);

private:
    void fillTable(const exam::Session &session, const exam::Key &key);
    void showScore();
    void markByPerson(int row, int choice);
    std::vector<int> wrongNumbers() const;

    exam::Marking m_marking;
    std::map<int, QString> m_sections; // by question number
    std::int64_t m_timeUsedMs;
    QLabel *m_lblScore;
    QLabel *m_lblSections;
    QTableWidget *m_tblResult;
    QComboBox *m_cmbReason;
    QPushButton *m_btnWrongToNotebook;
    QLabel *m_lblAdded;
};

} // namespace gui

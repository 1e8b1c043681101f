// The answer card (答题卡) beside the paper during a mock exam: the time left, a button for each
// question showing whether it is unanswered, answered or flagged, and the answer of the question
// chosen, in the form its kind takes (option buttons, toggles, √ / ×, a text box, "已作答"). It
// shows an exam::Session and hands each change to it; the session stores it.
#pragma once

#include "client/core/exam/session.h"

#include <QWidget>

#include <map>

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace gui {

class AnswerCard : public QWidget {
    Q_OBJECT
public:
    explicit AnswerCard(exam::Session &session, QWidget *parent = nullptr);

    // "剩余 1:59:58", as the card, the tray's tooltip and the full screen show it.
    static QString clockText(qint64 timeLeftMs);
    int chosen() const { return m_chosen; }
    void choose(int number);

signals:
    // A question was chosen on the card: the reader shows its page and box.
    void questionChosen(int page, const QRectF &box);
    void handInRequested();

private:
    QWidget *buildNumbers();
    QWidget *buildEditors();
    void showState(int number);
    void showAnswer();
    QString answerFromEditor() const;
    void answerEdited();
    void showClock(qint64 timeLeftMs);

    exam::Session &m_session;
    int m_chosen = 0;
    QLabel *m_lblClock;
    QLabel *m_lblQuestion;
    std::map<int, QPushButton *> m_numbers;
    QStackedWidget *m_editors;
    QButtonGroup *m_choice;
    std::vector<QPushButton *> m_options, m_toggles;
    QButtonGroup *m_judge;
    QLineEdit *m_edtFill;
    QPushButton *m_chkDone;
    QPushButton *m_btnFlag;
    QPushButton *m_btnHandIn;
};

} // namespace gui

// "今日复习": the items due, one at a time. "显示答案" (space) shows the answer pieces, or says
// there are none; then the person rates how well they knew it, "重来", "困难", "良好" or "简单"
// (keys 1 to 4), each button showing the interval it would give.
#pragma once

#include "client/core/notebook/fsrs.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;

namespace notebook {
class NotebookState;
}

namespace gui {

// An interval as the rating buttons say it: "3天", "2.5个月", "1.2年".
QString intervalText(int days);

class ReviewDialog : public QDialog {
    Q_OBJECT
public:
    ReviewDialog(notebook::NotebookState &state, QWidget *parent = nullptr);

    void showAnswer();
    void rate(notebook::Rating rating);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showCurrent();
    void showDone();

    notebook::NotebookState &m_state;
    std::vector<std::int64_t> m_due;
    std::size_t m_at = 0;
    int m_rated = 0;
    bool m_answerShown = false;
    QLabel *m_lblProgress;
    QLabel *m_lblPaper;
    QLabel *m_lblQuestion;
    QLabel *m_lblAnswer;
    QScrollArea *m_scroll;
    QPushButton *m_btnShowAnswer;
    std::array<QPushButton *, 4> m_ratings {};
    QPushButton *m_btnClose;
};

} // namespace gui

// "成绩": the mock exams handed in, each subject's scores over time drawn as a chart (the share of
// the points marked, in per cent), and every attempt in a table below it.
#pragma once

#include "client/core/exam/attempts.h"

#include <QDialog>
#include <QWidget>

#include <vector>

namespace gui {

class ScoreChart : public QWidget {
    Q_OBJECT
public:
    explicit ScoreChart(QWidget *parent = nullptr);

    // The attempts handed in, the first first; others are left out.
    void setAttempts(const std::vector<exam::Attempt> &attempts);
    // Each subject with its points on the chart, in per cent, by the order of the attempts.
    const std::map<QString, std::vector<double>> &lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::map<QString, std::vector<std::pair<QDateTime, double>>> m_points;
    std::map<QString, std::vector<double>> m_lines;
};

class ScoresDialog : public QDialog {
    Q_OBJECT
public:
    ScoresDialog(const std::vector<exam::Attempt> &attempts, QWidget *parent = nullptr);
};

} // namespace gui

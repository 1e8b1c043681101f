/*
 * Draws the mock-exam score chart and builds the scores dialog around it. ScoreChart::setAttempts
 * groups the handed-in attempts by subject. Each attempt's time and percentage go into m_points
 * for drawing, and the percentage alone into m_lines. paintEvent places them on a 0 to 100 per
 * cent grid whose x axis runs from the earliest attempt to the latest. ScoresDialog fills a chart
 * from the attempts and lists every attempt, handed in or not, in a read-only table in reverse of
 * the given order.
 */
#include "client/gui/pages/reader/scoresdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

// Subjects take these colours in the map's order, starting over after the seventh.
const QColor kLineColors[] = {QColor(0x4e, 0xa1, 0xff), QColor(0xf2, 0x8e, 0x2b), QColor(0x59, 0xc1, 0x6b),
    QColor(0xe1, 0x57, 0x59), QColor(0xb0, 0x7a, 0xe1), QColor(0xed, 0xc9, 0x48), QColor(0x76, 0xb7, 0xb2)};

double percentOf(const exam::Attempt &attempt)
{
    // No possible points gives 0 instead of dividing by zero. For example, 45 of 60 gives 75.
    return attempt.possible > 0 ? 100 * attempt.score / attempt.possible : 0;
}

QString usedText(std::int64_t ms)
{
    // Rounds up to whole minutes: 0 ms gives 0, 1 ms and 60000 ms give 1, and 60001 ms gives 2.
    const std::int64_t minutes = (ms + 59999) / 60000;
    return QStringLiteral("%1 分钟").arg(minutes);
}

} // namespace

ScoreChart::ScoreChart(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("chartScores");
    setMinimumSize(480, 240);
}

void ScoreChart::setAttempts(const std::vector<exam::Attempt> &attempts)
{
    // Both maps are rebuilt from scratch, so a second call replaces the chart rather than adding
    // to it.
    m_points.clear();
    m_lines.clear();
    for (const exam::Attempt &attempt : attempts) {
        if (!attempt.handedIn)
            continue;
        // An attempt handed in without a recorded time is placed at its start time.
        const QDateTime at = attempt.handedInAt.value_or(attempt.startedAt);
        // Within a subject, points keep the order of the attempts. The map orders subjects by
        // name, which fixes their colours and legend rows.
        m_points[attempt.subject].push_back({at, percentOf(attempt)});
        m_lines[attempt.subject].push_back(percentOf(attempt));
    }
    update();
}

void ScoreChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The margins leave 48 px on the left for the per-cent labels, 120 px on the right for the
    // legend, and 28 px below for the dates.
    const QRectF plot = QRectF(rect()).adjusted(48, 16, -120, -28);
    const QColor text = palette().color(QPalette::WindowText);
    QColor grid = text;
    grid.setAlphaF(0.25f);
    for (int percent = 0; percent <= 100; percent += 20) {
        // For example, on a plot 200 px tall, 40% sits 80 px above the bottom.
        const double y = plot.bottom() - plot.height() * percent / 100;
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        painter.drawText(QRectF(0, y - 10, plot.left() - 6, 20), Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("%1%").arg(percent));
    }
    // The grid is drawn before this check, so an empty chart still shows its scale.
    if (m_points.empty()) {
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("还没有交卷的模拟考试"));
        return;
    }
    // front() always has a point, because setAttempts only creates a subject's entry while pushing
    // into it.
    QDateTime first = m_points.begin()->second.front().first, last = first;
    for (const auto &[subject, points] : m_points)
        for (const auto &point : points) {
            first = std::min(first, point.first);
            last = std::max(last, point.first);
        }
    // The span is at least 1 ms, to keep the divisor non-zero. When every attempt shares one
    // moment, all points go to the middle instead.
    const double span = std::max<qint64>(1, first.msecsTo(last));
    auto placeOf = [&](const std::pair<QDateTime, double> &point) {
        const double x =
            first == last ? plot.center().x() : plot.left() + plot.width() * first.msecsTo(point.first) / span;
        return QPointF(x, plot.bottom() - plot.height() * point.second / 100);
    };
    painter.setPen(text);
    painter.drawText(QRectF(plot.left(), plot.bottom() + 4, plot.width() / 2, 20), Qt::AlignLeft,
        first.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
    painter.drawText(QRectF(plot.center().x(), plot.bottom() + 4, plot.width() / 2, 20), Qt::AlignRight,
        last.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")));
    int line = 0;
    for (const auto &[subject, points] : m_points) {
        const QColor color = kLineColors[line % std::size(kLineColors)];
        // A subject with a single attempt draws only its dot, since the path goes nowhere.
        QPainterPath path(placeOf(points.front()));
        for (const auto &point : points)
            path.lineTo(placeOf(point));
        painter.setPen(QPen(color, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setBrush(color);
        for (const auto &point : points)
            painter.drawEllipse(placeOf(point), 3.5, 3.5);
        // Legend rows stack 20 px apart to the right of the plot. Each shows the colour bar, the
        // subject and its number of handed-in attempts.
        const QPointF legend(plot.right() + 16, plot.top() + 20 * line);
        painter.fillRect(QRectF(legend.x(), legend.y() + 5, 14, 4), color);
        painter.setPen(text);
        painter.drawText(QRectF(legend.x() + 20, legend.y() - 4, 90, 20), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("%1（%2次）").arg(subject).arg(points.size()));
        ++line;
    }
}

ScoresDialog::ScoresDialog(const std::vector<exam::Attempt> &attempts, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("dlgScores");
    setWindowTitle(QStringLiteral("成绩"));
    resize(720, 560);
    auto *chart = new ScoreChart(this);
    chart->setAttempts(attempts);
    auto *table = new QTableWidget(this);
    table->setObjectName("tblAttempts");
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("日期"), QStringLiteral("试卷"), QStringLiteral("科目"),
        QStringLiteral("得分"), QStringLiteral("用时")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Attempts that were not handed in are listed too, with 未交卷 in place of a score.
    for (auto it = attempts.rbegin(); it != attempts.rend(); ++it) {
        const exam::Attempt &attempt = *it;
        const int row = table->rowCount();
        table->insertRow(row);
        const QString score = attempt.handedIn
            ? QStringLiteral("%1 / %2").arg(attempt.score, 0, 'g', 4).arg(attempt.possible, 0, 'g', 4)
            : QStringLiteral("未交卷");
        const QStringList cells = {attempt.startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            attempt.paper, attempt.subject, score, usedText(attempt.timeUsedMs)};
        for (int column = 0; column < cells.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("各科模拟考试得分率"), this));
    layout->addWidget(chart, 3);
    layout->addWidget(table, 2);
    layout->addWidget(close);
    // The only button is Close, which emits rejected, so the dialog ends through reject.
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

} // namespace gui

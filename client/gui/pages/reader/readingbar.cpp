/*
 * Builds the reading bar and ties it to a PlayerWidget. Paging, zoom and find buttons call the
 * player's slots directly; the other buttons re-emit as the bar's own request signals. The
 * player's pageChanged and zoomChanged keep the page field, the page count, the enabled buttons
 * and the checked zoom in step. The constructor creates its children in member order, styles them
 * with the theme's colours, lays them out, and then reads the player's state once. Notes from
 * showNote are cleared by a single-shot timer.
 */
#include "client/gui/pages/reader/readingbar.h"

#include "common/theme/darktheme.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

namespace gui {

namespace {

// Fixed bar height in pixels; the layout's 3-pixel top and bottom margins leave 26 for the
// controls.
constexpr int BarHeight = 32;
constexpr int NoteMilliseconds = 5000; // how long a note stays

// The bar's own look, in the theme's colours: flat buttons that light up under the mouse and
// stay lit for the zoom in use.
QString barStyle()
{
    namespace colour = theme::colour;
    // The nine arguments fill %1 to %9 in order. The line colour (%2) and white (%5) are each used
    // in more than one rule.
    return QStringLiteral(
        "#pnlReadingBar { background: %1; border-bottom: 1px solid %2; }"
        "#pnlReadingBar QToolButton { background: transparent; color: %3; border: 1px solid transparent;"
        "  border-radius: 4px; padding: 2px 8px; }"
        "#pnlReadingBar QToolButton:hover { background: %4; border-color: %2; color: %5; }"
        "#pnlReadingBar QToolButton:pressed { background: %6; }"
        "#pnlReadingBar QToolButton:checked { background: %7; border-color: %8; color: %5; }"
        "#pnlReadingBar QToolButton:disabled { color: %9; }"
        "#pnlReadingBar QLineEdit { padding: 1px 4px; }"
        "#pnlReadingBar QLabel { color: %3; }")
        .arg(colour::panel.name(), colour::line.name(), colour::softInk.name(), colour::raised.name(),
            colour::white.name(), colour::accentDark.name(), colour::activeSelection.name(), colour::accent.name(),
            colour::mutedInk.name());
}

// A one-pixel vertical rule whose colour comes from its style sheet background, in the theme's
// line colour.
QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedWidth(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::colour::line.name()));
    return line;
}

} // namespace

ReadingBar::ReadingBar(swf::PlayerWidget *player, QWidget *parent)
    : QWidget(parent)
    , m_player(player)
    , m_btnPrevPage(addButton("btnPrevPage", QStringLiteral("◀ 上一页"), QStringLiteral("上一页（PgUp）")))
    , m_edtPageNo(new QLineEdit(this))
    , m_lblPageCount(new QLabel(this))
    , m_btnNextPage(addButton("btnNextPage", QStringLiteral("下一页 ▶"), QStringLiteral("下一页（PgDn）")))
    , m_btnFitWidth(addButton("btnFitWidth", QStringLiteral("适合宽度"), QStringLiteral("页面与窗口一样宽")))
    , m_btnFitPage(addButton("btnFitPage", QStringLiteral("适合页面"), QStringLiteral("整页都在窗口里")))
    , m_btnActualSize(addButton("btnActualSize", QStringLiteral("100%"), QStringLiteral("实际大小")))
    , m_btnFind(addButton("btnFind", QStringLiteral("查找"), QStringLiteral("查找试卷中的文字（Ctrl+F）")))
    , m_btnCapture(addButton("btnCapture", QStringLiteral("框选题目"), QStringLiteral("把一道题加入错题本（Q）")))
    , m_btnNotebook(addButton("btnNotebook", QStringLiteral("错题本"), QStringLiteral("打开错题本，看刚加入的题")))
    , m_btnExam(addButton("btnExam", QStringLiteral("模拟考试"), QStringLiteral("限时做这份试卷，交卷后对照答案评分")))
    , m_btnScores(addButton("btnScores", QStringLiteral("成绩"), QStringLiteral("历次模拟考试的成绩")))
    , m_lblNote(new QLabel(this))
    , m_btnPrint(addButton("btnPrint", QStringLiteral("打印"), QStringLiteral("打印试题（Ctrl+P）")))
    , m_btnExportPdf(addButton("btnExportPdf", QStringLiteral("导出PDF"), QStringLiteral("把试题保存为PDF文件")))
{
    setObjectName("pnlReadingBar");
    // WA_StyledBackground lets the #pnlReadingBar background rule paint this plain QWidget
    // subclass.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(barStyle());
    setFixedHeight(BarHeight);
    // The bar's buttons leave the keys to the player.
    for (QToolButton *button : findChildren<QToolButton *>())
        button->setFocusPolicy(Qt::NoFocus);

    m_edtPageNo->setObjectName("edtPageNo");
    m_edtPageNo->setFixedWidth(48);
    m_edtPageNo->setAlignment(Qt::AlignCenter);
    m_edtPageNo->setToolTip(QStringLiteral("输入页码，按回车跳到该页"));
    // Only 1 to 99999 can be typed; goToTypedPage still clamps the number to the paper's own page
    // count.
    m_edtPageNo->setValidator(new QIntValidator(1, 99999, m_edtPageNo));
    m_lblPageCount->setObjectName("lblPageCount");
    m_lblNote->setObjectName("lblReadingNote");
    // A note is read whole: the stretches give way to it.
    m_lblNote->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);

    // The group is exclusive by default, so clicking a zoom unchecks the others. showZoom then
    // sets the checks from the player's actual zoom.
    auto *zooms = new QButtonGroup(this);
    for (QToolButton *button : {m_btnFitWidth, m_btnFitPage, m_btnActualSize}) {
        button->setCheckable(true);
        zooms->addButton(button);
    }

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    layout->addWidget(m_btnPrevPage);
    layout->addWidget(m_edtPageNo);
    layout->addWidget(m_lblPageCount);
    layout->addWidget(m_btnNextPage);
    // This stretch and the note's stretch factor share the spare width, which keeps paging at the
    // left edge and the tools at the right.
    layout->addStretch(1);
    layout->addWidget(m_btnFitWidth);
    layout->addWidget(m_btnFitPage);
    layout->addWidget(m_btnActualSize);
    // The note takes the room the zooms leave, next to the buttons it speaks of.
    layout->addWidget(m_lblNote, 1, Qt::AlignRight);
    layout->addWidget(m_btnFind);
    layout->addWidget(m_btnCapture);
    layout->addWidget(m_btnNotebook);
    layout->addWidget(separator(this));
    layout->addWidget(m_btnExam);
    layout->addWidget(m_btnScores);
    layout->addWidget(separator(this));
    layout->addWidget(m_btnPrint);
    layout->addWidget(m_btnExportPdf);

    // Paging, zoom and find go straight to the player. Print, export, capture, notebook, exam and
    // scores only raise the bar's signals and are handled by whoever connects to them.
    connect(m_btnPrevPage, &QToolButton::clicked, m_player, &swf::PlayerWidget::previousPage);
    connect(m_btnNextPage, &QToolButton::clicked, m_player, &swf::PlayerWidget::nextPage);
    connect(m_edtPageNo, &QLineEdit::returnPressed, this, &ReadingBar::goToTypedPage);
    connect(
        m_btnFitWidth, &QToolButton::clicked, this, [this] { m_player->setZoom(swf::PlayerWidget::Zoom::FitWidth); });
    connect(m_btnFitPage, &QToolButton::clicked, this, [this] { m_player->setZoom(swf::PlayerWidget::Zoom::FitPage); });
    connect(m_btnActualSize, &QToolButton::clicked, this,
        [this] { m_player->setZoom(swf::PlayerWidget::Zoom::ActualSize); });
    connect(m_btnFind, &QToolButton::clicked, m_player, &swf::PlayerWidget::openFindBar);
    connect(m_btnPrint, &QToolButton::clicked, this, &ReadingBar::printRequested);
    connect(m_btnExportPdf, &QToolButton::clicked, this, &ReadingBar::exportRequested);
    connect(m_btnCapture, &QToolButton::clicked, this, &ReadingBar::captureRequested);
    connect(m_btnNotebook, &QToolButton::clicked, this, &ReadingBar::notebookRequested);
    connect(m_btnExam, &QToolButton::clicked, this, &ReadingBar::examRequested);
    connect(m_btnScores, &QToolButton::clicked, this, &ReadingBar::scoresRequested);
    // Whatever changes the player's page or zoom, these signals bring the bar back in step.
    connect(m_player, &swf::PlayerWidget::pageChanged, this, &ReadingBar::showPage);
    connect(m_player, &swf::PlayerWidget::zoomChanged, this, &ReadingBar::showZoom);

    // Because the timer is single-shot, a note is cleared once, five seconds after the latest
    // showNote.
    m_noteTimer.setSingleShot(true);
    m_noteTimer.setInterval(NoteMilliseconds);
    connect(&m_noteTimer, &QTimer::timeout, m_lblNote, &QLabel::clear);

    // The signals report only later changes, so the bar is filled from the player's present state
    // here. Print, export, capture and exam start disabled until the owner calls
    // setPaperShown(true).
    showPage(m_player->page(), m_player->pageCount());
    showZoom(m_player->zoom());
    setPaperShown(false);
}

// Called from the member initialisers. The QWidget base already exists by then, so this is a valid
// parent. Buttons are created in member declaration order.
QToolButton *ReadingBar::addButton(const char *objectName, const QString &text, const QString &toolTip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    return button;
}

void ReadingBar::setPaperShown(bool shown)
{
    m_btnPrint->setEnabled(shown);
    m_btnExportPdf->setEnabled(shown);
    m_btnCapture->setEnabled(shown);
    m_btnExam->setEnabled(shown);
}

void ReadingBar::showNote(const QString &note)
{
    m_lblNote->setText(note);
    // A later note keeps its own few seconds.
    m_noteTimer.start();
}

void ReadingBar::showPage(int page, int pageCount)
{
    // A page of 0 or less leaves the field empty. For example, page 1 of 1 disables the field and
    // both arrows, while page 3 of 10 enables both arrows.
    m_edtPageNo->setText(page > 0 ? QString::number(page) : QString());
    m_edtPageNo->setEnabled(pageCount > 1);
    m_lblPageCount->setText(QStringLiteral("/ %1").arg(pageCount));
    m_btnPrevPage->setEnabled(page > 1);
    m_btnNextPage->setEnabled(page < pageCount);
    // Find is offered only when there is at least one page to search.
    m_btnFind->setEnabled(pageCount > 0);
}

void ReadingBar::showZoom(swf::PlayerWidget::Zoom zoom)
{
    m_btnFitWidth->setChecked(zoom == swf::PlayerWidget::Zoom::FitWidth);
    m_btnFitPage->setChecked(zoom == swf::PlayerWidget::Zoom::FitPage);
    m_btnActualSize->setChecked(zoom == swf::PlayerWidget::Zoom::ActualSize);
}

// A number beyond the pages goes to the last one; the field then shows the page reached.
void ReadingBar::goToTypedPage()
{
    // An empty or non-numeric field gives toInt 0, which clamps to 1. With no pages, the upper
    // bound is still 1.
    m_player->goToPage(std::clamp(m_edtPageNo->text().toInt(), 1, std::max(1, m_player->pageCount())));
    // The bar refreshes itself here, so the field shows the page reached even if no pageChanged
    // follows, for example when that page was already shown.
    showPage(m_player->page(), m_player->pageCount());
    // Focus returns to the player so its keys, such as PgUp and PgDn, work straight away.
    m_player->setFocus();
}

} // namespace gui

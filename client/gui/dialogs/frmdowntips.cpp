/*
 * A frameless, partly transparent tool window that stays on top and centres itself on its parent's
 * window whenever showNotice runs. It counts down with a one-second timer that the constructor
 * already starts. Its button calls the supplied callback, if there is one, and then closes the
 * notice.
 */
#include "client/gui/dialogs/frmdowntips.h"

#include <QLabel>
#include <QPushButton>

namespace gui {

namespace {

constexpr int kStartCount = 4;
// 200 of 255, about 78 percent opaque.
constexpr qreal kOpacity = 200.0 / 255.0;

QString buttonCaption(int count)
{
    return QStringLiteral("请点击此处查看（%1）").arg(count);
}

} // namespace

TuFrmDownTips::TuFrmDownTips(std::function<void()> showDownloadingList, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_showDownloadingList(std::move(showDownloadingList))
{
    setWindowTitle(QStringLiteral("下载信息提示"));
    setFixedSize(271, 71);
    setWindowOpacity(kOpacity);
    auto *label = new QLabel(QStringLiteral("任务已经添加到下载管理中"), this);
    QFont font = label->font();
    font.setPixelSize(19);
    label->setFont(font);
    label->setGeometry(0, 8, width(), 26);
    label->setAlignment(Qt::AlignCenter);

    m_btnView = new QPushButton(this);
    m_btnView->setObjectName("btnView");
    m_btnView->setGeometry(66, 40, 142, 25);
    m_btnView->setText(buttonCaption(kStartCount - 1));
    connect(m_btnView, &QPushButton::clicked, this, [this] {
        if (m_showDownloadingList)
            m_showDownloadingList();
        close();
    });

    m_tmr1.setInterval(1000);
    connect(&m_tmr1, &QTimer::timeout, this, &TuFrmDownTips::countDown);
    m_tmr1.start();
}

void TuFrmDownTips::showNotice()
{
    m_countdown = kStartCount;
    // Resetting the count and the caption here is what lets a second call restart the countdown.
    m_btnView->setText(buttonCaption(kStartCount - 1));
    if (parentWidget()) {
        const QRect owner = parentWidget()->window()->frameGeometry();
        // Centres are aligned. For this 271 by 71 window rect().center() is (135, 35), so the
        // top-left corner lands that far above and to the left of the owner's centre.
        move(owner.center() - rect().center());
    }
    show();
    raise();
}

// The caption reads (3) on show and after the first tick, then (2), (1), (0); the window
// closes at the fifth tick after it was shown.
void TuFrmDownTips::countDown()
{
    --m_countdown;
    if (m_countdown < 0)
        close();
    m_btnView->setText(buttonCaption(m_countdown));
}

} // namespace gui

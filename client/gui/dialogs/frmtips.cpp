/*
 * A top-level, frameless tool window that starts at opacity 200/255 centred over the given widget
 * and fades one step every 10 milliseconds until it closes.
 */
#include "client/gui/dialogs/frmtips.h"

#include "client/gui/widgets/framelessdialog.h"

#include <QLabel>
#include <QVBoxLayout>

namespace gui {

TuFrmTips::TuFrmTips(QWidget *over)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setWindowTitle("Tips");
    setObjectName("fadingTip");
    setFixedSize(400, 56);
    auto *label = new QLabel(QStringLiteral("按ESC键退出全屏模式"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName("fadingTipText");
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    setWindowOpacity(m_alpha / 255.0);
    centreOn(this, over);
    m_tmr1.setInterval(10);
    connect(&m_tmr1, &QTimer::timeout, this, &TuFrmTips::fadeStep);
    m_tmr1.start();
}

void TuFrmTips::fadeStep()
{
    if (m_alpha == 0) {
        m_tmr1.stop();
        close();
        return;
    }
    // One unit per tick: from 200 the fade takes 200 ticks, about 2 seconds, and the tick after
    // that closes the window.
    --m_alpha;
    setWindowOpacity(m_alpha / 255.0);
}

} // namespace gui

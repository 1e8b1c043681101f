/*
 * A frameless tool strip with a text-less progress bar and a bold caption. A one-second timer,
 * started in the constructor, polls the bar and closes the strip once the bar's value reaches its
 * maximum; whoever holds the strip advances the bar through pgDownSwf().
 */
#include "frmdownswftips.h"

#include <QLabel>
#include <QProgressBar>

namespace downloads {

TuFrmDownSwfTips::TuFrmDownSwfTips(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(QString::fromUtf8("阅读文件下载进度"));
    resize(335, 19);
    m_pgDownSwf = new QProgressBar(this);
    m_pgDownSwf->setObjectName("pgDownSwf");
    // The bar covers the whole window, and resizeEvent keeps it that way.
    m_pgDownSwf->setGeometry(rect());
    m_pgDownSwf->setTextVisible(false);
    auto *label = new QLabel(QString::fromUtf8("正在下载阅读文件"), this);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    label->move(88, 18);
    m_tmrPosition.setInterval(1000);
    connect(&m_tmrPosition, &QTimer::timeout, this, &TuFrmDownSwfTips::PositionTick);
    m_tmrPosition.start();
}

void TuFrmDownSwfTips::showEvent(QShowEvent *event)
{
    // An opacity of 100/255, about 0.39, lets the page beneath show through.
    setWindowOpacity(100.0 / 255.0);
    QWidget::showEvent(event);
}

void TuFrmDownSwfTips::PositionTick()
{
    m_tmrPosition.stop();
    // Only exact equality closes the strip; any value below the maximum waits for the next tick.
    if (m_pgDownSwf->value() == m_pgDownSwf->maximum())
        close();
    m_tmrPosition.start();
}

void TuFrmDownSwfTips::resizeEvent(QResizeEvent *event)
{
    m_pgDownSwf->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace downloads

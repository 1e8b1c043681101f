#include "client/gui/dialogs/frmdownswftips.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace gui {

namespace {

constexpr QSize kStrip(335, 19);
constexpr int kTickMs = 1000;

// The bar counts in kilobytes: a file of more than 2 GB would overflow its int range.
int barUnits(std::int64_t bytes)
{
    return int(std::max<std::int64_t>(0, bytes) / 1024);
}

} // namespace

// A child of the reader's page, so the label lies on the bar where it can be read.
TuFrmDownSwfTips::TuFrmDownSwfTips(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QStringLiteral("阅读文件下载进度"));
    setFixedHeight(kStrip.height());
    resize(kStrip);
    m_pgDownSwf = new QProgressBar(this);
    m_pgDownSwf->setObjectName("pgDownSwf");
    m_pgDownSwf->setTextVisible(false);
    m_label = new QLabel(QStringLiteral("正在下载阅读文件"), this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = m_label->font();
    font.setBold(true);
    font.setPixelSize(16);
    m_label->setFont(font);
    m_tmrPosition.setInterval(kTickMs);
    connect(&m_tmrPosition, &QTimer::timeout, this, &TuFrmDownSwfTips::positionTick);
}

void TuFrmDownSwfTips::begin(std::int64_t length)
{
    m_pgDownSwf->setRange(0, barUnits(length));
    m_pgDownSwf->setValue(0);
    show();
}

void TuFrmDownSwfTips::advance(std::int64_t received, std::int64_t length)
{
    if (length > 0)
        m_pgDownSwf->setMaximum(barUnits(length));
    if (m_pgDownSwf->maximum() > 0)
        m_pgDownSwf->setValue(std::min(barUnits(received), m_pgDownSwf->maximum()));
}

// A bar of unknown length is never full: the end of its fetch closes the strip.
void TuFrmDownSwfTips::positionTick()
{
    if (m_pgDownSwf->maximum() > 0 && m_pgDownSwf->value() >= m_pgDownSwf->maximum())
        close();
}

void TuFrmDownSwfTips::showEvent(QShowEvent *event)
{
    m_tmrPosition.start();
    QWidget::showEvent(event);
}

void TuFrmDownSwfTips::hideEvent(QHideEvent *event)
{
    m_tmrPosition.stop();
    QWidget::hideEvent(event);
}

void TuFrmDownSwfTips::resizeEvent(QResizeEvent *event)
{
    m_pgDownSwf->setGeometry(rect());
    m_label->setGeometry(rect());
    QWidget::resizeEvent(event);
}

} // namespace gui

#include "frmdownswftips.h"

namespace downloads {

TuFrmDownSwfTips::TuFrmDownSwfTips(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(QString::fromUtf8("阅读文件下载进度"));
}

} // namespace downloads

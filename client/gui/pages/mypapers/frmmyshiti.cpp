#include "frmmyshiti.h"

namespace mypapers {

TuFrmMyShiTi::TuFrmMyShiTi(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8("我的试题"));
}

} // namespace mypapers

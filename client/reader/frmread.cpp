/*
 * Constructs the reading page widget and gives it a fixed window title.
 */
#include "frmread.h"

namespace reader {

TuFrmRead::TuFrmRead(QWidget *parent)
    : QWidget(parent)
{
    setWindowTitle(QString::fromUtf8("佩姆（Pemra）试题阅读器"));
}

} // namespace reader

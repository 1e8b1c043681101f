#include "messages.h"

#include <QMessageBox>

namespace gui {

QString ApplicationTitle()
{
    return QString::fromUtf8("佩姆（Pemra）");
}

void ShowInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, ApplicationTitle(), text);
}

void ReportFailure(QWidget *parent, const std::exception &failure)
{
    QMessageBox::critical(parent, ApplicationTitle(), QString::fromLocal8Bit(failure.what()));
}

} // namespace gui

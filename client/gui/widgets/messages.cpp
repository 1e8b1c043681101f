#include "client/gui/widgets/messages.h"

#include "client/platform/desktop.h"

#include <QMessageBox>
#include <QPointer>

namespace gui {

QString ApplicationTitle()
{
    return QString::fromUtf8("佩姆（Pemra）");
}

void ShowInformation(QWidget *parent, const QString &text)
{
    QMessageBox::information(parent, ApplicationTitle(), text);
}

void PrintDoc(const std::string &path, QWidget *parent, std::function<void()> done)
{
    platform::PrintWithOfficeSuite(path, [parent = QPointer<QWidget>(parent), done = std::move(done)](bool printed) {
        if (!printed)
            QMessageBox::warning(parent, ApplicationTitle(),
                QString::fromUtf8("您没有安装Microsoft Word！请确认安装了Microsoft Word后再打印"));
        if (done)
            done();
    });
}

void ReportFailure(QWidget *parent, const std::exception &failure)
{
    QMessageBox::critical(parent, ApplicationTitle(), QString::fromLocal8Bit(failure.what()));
}

} // namespace gui

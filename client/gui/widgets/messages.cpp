#include "client/gui/widgets/messages.h"

#include "client/platform/desktop.h"

#include <QMessageBox>
#include <QPointer>

namespace gui {

QString ApplicationTitle()
{
    return QString::fromUtf8("佩姆（Pemra）");
}

void Ask(QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
    std::function<void(QMessageBox::StandardButton)> answered)
{
    auto *box = new QMessageBox(icon, ApplicationTitle(), text, buttons, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (answered)
        QObject::connect(box, &QMessageBox::finished, box,
            [answered = std::move(answered)](int button) { answered(QMessageBox::StandardButton(button)); });
    box->open();
}

void ShowInformation(QWidget *parent, const QString &text)
{
    Ask(parent, QMessageBox::Information, text, QMessageBox::Ok, nullptr);
}

void PrintDoc(const std::string &path, QWidget *parent, std::function<void()> done)
{
    platform::PrintWithOfficeSuite(path, [parent = QPointer<QWidget>(parent), done = std::move(done)](bool printed) {
        if (!printed)
            Ask(parent, QMessageBox::Warning,
                QString::fromUtf8("您没有安装Microsoft Word！请确认安装了Microsoft Word后再打印"), QMessageBox::Ok,
                nullptr);
        if (done)
            done();
    });
}

void ReportFailure(QWidget *parent, const std::exception &failure)
{
    Ask(parent, QMessageBox::Critical, QString::fromLocal8Bit(failure.what()), QMessageBox::Ok, nullptr);
}

} // namespace gui

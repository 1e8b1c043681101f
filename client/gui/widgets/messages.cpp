#include "client/gui/widgets/messages.h"

#include "client/platform/desktop.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>

namespace gui {

QString applicationTitle()
{
    return QStringLiteral("佩姆（Pemra）");
}

namespace {

// The captions a Chinese system gives its message boxes' buttons; Qt's own are English.
void nameButtons(QMessageBox &box)
{
    const struct {
        QMessageBox::StandardButton button;
        const char *caption;
    } captions[] = {
        {QMessageBox::Ok, "确定"}, {QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Cancel, "取消"}};
    for (const auto &[button, caption] : captions) {
        if (QAbstractButton *shown = box.button(button))
            shown->setText(QString::fromUtf8(caption));
    }
}

// Boxes are named by their kind ("msgInformation", "msgQuestion", …), so that style sheets and
// tests tell them from the client's other dialogs.
QString objectNameOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return QStringLiteral("msgInformation");
    case QMessageBox::Question:
        return QStringLiteral("msgQuestion");
    case QMessageBox::Warning:
        return QStringLiteral("msgWarning");
    case QMessageBox::Critical:
        return QStringLiteral("msgCritical");
    case QMessageBox::NoIcon:
        break;
    }
    return QStringLiteral("msgBox");
}

} // namespace

void ask(QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
    std::function<void(QMessageBox::StandardButton)> answered)
{
    auto *box = new QMessageBox(icon, applicationTitle(), text, buttons, parent);
    box->setObjectName(objectNameOf(icon));
    box->setAttribute(Qt::WA_DeleteOnClose);
    nameButtons(*box);
    if (answered)
        QObject::connect(box, &QMessageBox::finished, box,
            [answered = std::move(answered)](int button) { answered(QMessageBox::StandardButton(button)); });
    box->open();
}

void showInformation(QWidget *parent, const QString &text)
{
    ask(parent, QMessageBox::Information, text, QMessageBox::Ok, nullptr);
}

void PrintDoc(const std::string &path, QWidget *parent, std::function<void()> done)
{
    platform::printWithOfficeSuite(path, [parent = QPointer<QWidget>(parent), done = std::move(done)](bool printed) {
        if (!printed)
            ask(parent, QMessageBox::Warning,
                QStringLiteral("您没有安装Microsoft Word！请确认安装了Microsoft Word后再打印"), QMessageBox::Ok,
                nullptr);
        if (done)
            done();
    });
}

void reportFailure(QWidget *parent, const std::exception &failure)
{
    ask(parent, QMessageBox::Critical, QString::fromLocal8Bit(failure.what()), QMessageBox::Ok, nullptr);
}

} // namespace gui

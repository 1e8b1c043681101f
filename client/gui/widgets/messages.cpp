/*
 * Builds the client's message boxes. Each box is made on the heap with the application title and
 * an object name chosen by its icon, is deleted when it closes, and is opened with open(), so the
 * call returns at once and the answer comes back through a callback connected to finished. ask is
 * the base for showInformation and for the warning PrintDoc shows. askBetween uses two custom
 * buttons instead of standard ones. describeFailure turns an exception into Chinese text with
 * what() kept as detail, and reportFailure shows that text in a critical box whose details toggle
 * is recaptioned.
 */
#include "client/gui/widgets/messages.h"

#include "client/platform/desktop.h"
#include "common/failure.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace gui {

QString applicationTitle()
{
    return QStringLiteral("佩姆（Pemra）");
}

namespace {

// The captions a Chinese system gives its message boxes' buttons; Qt's own are English.
void nameButtons(QMessageBox &box)
{
    // Pairs each standard button with its caption. box.button gives null for a button the box
    // lacks, so only the buttons actually shown are renamed.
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
    // NoIcon falls through to the general name "msgBox".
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
    // The parent, when given, owns the box and the box deletes itself on close, so callers keep no
    // pointer to it.
    auto *box = new QMessageBox(icon, applicationTitle(), text, buttons, parent);
    box->setObjectName(objectNameOf(icon));
    box->setAttribute(Qt::WA_DeleteOnClose);
    nameButtons(*box);
    // The callback is moved into the slot, and the box is the connection's context, so the
    // callback goes away with the box. The int that finished carries is cast back to the
    // StandardButton.
    if (answered)
        QObject::connect(box, &QMessageBox::finished, box,
            [answered = std::move(answered)](int button) { answered(QMessageBox::StandardButton(button)); });
    // open() shows the box modal to its window without a local event loop.
    box->open();
}

void askBetween(QWidget *parent, const QString &text, const QString &first, const QString &second,
    std::function<void(bool first)> chosen)
{
    // Only the two custom buttons appear, so nameButtons has nothing to rename here.
    auto *box = new QMessageBox(QMessageBox::Question, applicationTitle(), text, QMessageBox::NoButton, parent);
    box->setObjectName(objectNameOf(QMessageBox::Question));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *firstButton = box->addButton(first, QMessageBox::AcceptRole);
    // Making the second button the escape button means Esc or closing the window counts as
    // choosing it.
    box->setEscapeButton(box->addButton(second, QMessageBox::RejectRole));
    box->setDefaultButton(firstButton);
    // Any close other than a click on the first button, including escape, gives false.
    QObject::connect(box, &QMessageBox::finished, box,
        [box, firstButton, chosen = std::move(chosen)] { chosen(box->clickedButton() == firstButton); });
    box->open();
}

void showInformation(QWidget *parent, const QString &text)
{
    ask(parent, QMessageBox::Information, text, QMessageBox::Ok, nullptr);
}

void PrintDoc(const std::string &path, QWidget *parent, std::function<void()> done)
{
    // The parent is held weakly: if the window is gone before printing ends, the warning opens
    // without a parent instead of on a freed widget.
    platform::printWithOfficeSuite(path, [parent = QPointer<QWidget>(parent), done = std::move(done)](bool printed) {
        if (!printed)
            ask(parent, QMessageBox::Warning,
                QStringLiteral("您没有安装Microsoft Word！请确认安装了Microsoft Word后再打印"), QMessageBox::Ok,
                nullptr);
        // done runs right after the warning is opened, not after it is closed, since ask returns
        // at once.
        if (done)
            done();
    });
}

namespace {

QString sentenceOf(const failure::Error &error)
{
    // Read and write failures leave out the quoted name when the error carries no file. Example:
    // "无法读取文件。".
    const QString file = QDir::toNativeSeparators(error.file());
    switch (error.kind()) {
    case failure::Kind::ReadFailed:
        return file.isEmpty() ? QStringLiteral("无法读取文件。") : QStringLiteral("无法读取文件“%1”。").arg(file);
    case failure::Kind::WriteFailed:
        // A write failure adds the disk space and permission hint after either sentence.
        return (file.isEmpty() ? QStringLiteral("无法保存文件。") : QStringLiteral("无法保存文件“%1”。").arg(file))
            + QStringLiteral("请检查磁盘空间和写入权限。");
    case failure::Kind::Damaged:
        return QStringLiteral("文件“%1”已损坏。").arg(file);
    case failure::Kind::NewerVersion:
        return QStringLiteral("文件“%1”由更新版本的佩姆写入，这个版本无法读取它。请升级佩姆。").arg(file);
    case failure::Kind::NotOurs:
        return QStringLiteral("文件“%1”不是佩姆能读取的文件。").arg(file);
    case failure::Kind::Network:
        return QStringLiteral("无法连接服务器，请检查网络后重试。");
    case failure::Kind::Other:
        break;
    }
    return QStringLiteral("操作没有完成。");
}

} // namespace

FailureText describeFailure(const std::exception &failure, const QString &context)
{
    // Only failure::Error carries a kind and a file; every other exception gets the general
    // sentence.
    const auto *error = dynamic_cast<const failure::Error *>(&failure);
    QString text = error ? sentenceOf(*error) : QStringLiteral("操作没有完成，发生了意外的错误。");
    if (!context.isEmpty())
        text = QStringLiteral("%1失败：%2").arg(context, text);
    // The detail is always the exception's what(), read as UTF-8.
    return {text, QString::fromUtf8(failure.what())};
}

FailureText describeFailure(const std::exception_ptr &failure, const QString &context)
{
    try {
        // Rethrowing recovers the exception's type. Anything not derived from std::exception is
        // reported as a runtime_error "unknown failure".
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return describeFailure(error, context);
    } catch (...) {
        return describeFailure(std::runtime_error("unknown failure"), context);
    }
}

void reportFailure(QWidget *parent, const std::exception &failure, const QString &context)
{
    const FailureText described = describeFailure(failure, context);
    // Set up as ask sets up its boxes, with the detail added under the details toggle.
    auto *box = new QMessageBox(QMessageBox::Critical, applicationTitle(), described.text, QMessageBox::Ok, parent);
    box->setObjectName(objectNameOf(QMessageBox::Critical));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDetailedText(described.detail);
    nameButtons(*box);
    box->open();
    // The box's own button is captioned in English when shown and at each toggle; it is captioned again after both.
    for (QAbstractButton *details : box->buttons()) {
        // The box is given only Ok, so here the ActionRole button is Qt's show-details toggle.
        if (box->buttonRole(details) != QMessageBox::ActionRole)
            continue;
        details->setText(QStringLiteral("详细信息…"));
        QObject::connect(details, &QAbstractButton::clicked, details, [details] {
            // This slot runs after Qt's own toggle has set its English caption, which begins with
            // "Hide" while the details show, so that prefix tells the new state.
            const bool shown = details->text().startsWith(QStringLiteral("Hide"));
            details->setText(shown ? QStringLiteral("隐藏详细信息") : QStringLiteral("详细信息…"));
        });
    }
}

void reportFailure(QWidget *parent, const std::exception_ptr &failure, const QString &context)
{
    try {
        // Same fallback as describeFailure for exceptions outside std::exception.
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        reportFailure(parent, error, context);
    } catch (...) {
        reportFailure(parent, std::runtime_error("unknown failure"), context);
    }
}

} // namespace gui

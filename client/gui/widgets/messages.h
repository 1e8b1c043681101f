// Message boxes of the client, all titled with the application's title, their buttons captioned
// as a Chinese system captions them ("确定", "是", "否", "取消"). Every box is opened modal to its
// parent without waiting for it: the client runs on while it is up, and an answer arrives
// through a callback.
#pragma once

#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace gui {

// "佩姆（Pemra）": the title of every message box of the client.
QString applicationTitle();

void showInformation(QWidget *parent, const QString &text);

// Asks a question of two answers captioned as they are; chosen gets true for the first. Closing
// the box chooses the second.
void askBetween(QWidget *parent, const QString &text, const QString &first, const QString &second,
    std::function<void(bool first)> chosen);

// Asks with the given buttons; answered, when given, gets the button that closed the box
// (the escape button when the box was closed otherwise).
void ask(QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
    std::function<void(QMessageBox::StandardButton)> answered);

// Prints a document (GBK path). When printing cannot start or fails, the message that Microsoft
// Word is missing is shown, and the client goes on. done, when given, runs after that.
void PrintDoc(const std::string &path, QWidget *parent = nullptr, std::function<void()> done = {});

// A failure as a person reads it: what happened in Chinese, and the technical detail apart.
struct FailureText {
    QString text;
    QString detail;
};
// Written from a failure::Error's kind and file; any other exception gets a general sentence.
// context, when given, says what was being done ("导入错题本") and leads the text.
FailureText describeFailure(const std::exception &failure, const QString &context = {});
FailureText describeFailure(const std::exception_ptr &failure, const QString &context = {});

// The application's standard error box: a failure nobody handled on the way ends the running
// operation there and is reported here, in words, with the technical detail under "详细信息".
void reportFailure(QWidget *parent, const std::exception &failure, const QString &context = {});
void reportFailure(QWidget *parent, const std::exception_ptr &failure, const QString &context = {});

} // namespace gui

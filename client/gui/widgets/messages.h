// Message boxes of the client, all titled with the application's title.
#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace gui {

// "佩姆（Pemra）": the title of every message box of the client.
QString ApplicationTitle();

void ShowInformation(QWidget *parent, const QString &text);

// Prints a document (GBK path). When printing cannot start or fails, the message that Microsoft
// Word is missing is shown, and the client goes on. done, when given, runs after that.
void PrintDoc(const std::string &path, QWidget *parent = nullptr, std::function<void()> done = {});

// The application's standard error box: a failure nobody handled on the way ends the running
// operation there and is reported here.
void ReportFailure(QWidget *parent, const std::exception &failure);

} // namespace gui

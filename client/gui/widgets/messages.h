// Message boxes of the client, all titled with the application's title.
#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace gui {

// "佩姆（Pemra）": the title of every message box of the client.
QString ApplicationTitle();

void ShowInformation(QWidget *parent, const QString &text);

// The application's standard error box: a failure nobody handled on the way ends the running
// operation there and is reported here.
void ReportFailure(QWidget *parent, const std::exception &failure);

} // namespace gui

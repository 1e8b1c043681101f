// The welcome window the program body creates at start; it is never shown.
#pragma once

#include <QWidget>

namespace gui {

class TuFrmWelcome : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmWelcome(QWidget *parent = nullptr);
};

} // namespace gui

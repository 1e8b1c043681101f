// The about box: version, the site's address, the computer's memory and the program's notice.
#pragma once

#include "client/gui/widgets/framelessdialog.h"

class QLabel;

namespace gui {

class TuFrmAbout : public FramelessDialog {
    Q_OBJECT
public:
    // homePage is the site's home page address shown as a link.
    TuFrmAbout(const QString &homePage, QWidget *parent);

    QString totalMemoryText() const;
    QString availableMemoryText() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_total;
    QLabel *m_available;
};

} // namespace gui

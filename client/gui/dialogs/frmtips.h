// The tip that tells how to leave full-screen reading; it fades out by itself.
#pragma once

#include <QTimer>
#include <QWidget>

namespace gui {

class TuFrmTips : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmTips(QWidget *over);

    int alpha() const { return m_alpha; }

private:
    void fadeStep();

    QTimer m_tmr1;
    int m_alpha = 200;
};

} // namespace gui

// The notice "任务已经添加到下载管理中" after a paper was queued: it counts down and closes
// itself five seconds after each showing, and its button leads to the downloading list.
#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QPushButton;

namespace gui {

class TuFrmDownTips : public QWidget {
    Q_OBJECT
public:
    // showDownloadingList: makes the download center's downloading list visible. The notice
    // centres itself on the window of parent.
    explicit TuFrmDownTips(std::function<void()> showDownloadingList, QWidget *parent = nullptr);

    // Shows the notice, or restarts its countdown when it is already shown.
    void ShowNotice();

    QPushButton *btnView() const { return m_btnView; }
    // One tick of the countdown timer.
    void CountDown();

private:
    std::function<void()> m_showDownloadingList;
    QPushButton *m_btnView = nullptr;
    QTimer m_tmr1;
    int m_countdown = 4;
};

} // namespace gui

// The strip "阅读文件下载进度" that the reader docks along the bottom of its page while a
// reading file is fetched: a thin bar labelled "正在下载阅读文件". It closes itself at the first
// tick after its bar is full; its timer runs only while it is shown.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QProgressBar;

namespace gui {

class TuFrmDownSwfTips : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmDownSwfTips(QWidget *parent = nullptr);

    QProgressBar *pgDownSwf() const { return m_pgDownSwf; }
    QLabel *label() const { return m_label; }
    bool ticking() const { return m_tmrPosition.isActive(); }

    // A fetch begins: the bar starts empty and runs without end while the length is unknown
    // (0 or less).
    void Begin(std::int64_t length);
    // Bytes received so far, and the length when the transfer announces it.
    void Advance(std::int64_t received, std::int64_t length);
    // One tick of the position timer: closes the strip when its bar is full.
    void PositionTick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QProgressBar *m_pgDownSwf = nullptr;
    QLabel *m_label = nullptr;
    QTimer m_tmrPosition;
};

} // namespace gui

// The thin strip "阅读文件下载进度" that the reader docks at the bottom of its page while a
// reading file is fetched; it closes itself at the first tick after its bar is full.
#pragma once

#include <QTimer>
#include <QWidget>

class QProgressBar;

namespace downloads {

class TuFrmDownSwfTips : public QWidget {
    Q_OBJECT
public:
    explicit TuFrmDownSwfTips(QWidget *parent = nullptr);

    QProgressBar *pgDownSwf() const { return m_pgDownSwf; }
    // One tick of the position timer: closes the strip when its bar is full.
    void PositionTick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QProgressBar *m_pgDownSwf = nullptr;
    QTimer m_tmrPosition;
};

} // namespace downloads

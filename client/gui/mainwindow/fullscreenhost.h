// Full-screen reading: the reader page leaves its tab page for a frameless full-screen window
// of its own, and comes back into the same tab page.
#pragma once

#include <QPointer>
#include <QWidget>

namespace gui {

class FullScreenHost {
public:
    // home: the tab page the reader lives in.
    explicit FullScreenHost(QWidget *home);

    void setReader(QWidget *reader) { m_reader = reader; }
    bool isFullScreen() const { return m_reader && m_reader->isWindow(); }
    void enter();
    // The reader back into its tab page, in its normal state.
    void leave();

private:
    QWidget *m_home;
    QPointer<QWidget> m_reader;
};

} // namespace gui

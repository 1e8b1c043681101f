// The caption button of the client's frameless windows: a picture that changes with the
// mouse (normal, hover, pressed, disabled). Nearly square buttons react only inside their circle.
#pragma once

#include "client/gui/theme/buttonstate.h"

#include <QList>
#include <QPixmap>
#include <QWidget>

namespace gui {

using ImageList = QList<QPixmap>;

// Whether a point of a width x height button counts as on the button.
bool HButtonHitTest(int width, int height, int x, int y);

class THButton : public QWidget {
    Q_OBJECT
public:
    using State = art::ButtonState;
    using enum art::ButtonState;

    explicit THButton(QWidget *parent = nullptr);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);

    void SetPicNone(const QPixmap &picture);
    void SetPicHot(const QPixmap &picture);
    void SetPicActive(const QPixmap &picture);
    void SetPicDown(const QPixmap &picture);

    // The list is not owned and must outlive the button.
    void SetImageList(const ImageList *list) { m_imageList = list; }
    void SetImageIndexNone(int index);
    void SetImageIndexHot(int index);
    void SetImageIndexActive(int index);
    void SetImageIndexDown(int index);

    bool HitTest(int x, int y) const;
    State shownState() const { return m_state; }
    // The picture on show now.
    const QPixmap &picture() const { return m_shown; }
    void setAutoSize(bool on) { m_autoSize = on; }

signals:
    void clicked();
    // The user's handlers, called after the button's own reaction.
    void mouseDown(Qt::MouseButton button, QPoint position);
    void mouseUp(Qt::MouseButton button, QPoint position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showState(State state);
    // Loads a state's picture from the image list when its index changes; false when it did not.
    bool setIndex(int &current, QPixmap &picture, int index);

    bool m_enabled = true;
    bool m_autoSize = true;
    QPixmap m_picNone, m_picHot, m_picActive, m_picDown;
    const ImageList *m_imageList = nullptr;
    int m_indexNone = -1, m_indexHot = -1, m_indexActive = -1, m_indexDown = -1;
    QPixmap m_shown;
    State m_state = Normal;
};

} // namespace gui

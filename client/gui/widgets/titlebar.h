// The drawn title bar of the client's frameless windows: pressing on it moves the window.
#pragma once

#include <QWidget>

class QLabel;

namespace gui {

class TitleBar : public QWidget {
    Q_OBJECT
public:
    TitleBar(const QString &title, int height, QWidget *parent);

    QLabel *titleLabel() const { return m_title; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QLabel *m_title;
};

// Lets the system move a window with the mouse; a maximised window stays where it is.
void DragWindow(QWidget *window);

} // namespace gui

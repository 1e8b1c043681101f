// The frame the client's small dialogs share: no system frame, a drawn title bar that moves
// the dialog, a close caption button and 5-pixel frame edges around a body.
#pragma once

#include <QDialog>

namespace gui {

class THButton;
class TitleBar;

class FramelessDialog : public QDialog {
    Q_OBJECT
public:
    FramelessDialog(const QString &caption, const QString &title, QSize size, int titleHeight, QWidget *parent);

protected:
    // Where the dialog's own controls go.
    QWidget *body() const { return m_body; }
    THButton *closeButton() const { return m_close; }
    // A minimise caption button left of the close button; what it does is the dialog's choice.
    THButton *addMinimiseButton();
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    TitleBar *m_titleBar;
    THButton *m_close;
    QWidget *m_body;
};

// Centres a window on another, or on its screen when there is none.
void centreOn(QWidget *window, const QWidget *over);

} // namespace gui

/*
 * Moves the reader between its tab page and a frameless full-screen window; without a reader both
 * steps do nothing.
 */
#include "client/gui/mainwindow/fullscreenhost.h"

#include <QLayout>

namespace gui {

FullScreenHost::FullScreenHost(QWidget *home)
    : m_home(home)
{
}

void FullScreenHost::enter()
{
    if (!m_reader)
        return;
    m_reader->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_reader->showFullScreen();
}

void FullScreenHost::leave()
{
    if (!m_reader)
        return;
    m_reader->setWindowState(Qt::WindowNoState);
    // Adding the reader to the home page's layout makes it a child of that page again.
    m_home->layout()->addWidget(m_reader);
    m_reader->show();
}

} // namespace gui

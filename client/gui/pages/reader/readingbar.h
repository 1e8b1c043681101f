// The reading bar, a thin strip above the player: the page shown of how many, with a field to go
// to a page, the previous and next page, the three zooms, find, print and export as PDF.
#pragma once

#include "swf/widget/swfplayerwidget.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace gui {

class ReadingBar : public QWidget {
    Q_OBJECT
public:
    explicit ReadingBar(swf::PlayerWidget *player, QWidget *parent = nullptr);

    // Printing and export are offered while a paper is shown, not the waiting or fallback movie.
    void setPaperShown(bool shown);

signals:
    void printRequested();
    void exportRequested();

private:
    QToolButton *addButton(const char *objectName, const QString &text, const QString &toolTip);
    void showPage(int page, int pageCount);
    void showZoom(swf::PlayerWidget::Zoom zoom);
    void goToTypedPage();

    swf::PlayerWidget *m_player;
    QToolButton *m_btnPrevPage;
    QLineEdit *m_edtPageNo;
    QLabel *m_lblPageCount;
    QToolButton *m_btnNextPage;
    QToolButton *m_btnFitWidth;
    QToolButton *m_btnFitPage;
    QToolButton *m_btnActualSize;
    QToolButton *m_btnFind;
    QToolButton *m_btnPrint;
    QToolButton *m_btnExportPdf;
};

} // namespace gui

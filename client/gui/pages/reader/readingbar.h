// The reading bar, a thin strip above the player: the page shown of how many, with a field to go
// to a page, the previous and next page, the three zooms, find, taking a question into the
// notebook, the mock exam and its scores, print and export as PDF, and a line for short notes.
#pragma once

#include "swf/widget/swfplayerwidget.h"

#include <QTimer>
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
    // A short note beside the buttons, gone after a few seconds.
    void showNote(const QString &note);

signals:
    void printRequested();
    void exportRequested();
    void captureRequested();
    void notebookRequested();
    void examRequested();
    void scoresRequested();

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
    QToolButton *m_btnCapture;
    QToolButton *m_btnNotebook;
    QToolButton *m_btnExam;
    QToolButton *m_btnScores;
    QLabel *m_lblNote;
    QTimer m_noteTimer;
    QToolButton *m_btnPrint;
    QToolButton *m_btnExportPdf;
};

} // namespace gui

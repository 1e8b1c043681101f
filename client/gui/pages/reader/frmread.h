// The reading center page "阅读中心": one paper or answer sheet played as an SWF movie. Papers
// not on disk are fetched in the background; answer sheets are fetched from the site or looked
// up with the web search. The page can be lifted out of the main window to fill the screen. A
// reading bar above the player turns pages, zooms, finds, prints and exports the paper as PDF.
#pragma once

#include "client/core/exam/attempts.h"
#include "client/core/installation.h"
#include "client/core/notebook/notebook.h"
#include "client/core/notebook/questions.h"
#include "client/core/reader/answersheet.h"
#include "client/core/reader/readerdocument.h"
#include "client/core/site.h"
#include "common/jobs.h"
#include "swf/pdfexport.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QMenu;
class QAction;
class QHBoxLayout;
class QLabel;
class QProgressBar;

namespace gui {
class TuFrmDownSwfTips;
}

namespace core {
class PageRequests;
}

namespace swf {
class PlayerWidget;
}

namespace exam {
class Session;
}

namespace gui {

class AddToNotebookDialog;
class AnswerCard;
class ExamFlow;
class ReadingBar;
struct ExportChoice;

class TuFrmRead : public QWidget {
    Q_OBJECT
public:
    // installation: where the reader's movies, reading files and settings lie. What the page
    // asks of the other pages goes out through requests; papers are read on the workers of jobs.
    // The answer search service is the reader settings' [Search] Address.
    TuFrmRead(core::Installation installation, core::Site site, core::PageRequests &requests, jobs::Runner &jobs,
        QWidget *parent = nullptr);

    // Plays a paper given by its full name or by the absolute path of a local copy, with its
    // size; a paper not on disk is fetched first. Its movie is read on a worker, the waiting
    // movie and "正在打开…" shown meanwhile; a paper opened later wins over one still being read.
    void OpenShiTi(const core::PaperRef &paper);
    // Plays a local movie at a page, its find bar open on words and their matches marked, once
    // it has been read.
    void openPaperAt(const core::PaperRef &paper, int page, const QString &words);
    // Plays the answer sheet of a paper (its name, full name and size) fetched from the site, or
    // searches the web for it. An answer sheet asked for while another is being fetched is refused.
    void ShowAnswer(const core::PaperRef &paper);
    // Opens the web search for the answers of a paper in the default browser.
    void SearchAnswer(const std::string &name);
    // "下载该试题": queues the document of the paper shown.
    void downloadShown();
    // "打印" (Ctrl+P): the paper shown in a print preview, from which it is printed. Without a
    // printer the reader says so and offers the PDF export, or the preview alone, instead.
    void printPaper();
    // "导出PDF": asks where to, which pages and whether with the answer sheet, then writes the PDF.
    void exportPdf();
    // "框选题目" (Q): the question under the pointer is offered as a box; a click takes it, a drag
    // takes a box of the person's own, and "加入错题本" keeps it in the notebook.
    void startCapture();
    // "模拟考试": the paper shown sat against the clock with an answer card beside it; until it is
    // handed in, its answers are locked (no "查看答案", no capture) and no other paper opens.
    void startExam();
    // A paper of a list opened and sat as a mock exam once it is shown.
    void examPaper(const core::PaperRef &paper);
    // "继续上次的模拟考试": the attempt's paper opened and the attempt continued with the time it had left.
    void resumeExam(const exam::Attempt &attempt);
    // "成绩": the scores of the mock exams handed in.
    void showScores();
    bool examRunning() const;

    swf::PlayerWidget *player() const { return m_flashShiTi; }
    // The paper or answer sheet shown, or the movie that stands in for it.
    const reader::ReaderDocument &document() const { return *m_document; }
    QMenu *flashPop() const { return m_pmFlashPop; }
    ReadingBar *readingBar() const { return m_readingBar; }
    // A paper or answer sheet is shown, not the waiting or the fallback movie.
    bool paperShown() const { return m_document->paperShown(); }
    gui::TuFrmDownSwfTips *downSwfTips() const { return m_downSwfTips; }
    QProgressBar *progressStrip() const;
    bool answerRunning() const { return m_answerRunning; }
    // A paper's movie is being read: "正在打开…" shows.
    bool opening() const;

signals:
    // "全屏模式" and "普通模式": the main window moves the page.
    void fullScreenRequested();
    void normalModeRequested();
    // A paper fetched for reading: the last segment of its reference, for the statistics.
    void swfRead(const std::string &fileName);
    // A PDF export has ended: written, stopped, or failed (and said why).
    void pdfExportEnded(const swf::PdfOutcome &outcome);
    // The exam's time left, "剩余 1:59:58", every second while one runs; empty once it ends.
    void examClockChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildMenu();
    void showPrintPreview();
    void offerPdfInstead();
    void startExport(const ExportChoice &choice, const std::optional<QString> &answer);
    void exportEnded(const QString &path, const swf::PdfOutcome &outcome);
    std::optional<QString> answerOnDisk() const;
    QString shownTitle() const;
    void showDocument(core::PaperRef paper, reader::ReaderDocument::Shown shown);
    void paperLoaded(core::PaperRef paper, jobs::Result<swf::LoadedMovie> &loaded);
    void setDocument(std::unique_ptr<reader::ReaderDocument> document);
    void fetchShiTi(const core::PaperRef &paper, const std::string &reference, const std::string &swfName);
    void DownAnswer(const std::string &name, const std::string &answerName, const core::PaperRef &paper);
    const std::vector<notebook::Question> &questionsOn(int frame);
    std::optional<QRectF> questionUnder(int frame, QPointF at);
    void prepareAnswerSheet();
    void readAnswerSheet(const QString &path);
    void answerSheetReady(unsigned documentNumber, std::shared_ptr<const reader::AnswerSheet> sheet);
    void questionPicked(int frame, const QRectF &box);
    void keepInNotebook(const notebook::NewItem &item);
    bool refusedDuringExam(const QString &what);
    void startPendingExam();
    void giveExamTheAnswerSheet();
    void examStarted(exam::Session &session);
    void examEnded();
    void removeAnswerCard();

    const core::Installation m_installation;
    const core::Site m_site;
    core::PageRequests &m_requests;
    jobs::Runner &m_jobs;
    const std::string m_searchAddress;
    swf::PlayerWidget *m_flashShiTi;
    gui::TuFrmDownSwfTips *m_downSwfTips;
    ReadingBar *m_readingBar;
    QLabel *m_lblOpening;
    QMenu *m_pmFlashPop = nullptr;
    QAction *m_n4 = nullptr;
    QAction *m_actPrint = nullptr;
    QAction *m_actExportPdf = nullptr;
    bool m_answerRunning = false;
    std::unique_ptr<reader::ReaderDocument> m_document;
    // The paper's movie being read, and where openPaperAt asked it to be shown.
    jobs::Handle m_opening;
    struct Place {
        int page;
        QString words;
    };
    std::optional<Place> m_openAt;
    // The questions found on a page of the document shown, while capturing there.
    std::optional<std::pair<int, std::vector<notebook::Question>>> m_pageQuestions;
    // The answer sheet of the paper shown, for the answers capture offers. Results for an earlier
    // document, told by its number, are dropped.
    enum class AnswerSheetState { NotAsked, Coming, Read, Missing };
    AnswerSheetState m_answerSheetState = AnswerSheetState::NotAsked;
    std::shared_ptr<const reader::AnswerSheet> m_answerSheet;
    unsigned m_documentNumber = 0;
    std::int64_t m_lastKept = 0; // the item kept last, whose card "错题本" shows
    QPointer<AddToNotebookDialog> m_captureDialog;
    ExamFlow *m_exam;
    QHBoxLayout *m_playerRow;
    QPointer<AnswerCard> m_answerCard;
    // What starts once the paper asked for is shown: a new exam, or an attempt to continue.
    bool m_examWhenShown = false;
    std::optional<exam::Attempt> m_resumeWhenShown;
};

} // namespace gui

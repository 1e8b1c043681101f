// A mock exam on the paper the reader shows, from "模拟考试" to the result: the paper's pages read
// on a worker for its answer card and facts, the starting window, the session, the answer sheet's
// key read in the background while the person sits the exam (so that "交卷" gives the result at
// once), the result, and the wrong questions sent to the notebook. The reader docks the card while
// a session runs and keeps the answers locked.
#pragma once

#include "client/core/exam/key.h"
#include "client/core/exam/session.h"
#include "common/jobs.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

namespace core {
class PageRequests;
}

namespace gui {

class ExamResultDialog;
class JobProgressWindow;

class ExamFlow : public QObject {
    Q_OBJECT
public:
    struct Paper {
        QString title; // as the reader's title shows it
        QString movieFile; // the paper's movie on disk
        QString category;
    };

    // window: over which the flow's windows open. attemptsFile: the attempts' SQLite file.
    // recognitionFolder: where recognition results are kept.
    ExamFlow(QWidget *window, jobs::Runner &jobs, core::PageRequests &requests, QString attemptsFile,
        QString recognitionFolder);
    ~ExamFlow() override;

    // A session runs: the answers stay locked until it is handed in.
    bool running() const { return m_session && !m_session->handedIn(); }
    exam::Session *session() const { return m_session.get(); }

    // "模拟考试": reads the paper, then offers the starting window.
    void offer(const Paper &paper);
    // "继续上次的模拟考试": the attempt left open, with its answers and the time it had left.
    void resume(const Paper &paper, exam::Attempt attempt);
    // The reader has the answer sheet at path on disk; empty: the paper has none.
    void answerSheetFound(const QString &path);
    // "交卷", or time is up.
    void handIn();

signals:
    void started(exam::Session &session);
    void ended();
    // The answer sheet is wanted: the reader answers with answerSheetFound.
    void answerSheetWanted();
    // A short note for the reading bar, and the clock for the tray's tooltip.
    void note(const QString &text);
    void clockChanged(const QString &text);

private:
    void readPaper(const Paper &paper, std::function<void()> then);
    void askToStart();
    void startSession(exam::Attempt attempt);
    void keyRead(jobs::Result<exam::Key> &result);
    void finish(const exam::Key &key);
    void sendWrongToNotebook(const std::vector<int> &numbers, const QString &reason);

    QWidget *m_window;
    jobs::Runner &m_jobs;
    core::PageRequests &m_requests;
    const QString m_attemptsFile;
    const QString m_recognitionFolder;
    Paper m_paper;
    std::shared_ptr<const exam::Pages> m_paperPages;
    std::unique_ptr<exam::Session> m_session;
    QString m_sheetFile;
    std::shared_ptr<const exam::Pages> m_sheetPages;
    std::optional<exam::Key> m_key;
    jobs::Handle m_keyJob;
    bool m_keyComing = false;
    bool m_handInWaiting = false;
    QPointer<JobProgressWindow> m_keyProgress;
    QPointer<ExamResultDialog> m_result;
};

} // namespace gui

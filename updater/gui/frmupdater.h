// The updater's window: shows the site's update log, checks the version once more and, when the
// site offers a newer one, downloads, verifies and starts the update package, then closes.
#pragma once

#include "updater/core/updatedown.h"
#include "updater/core/updatesite.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <string>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace updater {

class LogSplitter;

class TuFrmMain : public QWidget {
    Q_OBJECT
public:
    // appDir: the folder of the programs (GBK, ending in "/") whose files the updater reads; the
    // package is fetched on jobs.
    TuFrmMain(std::string appDir, jobs::Runner &jobs, QWidget *parent = nullptr);

    // The fixed addresses of the maker's home page and of the complete program package.
    static const char *const kHomePage;
    static const char *const kAllPacket;

    // StartDownload's wait before its second attempt (tests shorten it).
    void setRetryWait(std::chrono::milliseconds wait) { m_retryWait = wait; }

    void StartDownload();
    void setLogOpen(bool open);
    bool logOpen() const;

    bool connected() const { return m_connected; }
    bool finished() const { return m_finished; }
    QProgressBar *pbUpdate() const { return m_pbUpdate; }
    QPlainTextEdit *updateLog() const { return m_mmoUpdateLog; }
    QLabel *dateTimeLabel() const { return m_lblDateTime; }
    QPushButton *stopButton() const { return m_btnStop; }
    QPushButton *homeButton() const { return m_btnGoHome; }
    LogSplitter *logSplitter() const { return m_spUpdateLog; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ShowUpdateLog();
    void btnStopClicked();
    void isFinishTimer();
    void noUpdateTimer();
    void showDownloadTime();
    void appendLog(const QString &text);
    void showProgress(const jobs::Progress &progress);
    void downloadEnded(jobs::Result<jobs::NoResult> &ended);
    QWidget *buildTop();

    UpdateSite m_site;
    bool m_shown = false;
    bool m_connected = true;
    jobs::Runner &m_jobs;
    bool m_finished = false; // the package started
    std::chrono::milliseconds m_retryWait = kRetryWait;

    QProgressBar *m_pbUpdate = nullptr;
    QLabel *m_lblDateTime = nullptr;
    QPushButton *m_btnGoHome = nullptr;
    QPushButton *m_btnStop = nullptr;
    LogSplitter *m_spUpdateLog = nullptr;
    QPlainTextEdit *m_mmoUpdateLog = nullptr;
    QTimer m_tmrIsFinish;
    QTimer m_tmrNoUpdate;
};

} // namespace updater

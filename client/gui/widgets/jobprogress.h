// The window that follows a long job of the person's: what it does, how far it has come, and
// "取消", which cancels the job. It never blocks: the job runs on a worker and the window closes
// itself when told the job has ended.
#pragma once

#include "common/jobs.h"

#include <QProgressDialog>

namespace gui {

class JobProgressWindow : public QProgressDialog {
    Q_OBJECT
public:
    // Opens at once over parent, modal to it, with the label until the job tells its first step.
    JobProgressWindow(const QString &title, const QString &label, QWidget *parent);

    // The job "取消" cancels.
    void follow(jobs::Handle job) { m_job = std::move(job); }
    // Shows a step the job reported.
    void showStep(const jobs::Progress &progress);
    // The job has ended: the window closes and goes.
    void ended();

private:
    jobs::Handle m_job;
};

} // namespace gui

/*
 * Wraps a QProgressDialog that opens at once, modal to its parent without blocking, and deletes
 * itself on close. The caller passes in the job handle with follow, calls showStep with each
 * reported step, and calls ended at the end; Cancel cancels the held job and closes the window.
 */
#include "client/gui/widgets/jobprogress.h"

#include "client/gui/widgets/messages.h"

#include <QPushButton>

namespace gui {

namespace {
// The progress bar counts in thousandths, whatever the job counts in (bytes may pass an int).
constexpr int Scale = 1000;
} // namespace

JobProgressWindow::JobProgressWindow(const QString &title, const QString &label, QWidget *parent)
    : QProgressDialog(label, QStringLiteral("取消"), 0, Scale, parent)
{
    setObjectName("dlgJobProgress");
    setWindowTitle(applicationTitle() + QStringLiteral(" - ") + title);
    setAttribute(Qt::WA_DeleteOnClose);
    // With auto close and auto reset off, reaching 1000 leaves the window open; it closes only
    // through ended or Cancel.
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
    setMinimumWidth(420);
    setValue(0);
    // Closing a QProgressDialog also emits canceled, so this handler runs on every close.
    connect(this, &QProgressDialog::canceled, this, [this] {
        m_job.cancel();
        close();
    });
    open();
}

void JobProgressWindow::showStep(const jobs::Progress &progress)
{
    if (!progress.step.isEmpty())
        setLabelText(progress.step);
    // A total of zero or less leaves the bar where it was; 3 done of 6 gives 0.5 × 1000 = 500.
    if (progress.total > 0)
        setValue(int(double(progress.done) / double(progress.total) * Scale));
}

void JobProgressWindow::ended()
{
    // The handle is emptied before close, whose canceled emission would otherwise cancel the ended
    // job.
    m_job = {};
    close();
}

} // namespace gui

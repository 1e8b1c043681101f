/*
 * Runs one mock exam as a chain of callbacks. offer or resume reads the paper's pages on a worker,
 * askToStart stores a new attempt, and startSession builds the Session and asks the reader for the
 * answer sheet. answerSheetFound reads the sheet's key on a second job while the person answers.
 * handIn either finishes at once with that key or sets m_handInWaiting, so that the key job's
 * reply finishes instead. finish opens the result dialog: its marks are written back to the
 * session, and its wrong questions go to the notebook through PageRequests. readPaper resets the
 * shared session, key and sheet state, so every exam begins with it.
 */
#include "client/gui/pages/reader/examflow.h"

#include "client/core/exam/pages.h"
#include "client/core/exam/wrongquestions.h"
#include "client/core/pagerequests.h"
#include "client/gui/pages/reader/answercard.h"
#include "client/gui/pages/reader/examdialogs.h"
#include "client/gui/widgets/jobprogress.h"
#include "client/gui/widgets/messages.h"

#include <QDateTime>

namespace gui {

namespace {

// Title of every window the flow opens.
const QString kExam = QStringLiteral("模拟考试");

// The key of the answer sheet, with what the paper's own text says for what the sheet leaves out.
exam::Key keyOf(const exam::Pages &sheet, const exam::Pages &paper)
{
    // answerSheetFound passes empty sheet pages when there is no readable sheet, and the key then
    // rests on what addPaperFacts takes from the paper's own text.
    exam::Key key = exam::readKey(sheet);
    exam::addPaperFacts(key, exam::readPaper(paper));
    return key;
}

// What the sheet job hands back: the sheet's pages are kept beside its key so that
// sendWrongToNotebook can pass them on to notebookItems.
struct SheetRead {
    std::shared_ptr<const exam::Pages> pages;
    exam::Key key;
};

} // namespace

// The flow is a child of window, so it is deleted with it.
ExamFlow::ExamFlow(
    QWidget *window, jobs::Runner &jobs, core::PageRequests &requests, QString attemptsFile, QString recognitionFolder)
    : QObject(window)
    , m_window(window)
    , m_jobs(jobs)
    , m_requests(requests)
    , m_attemptsFile(std::move(attemptsFile))
    , m_recognitionFolder(std::move(recognitionFolder))
{
}

ExamFlow::~ExamFlow()
{
    // The key job's reply captures this, so the job is cancelled before the flow goes.
    m_keyJob.cancel();
}

void ExamFlow::offer(const Paper &paper)
{
    // A second "模拟考试" while a session runs is ignored; a handed-in session no longer counts as
    // running.
    if (running())
        return;
    readPaper(paper, [this] { askToStart(); });
}

void ExamFlow::resume(const Paper &paper, exam::Attempt attempt)
{
    if (running())
        return;
    // The starting window is skipped: the stored attempt already holds the time limit, the answers
    // and the time left.
    readPaper(paper, [this, attempt = std::move(attempt)]() mutable { startSession(std::move(attempt)); });
}

// The paper's pages on a worker, recognition included, with a window to follow and cancel it.
void ExamFlow::readPaper(const Paper &paper, std::function<void()> then)
{
    // Each read starts from nothing: the session, the key, the sheet and a key job still under way
    // all belong to the former exam, and a key of another paper must not mark this one.
    m_paper = paper;
    m_session.reset();
    m_key.reset();
    m_sheetFile.clear();
    m_sheetPages.reset();
    m_keyJob.cancel();
    m_keyComing = false;
    // Held through a QPointer below, because the person can close the window before the job
    // replies.
    auto *progress = new JobProgressWindow(kExam, QStringLiteral("正在读试卷…"), m_window);
    progress->follow(m_jobs.run(
        this,
        [file = paper.movieFile, cache = m_recognitionFolder](
            jobs::Control &control) { return exam::readPages(file, cache, &control); },
        [this, progress = QPointer(progress), then = std::move(then)](jobs::Result<exam::ReadPages> result) {
            // ended() is called only if the window still exists.
            if (progress)
                progress->ended();
            // On failure then is never called, so no session starts.
            if (!result.ok()) {
                reportFailure(m_window, result.failure(), QStringLiteral("读试卷"));
                return;
            }
            // The pages go into a shared pointer to const so that the sheet job at 224 can hold
            // them without copying them.
            m_paperPages = std::make_shared<const exam::Pages>(std::move(result.value().pages));
            then();
        },
        [progress = QPointer(progress)](const jobs::Progress &step) {
            if (progress)
                progress->showStep(step);
        }));
}

void ExamFlow::askToStart()
{
    // Without numbered questions there is no answer card to fill.
    if (exam::cardQuestions(*m_paperPages).empty()) {
        showInformation(m_window, QStringLiteral("没有在这份试卷里找到编号的题目，不能模拟考试。"));
        return;
    }
    // The paper's facts are read again from the pages here, so the window can show the time and
    // full marks the paper states.
    auto *dialog = new StartExamDialog(m_paper.title, exam::readPaper(*m_paperPages), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Any attempt left open is discarded first, so the store holds at most one open attempt. The
    // time limit is cast to 64 bits before the multiplication: 90 minutes become 90 × 60 × 1000 =
    // 5,400,000 ms.
    connect(dialog, &StartExamDialog::startRequested, this, [this](int minutes) {
        try {
            exam::AttemptStore store(m_attemptsFile);
            if (const std::optional<exam::Attempt> left = store.openAttempt())
                store.discard(left->id);
            const std::int64_t id = store.start(m_paper.title, exam::subjectOf(m_paper.title),
                std::int64_t(minutes) * 60 * 1000, QDateTime::currentDateTimeUtc(), m_paper.movieFile);
            // The attempt is read back from the store, so a new exam starts down the same path as
            // a resumed one.
            startSession(*store.attempt(id));
        } catch (const std::exception &failure) {
            reportFailure(m_window, failure, QStringLiteral("开始模拟考试"));
        }
    });
    dialog->open();
}

void ExamFlow::startSession(exam::Attempt attempt)
{
    try {
        // The session gets its own AttemptStore on the same file. If it cannot be built, m_session
        // stays empty and running() stays false.
        m_session = std::make_unique<exam::Session>(std::make_unique<exam::AttemptStore>(m_attemptsFile),
            std::move(attempt), exam::cardQuestions(*m_paperPages));
    } catch (const std::exception &failure) {
        reportFailure(m_window, failure, QStringLiteral("开始模拟考试"));
        return;
    }
    connect(m_session.get(), &exam::Session::ticked, this,
        [this](qint64 left) { emit clockChanged(AnswerCard::clockText(left)); });
    connect(m_session.get(), &exam::Session::fewMinutesLeft, this,
        [this] { emit note(QStringLiteral("模拟考试还剩 5 分钟")); });
    // When time runs out, the exam is handed in as if "交卷" had been pressed.
    connect(m_session.get(), &exam::Session::timeUp, this, [this] {
        emit note(QStringLiteral("时间到，已交卷"));
        handIn();
    });
    // A failed save is reported, but the session goes on.
    connect(m_session.get(), &exam::Session::storeFailed, this,
        [this](std::exception_ptr failure) { reportFailure(m_window, failure, QStringLiteral("保存答题卡")); });
    // started comes first so that the reader docks the card. The clock is shown at once instead of
    // after the first tick. answerSheetWanted comes last: the reader may answer it at once through
    // answerSheetFound, which needs m_session set.
    emit started(*m_session);
    emit clockChanged(AnswerCard::clockText(m_session->timeLeftMs()));
    emit answerSheetWanted();
}

void ExamFlow::answerSheetFound(const QString &path)
{
    // Only during a session, and only once per session: a second call is ignored while a key is
    // held or being read.
    if (!m_session || m_key || m_keyComing)
        return;
    m_sheetFile = path;
    if (path.isEmpty()) {
        // No sheet: the key comes from the paper alone, and a hand-in already waiting finishes at
        // once.
        m_key = keyOf({}, *m_paperPages);
        if (m_handInWaiting)
            finish(*m_key);
        return;
    }
    // From here until the reply, a repeated answerSheetFound is ignored.
    m_keyComing = true;
    m_keyJob = m_jobs.run(
        this,
        [path, cache = m_recognitionFolder, paper = m_paperPages](jobs::Control &control) {
            auto pages = std::make_shared<const exam::Pages>(exam::readPages(path, cache, &control).pages);
            return SheetRead {pages, keyOf(*pages, *paper)};
        },
        [this](jobs::Result<SheetRead> result) {
            // Whether the sheet read or not, there is a key afterwards. On failure the sheet file
            // is cleared, so the notebook gets no sheet pages.
            m_keyComing = false;
            if (result.ok()) {
                m_sheetPages = result.value().pages;
                m_key = result.value().key;
            } else {
                m_sheetFile.clear();
                m_key = keyOf({}, *m_paperPages);
                emit note(QStringLiteral("答案页读不出来：题目都由你对照自己评分"));
            }
            m_session->takeKinds(*m_key);
            // Closing the progress window reads as its cancelling: the wait is taken first.
            const bool handInWaiting = std::exchange(m_handInWaiting, false);
            if (m_keyProgress)
                m_keyProgress->ended();
            if (handInWaiting)
                finish(*m_key);
        });
}

void ExamFlow::handIn()
{
    // A second "交卷" while the sheet is still being read does nothing.
    if (!running() || m_handInWaiting)
        return;
    if (m_key) {
        finish(*m_key);
        return;
    }
    // The sheet is still being fetched or read: the result follows it.
    m_handInWaiting = true;
    m_keyProgress = new JobProgressWindow(kExam, QStringLiteral("正在读答案页…"), m_window);
    // The window follows the key job already running; it does not start a new one.
    m_keyProgress->follow(m_keyJob);
    // Cancelling only ends the wait: the key job goes on, and its key is kept for the next
    // hand-in.
    connect(m_keyProgress, &QProgressDialog::canceled, this, [this] {
        // The exam goes on: the person hands in again later.
        m_handInWaiting = false;
    });
}

void ExamFlow::finish(const exam::Key &key)
{
    // The wait is cleared here too, because the no-sheet path of answerSheetFound calls finish
    // directly.
    m_handInWaiting = false;
    // After this the session is handed in, and running() is false.
    const exam::Marking marking = m_session->handIn(key);
    // Kept in a QPointer: WA_DeleteOnClose deletes the dialog when it closes.
    m_result = new ExamResultDialog(*m_session, key, marking, m_window);
    m_result->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_result, &ExamResultDialog::wrongToNotebook, this, &ExamFlow::sendWrongToNotebook);
    // The signal's arguments are not used: the dialog's whole marking is copied back into the
    // session.
    connect(m_result, &ExamResultDialog::personMarked, this, [this] {
        if (m_session && m_result)
            m_session->remark(m_result->marking());
    });
    m_result->open();
    // Emitted after the dialog is open, and the reader then removes the card.
    emit ended();
}

void ExamFlow::sendWrongToNotebook(const std::vector<int> &numbers, const QString &reason)
{
    std::vector<exam::WrongQuestion> wrong;
    // Every question gets the same reason, the one the person picked.
    for (int number : numbers)
        wrong.push_back({number, reason});
    const exam::ExamFiles files {
        m_paper.movieFile, *m_paperPages, m_sheetFile, m_sheetPages ? *m_sheetPages : exam::Pages {}};
    const std::vector<notebook::NewItem> items = exam::notebookItems(
        m_session->card(), wrong, files, m_paper.title, m_paper.category, QDateTime::currentSecsSinceEpoch());
    struct Count {
        int left, added = 0, kept = 0;
        bool failed = false;
    };
    // One counter is shared by every reply. left starts at the number of items, and only the last
    // reply shows the totals. With 3 items, of which one is a duplicate and one fails, the result
    // is showAdded(1, 1), and the failure is reported once.
    auto count = std::make_shared<Count>(Count {int(items.size())});
    // With nothing to add no reply will come, so the totals are shown at once.
    if (items.empty() && m_result)
        m_result->showAdded(0, 0);
    for (const notebook::NewItem &item : items) {
        m_requests.addToNotebook(item, this, [this, count](jobs::Result<notebook::AddOutcome> result) {
            if (!result.ok() && !count->failed) {
                count->failed = true;
                reportFailure(m_window, result.failure(), QStringLiteral("错题加入错题本"));
            }
            if (result.ok())
                ++(result.value().duplicate ? count->kept : count->added);
            if (--count->left == 0 && m_result)
                m_result->showAdded(count->added, count->kept);
        });
    }
}

} // namespace gui

/*
 * Keeps the paper index current on two background threads. The indexer thread owns the writer
 * PaperDatabase. It takes reported paths, finished recognitions and scan requests off queues
 * shared under one mutex, and applies each lot as one batch inside one transaction. The recognizer
 * thread runs recognizeMovie on movies whose pages still lack text and hands the pages back
 * through a queue, so only the indexer writes. PaperIndex's methods only queue requests or copy
 * the report, and the changed, progress and completed signals are emitted on the indexer thread.
 */
#include "client/core/search/paperindex.h"

#include "client/core/mypapers/myshitilist.h"
#include "client/core/search/paperdatabase.h"
#include "client/core/search/sourcetext.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

namespace search {

namespace {

using Clock = std::chrono::steady_clock;

// The writer commits at least this often while a scan runs, so that searches see its
// progress and a change the client reports waits no longer than this.
constexpr auto BatchTime = std::chrono::milliseconds(300);
// Progress is emitted at most this often while the plan is read, except when reportProgress is
// called with true.
constexpr auto ProgressEvery = std::chrono::milliseconds(100);
// A scan that read this many files merges the full-text table afterwards.
constexpr int OptimizeAfterFiles = 100;
// A movie with a page that ran over its recognition budget is tried again this much later, not at
// every start: the page is as costly next time unless the machine was busy.
constexpr auto RetryPartlyReadAfter = std::chrono::days(7);

// Whole seconds, truncated, the unit StoredSource::retryAfter is kept in.
std::int64_t secondsSinceEpoch(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// An incomplete source with retryAfter 0 qualifies at once, one marked a week ahead only after
// that week, and a complete one never.
bool waitsForRecognition(const StoredSource &stored)
{
    return !stored.complete && stored.retryAfter <= secondsSinceEpoch(std::chrono::system_clock::now());
}

// A source never stored always needs reading; so does any difference in kind, size, modification
// time, name or category, since the index keeps the name and category given at indexing.
bool needsReading(const Source &source, const std::optional<StoredSource> &stored)
{
    return !stored || stored->kind != source.kind || stored->size != source.size || stored->modified != source.modified
        || stored->name != source.name || stored->category != source.category;
}

} // namespace

// The threads are declared last among the members, so they start only after the mutex, queues and
// options exist.
class PaperIndex::Worker {
public:
    Worker(PaperIndex &owner, Places places, Options options)
        : m_owner(owner)
        , m_places(std::move(places))
        , m_options(options)
        , m_indexer([this] { runIndexer(); })
        , m_recognizer([this] { runRecognizer(); })
    {
    }

    // m_stop is set under the mutex so a waiting predicate cannot miss it between its check and
    // its sleep; m_stopFlag is atomic because recognition reads it without the lock to cut a movie
    // short.
    ~Worker()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_stopFlag = true;
        m_wake.notify_all();
        m_recognizerWake.notify_all();
        m_indexer.join();
        m_recognizer.join();
    }

    void requestScan()
    {
        std::lock_guard lock(m_mutex);
        m_scanWanted = true;
        m_wake.notify_all();
    }

    void requestLook(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        // Made absolute so a file reported in different forms is looked at once per batch and can
        // match the list file's absolute path.
        m_looks.push_back(QFileInfo(path).absoluteFilePath());
        m_wake.notify_all();
    }

    bool waitUntilComplete(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        // False when the limit passes first; a failed database counts as idle, so this returns
        // true then.
        return m_idle.wait_for(lock, limit, [this] { return isIdle(); });
    }

    Report report() const
    {
        std::lock_guard lock(m_mutex);
        return m_report;
    }

private:
    struct Recognized {
        Source source;
        std::vector<std::pair<int, std::string>> pages;
        bool finished = false;
        bool partial = false; // finished, but some page could not be read in full
    };

    bool isIdle() const
    {
        // m_planLeft stands in for m_plan, which only the indexer touches without the lock.
        return m_failed
            || (!m_scanWanted && m_looks.empty() && m_recognized.empty() && m_planLeft == 0 && m_toRecognize.empty()
                && !m_recognizing && !m_indexerBusy);
    }

    void runIndexer()
    {
        std::unique_ptr<PaperDatabase> db;
        try {
            db = std::make_unique<PaperDatabase>(m_places.installation.paperIndexFile(), PaperDatabase::Role::Writer);
        } catch (const std::exception &failure) {
            fail(failure.what());
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_report.rebuilt = db->rebuilt();
        }
        while (true) {
            std::deque<QString> looks;
            std::deque<Recognized> recognized;
            bool scan = false;
            {
                std::unique_lock lock(m_mutex);
                // m_planLeft > 0 keeps the indexer going batch after batch while a scan's plan
                // outlasts one BatchTime.
                m_wake.wait(lock, [this] {
                    return m_stop || m_scanWanted || !m_looks.empty() || !m_recognized.empty() || m_planLeft > 0;
                });
                if (m_stop)
                    return;
                // Swapped out under the lock, so requests that come during the batch wait for the
                // next one.
                looks.swap(m_looks);
                recognized.swap(m_recognized);
                scan = std::exchange(m_scanWanted, false);
                // Set in the same critical section that takes the work, so isIdle cannot report
                // idle while the batch runs.
                m_indexerBusy = true;
            }
            bool changed = false;
            try {
                changed = work(*db, looks, recognized, scan);
            } catch (const sql::DatabaseDamaged &failure) {
                // A rebuilt index is empty, so it counts as changed; when rebuilding fails too,
                // the thread ends after fail.
                changed = true;
                if (!recover(*db, failure))
                    return;
            } catch (const std::exception &failure) {
                // Any other failure rolls back the batch and drops the rest of the plan; the
                // thread keeps serving later requests.
                db->rollback();
                dropPlan();
                std::lock_guard lock(m_mutex);
                m_report.error = QString::fromStdString(failure.what());
            }
            if (changed)
                emit m_owner.changed();
            bool idle = false;
            {
                // Busy is cleared and idleness judged under one lock, so waiters see a consistent
                // state.
                std::lock_guard lock(m_mutex);
                m_indexerBusy = false;
                idle = isIdle();
            }
            if (idle) {
                m_idle.notify_all();
                emit m_owner.completed();
            }
        }
    }

    // One batch: the changes reported, the recognitions ended, then files of the scan until the
    // batch's time is up. Returns whether the index changed.
    bool work(PaperDatabase &db, const std::deque<QString> &looks, const std::deque<Recognized> &recognized, bool scan)
    {
        bool changed = false;
        db.begin();
        std::set<QString> looked;
        for (const QString &path : looks) {
            // A path reported twice in one batch is looked at once.
            if (looked.insert(path).second)
                changed |= look(db, path);
        }
        for (const Recognized &done : recognized)
            changed |= takeRecognized(db, done);
        if (scan)
            changed |= planScan(db);
        // The time limit starts after looks and recognitions, so it bounds only the scan's
        // reading.
        const Clock::time_point end = Clock::now() + BatchTime;
        // A new look or a stop ends the batch after the current file, so a reported change waits
        // for one file's reading at most.
        while (!m_plan.empty() && Clock::now() < end && !looksWaiting()) {
            const Source source = m_plan.front();
            m_plan.pop_front();
            // Stored state is read per file, since a look earlier in the batch may have changed
            // it.
            read(db, source, db.source(source.path));
            changed = true;
            ++m_planDone;
            setPlanLeft(m_plan.size());
            reportProgress(m_plan.empty());
        }
        db.commit();
        // Optimizing waits until the whole plan is read and at least OptimizeAfterFiles files were
        // read since the plan began, and runs after the commit.
        if (m_plan.empty() && m_planDone >= OptimizeAfterFiles) {
            db.optimize();
            m_planDone = 0;
        }
        return changed;
    }

    bool look(PaperDatabase &db, const QString &path)
    {
        // A change to the list file itself means looking at each paper it names or named.
        if (path == QFileInfo(mypapers::listFilePath(m_places.installation)).absoluteFilePath())
            return lookAtMyPapers(db);
        const std::optional<Source> source = sourceAt(m_places, path);
        const std::optional<StoredSource> stored = db.source(path);
        // Not a source any more: removed when the index held it, otherwise nothing changed.
        if (!source) {
            if (!stored)
                return false;
            db.remove(path);
            count(&Report::removed);
            return true;
        }
        if (!needsReading(*source, stored)) {
            // Unchanged but still waiting for recognition; queueRecognition ignores a path already
            // queued.
            if (waitsForRecognition(*stored))
                queueRecognition(*source);
            return false;
        }
        read(db, *source, stored);
        return true;
    }

    // Every paper the list names, and every paper it named before.
    bool lookAtMyPapers(PaperDatabase &db)
    {
        // Papers indexed from the list before are included, so one that left the list is looked at
        // too.
        std::set<QString> paths;
        for (const auto &[path, stored] : db.sources()) {
            if (stored.kind == Kind::MyPaper)
                paths.insert(path);
        }
        for (const Source &source : myPaperSources(m_places))
            paths.insert(source.path);
        bool changed = false;
        for (const QString &path : paths)
            changed |= look(db, path);
        return changed;
    }

    void read(PaperDatabase &db, const Source &source, const std::optional<StoredSource> &stored)
    {
        const SourceText text = readSource(source, m_places.installation.pageTextCacheDir());
        db.put(source, text.papers, text.complete);
        count(stored ? &Report::updated : &Report::added);
        // Queued only after put, so recognition always finds the stored text it adds to.
        if (!text.complete)
            queueRecognition(source);
    }

    bool planScan(PaperDatabase &db)
    {
        bool changed = false;
        // Each source found is erased from this copy; what remains is indexed but no longer a
        // source, and is removed.
        std::map<QString, StoredSource> stored = db.sources();
        std::deque<Source> plan;
        for (const Source &source : allSources(m_places)) {
            const auto found = stored.find(source.path);
            const std::optional<StoredSource> held =
                found == stored.end() ? std::nullopt : std::optional<StoredSource>(found->second);
            if (needsReading(source, held)) {
                plan.push_back(source);
            } else {
                count(&Report::unchanged);
                if (waitsForRecognition(*held))
                    queueRecognition(source);
            }
            if (found != stored.end())
                stored.erase(found);
        }
        for (const auto &[path, gone] : stored) {
            db.remove(path);
            count(&Report::removed);
            changed = true;
        }
        // Oldest first: the index numbers rows by their file's time, and rising numbers append.
        std::stable_sort(
            plan.begin(), plan.end(), [](const Source &a, const Source &b) { return a.modified < b.modified; });
        // Replaces any plan in progress; its unread files still need reading and so are in the new
        // plan.
        m_plan = std::move(plan);
        m_planDone = 0;
        m_planTotal = int(m_plan.size());
        setPlanLeft(m_plan.size());
        // Forced, so listeners see 0 of the total at once.
        reportProgress(true);
        return changed;
    }

    bool takeRecognized(PaperDatabase &db, const Recognized &done)
    {
        const std::optional<StoredSource> stored = db.source(done.source.path);
        // The source must still be indexed with the same size and modification time.
        if (!stored || stored->size != done.source.size || stored->modified != done.source.modified)
            return false; // the file changed meanwhile: its new text waits for its own recognition
        bool changed = false;
        for (const auto &[page, text] : done.pages)
            changed |= db.putPage(done.source.path, page, text);
        // A partial end sets a retry time instead of completion; a stopped recognition marks
        // neither, so the movie stays incomplete and is queued again by a later look or scan.
        if (done.partial)
            db.markForRetry(
                done.source.path, secondsSinceEpoch(std::chrono::system_clock::now() + RetryPartlyReadAfter));
        else if (done.finished)
            db.markComplete(done.source.path);
        std::lock_guard lock(m_mutex);
        // Counts every page handed back, including those the index already held.
        m_report.recognizedPages += int(done.pages.size());
        if (changed)
            ++m_report.updated;
        return changed;
    }

    bool recover(PaperDatabase &db, const sql::DatabaseDamaged &failure)
    {
        try {
            db.rebuild();
        } catch (const std::exception &again) {
            fail(again.what());
            return false;
        }
        // The plan was compared against the damaged file, so it is dropped and a new scan is
        // requested; the indexer's wait predicate sees m_scanWanted and rescans at once.
        dropPlan();
        std::lock_guard lock(m_mutex);
        m_report.rebuilt = true;
        m_report.error = QString::fromStdString(failure.what());
        m_scanWanted = true; // the files give back everything the damaged file held
        return true;
    }

    void runRecognizer()
    {
        while (true) {
            Source source;
            {
                std::unique_lock lock(m_mutex);
                m_recognizerWake.wait(lock, [this] { return m_stop || !m_toRecognize.empty(); });
                if (m_stop)
                    return;
                // One movie at a time; m_recognizing is set under the same lock as the pop, so
                // isIdle never sees an empty queue with nothing busy.
                source = m_toRecognize.front();
                m_toRecognize.pop_front();
                m_recognizing = true;
            }
            Recognized done {source, {}, false};
            try {
                const RecognitionEnd end =
                    recognizeMovie(source.path, m_places.installation.pageTextCacheDir(), m_options.budget, m_stopFlag,
                        [&](int page, const std::string &text) { done.pages.emplace_back(page, text); });
                done.finished = end != RecognitionEnd::Stopped;
                done.partial = end == RecognitionEnd::Partial;
            } catch (const std::exception &) {
                // The movie keeps the text it was indexed with; it is not tried again.
                done = Recognized {source, {}, true};
            }
            std::lock_guard lock(m_mutex);
            m_recognizing = false;
            // The path leaves the queued set only now, so a look during recognition does not queue
            // the movie a second time.
            m_queuedForRecognition.erase(source.path);
            m_recognized.push_back(std::move(done));
            m_wake.notify_all();
        }
    }

    void queueRecognition(const Source &source)
    {
        // With recognition off nothing is queued, and movies keep their incomplete text.
        if (!m_options.recognize)
            return;
        std::lock_guard lock(m_mutex);
        if (!m_queuedForRecognition.insert(source.path).second)
            return;
        m_toRecognize.push_back(source);
        m_recognizerWake.notify_all();
    }

    bool looksWaiting()
    {
        std::lock_guard lock(m_mutex);
        // A stop also ends the batch early, so the destructor is not held up by a long plan.
        return !m_looks.empty() || m_stop;
    }

    void setPlanLeft(size_t left)
    {
        std::lock_guard lock(m_mutex);
        m_planLeft = left;
    }

    void dropPlan()
    {
        m_plan.clear();
        m_planDone = 0;
        setPlanLeft(0);
    }

    void reportProgress(bool now)
    {
        if (!now && Clock::now() < m_nextProgress)
            return;
        m_nextProgress = Clock::now() + ProgressEvery;
        // For example, 250 planned with 40 left reports 210 of 250.
        emit m_owner.progress(m_planTotal - int(m_plan.size()), m_planTotal);
    }

    // Takes a pointer to a Report counter so each increment happens under the lock.
    void count(int Report::*field)
    {
        std::lock_guard lock(m_mutex);
        ++(m_report.*field);
    }

    void fail(const std::string &why)
    {
        {
            std::lock_guard lock(m_mutex);
            // With m_failed set isIdle is always true, so waiters are released and never blocked
            // again.
            m_failed = true;
            m_report.error = QString::fromStdString(why);
        }
        m_idle.notify_all();
        emit m_owner.completed();
    }

    PaperIndex &m_owner;
    const Places m_places;
    const Options m_options;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake; // the indexer's
    std::condition_variable m_recognizerWake;
    std::condition_variable m_idle;
    bool m_stop = false;
    std::atomic_bool m_stopFlag = false; // for recognition, which looks at it between steps
    bool m_failed = false; // the database could not be opened: nothing is indexed
    bool m_scanWanted = false;
    std::deque<QString> m_looks;
    std::deque<Recognized> m_recognized;
    std::deque<Source> m_toRecognize;
    std::set<QString> m_queuedForRecognition;
    bool m_recognizing = false;
    bool m_indexerBusy = false;
    // Copy of m_plan.size(), set under the lock for isIdle and the wake predicate.
    size_t m_planLeft = 0;
    Report m_report;

    // The indexer's own.
    std::deque<Source> m_plan;
    // Files read since the plan began, measured against OptimizeAfterFiles.
    int m_planDone = 0;
    int m_planTotal = 0;
    Clock::time_point m_nextProgress;

    std::thread m_indexer;
    std::thread m_recognizer;
};

// Constructing the worker starts both threads; destroying it in ~PaperIndex stops and joins them.
PaperIndex::PaperIndex(Places places, Options options, QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<Worker>(*this, std::move(places), options))
{
}

PaperIndex::PaperIndex(Places places, QObject *parent)
    : PaperIndex(std::move(places), Options {}, parent)
{
}

// Defaulted here, where Worker is a complete type, as std::unique_ptr requires.
PaperIndex::~PaperIndex() = default;

void PaperIndex::scan()
{
    m_worker->requestScan();
}

void PaperIndex::noteFile(const QString &path)
{
    m_worker->requestLook(path);
}

void PaperIndex::forgetFile(const QString &path)
{
    // Same request as noteFile: the look itself decides from the file whether to read it or remove
    // it.
    m_worker->requestLook(path);
}

bool PaperIndex::waitUntilComplete(std::chrono::milliseconds limit)
{
    return m_worker->waitUntilComplete(limit);
}

PaperIndex::Report PaperIndex::report() const
{
    return m_worker->report();
}

} // namespace search

/*
 * Runs the window's local search. setWords restarts a single-shot timer, whose timeout calls
 * startSearch. That hands the words to a worker job, which finds up to kShownResults rows and
 * prepares the first kPreparedResults. The job's reply is shown only if no search has started
 * since: every drop bumps m_query, so a stale reply compares unequal and is ignored. Rows beyond
 * the prepared ones are described on demand by result() and snippet() on the window's thread, with
 * a PaperSearch of its own.
 */
#include "client/core/search/localsearch.h"

#include "client/core/search/papersearch.h"

#include <QtGlobal>

#include <mutex>

namespace search {

// The rows a search found, with the first of them described and their snippets made.
struct LocalSearch::Found {
    std::vector<FoundRow> rows;
    std::vector<std::optional<SearchResult>> results;
    std::vector<std::optional<Snippet>> snippets;
};

// A connection to the index is used by one thread at a time: the workers share this one in turn.
class LocalSearch::WorkerSearch {
public:
    explicit WorkerSearch(const Places &places)
        : m_search(places)
    {
    }

    Found find(const QString &words, const jobs::Control &control)
    {
        // The mutex makes a second worker wait until the first has finished with the shared
        // PaperSearch. Cancellation is checked once the lock is held and before each prepared row.
        std::lock_guard lock(m_mutex);
        control.throwIfCancelled();
        Found found;
        found.rows = m_search.findRows(words, kShownResults);
        found.results.assign(found.rows.size(), std::nullopt);
        found.snippets.assign(found.rows.size(), std::nullopt);
        for (std::size_t row = 0; row < std::min(found.rows.size(), kPreparedResults); ++row) {
            control.throwIfCancelled();
            // A row whose text left the index meanwhile becomes an empty SearchResult rather than
            // being dropped, so row numbers stay aligned.
            const SearchResult result = m_search.describe(found.rows[row]).value_or(SearchResult());
            found.snippets[row] = m_search.snippet(result, words);
            found.results[row] = result;
        }
        return found;
    }

private:
    std::mutex m_mutex;
    PaperSearch m_search;
};

LocalSearch::LocalSearch(const Places &places, jobs::Runner &jobs, QObject *parent)
    : QObject(parent)
    , m_jobs(jobs)
    , m_search(std::make_unique<PaperSearch>(places))
    , m_workerSearch(std::make_shared<WorkerSearch>(places))
{
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(kTypingPause);
    connect(&m_typingPause, &QTimer::timeout, this, &LocalSearch::startSearch);
}

LocalSearch::~LocalSearch()
{
    dropRunningSearch();
}

bool LocalSearch::worthSearching(const QString &words)
{
    int characters = 0;
    // Counts non-blank characters, and any Han character answers yes at once. "a b" has two
    // characters and is worth a search; "a" is not; "中" is.
    for (const char32_t c : words.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        if (QChar::script(c) == QChar::Script_Han)
            return true;
        ++characters;
    }
    return characters >= 2;
}

void LocalSearch::setWords(const QString &words)
{
    m_words = words;
    // What a search for the words before finds is out of date before it is shown.
    dropRunningSearch();
    if (worthSearching(words)) {
        m_typingPause.start();
        return;
    }
    // Nothing to look up: the results go at once, and so does any search still running.
    m_typingPause.stop();
    startSearch();
}

void LocalSearch::refresh()
{
    // While typing, the pending timer will search anyway.
    if (!m_typingPause.isActive())
        startSearch();
}

void LocalSearch::dropRunningSearch()
{
    ++m_query;
    if (m_running)
        m_running->cancel();
    m_running.reset();
}

void LocalSearch::startSearch()
{
    dropRunningSearch();
    const QString words = m_words;
    if (!worthSearching(words)) {
        show({}, words);
        return;
    }
    // The worker is captured as a shared_ptr, so the job holds it for as long as it runs. The
    // words are copied, so later typing cannot change them.
    m_running = m_jobs.run(
        this, [worker = m_workerSearch, words](jobs::Control &control) { return worker->find(words, control); },
        [this, query = m_query, words](jobs::Result<Found> found) {
            if (query != m_query)
                return;
            m_running.reset();
            // The failure is rethrown only to log its message; the results are then emptied.
            if (!found.ok()) {
                try {
                    std::rethrow_exception(found.failure());
                } catch (const std::exception &failure) {
                    qWarning("local search: %s", failure.what());
                }
                show({}, words);
                return;
            }
            show(std::move(found.value()), words);
        });
}

void LocalSearch::show(Found found, const QString &words)
{
    m_shownWords = words;
    m_found = std::move(found.rows);
    m_results = std::move(found.results);
    m_snippets = std::move(found.snippets);
    // An empty Found, from a failure or from words not worth searching, still leaves one entry
    // here per row, as result() and snippet() need.
    m_results.resize(m_found.size());
    m_snippets.resize(m_found.size());
    emit resultsChanged();
    emit stateChanged();
}

const SearchResult &LocalSearch::result(std::size_t row)
{
    std::optional<SearchResult> &result = m_results.at(row);
    // Described on first request and kept. at() throws for a row out of range.
    if (!result)
        result = m_search->describe(m_found.at(row)).value_or(SearchResult());
    return *result;
}

const Snippet &LocalSearch::snippet(std::size_t row)
{
    std::optional<Snippet> &snippet = m_snippets.at(row);
    // Uses m_shownWords, the words the rows were found with, not whatever is typed now.
    if (!snippet)
        snippet = m_search->snippet(result(row), m_shownWords);
    return *snippet;
}

void LocalSearch::setProgress(int done, int total)
{
    m_done = done;
    m_total = total;
    emit stateChanged();
}

void LocalSearch::setComplete()
{
    // Setting done equal to total makes indexing() false.
    m_done = m_total;
    emit stateChanged();
}

QString LocalSearch::state() const
{
    QString state;
    if (indexing())
        state = QStringLiteral("正在建立索引：%1 / %2 个文件").arg(m_done).arg(m_total);
    if (!worthSearching(m_shownWords))
        return state.isEmpty() ? QStringLiteral("输入两个字符或一个汉字开始查找") : state;
    const QString found = m_found.empty() ? QStringLiteral("没有找到“%1”").arg(m_shownWords.trimmed())
                                          : QStringLiteral("找到 %1 条结果").arg(m_found.size());
    return state.isEmpty() ? found : found + QStringLiteral("（") + state + QStringLiteral("）");
}

} // namespace search

// What the window's local search shows: the results of the words typed so far, looked up again
// whenever the index changes, and how far the index's scan has come. The view only draws it.
// A search starts once typing pauses and runs on a worker with a connection of its own; the
// results of an older search never replace those of a newer one.
#pragma once

#include "client/core/search/paperdatabase.h"
#include "client/core/search/papersources.h"
#include "common/jobs.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace search {

class PaperSearch;

class LocalSearch : public QObject {
    Q_OBJECT
public:
    // More than a person scrolls through while typing.
    static constexpr std::size_t kShownResults = 200;
    // Results described and their snippets made on the worker: a screenful and more.
    static constexpr std::size_t kPreparedResults = 40;
    // A pause in typing this long starts a search; a search at every key would be thrown away.
    static constexpr std::chrono::milliseconds kTypingPause {150};

    LocalSearch(const Places &places, jobs::Runner &jobs, QObject *parent = nullptr);
    ~LocalSearch() override;

    // Two characters, or one Han character, are worth a search; blanks do not count.
    static bool worthSearching(const QString &words);

    // The words typed so far; their results appear once typing pauses and the search has run.
    void setWords(const QString &words);
    // The words of the results shown.
    QString words() const { return m_shownWords; }
    // Words were typed and typing has not paused yet.
    bool typing() const { return m_typingPause.isActive(); }
    // Typing has not paused yet, or a search runs whose results are not shown yet.
    bool searching() const { return typing() || m_running.has_value(); }
    // The index changed: the results are looked up again.
    void refresh();
    // The results are read the first time they are asked for: a list shows only some.
    std::size_t resultCount() const { return m_found.size(); }
    // Empty when the result has left the index since it was found.
    const SearchResult &result(std::size_t row);
    const Snippet &snippet(std::size_t row);

    // The index's scan has read done of total files.
    void setProgress(int done, int total);
    // The index has everything it was asked for.
    void setComplete();
    bool indexing() const { return m_done < m_total; }
    // One line for above the results: the scan's progress, or how many results there are.
    QString state() const;

signals:
    void resultsChanged();
    void stateChanged();

private:
    struct Found;
    class WorkerSearch;
    void startSearch();
    void dropRunningSearch();
    void show(Found found, const QString &words);

    jobs::Runner &m_jobs;
    std::unique_ptr<PaperSearch> m_search; // the window's thread's, for the rows beyond the prepared
    std::shared_ptr<WorkerSearch> m_workerSearch; // the workers', one search at a time
    QTimer m_typingPause;
    QString m_words; // as typed
    QString m_shownWords; // of the results shown
    unsigned m_query = 0; // counts the searches started; a result of an earlier one is dropped
    std::optional<jobs::Handle> m_running;
    std::vector<FoundRow> m_found;
    std::vector<std::optional<SearchResult>> m_results; // one for each row found
    std::vector<std::optional<Snippet>> m_snippets;
    int m_done = 0, m_total = 0;
};

} // namespace search

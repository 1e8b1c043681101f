// What the window's local search shows: the results of the words typed so far, looked up again
// whenever the index changes, and how far the index's scan has come. The view only draws it.
#pragma once

#include "client/core/search/paperdatabase.h"
#include "client/core/search/papersources.h"

#include <QObject>
#include <QString>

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

    explicit LocalSearch(const Places &places, QObject *parent = nullptr);
    ~LocalSearch() override;

    // Two characters, or one Han character, are worth a search; blanks do not count.
    static bool worthSearching(const QString &words);

    // The words typed so far; results appear once they are worth a search.
    void setWords(const QString &words);
    QString words() const { return m_words; }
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
    std::unique_ptr<PaperSearch> m_search;
    QString m_words;
    std::vector<FoundRow> m_found;
    std::vector<std::optional<SearchResult>> m_results; // one for each row found
    std::vector<std::optional<Snippet>> m_snippets;
    int m_done = 0, m_total = 0;
};

} // namespace search

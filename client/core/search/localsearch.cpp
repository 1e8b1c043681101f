#include "client/core/search/localsearch.h"

#include "client/core/search/papersearch.h"

namespace search {

LocalSearch::LocalSearch(const Places &places, QObject *parent)
    : QObject(parent)
    , m_search(std::make_unique<PaperSearch>(places))
{
}

LocalSearch::~LocalSearch() = default;

bool LocalSearch::worthSearching(const QString &words)
{
    int characters = 0;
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
    refresh();
}

void LocalSearch::refresh()
{
    if (worthSearching(m_words))
        m_found = m_search->findRows(m_words, kShownResults);
    else
        m_found.clear();
    m_results.assign(m_found.size(), std::nullopt);
    m_snippets.assign(m_found.size(), std::nullopt);
    emit resultsChanged();
    emit stateChanged();
}

const SearchResult &LocalSearch::result(std::size_t row)
{
    std::optional<SearchResult> &result = m_results.at(row);
    if (!result)
        result = m_search->describe(m_found.at(row)).value_or(SearchResult());
    return *result;
}

const Snippet &LocalSearch::snippet(std::size_t row)
{
    std::optional<Snippet> &snippet = m_snippets.at(row);
    if (!snippet)
        snippet = m_search->snippet(result(row), m_words);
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
    m_done = m_total;
    emit stateChanged();
}

QString LocalSearch::state() const
{
    QString state;
    if (indexing())
        state = QStringLiteral("正在建立索引：%1 / %2 个文件").arg(m_done).arg(m_total);
    if (!worthSearching(m_words))
        return state.isEmpty() ? QStringLiteral("输入两个字符或一个汉字开始查找") : state;
    const QString found = m_found.empty() ? QStringLiteral("没有找到“%1”").arg(m_words.trimmed())
                                          : QStringLiteral("找到 %1 条结果").arg(m_found.size());
    return state.isEmpty() ? found : found + QStringLiteral("（") + state + QStringLiteral("）");
}

} // namespace search

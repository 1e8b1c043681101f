#include "client/core/notebook/notebookstate.h"

#include <QDateTime>
#include <QFile>

namespace notebook {

NotebookState::NotebookState(Places places, QObject *parent)
    : NotebookState(
        std::move(places), [] { return QDateTime::currentSecsSinceEpoch(); }, parent)
{
}

NotebookState::NotebookState(Places places, Clock clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
    try {
        m_notebook = std::make_unique<Notebook>(std::move(places), QDateTime::fromSecsSinceEpoch(m_clock()));
        m_report = m_notebook->openReport();
    } catch (const std::exception &failure) {
        m_openError = QString::fromStdString(failure.what());
    }
    reread();
}

NotebookState::~NotebookState() = default;

Notebook &NotebookState::open()
{
    if (!m_notebook)
        throw NotebookError(m_openError.toStdString());
    return *m_notebook;
}

const Notebook &NotebookState::notebook() const
{
    if (!m_notebook)
        throw NotebookError(m_openError.toStdString());
    return *m_notebook;
}

void NotebookState::reread()
{
    m_read.clear();
    m_listed.clear();
    m_count = m_due = 0;
    if (!m_notebook)
        return;
    const std::int64_t at = now();
    Filter filter = m_listing.filter;
    filter.dueAt = m_listing.dueOnly ? std::optional(at) : std::nullopt;
    m_listed = m_notebook->itemIds(filter);
    m_count = m_notebook->count();
    m_due = m_notebook->dueCount(at);
}

void NotebookState::setListing(const Listing &listing)
{
    m_listing = listing;
    refresh();
}

void NotebookState::refresh()
{
    reread();
    emit itemsChanged();
}

void NotebookState::changed()
{
    refresh();
    emit notebookChanged();
}

const Item *NotebookState::listedItem(std::size_t row)
{
    if (row >= m_listed.size() || !m_notebook)
        return nullptr;
    const std::int64_t id = m_listed[row];
    auto read = m_read.find(id);
    if (read == m_read.end())
        read = m_read.emplace(id, m_notebook->item(id)).first;
    return read->second ? &*read->second : nullptr;
}

QStringList NotebookState::categories()
{
    return m_notebook ? m_notebook->categories() : QStringList();
}

QStringList NotebookState::tags()
{
    return m_notebook ? m_notebook->tags() : QStringList();
}

std::optional<Item> NotebookState::item(std::int64_t id)
{
    return m_notebook ? m_notebook->item(id) : std::nullopt;
}

std::vector<Item> NotebookState::items(const std::vector<std::int64_t> &ids)
{
    std::vector<Item> found;
    for (const std::int64_t id : ids) {
        if (std::optional<Item> item = this->item(id))
            found.push_back(std::move(*item));
    }
    return found;
}

std::vector<std::int64_t> NotebookState::dueNow()
{
    if (!m_notebook)
        return {};
    Filter due;
    due.dueAt = now();
    due.order = Order::DueFirst;
    return m_notebook->itemIds(due);
}

std::shared_ptr<const swf::Movie> NotebookState::movie(const QString &hash)
{
    auto known = m_movies.find(hash);
    if (known != m_movies.end())
        return known->second;
    QFile file(movieFile(hash));
    if (!file.open(QIODevice::ReadOnly))
        throw NotebookError("cannot read " + file.fileName().toStdString() + ": " + file.errorString().toStdString());
    try {
        auto movie = std::make_shared<const swf::Movie>(swf::Movie::parse(file.readAll()));
        return m_movies.emplace(hash, std::move(movie)).first->second;
    } catch (const swf::ParseError &error) {
        throw NotebookError(file.fileName().toStdString() + ": " + error.what());
    }
}

QString NotebookState::movieFile(const QString &hash) const
{
    return notebook().movieFile(hash);
}

AddOutcome NotebookState::add(const NewItem &item)
{
    const AddOutcome outcome = open().add(item);
    changed();
    return outcome;
}

void NotebookState::remove(std::int64_t id)
{
    open().remove(id);
    changed();
}

void NotebookState::setTagsAndNote(std::int64_t id, const QStringList &tags, const QString &note)
{
    open().setTags(id, tags);
    open().setNote(id, note);
    changed();
}

Scheduled NotebookState::review(std::int64_t id, Rating rating)
{
    const Scheduled scheduled = open().review(id, rating, now());
    changed();
    return scheduled;
}

void NotebookState::exportTo(const QString &file)
{
    open().exportTo(file);
}

ImportOutcome NotebookState::importFrom(const QString &file)
{
    const ImportOutcome outcome = open().importFrom(file);
    changed();
    return outcome;
}

} // namespace notebook

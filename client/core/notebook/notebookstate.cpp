/*
 * Holds the one open Notebook for the GUI thread, with the view's listing, the counts, and caches
 * of read items and parsed movies. The notebook is opened either in the constructor or on a worker
 * by openInBackground, and both paths end in takeOver, which keeps the report, clears any earlier
 * failure and rereads. Each change goes through open(), which throws when there is no notebook.
 * After the write it calls changed(), which rereads and emits itemsChanged and notebookChanged.
 */
#include "client/core/notebook/notebookstate.h"

#include "common/jobs.h"

#include <QDateTime>

namespace notebook {

NotebookState::Clock NotebookState::systemClock()
{
    return [] { return QDateTime::currentSecsSinceEpoch(); };
}

NotebookState::NotebookState(Places places, QObject *parent)
    : NotebookState(std::move(places), systemClock(), parent)
{
}

NotebookState::NotebookState(Places places, Clock clock, QObject *parent)
    : NotebookState(std::move(places), OpenLater {}, std::move(clock), parent)
{
    try {
        // The opening time comes from the clock, so a test clock also dates the daily copy; a
        // failure is kept, not thrown, leaving the state empty.
        takeOver(std::make_shared<Notebook>(m_places, QDateTime::fromSecsSinceEpoch(m_clock())));
    } catch (const std::exception &) {
        m_openFailure = std::current_exception();
    }
}

NotebookState::NotebookState(Places places, OpenLater, Clock clock, QObject *parent)
    : QObject(parent)
    , m_places(std::move(places))
    , m_clock(std::move(clock))
{
}

NotebookState::~NotebookState() = default;

void NotebookState::openInBackground(jobs::Runner &runner)
{
    m_opening = true;
    // Places and the time are captured by value so the worker never touches this object; only the
    // result callback, on this thread, does.
    runner.run(
        this,
        [places = m_places, now = m_clock()](
            jobs::Control &) { return std::make_shared<Notebook>(places, QDateTime::fromSecsSinceEpoch(now)); },
        [this](jobs::Result<std::shared_ptr<Notebook>> result) {
            // Both signals are emitted whether opening succeeded or failed, so a view can then
            // show openFailure().
            m_opening = false;
            if (result.ok())
                takeOver(result.value());
            else
                m_openFailure = result.failure();
            emit opened();
            emit itemsChanged();
        });
}

void NotebookState::takeOver(std::shared_ptr<Notebook> notebook)
{
    m_notebook = std::move(notebook);
    m_report = m_notebook->openReport();
    m_openFailure = nullptr;
    reread();
}

void NotebookState::requireOpen() const
{
    if (m_notebook)
        return;
    if (m_openFailure)
        std::rethrow_exception(m_openFailure);
    // Reached while openInBackground still runs, or on an OpenLater state before it is started.
    throw NotebookError(failure::Kind::Other, m_places.databaseFile, "the notebook is not open yet");
}

Notebook &NotebookState::open()
{
    requireOpen();
    return *m_notebook;
}

const Notebook &NotebookState::notebook() const
{
    requireOpen();
    return *m_notebook;
}

void NotebookState::reread()
{
    // The item cache is cleared first so listedItem reads rows afresh; with no notebook the
    // listing stays empty and both counts zero.
    m_read.clear();
    m_listed.clear();
    m_count = m_due = 0;
    if (!m_notebook)
        return;
    // One time serves both the listing and the due count, so the two agree.
    const std::int64_t at = now();
    Filter filter = m_listing.filter;
    // When dueOnly is off, any dueAt the listing's filter carried is dropped, not kept.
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

void NotebookState::reload()
{
    changed();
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
    // A missing item is cached as nullopt too, so a gone row is not read again until the next
    // reread.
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
    // If readMovie throws, nothing is cached and the next call tries again; cached movies are
    // never dropped, not even on reread.
    auto movie = std::make_shared<const swf::Movie>(readMovie(m_places, hash));
    return m_movies.emplace(hash, std::move(movie)).first->second;
}

AddOutcome NotebookState::add(const PreparedItem &item)
{
    // If open() or the write throws, changed() is skipped and no signal is emitted.
    const AddOutcome outcome = open().add(item);
    changed();
    return outcome;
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
    open().setTagsAndNote(id, tags, note);
    changed();
}

Scheduled NotebookState::review(std::int64_t id, Rating rating)
{
    // The rating is dated by the state's clock, not by the caller.
    const Scheduled scheduled = open().review(id, rating, now());
    changed();
    return scheduled;
}

} // namespace notebook

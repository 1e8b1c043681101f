// The notebook as the client holds it while it runs: the one open notebook, what its view lists
// (a filter and an order, as ids, each item read when it is shown), how many items are due, and
// the changes a person makes, after each of which it says that the items changed. Views draw it
// and ask it for changes; nothing else writes the notebook while the client runs.
//
// It lives on the GUI thread. Opening may run on a worker (openInBackground): until it ends the
// state is empty and isOpening(); then it takes the notebook over and says opened(). Adding a
// question is two steps, the files first on a worker (Notebook::storeMovies with places()), then
// add(PreparedItem) here. Export and import run on a worker (Notebook::exportTo / importFrom with
// places()); after an import, reload() reads the notebook again.
#pragma once

#include "client/core/notebook/notebook.h"
#include "swf/movie.h"

#include <QObject>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace jobs {
class Runner;
}

namespace notebook {

class NotebookState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>; // seconds since the epoch
    static Clock systemClock();

    // Opens the notebook at once; when it cannot be opened, openFailure() says why and every
    // change throws.
    explicit NotebookState(Places places, QObject *parent = nullptr);
    NotebookState(Places places, Clock clock, QObject *parent = nullptr);
    // Does not open it yet: empty until openInBackground has opened it.
    struct OpenLater { };
    NotebookState(Places places, OpenLater, Clock clock = systemClock(), QObject *parent = nullptr);
    ~NotebookState() override;

    // Opens the notebook on a worker of the runner (its check, the daily copy, recovery) and
    // takes it over on this thread, then says opened() and itemsChanged(). Dropped when the
    // runner cancels it (the client quits).
    void openInBackground(jobs::Runner &runner);
    bool isOpening() const { return m_opening; }
    bool isOpen() const { return m_notebook != nullptr; }
    // Why the notebook could not be opened (a failure::Error; NewerVersion when a later version
    // wrote it); null while it opens or when it is open.
    std::exception_ptr openFailure() const { return m_openFailure; }
    // How the opening went; worth telling the person when openReport().worthTelling().
    const OpenReport &openReport() const { return m_report; }
    const Places &places() const { return m_places; }
    std::int64_t now() const { return m_clock(); }

    // What the view lists: the filter's items in its order. Its dueAt is the time of the listing
    // when dueOnly is set.
    struct Listing {
        Filter filter;
        bool dueOnly = false;
    };
    void setListing(const Listing &listing);
    const Listing &listing() const { return m_listing; }
    const std::vector<std::int64_t> &listed() const { return m_listed; }
    // The item of a row, read once and kept until the items change; null when it is gone.
    const Item *listedItem(std::size_t row);
    // Reads the listing again, as the time passes items become due.
    void refresh();
    // Reads everything again after the file was changed elsewhere (an import on a worker); says
    // itemsChanged and notebookChanged.
    void reload();

    int count() const { return m_count; }
    int dueCount() const { return m_due; }
    QStringList categories();
    QStringList tags();
    std::optional<Item> item(std::int64_t id);
    std::vector<Item> items(const std::vector<std::int64_t> &ids);
    // The items due now, the soonest due first.
    std::vector<std::int64_t> dueNow();

    // The movie a piece was taken from, parsed once; throws NotebookError when it cannot be read.
    std::shared_ptr<const swf::Movie> movie(const QString &hash);
    QString movieFile(const QString &hash) const { return m_places.movieFile(hash); }
    // For work on another thread, which may read the notebook's movie files but not its database.
    const Notebook &notebook() const;

    // Adds an item prepared on a worker (Notebook::storeMovies): one short transaction.
    AddOutcome add(const PreparedItem &item);
    // Both steps on this thread, for tests and tools.
    AddOutcome add(const NewItem &item);
    void remove(std::int64_t id);
    void setTagsAndNote(std::int64_t id, const QStringList &tags, const QString &note);
    Scheduled review(std::int64_t id, Rating rating);

signals:
    // The notebook opened in the background is open, or could not be opened (openFailure()).
    void opened();
    // The items, their count, the due count or the listing changed.
    void itemsChanged();
    // The notebook's file changed: an item was added, changed, reviewed or removed.
    void notebookChanged();

private:
    void takeOver(std::shared_ptr<Notebook> notebook);
    void requireOpen() const; // throws openFailure(), or that it is not open yet
    Notebook &open();
    void reread();
    void changed();

    Places m_places;
    Clock m_clock;
    std::shared_ptr<Notebook> m_notebook;
    bool m_opening = false;
    OpenReport m_report;
    std::exception_ptr m_openFailure;
    Listing m_listing;
    std::vector<std::int64_t> m_listed;
    std::map<std::int64_t, std::optional<Item>> m_read;
    std::map<QString, std::shared_ptr<const swf::Movie>> m_movies;
    int m_count = 0, m_due = 0;
};

} // namespace notebook

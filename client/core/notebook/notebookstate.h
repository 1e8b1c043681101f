// The notebook as the client holds it while it runs: the one open notebook, what its view lists
// (a filter and an order, as ids, each item read when it is shown), how many items are due, and
// the changes a person makes, after each of which it says that the items changed. Views draw it
// and ask it for changes; nothing else writes the notebook while the client runs.
#pragma once

#include "client/core/notebook/notebook.h"
#include "swf/movie.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace notebook {

class NotebookState : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>; // seconds since the epoch

    // Opens the notebook; when it cannot be opened, openError() says why and every change throws.
    explicit NotebookState(Places places, QObject *parent = nullptr);
    NotebookState(Places places, Clock clock, QObject *parent = nullptr);
    ~NotebookState() override;

    bool isOpen() const { return m_notebook != nullptr; }
    QString openError() const { return m_openError; }
    // How the opening went; its message is empty when the file was opened as it was.
    const OpenReport &openReport() const { return m_report; }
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
    QString movieFile(const QString &hash) const;
    // For work on another thread, which may read the notebook's movie files but not its database.
    const Notebook &notebook() const;

    AddOutcome add(const NewItem &item);
    void remove(std::int64_t id);
    void setTagsAndNote(std::int64_t id, const QStringList &tags, const QString &note);
    Scheduled review(std::int64_t id, Rating rating);
    void exportTo(const QString &file);
    ImportOutcome importFrom(const QString &file);

signals:
    // The items, their count, the due count or the listing changed.
    void itemsChanged();
    // The notebook's file changed: an item was added, changed, reviewed or removed.
    void notebookChanged();

private:
    Notebook &open();
    void reread();
    void changed();

    Clock m_clock;
    std::unique_ptr<Notebook> m_notebook;
    OpenReport m_report;
    QString m_openError;
    Listing m_listing;
    std::vector<std::int64_t> m_listed;
    std::map<std::int64_t, std::optional<Item>> m_read;
    std::map<QString, std::shared_ptr<const swf::Movie>> m_movies;
    int m_count = 0, m_due = 0;
};

} // namespace notebook

/*
 * Shows the core's local search as a state line above a results view, and opens a result on double
 * click. ResultsModel reads each row from the shared LocalSearch on demand and resets whenever the
 * results change. SnippetDelegate paints the snippet column from HTML that markedHtml builds
 * around the hit ranges. open reads the path and kind stored in the name column's roles, plus the
 * page column, then passes the result to PageRequests, the system's default program or the
 * notebook, by kind.
 */
#include "client/gui/pages/search/frmlocalsearch.h"

#include "client/core/pagerequests.h"
#include "client/core/search/localsearch.h"

#include <QAbstractTableModel>
#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

// kColumns comes last in the enum, so it equals the number of columns, 4.
enum Column { kName, kKind, kPage, kSnippet, kColumns };
// Custom roles start above Qt::UserRole. open reads the path and kind from the name column; the
// delegate reads the marked HTML from the snippet column.
enum Role { kPathRole = Qt::UserRole + 1, kKindRole, kMarkedRole };

QString markedHtml(const search::Snippet &snippet)
{
    // Marks are [start, end) ranges into snippet.text and must be ascending and non-overlapping,
    // since from only moves forward. Each piece is escaped on its own, so only the highlight span
    // is markup. For example, abcde with mark (1,3) gives a, then bc highlighted, then de.
    QString html;
    qsizetype from = 0;
    for (const auto &[start, end] : snippet.marks) {
        html += snippet.text.mid(from, start - from).toHtmlEscaped();
        html += "<span style=\"background-color:#f5c542;color:#000000;\">"
            + snippet.text.mid(start, end - start).toHtmlEscaped() + "</span>";
        from = end;
    }
    return html + snippet.text.mid(from).toHtmlEscaped();
}

// The results of the core's local search as rows. A result is read, and its snippet made, only
// when its row is drawn: of two hundred results, a screenful.
class ResultsModel : public QAbstractTableModel {
public:
    ResultsModel(search::LocalSearch &state, QObject *parent)
        : QAbstractTableModel(parent)
        , m_state(state)
    {
        // Any change resets the whole model; the view then asks again for the row count and for
        // the data of the rows it shows.
        connect(&m_state, &search::LocalSearch::resultsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }

    // A flat table: only the invisible root has children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_state.resultCount()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : kColumns; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const captions[kColumns] = {"试题名称", "类型", "页", "内容"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
            return {};
        return QString::fromUtf8(captions[section]);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index past the current results yields an empty value.
        if (!index.isValid() || size_t(index.row()) >= m_state.resultCount())
            return {};
        const search::SearchResult &result = m_state.result(size_t(index.row()));
        switch (role) {
        case kPathRole:
            return result.path;
        case kKindRole:
            return int(result.kind);
        case kMarkedRole:
            // Only the snippet column answers this role, and the core makes the snippet for the
            // row only when asked.
            return index.column() == kSnippet ? markedHtml(m_state.snippet(size_t(index.row()))) : QVariant();
        case Qt::ToolTipRole:
            // The full path is shown as the name cell's tooltip.
            return index.column() == kName ? result.path : QVariant();
        case Qt::DisplayRole:
            return display(result, index);
        default:
            return {};
        }
    }

private:
    QVariant display(const search::SearchResult &result, const QModelIndex &index) const
    {
        switch (index.column()) {
        case kName:
            return result.name;
        case kKind:
            return search::kindCaption(result.kind);
        case kPage:
            // A page of 0 or less shows as empty. open reads that back as 0 and goes to page 1.
            return result.page > 0 ? QString::number(result.page) : QString();
        case kSnippet:
            return m_state.snippet(size_t(index.row())).text;
        default:
            return {};
        }
    }

    search::LocalSearch &m_state;
};

// Draws the snippet with its hits marked; the cell's plain text stays for reading and copying.
class SnippetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The style draws the cell's background, selection and focus with its text removed, so the
        // HTML drawn next does not overlap a second copy.
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        plain.widget->style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

        QTextDocument document;
        document.setDefaultFont(option.font);
        document.setDocumentMargin(2);
        // Unmarked text takes the palette's text colour, so it matches the other cells; marked
        // spans carry their own black on yellow.
        document.setDefaultStyleSheet(QString("body { color: %1; }").arg(option.palette.text().color().name()));
        document.setHtml("<body>" + index.data(kMarkedRole).toString() + "</body>");
        painter->save();
        // Middle of the row, as the other cells' text stands.
        painter->translate(option.rect.left(),
            option.rect.top() + std::max(0.0, (option.rect.height() - document.size().height()) / 2));
        // The clip is in translated coordinates, so a long snippet stays inside its own cell.
        painter->setClipRect(QRect(QPoint(0, 0), option.rect.size()));
        document.documentLayout()->draw(painter, {});
        painter->restore();
    }
};

} // namespace

TuFrmLocalSearch::TuFrmLocalSearch(search::LocalSearch &state, core::PageRequests &requests, QWidget *parent)
    : QFrame(parent)
    , m_state(state)
    , m_requests(requests)
    , m_lblState(new QLabel(this))
    , m_tlResults(new QTreeView(this))
{
    setObjectName("frmLocalSearch");
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    m_lblState->setObjectName("lblSearchState");
    m_tlResults->setObjectName("tlSearchResults");
    m_tlResults->setModel(new ResultsModel(m_state, this));
    m_tlResults->setRootIsDecorated(false);
    // Uniform heights let the view lay out rows without asking each one, so only the visible rows
    // are read.
    m_tlResults->setUniformRowHeights(true);
    m_tlResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tlResults->setItemDelegateForColumn(kSnippet, new SnippetDelegate(m_tlResults));
    m_tlResults->header()->setSectionsMovable(false);
    m_tlResults->header()->resizeSection(kName, 190);
    m_tlResults->header()->resizeSection(kKind, 70);
    m_tlResults->header()->resizeSection(kPage, 32);
    connect(m_tlResults, &QTreeView::doubleClicked, this, &TuFrmLocalSearch::open);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_lblState);
    layout->addWidget(m_tlResults);

    connect(&m_state, &search::LocalSearch::stateChanged, this, &TuFrmLocalSearch::showState);
    // Called once so the label shows the current state before the first stateChanged arrives.
    showState();
}

void TuFrmLocalSearch::showState()
{
    m_lblState->setText(m_state.state());
}

// A movie opens in the reader at the page with the first word found there; a catalog title opens
// as the catalog opens it; a document opens as its own program opens it.
void TuFrmLocalSearch::open(const QModelIndex &index)
{
    // Path and kind are stored on the name column, so they are read from there whatever column was
    // clicked.
    const QModelIndex first = index.siblingAtColumn(kName);
    const QString path = first.data(kPathRole).toString();
    const auto kind = search::Kind(first.data(kKindRole).toInt());
    const int page = index.siblingAtColumn(kPage).data().toInt();
    switch (kind) {
    case search::Kind::Reading:
    case search::Kind::Answers: {
        core::PaperRef paper;
        paper.fullName = path;
        // The first word of the query, split on spaces with empty pieces skipped, is passed as the
        // word to find on that page. For example, cell  membrane gives cell; an empty query gives
        // an empty string.
        m_requests.openPaperAt(paper, std::max(page, 1), m_state.words().split(' ', Qt::SkipEmptyParts).value(0));
    } break;
    case search::Kind::Catalog: {
        core::PaperRef paper;
        paper.fullName = path;
        m_requests.OpenShiTi(paper, true);
        break;
    }
    case search::Kind::Document:
    case search::Kind::MyPaper:
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        break;
    case search::Kind::Notebook:
        // For a notebook result the path holds the item's id; a non-numeric path gives 0.
        m_requests.showNotebookItem(path.toLongLong());
        break;
    }
}

} // namespace gui

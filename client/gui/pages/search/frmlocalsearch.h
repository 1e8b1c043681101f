// The local search's results, shown under the search box while the scope is "本地": one row a
// result (paper, kind, page, snippet with its hits marked), best first, above them the index's
// progress or the number found. A double click opens the result. The state is the core's
// LocalSearch; this panel only draws it.
#pragma once

#include <QFrame>

class QLabel;
class QModelIndex;
class QTreeView;

namespace core {
class PageRequests;
}

namespace search {
class LocalSearch;
}

namespace gui {

class TuFrmLocalSearch : public QFrame {
    Q_OBJECT
public:
    TuFrmLocalSearch(search::LocalSearch &state, core::PageRequests &requests, QWidget *parent = nullptr);

    QTreeView *results() const { return m_tlResults; }

private:
    void showState();
    void open(const QModelIndex &index);

    search::LocalSearch &m_state;
    core::PageRequests &m_requests;
    QLabel *m_lblState;
    QTreeView *m_tlResults;
};

} // namespace gui

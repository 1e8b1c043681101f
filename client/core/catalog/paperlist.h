// The two grids of the catalog: the category tree and the paper list, and how entries become
// paper rows. GUI thread only, like every grid.
#pragma once

#include "client/core/gridmodel.h"
#include "client/core/paperref.h"
#include "formats/scraper.h"

#include <QObject>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

// Columns of the paper list in data order.
enum PaperColumn {
    kChoose = 0, // check box "True"/"False"
    kName = 1,
    kSize = 2,
    kRead = 3, // icons
    kDownload = 4,
    kAnswer = 5,
    kFullName = 6, // hidden
    kPaperColumns = 7,
};

// Columns of the category tree.
enum CategoryColumn {
    kCategoryName = 0,
    kCategoryPath = 1, // hidden; ends in "/"
    kCategoryColumns = 2,
};

// The three small icons of the paper rows, as ICO bytes.
struct SmallIcons {
    std::string download;
    std::string read;
    std::string answer;
};

core::GridModel *newPaperList(QObject *parent = nullptr);
core::GridModel *newCategoryTree(QObject *parent = nullptr);

// The paper of a row of the paper list, its document under the site's document address docUrl,
// its category named from the category tree by the codes its full name carries.
core::PaperRef paperOf(const core::GridModel &papers, const core::RowHandle &row, const std::string &docUrl,
    const core::GridModel &categories);

// The names of the category a full name's codes (KK_C1_C2_C3_C4_…) place it in, from the top of
// the tree, parted by "/"; empty when the tree holds no category of those codes.
QString categoryOf(const core::GridModel &categories, std::string_view fullName);

// The most rows one list page brings into the paper list. A page of the site lists tens of
// papers; whatever a page holds beyond this is left out, so that no page can hold up the
// window or fill the memory, and the view says so.
constexpr std::size_t kMaxPaperRows = 5000;
// Rows that reach the paper list in one hand-off to the GUI thread.
constexpr std::size_t kPaperRowsPerBatch = 500;

// The paper list as workers fill it, batch by batch on the GUI thread. Every list asked for gets
// a number (ask()); a fill for it empties the list and appends its rows. The list shows what was
// asked for last: a fill for a list asked for before is dropped whole, however late it comes; and
// a newer fill takes the list over from an older one, so the list never mixes two pages.
class PaperListFill : public QObject {
    Q_OBJECT
public:
    PaperListFill(core::GridModel &papers, SmallIcons icons, QObject *parent = nullptr);

    // A list is asked for: its number.
    unsigned ask();
    // The number of the list asked for last.
    unsigned asked() const { return m_asked; }
    // Empties the list for a fill of the list asked for as `asked` and gives the fill's number;
    // 0, the list left as it is, when another list was asked for since.
    unsigned begin(unsigned asked);
    // Appends one root row per entry while fill is the newest; false once it was overtaken.
    bool append(unsigned fill, std::span<const formats::TShiTiNode> entries);
    // The fill is complete; cut: its page held more entries than the list takes.
    void end(unsigned fill, bool cut);

signals:
    void filled(bool cut);

private:
    core::GridModel &m_papers;
    SmallIcons m_icons;
    unsigned m_asked = 0;
    unsigned m_newest = 0;
};

// The category paths of every leaf (a category without children), in flat order.
std::vector<std::string> leafPaths(const core::GridModel &categories);

} // namespace catalog

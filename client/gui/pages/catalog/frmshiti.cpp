/*
 * Builds the catalog page: a category tree on the left and a sortable paper list on the right,
 * both views over models fed by catalog::Catalog, plus a note above the list and two context
 * menus. Actions on papers become calls on core::PageRequests, addressed by the paper's place in
 * the catalog's list, which each view index is mapped back to through the sort proxy. Catalog
 * signals drive the display: a new list resets the note and drops any pending batch, and failures
 * are reported. Two single-shot timers pace the work: one starts counting a second after
 * construction, the other spaces batch downloads 100 ms apart.
 */
#include "client/gui/pages/catalog/frmshiti.h"

#include "client/core/catalog/listpages.h"
#include "client/core/configuration.h"
#include "client/core/iconcell.h"
#include "client/core/pagerequests.h"
#include "client/gui/pages/catalog/catalogmodels.h"
#include "client/gui/theme/artwork.h"
#include "client/gui/widgets/iconcelldelegate.h"
#include "client/gui/widgets/messages.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"
#include "pmcode/pmcode.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace {

const QColor kFocusBlue(0x31, 0x6A, 0xC5);
constexpr int kCountDelayMs = 1000;
constexpr int kQueueSpacingMs = 100;

// The category tree draws its focused cell white on blue.
class CategoryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only the view's current index is painted specially: the selected state is cleared so the
    // style's highlight does not cover the blue fill, and the text is drawn white.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
        if (!view || index != view->currentIndex()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem focused(option);
        focused.state &= ~QStyle::State_Selected;
        focused.palette.setColor(QPalette::Text, Qt::white);
        painter->fillRect(option.rect, kFocusBlue);
        QStyledItemDelegate::paint(painter, focused, index);
    }
};

// The selection of a list disappears while the list has no focus.
void hideSelectionWithoutFocus(QTreeView *view)
{
    QPalette palette = view->palette();
    // With a transparent inactive highlight and highlighted text in the ordinary text colour,
    // selected rows look unselected.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    view->setPalette(palette);
}

std::string iconBytes(gui::art::SmallIcon icon)
{
    // The paper model takes its icons as encoded bytes, so each pixmap is converted through
    // core::IconToString.
    return core::IconToString(gui::art::smallIcon(icon).toImage());
}

CatalogPaperModel::Icons smallIcons()
{
    // The order follows the Icons struct: download, read, answer.
    return {iconBytes(gui::art::SmallIcon::Download), iconBytes(gui::art::SmallIcon::Read),
        iconBytes(gui::art::SmallIcon::Answer)};
}

} // namespace

TuFrmShiTi::TuFrmShiTi(
    catalog::Catalog &catalog, core::Configuration &config, core::PageRequests &requests, QWidget *parent)
    : QWidget(parent)
    , m_catalog(catalog)
    , m_config(config)
    , m_requests(requests)
    , m_categories(new CatalogCategoryModel(catalog, this))
    , m_papers(new CatalogPaperModel(catalog, smallIcons(), this))
{
    setWindowTitle(QStringLiteral("试题分类"));
    // cut means the page was shortened to catalog::kMaxPapers entries.
    connect(&m_catalog, &catalog::Catalog::papersShown, this, [this](bool cut) {
        m_checkedToQueue.clear(); // the places asked for were places in the list replaced
        showNote(cut);
    });
    connect(&m_catalog, &catalog::Catalog::counted, this, &TuFrmShiTi::countsShown);
    connect(&m_catalog, &catalog::Catalog::failed, this,
        [this](const std::exception_ptr &failure) { gui::reportFailure(this, failure); });
    buildCategoryTree();
    buildPaperList();
    buildMenus();

    m_lblListNote = new QLabel(this);
    m_lblListNote->setObjectName("lblListNote");
    m_lblListNote->setWordWrap(true);
    auto *papers = new QVBoxLayout;
    papers->setSpacing(2);
    papers->addWidget(m_lblListNote);
    papers->addWidget(m_tlShiTiInfo, 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tlShiTiClass);
    layout->addLayout(papers, 1);
    // Sets the note for the empty start: it is hidden unless the list came from cache or the site
    // is unreachable.
    showNote(false);

    // The interval is given at each start in queueNextChecked.
    m_tmrQueueChecked.setSingleShot(true);
    connect(&m_tmrQueueChecked, &QTimer::timeout, this, &TuFrmShiTi::queueNextChecked);
    // The counts are due a second after creation.
    m_tmrRefreshCount.setSingleShot(true);
    m_tmrRefreshCount.setInterval(kCountDelayMs);
    connect(&m_tmrRefreshCount, &QTimer::timeout, &m_catalog, &catalog::Catalog::countWhenReady);
    m_tmrRefreshCount.start();
}

TuFrmShiTi::~TuFrmShiTi() = default;

void TuFrmShiTi::buildCategoryTree()
{
    m_tlShiTiClass = new QTreeView(this);
    m_tlShiTiClass->setObjectName("tlShiTiClass");
    m_tlShiTiClass->setModel(m_categories);
    // The tree is read-only; edits never reach the category model.
    m_tlShiTiClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tlShiTiClass->setItemDelegate(new CategoryDelegate(m_tlShiTiClass));
    m_tlShiTiClass->setFixedWidth(241);
    QHeaderView *header = m_tlShiTiClass->header();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Stretch);
    hideSelectionWithoutFocus(m_tlShiTiClass);
    m_tlShiTiClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the click point, mapped from viewport to screen coordinates.
    connect(m_tlShiTiClass, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmShiTiClass->popup(m_tlShiTiClass->viewport()->mapToGlobal(at)); });
    connect(m_tlShiTiClass, &QTreeView::doubleClicked, this, &TuFrmShiTi::categoryDoubleClicked);
}

void TuFrmShiTi::buildPaperList()
{
    m_sortedPapers = new QSortFilterProxyModel(this);
    m_sortedPapers->setSourceModel(m_papers);
    // Names are compared by the system locale rather than by code units.
    m_sortedPapers->setSortLocaleAware(true);
    m_tlShiTiInfo = new QTreeView(this);
    m_tlShiTiInfo->setObjectName("tlShiTiInfo");
    m_tlShiTiInfo->setModel(m_sortedPapers);
    m_tlShiTiInfo->setRootIsDecorated(false);
    m_tlShiTiInfo->setItemDelegate(new gui::IconCellDelegate(m_tlShiTiInfo));
    // Section -1 leaves the list in the catalog's order until a header is clicked.
    m_tlShiTiInfo->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_tlShiTiInfo->setSortingEnabled(true);
    QHeaderView *header = m_tlShiTiInfo->header();
    header->setStretchLastSection(false);
    // Default widths in pixels for the six columns, in Column order.
    const int widths[] = {38, 331, 56, 36, 35, 36};
    // At least as wide as the caption in the font in use.
    for (int column = 0; column < int(std::size(widths)); ++column)
        header->resizeSection(column, std::max(widths[column], header->sectionSizeHint(column)));
    // Only the name column stretches; the others keep their widths.
    header->setSectionResizeMode(CatalogPaperModel::kName, QHeaderView::Stretch);
    QPalette palette = m_tlShiTiInfo->palette();
    // The active highlight uses the same blue as the category tree's focused cell.
    palette.setColor(QPalette::Active, QPalette::Highlight, kFocusBlue);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    m_tlShiTiInfo->setPalette(palette);
    hideSelectionWithoutFocus(m_tlShiTiInfo);
    m_tlShiTiInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tlShiTiInfo, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmShiTiInfo->popup(m_tlShiTiInfo->viewport()->mapToGlobal(at)); });
    connect(m_tlShiTiInfo, &QTreeView::clicked, this, &TuFrmShiTi::paperClicked);
    // A double click reads the focused paper and brings the reading page forward.
    connect(m_tlShiTiInfo, &QTreeView::doubleClicked, this, [this] { readFocused(true); });
}

void TuFrmShiTi::buildMenus()
{
    // Adds an action with a UTF-8 caption and an object name, calling action with this page as the
    // context.
    const auto item = [this](QMenu *menu, const char *name, const char *caption, auto action) {
        QAction *added = menu->addAction(QString::fromUtf8(caption), this, action);
        added->setObjectName(name);
    };
    m_pmShiTiInfo = new QMenu(this);
    m_pmShiTiInfo->setObjectName("pmShiTiInfo");
    item(m_pmShiTiInfo, "N1", "下载试题", [this] { downloadFocused(false); });
    item(m_pmShiTiInfo, "N2", "阅读试题", [this] { readFocused(false); });
    item(m_pmShiTiInfo, "N3", "查看答案", [this] { answerFocused(); });
    item(m_pmShiTiInfo, "mnuExam", "模拟考试", [this] { examFocused(); });
    m_pmShiTiInfo->addSeparator();
    item(m_pmShiTiInfo, "N7", "下载选中", [this] { downloadChecked(); });
    item(m_pmShiTiInfo, "N6", "全部选中", [this] { checkAll(); });
    // The refresh item opens the server address prompt; it does not reload the list.
    item(m_pmShiTiInfo, "N5", "刷新列表", [this] { askServerAddress(); });

    m_pmShiTiClass = new QMenu(this);
    m_pmShiTiClass->setObjectName("pmShiTiClass");
    item(m_pmShiTiClass, "N8", "展开该分类", [this] { expandFocused(true); });
    item(m_pmShiTiClass, "N9", "展开全部分类", [this] { expandAll(true); });
    item(m_pmShiTiClass, "N13", "闭合该分类", [this] { expandFocused(false); });
    item(m_pmShiTiClass, "N14", "闭合全部分类", [this] { expandAll(false); });
    m_pmShiTiClass->addSeparator();
    item(m_pmShiTiClass, "N11", "更新该分类信息", [this] { refreshFocusedCategory(); });
    item(m_pmShiTiClass, "N12", "更新所有分类信息", [this] { refreshAllCategories(); });
    // Shows how many direct children the focused category has.
    item(m_pmShiTiClass, "N15", "测试", [this] { showChildCount(); });
}

// A category file that is missing or no category file leaves the tree empty; start-up goes on.
void TuFrmShiTi::LoadCategories()
{
    // Categories load first, then the newest papers from the site's soft base address followed by
    // the newest-list page.
    m_catalog.loadCategories();
    ShowWebList(m_catalog.site().base.soft + std::string(formats::kNewestListPage));
}

void TuFrmShiTi::ShowWebList(const std::string &address)
{
    m_catalog.showWebList(address);
}

void TuFrmShiTi::ShowSearchList(const std::string &address, const QString &words)
{
    m_catalog.showSearchList(address, words);
}

void TuFrmShiTi::ShowCachedCategory(const std::string &categoryPath)
{
    m_catalog.showCachedCategory(categoryPath);
}

// A page cut short says so above the list; without a site the list says why it stays old.
void TuFrmShiTi::showNote(bool cut)
{
    if (cut)
        m_lblListNote->setText(QStringLiteral("此页条目过多，只列出前 %1 条").arg(catalog::kMaxPapers));
    else if (m_catalog.listFromCache())
        m_lblListNote->setText(QStringLiteral("无法连接网站：以下试题来自本地缓存的列表"));
    else if (!m_catalog.site().reachable())
        m_lblListNote->setText(QStringLiteral("未设置服务器地址：右键菜单“刷新列表”可设置，下次启动生效"));
    // The note is hidden when none of the three cases holds; the cases are tested in order, so a
    // cut page's text wins over the cache text.
    m_lblListNote->setVisible(cut || m_catalog.listFromCache() || !m_catalog.site().reachable());
}

std::string TuFrmShiTi::listBase() const
{
    return m_config->ServerListURL;
}

std::optional<std::size_t> TuFrmShiTi::focusedPaper() const
{
    // The current index belongs to the sort proxy; mapping it to the source and then to a row
    // gives the paper's place, or none.
    return m_papers->paperAt(m_papers->rowOf(m_sortedPapers->mapToSource(m_tlShiTiInfo->currentIndex())));
}

const catalog::Category *TuFrmShiTi::focusedCategory() const
{
    return m_categories->categoryAt(m_categories->rowOf(m_tlShiTiClass->currentIndex()));
}

std::vector<std::size_t> TuFrmShiTi::papersInViewOrder() const
{
    std::vector<std::size_t> papers;
    // Walks the proxy rows from top to bottom, so the result follows the user's current sort; rows
    // without a paper are skipped.
    for (int row = 0; row < m_sortedPapers->rowCount(); ++row)
        if (const std::optional<std::size_t> paper =
                m_papers->paperAt(m_papers->rowOf(m_sortedPapers->mapToSource(m_sortedPapers->index(row, 0)))))
            papers.push_back(*paper);
    return papers;
}

void TuFrmShiTi::paperClicked(const QModelIndex &index)
{
    // Icon clicks act on the focused paper, not on index directly.
    switch (index.column()) {
    case CatalogPaperModel::kDownload:
        downloadFocused(true);
        break;
    case CatalogPaperModel::kRead:
        readFocused(true);
        break;
    case CatalogPaperModel::kAnswer:
        answerFocused();
        break;
    default:
        break;
    }
}

void TuFrmShiTi::queue(const catalog::Paper &paper)
{
    // The catalog turns the paper into the reference the request layer takes.
    m_requests.AddDownload(m_catalog.paperRef(paper));
}

void TuFrmShiTi::downloadFocused(bool byIcon)
{
    const std::optional<std::size_t> focused = focusedPaper();
    if (!focused)
        return;
    // The paper is copied because the prompt's callback runs later, when the list may have been
    // replaced.
    const catalog::Paper paper = m_catalog.papers()[*focused];
    if (!m_requests.IsDowned(paper.name))
        return queueFocused(paper, byIcon);
    // Asking does not block; the callback checks that the page still exists and removes the old
    // download before queuing the paper again.
    gui::ask(this, QMessageBox::Warning, QStringLiteral("试题已存在，是否重复下载？"),
        QMessageBox::Yes | QMessageBox::No,
        [self = QPointer<TuFrmShiTi>(this), paper, byIcon](QMessageBox::StandardButton answer) {
            if (!self || answer != QMessageBox::Yes)
                return;
            self->m_requests.DeleteDownedByName(paper.name);
            self->queueFocused(paper, byIcon);
        });
}

void TuFrmShiTi::queueFocused(const catalog::Paper &paper, bool byIcon)
{
    queue(paper);
    // downloadQueuedByIcon fires only for icon clicks, and only when the DownedTips setting is on.
    if (byIcon && m_config->DownedTips)
        emit downloadQueuedByIcon();
}

// Papers are queued about 100 ms apart by a timer, the window running between them; one unticked
// meanwhile is skipped, and a new list ends the run.
void TuFrmShiTi::downloadChecked()
{
    // Every listed place is taken, ticked or not; the tick is tested when that place's turn comes.
    const std::vector<std::size_t> papers = papersInViewOrder();
    m_checkedToQueue.assign(papers.begin(), papers.end());
    // If the timer is running, its next timeout continues from the replaced queue instead of a
    // second chain starting.
    if (!m_tmrQueueChecked.isActive())
        queueNextChecked();
}

void TuFrmShiTi::queueNextChecked()
{
    // Takes places from the front until one is still in range and ticked, queues it and arms the
    // timer for the next. For example, with places 0, 1, 2 and 1 unticked, 0 is queued, then 100
    // ms later 1 is skipped and 2 is queued.
    while (!m_checkedToQueue.empty()) {
        const std::size_t place = m_checkedToQueue.front();
        m_checkedToQueue.pop_front();
        if (place >= m_catalog.papers().size() || !m_catalog.papers()[place].ticked)
            continue;
        const catalog::Paper &paper = m_catalog.papers()[place];
        try {
            // An already downloaded paper is removed first without asking, unlike a single
            // download.
            if (m_requests.IsDowned(paper.name))
                m_requests.DeleteDownedByName(paper.name);
            queue(paper);
        } catch (const std::exception &failure) {
            m_checkedToQueue.clear(); // the tasks queued so far stay queued
            gui::reportFailure(this, failure);
            return;
        }
        m_tmrQueueChecked.start(kQueueSpacingMs);
        return;
    }
}

void TuFrmShiTi::checkAll()
{
    // tickAll runs while a core::GridUpdate on the paper model is alive.
    core::GridUpdate update(*m_papers);
    m_catalog.tickAll();
}

// The reading page comes to the front also when no paper is focused.
void TuFrmShiTi::readFocused(bool showReadPage)
{
    const std::optional<std::size_t> focused = focusedPaper();
    // A paper without fullName is not opened; the reading page is then shown only if it was asked
    // for.
    if (focused && !m_catalog.papers()[*focused].fullName.isEmpty())
        m_requests.OpenShiTi(m_catalog.paperRef(m_catalog.papers()[*focused]), showReadPage);
    else if (showReadPage)
        m_requests.showReadPage();
}

void TuFrmShiTi::examFocused()
{
    const std::optional<std::size_t> focused = focusedPaper();
    // An exam needs a focused paper with fullName; otherwise nothing happens.
    if (focused && !m_catalog.papers()[*focused].fullName.isEmpty())
        m_requests.examPaper(m_catalog.paperRef(m_catalog.papers()[*focused]));
}

void TuFrmShiTi::answerFocused()
{
    const std::optional<std::size_t> focused = focusedPaper();
    if (!focused)
        return;
    const catalog::Paper &paper = m_catalog.papers()[*focused];
    if (!paper.name.isEmpty() && !paper.fullName.isEmpty())
        m_requests.ShowAnswer(m_catalog.paperRef(paper));
}

// The prompt opens without a nested event loop; only its accepted entry reaches the settings.
void TuFrmShiTi::askServerAddress()
{
    auto *prompt = new QInputDialog(this);
    // The dialog deletes itself on close, so no pointer to it is kept.
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(QStringLiteral("服务器IP设置"));
    prompt->setLabelText(QStringLiteral("请输入服务器IP"));
    connect(prompt, &QInputDialog::textValueSelected, this, &TuFrmShiTi::storeServerAddress);
    prompt->open();
}

// The new address counts from the next start. An empty entry keeps the stored one.
void TuFrmShiTi::storeServerAddress(const QString &entered)
{
    if (entered.trimmed().isEmpty())
        return;
    // The address is stored trimmed, GBK-encoded and then base64-encoded; it is saved at once.
    m_config->ServerIP = pmcode::base64Encode(gbk::fromQString(entered.trimmed()));
    try {
        // A failing save is reported; the value stays set in memory.
        m_config.save();
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
    }
}

void TuFrmShiTi::categoryDoubleClicked()
{
    const catalog::Category *category = focusedCategory();
    // Only leaf categories open their cached list; double clicks on branches are left to the
    // tree's own expanding.
    if (category && category->isLeaf())
        ShowCachedCategory(category->path);
}

void TuFrmShiTi::expandFocused(bool expand)
{
    const catalog::Category *category = focusedCategory();
    // Leaves have nothing to expand, so only branches are toggled.
    if (category && !category->isLeaf())
        m_tlShiTiClass->setExpanded(m_tlShiTiClass->currentIndex(), expand);
}

void TuFrmShiTi::expandAll(bool expand)
{
    // Painting is suspended while every branch changes, then resumed with one repaint.
    m_tlShiTiClass->setUpdatesEnabled(false);
    if (expand)
        m_tlShiTiClass->expandAll();
    else
        m_tlShiTiClass->collapseAll();
    m_tlShiTiClass->setUpdatesEnabled(true);
}

void TuFrmShiTi::refreshFocusedCategory()
{
    const catalog::Category *category = focusedCategory();
    // Only a leaf category is refreshed, from the list base in the configuration.
    if (category && category->isLeaf())
        m_catalog.refreshCategory(category->path, listBase());
}

void TuFrmShiTi::refreshAllCategories()
{
    m_catalog.refreshAllCategories(listBase());
}

void TuFrmShiTi::startUpRefresh()
{
    // The start-up refresh uses the same list base as the menu refreshes.
    m_catalog.startUpRefresh(listBase());
}

void TuFrmShiTi::showChildCount()
{
    if (const catalog::Category *category = focusedCategory())
        gui::showInformation(this, QString::number(category->children.size()));
}

} // namespace gui

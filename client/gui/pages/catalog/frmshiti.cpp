#include "client/gui/pages/catalog/frmshiti.h"

#include "client/core/configuration.h"
#include "client/core/globalunit.h"
#include "client/core/pagerequests.h"
#include "client/core/search/cachedtitles.h"
#include "client/core/treelistfile.h"
#include "client/gui/pages/catalog/countedcategories.h"
#include "client/gui/theme/artwork.h"
#include "client/gui/widgets/iconcelldelegate.h"
#include "client/gui/widgets/messages.h"
#include "common/gbk.h"
#include "formats/siteaddresses.h"
#include "pmcode/pmcode.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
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
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    view->setPalette(palette);
}

std::string iconBytes(gui::art::SmallIcon icon)
{
    return core::IconToString(gui::art::smallIcon(icon).toImage());
}

} // namespace

TuFrmShiTi::TuFrmShiTi(core::Installation installation, core::Site site, core::Configuration &config,
    core::PageRequests &requests, QWidget *parent)
    : QWidget(parent)
    , m_installation(std::move(installation))
    , m_site(std::move(site))
    , m_config(config)
    , m_requests(requests)
    , m_icons {iconBytes(gui::art::SmallIcon::Download), iconBytes(gui::art::SmallIcon::Read),
          iconBytes(gui::art::SmallIcon::Answer)}
{
    setWindowTitle(QStringLiteral("试题分类"));
    m_categories = catalog::newCategoryTree(this);
    m_countedCategories = new CountedCategories(*m_categories, this);
    m_papers = catalog::newPaperList(this);
    m_fill = new catalog::PaperListFill(*m_papers, m_icons, this);
    connect(m_fill, &catalog::PaperListFill::filled, this, &TuFrmShiTi::showNote);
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
    showNote(false);

    m_tmrQueueChecked.setSingleShot(true);
    connect(&m_tmrQueueChecked, &QTimer::timeout, this, &TuFrmShiTi::queueNextChecked);
    m_tmrRefreshCount.setSingleShot(true);
    m_tmrRefreshCount.setInterval(kCountDelayMs);
    connect(&m_tmrRefreshCount, &QTimer::timeout, this, &TuFrmShiTi::countTimerFired);
    m_tmrRefreshCount.start();
}

TuFrmShiTi::~TuFrmShiTi() = default;

void TuFrmShiTi::buildCategoryTree()
{
    m_tlShiTiClass = new QTreeView(this);
    m_tlShiTiClass->setObjectName("tlShiTiClass");
    m_tlShiTiClass->setModel(m_countedCategories);
    m_tlShiTiClass->setColumnHidden(catalog::kCategoryPath, true);
    m_tlShiTiClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tlShiTiClass->setItemDelegate(new CategoryDelegate(m_tlShiTiClass));
    m_tlShiTiClass->setFixedWidth(241);
    QHeaderView *header = m_tlShiTiClass->header();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Stretch);
    hideSelectionWithoutFocus(m_tlShiTiClass);
    m_tlShiTiClass->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tlShiTiClass, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmShiTiClass->popup(m_tlShiTiClass->viewport()->mapToGlobal(at)); });
    connect(m_tlShiTiClass, &QTreeView::doubleClicked, this, &TuFrmShiTi::categoryDoubleClicked);
}

void TuFrmShiTi::buildPaperList()
{
    m_sortedPapers = new QSortFilterProxyModel(this);
    m_sortedPapers->setSourceModel(m_papers);
    m_sortedPapers->setSortLocaleAware(true);
    m_tlShiTiInfo = new QTreeView(this);
    m_tlShiTiInfo->setObjectName("tlShiTiInfo");
    m_tlShiTiInfo->setModel(m_sortedPapers);
    m_tlShiTiInfo->setRootIsDecorated(false);
    m_tlShiTiInfo->setItemDelegate(new gui::IconCellDelegate(m_tlShiTiInfo));
    m_tlShiTiInfo->setColumnHidden(catalog::kFullName, true);
    m_tlShiTiInfo->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_tlShiTiInfo->setSortingEnabled(true);
    QHeaderView *header = m_tlShiTiInfo->header();
    header->setStretchLastSection(false);
    const int widths[] = {38, 331, 56, 36, 35, 36};
    // At least as wide as the caption in the font in use.
    for (int column = 0; column < int(std::size(widths)); ++column)
        header->resizeSection(column, std::max(widths[column], header->sectionSizeHint(column)));
    header->setSectionResizeMode(catalog::kName, QHeaderView::Stretch);
    QPalette palette = m_tlShiTiInfo->palette();
    palette.setColor(QPalette::Active, QPalette::Highlight, kFocusBlue);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    m_tlShiTiInfo->setPalette(palette);
    hideSelectionWithoutFocus(m_tlShiTiInfo);
    m_tlShiTiInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tlShiTiInfo, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmShiTiInfo->popup(m_tlShiTiInfo->viewport()->mapToGlobal(at)); });
    connect(m_tlShiTiInfo, &QTreeView::clicked, this, &TuFrmShiTi::paperClicked);
    connect(m_tlShiTiInfo, &QTreeView::doubleClicked, this, [this] { readFocused(true); });
}

void TuFrmShiTi::buildMenus()
{
    const auto item = [this](QMenu *menu, const char *name, const char *caption, auto action) {
        QAction *added = menu->addAction(QString::fromUtf8(caption), this, action);
        added->setObjectName(name);
    };
    m_pmShiTiInfo = new QMenu(this);
    m_pmShiTiInfo->setObjectName("pmShiTiInfo");
    item(m_pmShiTiInfo, "N1", "下载试题", [this] { downloadFocused(false); });
    item(m_pmShiTiInfo, "N2", "阅读试题", [this] { readFocused(false); });
    item(m_pmShiTiInfo, "N3", "查看答案", [this] { answerFocused(); });
    m_pmShiTiInfo->addSeparator();
    item(m_pmShiTiInfo, "N7", "下载选中", [this] { downloadChecked(); });
    item(m_pmShiTiInfo, "N6", "全部选中", [this] { checkAll(); });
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
    item(m_pmShiTiClass, "N15", "测试", [this] { showChildCount(); });
}

// A category file that is missing or no category file leaves the tree empty; start-up goes on.
void TuFrmShiTi::LoadCategories()
{
    m_categories->clear();
    core::ReadTreeListFile(*m_categories, m_installation.categoryFile());
    ShowWebList(m_site.base.soft + std::string(formats::kNewestListPage));
}

// Without a site only the cache can be shown.
void TuFrmShiTi::ShowWebList(const std::string &address)
{
    m_listFromCache = false;
    const catalog::PaperListTarget target = askForList();
    if (!m_site.reachable()) {
        if (QFileInfo::exists(m_installation.listFile(core::listfiles::NewWeb)))
            showCacheFile(m_installation.listFile(core::listfiles::NewWeb), target);
        return;
    }
    catalog::TDownWeb::startAfterCache(address, m_installation, target);
}

void TuFrmShiTi::ShowSearchList(const std::string &address, const std::string &words)
{
    m_listFromCache = false;
    const catalog::PaperListTarget target = askForList();
    if (!m_site.reachable()) {
        showCachedSearch(words, target);
        return;
    }
    catalog::TDownWeb::Start(
        address, false, m_installation, target, [self = QPointer<TuFrmShiTi>(this), words, target] {
            if (self)
                self->showCachedSearch(words, target);
        });
}

// The cache files are read on a worker: there may be thousands.
void TuFrmShiTi::showCachedSearch(const std::string &words, const catalog::PaperListTarget &target)
{
    if (target.asked != m_fill->asked())
        return; // another list was asked for while the site failed
    m_listFromCache = true;
    workers::Start([installation = m_installation, words, fill = target](const workers::StopFlag &) {
        const std::vector<formats::TShiTiNode> found = search::findCachedTitles(installation, words);
        showEntriesOnGuiThread(found, false, fill);
    });
}

void TuFrmShiTi::ShowCachedCategory(const std::string &categoryPath)
{
    m_listFromCache = false;
    showCacheFile(m_installation.listCacheFile(categoryPath), askForList());
}

// A page cut short says so above the list; without a site the list says why it stays old.
void TuFrmShiTi::showNote(bool cut)
{
    if (cut)
        m_lblListNote->setText(QStringLiteral("此页条目过多，只列出前 %1 条").arg(catalog::kMaxPaperRows));
    else if (m_listFromCache)
        m_lblListNote->setText(QStringLiteral("无法连接网站：以下试题来自本地缓存的列表"));
    else if (!m_site.reachable())
        m_lblListNote->setText(QStringLiteral("未设置服务器地址：右键菜单“刷新列表”可设置，下次启动生效"));
    m_lblListNote->setVisible(cut || m_listFromCache || !m_site.reachable());
}

catalog::PaperListTarget TuFrmShiTi::askForList()
{
    return {m_fill, m_fill->ask()};
}

std::string TuFrmShiTi::listBase() const
{
    return m_config->ServerListURL;
}

core::RowHandle TuFrmShiTi::focusedPaper() const
{
    return m_papers->rowOf(m_sortedPapers->mapToSource(m_tlShiTiInfo->currentIndex()));
}

core::RowHandle TuFrmShiTi::focusedCategory() const
{
    return m_categories->rowOf(m_countedCategories->mapToSource(m_tlShiTiClass->currentIndex()));
}

bool TuFrmShiTi::isLeaf(const core::RowHandle &category) const
{
    return m_categories->contains(category) && m_categories->childCount(category) == 0;
}

std::vector<core::RowHandle> TuFrmShiTi::papersInViewOrder() const
{
    std::vector<core::RowHandle> rows;
    for (int row = 0; row < m_sortedPapers->rowCount(); ++row)
        rows.push_back(m_papers->rowOf(m_sortedPapers->mapToSource(m_sortedPapers->index(row, 0))));
    return rows;
}

void TuFrmShiTi::paperClicked(const QModelIndex &index)
{
    switch (index.column()) {
    case catalog::kDownload:
        downloadFocused(true);
        break;
    case catalog::kRead:
        readFocused(true);
        break;
    case catalog::kAnswer:
        answerFocused();
        break;
    default:
        break;
    }
}

void TuFrmShiTi::queue(const core::RowHandle &paper)
{
    m_requests.AddDownload(catalog::paperOf(*m_papers, paper, m_site.base.doc, *m_categories));
}

void TuFrmShiTi::downloadFocused(bool byIcon)
{
    const core::RowHandle paper = focusedPaper();
    if (!m_papers->contains(paper))
        return;
    const QString name = catalog::paperOf(*m_papers, paper, m_site.base.doc, *m_categories).name;
    if (!m_requests.IsDowned(name))
        return queueFocused(paper, byIcon);
    gui::ask(this, QMessageBox::Warning, QStringLiteral("试题已存在，是否重复下载？"),
        QMessageBox::Yes | QMessageBox::No,
        [self = QPointer<TuFrmShiTi>(this), paper, name, byIcon](QMessageBox::StandardButton answer) {
            // The window ran on while asking: a worker may have replaced the list meanwhile.
            if (!self || answer != QMessageBox::Yes || !self->m_papers->contains(paper))
                return;
            self->m_requests.DeleteDownedByName(name);
            self->queueFocused(paper, byIcon);
        });
}

void TuFrmShiTi::queueFocused(const core::RowHandle &paper, bool byIcon)
{
    queue(paper);
    if (byIcon && m_config->DownedTips)
        emit downloadQueuedByIcon();
}

// Rows are queued about 100 ms apart by a timer, the window running between them; the list may
// change meanwhile, and a row that left it or was unticked is skipped.
void TuFrmShiTi::downloadChecked()
{
    const std::vector<core::RowHandle> rows = papersInViewOrder();
    m_checkedToQueue.assign(rows.begin(), rows.end());
    if (!m_tmrQueueChecked.isActive())
        queueNextChecked();
}

void TuFrmShiTi::queueNextChecked()
{
    while (!m_checkedToQueue.empty()) {
        const core::RowHandle paper = m_checkedToQueue.front();
        m_checkedToQueue.pop_front();
        if (!m_papers->contains(paper) || m_papers->cell(paper, catalog::kChoose) != "True")
            continue;
        try {
            const QString name = catalog::paperOf(*m_papers, paper, m_site.base.doc, *m_categories).name;
            if (m_requests.IsDowned(name))
                m_requests.DeleteDownedByName(name);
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
    core::GridUpdate update(*m_papers);
    for (const core::RowHandle &paper : m_papers->children())
        m_papers->setCell(paper, catalog::kChoose, "True");
}

// The reading page comes to the front also when the row names no paper to open.
void TuFrmShiTi::readFocused(bool showReadPage)
{
    const core::PaperRef paper = catalog::paperOf(*m_papers, focusedPaper(), m_site.base.doc, *m_categories);
    if (!paper.fullName.isEmpty())
        m_requests.OpenShiTi(paper, showReadPage);
    else if (showReadPage)
        m_requests.showReadPage();
}

void TuFrmShiTi::answerFocused()
{
    const core::PaperRef paper = catalog::paperOf(*m_papers, focusedPaper(), m_site.base.doc, *m_categories);
    if (paper.name.isEmpty() || paper.fullName.isEmpty())
        return;
    m_requests.ShowAnswer(paper);
}

// The prompt opens without a nested event loop; only its accepted entry reaches the settings.
void TuFrmShiTi::askServerAddress()
{
    auto *prompt = new QInputDialog(this);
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
    m_config->ServerIP = pmcode::base64Encode(gbk::fromQString(entered.trimmed()));
    try {
        m_config.save();
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
    }
}

void TuFrmShiTi::categoryDoubleClicked()
{
    const core::RowHandle category = focusedCategory();
    if (isLeaf(category))
        ShowCachedCategory(m_categories->cell(category, catalog::kCategoryPath));
}

void TuFrmShiTi::expandFocused(bool expand)
{
    const core::RowHandle category = focusedCategory();
    if (m_categories->contains(category) && m_categories->childCount(category) > 0)
        m_tlShiTiClass->setExpanded(m_countedCategories->mapFromSource(m_categories->indexOf(category)), expand);
}

void TuFrmShiTi::expandAll(bool expand)
{
    m_tlShiTiClass->setUpdatesEnabled(false);
    if (expand)
        m_tlShiTiClass->expandAll();
    else
        m_tlShiTiClass->collapseAll();
    m_tlShiTiClass->setUpdatesEnabled(true);
}

void TuFrmShiTi::refreshFocusedCategory()
{
    const core::RowHandle category = focusedCategory();
    if (isLeaf(category) && m_site.reachable())
        catalog::TUpdateWeb::Start(
            m_categories->cell(category, catalog::kCategoryPath), {}, listBase(), m_installation, askForList());
}

void TuFrmShiTi::refreshAllCategories()
{
    if (m_site.reachable())
        catalog::TUpdateWeb::Start({}, catalog::leafPaths(*m_categories), listBase(), m_installation, {});
}

void TuFrmShiTi::startUpRefresh()
{
    if (!m_site.reachable())
        return;
    m_startUpRefreshRunning = true;
    catalog::TUpdateWeb::Start(
        {}, catalog::leafPaths(*m_categories), listBase(), m_installation, {}, [self = QPointer<TuFrmShiTi>(this)] {
            if (self)
                self->startUpRefreshEnded();
        });
}

void TuFrmShiTi::startUpRefreshEnded()
{
    m_startUpRefreshRunning = false;
    if (m_countsDue)
        refreshCounts();
}

// The counts are due a second after creation, and wait for the start-up refresh.
void TuFrmShiTi::countTimerFired()
{
    m_countsDue = true;
    if (!m_startUpRefreshRunning)
        refreshCounts();
}

void TuFrmShiTi::showChildCount()
{
    const core::RowHandle category = focusedCategory();
    if (m_categories->contains(category))
        gui::showInformation(this, QString::number(m_categories->childCount(category)));
}

// Groups are counted here; the leaves' cache files are read on a worker, so thousands of
// them never hold up the window, and their counts come back in one hand-off.
void TuFrmShiTi::refreshCounts()
{
    m_tmrRefreshCount.stop();
    std::vector<core::RowHandle> leaves;
    std::vector<QString> files;
    for (const core::RowHandle &category : m_categories->flatRows()) {
        const int children = m_categories->childCount(category);
        if (children > 0) {
            m_countedCategories->setCount(category, std::size_t(children));
        } else {
            leaves.push_back(category);
            files.push_back(m_installation.listCacheFile(m_categories->cell(category, catalog::kCategoryPath)));
        }
    }
    workers::Start([self = QPointer<TuFrmShiTi>(this), leaves, files](const workers::StopFlag &stop) {
        std::vector<std::size_t> counts;
        for (const QString &file : files) {
            if (stop)
                return;
            counts.push_back(formats::CountCachedPapers(catalog::readCache(file).value_or(std::string())));
        }
        workers::handOff([self, leaves, counts] {
            if (self)
                self->applyCounts(leaves, counts);
        });
    });
}

void TuFrmShiTi::applyCounts(const std::vector<core::RowHandle> &leaves, const std::vector<std::size_t> &counts)
{
    for (size_t k = 0; k < leaves.size(); ++k)
        m_countedCategories->setCount(leaves[k], counts[k]);
    emit countsShown();
}

} // namespace gui

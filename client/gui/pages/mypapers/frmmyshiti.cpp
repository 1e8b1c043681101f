/*
 * Lays out a toolbar above a category tree and a paper list, and routes each button, menu item and
 * double click to a command on the collection or on the focused row. Nothing loads until the first
 * show, which reads the categories and then the papers. A load that drops papers whose documents
 * are gone reloads the categories. Each paper the collection reports as added is appended to the
 * list if its name is new, and the tree is rebuilt. Commands that touch files run inside guarded,
 * so a thrown std::exception ends in an error box.
 */
#include "client/gui/pages/mypapers/frmmyshiti.h"

#include "client/gui/pages/mypapers/frmaddtomyshiti.h"
#include "client/gui/pages/mypapers/papermodels.h"
#include "client/gui/widgets/messages.h"
#include "client/platform/desktop.h"
#include "common/gbk.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace gui {

TuFrmMyShiTi::TuFrmMyShiTi(mypapers::Collection &collection, QWidget *parent)
    : QWidget(parent)
    , m_collection(collection)
    , m_categories(new CategoryTreeModel(QStringLiteral("我的试题分类"), this))
    , m_papers(new PaperListModel(this))
{
    setWindowTitle(QStringLiteral("我的试题"));
    // Connected before anything can add, so papers added by the dialog reach the list.
    connect(&m_collection, &mypapers::Collection::added, this, &TuFrmMyShiTi::paperAdded);
    buildCategoryTree();
    buildPaperList();
    buildMenus();

    auto *lists = new QHBoxLayout;
    lists->setSpacing(2);
    lists->addWidget(m_tlMyShiTiClass);
    // Stretch 1 gives the list all the width beyond the tree's fixed 241 pixels.
    lists->addWidget(m_tlMyShiTi, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(buildToolbar());
    layout->addLayout(lists, 1);
}

QWidget *TuFrmMyShiTi::buildToolbar()
{
    auto *toolbar = new QWidget(this);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addStretch(1);
    const auto button = [&](const char *name, const char *caption, auto action) {
        auto *added = new QPushButton(QString::fromUtf8(caption), toolbar);
        added->setObjectName(name);
        connect(added, &QPushButton::clicked, this, action);
        row->addWidget(added);
    };
    button("btnAdd", "添加", &TuFrmMyShiTi::addPapers);
    button("btnDel", "删除", &TuFrmMyShiTi::deleteFocused);
    button("btnOpen", "打开", &TuFrmMyShiTi::openFocused);
    button("btnPrint", "打印", &TuFrmMyShiTi::printFocused);
    // Refresh reloads the paper list only; the tree's own menu reloads categories.
    button("btnRefesh", "刷新", &TuFrmMyShiTi::LoadMyShiTi);
    return toolbar;
}

void TuFrmMyShiTi::buildCategoryTree()
{
    m_tlMyShiTiClass = new QTreeView(this);
    m_tlMyShiTiClass->setObjectName("tlMyShiTiClass");
    m_tlMyShiTiClass->setModel(m_categories);
    m_tlMyShiTiClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tlMyShiTiClass->setFixedWidth(241);
    m_tlMyShiTiClass->header()->setSectionsMovable(false);
    m_tlMyShiTiClass->header()->setDefaultAlignment(Qt::AlignCenter);
    m_tlMyShiTiClass->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tlMyShiTiClass, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmMyShiTiClass->popup(m_tlMyShiTiClass->viewport()->mapToGlobal(at)); });
    connect(m_tlMyShiTiClass, &QTreeView::doubleClicked, this, &TuFrmMyShiTi::categoryDoubleClicked);
}

void TuFrmMyShiTi::buildPaperList()
{
    m_tlMyShiTi = new QTreeView(this);
    m_tlMyShiTi->setObjectName("tlMyShiTi");
    m_tlMyShiTi->setModel(m_papers);
    m_tlMyShiTi->setRootIsDecorated(false);
    QHeaderView *header = m_tlMyShiTi->header();
    header->setStretchLastSection(false);
    const std::pair<int, int> widths[] = {{PaperListModel::kName, 257}, {PaperListModel::kSize, 60},
        {PaperListModel::kPath, 189}, {PaperListModel::kChoose, 38}};
    // At least as wide as the caption in the font in use.
    for (const auto &[column, width] : widths)
        header->resizeSection(column, std::max(width, header->sectionSizeHint(column)));
    // Only the path column absorbs spare width; the other columns keep the widths set above.
    header->setSectionResizeMode(PaperListModel::kPath, QHeaderView::Stretch);
    m_tlMyShiTi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tlMyShiTi, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmMyShiTi->popup(m_tlMyShiTi->viewport()->mapToGlobal(at)); });
    // The click sets the current index first, so openFocused opens the row that was
    // double-clicked.
    connect(m_tlMyShiTi, &QTreeView::doubleClicked, this, &TuFrmMyShiTi::openFocused);
}

void TuFrmMyShiTi::buildMenus()
{
    const auto item = [this](QMenu *menu, const char *name, const char *caption, auto action) {
        menu->addAction(QString::fromUtf8(caption), this, action)->setObjectName(name);
    };
    m_pmMyShiTi = new QMenu(this);
    m_pmMyShiTi->setObjectName("pmMyShiTi");
    item(m_pmMyShiTi, "N2", "打开", &TuFrmMyShiTi::openFocused);
    item(m_pmMyShiTi, "N3", "打开文件夹", &TuFrmMyShiTi::openFocusedFolder);
    m_pmMyShiTi->addSeparator();
    item(m_pmMyShiTi, "N1", "添加", &TuFrmMyShiTi::addPapers);
    item(m_pmMyShiTi, "N5", "删除", &TuFrmMyShiTi::deleteFocused);
    item(m_pmMyShiTi, "N13", "全部删除", &TuFrmMyShiTi::deleteAll);
    item(m_pmMyShiTi, "N6", "打印", &TuFrmMyShiTi::printFocused);
    m_pmMyShiTi->addSeparator();
    item(m_pmMyShiTi, "N7", "刷新", &TuFrmMyShiTi::LoadMyShiTi);
    // Both items reload the whole list, which also undoes a category filter applied by
    // ShowClassShiTi.
    item(m_pmMyShiTi, "N12", "显示所有试题", &TuFrmMyShiTi::LoadMyShiTi);

    m_pmMyShiTiClass = new QMenu(this);
    m_pmMyShiTiClass->setObjectName("pmMyShiTiClass");
    item(m_pmMyShiTiClass, "N8", "刷新", &TuFrmMyShiTi::LoadMyClass);
    item(m_pmMyShiTiClass, "N9", "展开", &TuFrmMyShiTi::expandFocused);
    item(m_pmMyShiTiClass, "N10", "全部展开", &TuFrmMyShiTi::expandAll);
}

// Only std::exception is caught; anything else still leaves the slot.
template <typename Command> void TuFrmMyShiTi::guarded(Command &&command)
{
    try {
        command();
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
    }
}

void TuFrmMyShiTi::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows keep what is on screen, so a category filter survives switching pages.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    LoadMyClass();
    LoadMyShiTi();
}

void TuFrmMyShiTi::LoadMyShiTi()
{
    guarded([this] {
        mypapers::Collection::Loaded loaded = m_collection.loadExisting();
        m_papers->show(std::move(loaded.papers));
        // Dropped papers may empty a category, so the tree is rebuilt from what remains.
        if (loaded.removedAny)
            LoadMyClass();
    });
}

// A missing or damaged category file leaves the tree empty; a damaged one is set aside.
void TuFrmMyShiTi::LoadMyClass()
{
    guarded([this] { m_categories->show(m_collection.categoriesWithPapers()); });
}

void TuFrmMyShiTi::AddMyShiTi(const mypapers::Paper &paper)
{
    // A name already in the list is not appended a second time.
    if (!mypapers::holdsName(m_papers->papers(), paper.name))
        m_papers->append(paper);
}

// Whoever added it, the dialog or the download center, the paper shows and its category with it.
void TuFrmMyShiTi::paperAdded(const mypapers::Paper &paper)
{
    AddMyShiTi(paper);
    // The tree lists only categories that hold papers, so a leaf's first paper makes it appear.
    LoadMyClass();
}

void TuFrmMyShiTi::addDownedFile(const core::PaperRef &downed)
{
    guarded([&] { m_collection.addDowned(downed); });
}

void TuFrmMyShiTi::ShowClassShiTi(const mypapers::Category &category)
{
    // Replaces the whole list with the papers filed under these codes.
    m_papers->show(m_collection.papersOf(category.codes));
}

void TuFrmMyShiTi::categoryDoubleClicked()
{
    const std::optional<mypapers::Category> category =
        m_categories->categoryAt(m_categories->rowOf(m_tlMyShiTiClass->currentIndex()));
    // Groups, and rows that show no category, leave the list unchanged.
    if (!category || category->isGroup())
        return;
    try {
        ShowClassShiTi(*category);
    } catch (const std::exception &) {
        // A list file that cannot be read leaves the list as it was.
    }
}

std::optional<mypapers::Paper> TuFrmMyShiTi::focusedPaper() const
{
    return m_papers->paperAt(m_papers->rowOf(m_tlMyShiTi->currentIndex()));
}

void TuFrmMyShiTi::addPapers()
{
    auto *dialog = new TuFrmAddToMyShiTi(m_collection, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is window-modal, returns at once, and frees itself when closed.
    dialog->open();
}

void TuFrmMyShiTi::deleteFocused()
{
    guarded([this] {
        const core::RowHandle row = m_papers->rowOf(m_tlMyShiTi->currentIndex());
        if (const std::optional<mypapers::Paper> paper = m_papers->paperAt(row)) {
            // The collection is updated first; if it throws, guarded catches before the row is
            // removed, so the list still matches the collection.
            m_collection.remove(*paper);
            m_papers->remove(row);
        }
        // Runs even when no paper was focused.
        LoadMyClass();
    });
}

void TuFrmMyShiTi::deleteAll()
{
    guarded([this] {
        // Only the papers currently shown are removed; after a category filter, only that
        // category's papers go.
        m_collection.removeAll(m_papers->papers());
        m_papers->show({});
        LoadMyClass();
    });
}

void TuFrmMyShiTi::openFocused()
{
    const std::optional<mypapers::Paper> paper = focusedPaper();
    // Nothing opens when the document no longer exists.
    if (paper && QFileInfo(paper->path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(paper->path));
}

void TuFrmMyShiTi::openFocusedFolder()
{
    if (const std::optional<mypapers::Paper> paper = focusedPaper())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paper->path).path()));
}

void TuFrmMyShiTi::printFocused()
{
    if (const std::optional<mypapers::Paper> paper = focusedPaper())
        gui::PrintDoc(gbk::fromPath(paper->path), this);
}

void TuFrmMyShiTi::expandFocused()
{
    const QModelIndex focused = m_tlMyShiTiClass->currentIndex();
    if (focused.isValid())
        m_tlMyShiTiClass->expand(focused);
}

void TuFrmMyShiTi::expandAll()
{
    // Updates are paused so the tree repaints once rather than once per node.
    m_tlMyShiTiClass->setUpdatesEnabled(false);
    m_tlMyShiTiClass->expandAll();
    m_tlMyShiTiClass->setUpdatesEnabled(true);
}

} // namespace gui

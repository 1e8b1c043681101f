#include "client/gui/pages/mypapers/frmmyshiti.h"

#include "client/core/mypapers/paperkeys.h"
#include "client/gui/pages/mypapers/frmaddtomyshiti.h"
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

namespace {

core::GridModel *newPaperList(QObject *parent)
{
    auto *papers = new core::GridModel(TuFrmMyShiTi::kPaperColumns, parent);
    const char *captions[] = {"类型", "试题名称", "大小", "位置", "试题类型", "试题全名", "选择"};
    for (int column = 0; column < TuFrmMyShiTi::kPaperColumns; ++column)
        papers->setColumnCaption(column, gbk::literal(captions[column]));
    papers->setColumnKind(TuFrmMyShiTi::kChoose, core::GridModel::ColumnKind::CheckBox);
    return papers;
}

core::GridModel *newCategoryTree(QObject *parent)
{
    auto *categories = new core::GridModel(mypapers::kCategoryColumns, parent);
    categories->setColumnCaption(mypapers::kCategoryName, gbk::literal("我的试题分类"));
    return categories;
}

} // namespace

TuFrmMyShiTi::TuFrmMyShiTi(core::Installation installation, QWidget *parent)
    : QWidget(parent)
    , m_installation(std::move(installation))
    , m_categories(newCategoryTree(this))
    , m_papers(newPaperList(this))
{
    setWindowTitle(QStringLiteral("我的试题"));
    buildCategoryTree();
    buildPaperList();
    buildMenus();

    auto *lists = new QHBoxLayout;
    lists->setSpacing(2);
    lists->addWidget(m_tlMyShiTiClass);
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
    button("btnRefesh", "刷新", &TuFrmMyShiTi::LoadMyShiTi);
    return toolbar;
}

void TuFrmMyShiTi::buildCategoryTree()
{
    m_tlMyShiTiClass = new QTreeView(this);
    m_tlMyShiTiClass->setObjectName("tlMyShiTiClass");
    m_tlMyShiTiClass->setModel(m_categories);
    m_tlMyShiTiClass->setColumnHidden(mypapers::kCategoryCodes, true);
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
    for (int hidden : {kKind, kOrigin, kKey})
        m_tlMyShiTi->setColumnHidden(hidden, true);
    QHeaderView *header = m_tlMyShiTi->header();
    header->setStretchLastSection(false);
    const std::pair<int, int> widths[] = {{kName, 257}, {kSize, 60}, {kPath, 189}, {kChoose, 38}};
    // At least as wide as the caption in the font in use.
    for (const auto &[column, width] : widths)
        header->resizeSection(column, std::max(width, header->sectionSizeHint(column)));
    header->setSectionResizeMode(kPath, QHeaderView::Stretch);
    m_tlMyShiTi->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tlMyShiTi, &QWidget::customContextMenuRequested, this,
        [this](QPoint at) { m_pmMyShiTi->popup(m_tlMyShiTi->viewport()->mapToGlobal(at)); });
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
    item(m_pmMyShiTi, "N12", "显示所有试题", &TuFrmMyShiTi::LoadMyShiTi);

    m_pmMyShiTiClass = new QMenu(this);
    m_pmMyShiTiClass->setObjectName("pmMyShiTiClass");
    item(m_pmMyShiTiClass, "N8", "刷新", &TuFrmMyShiTi::LoadMyClass);
    item(m_pmMyShiTiClass, "N9", "展开", &TuFrmMyShiTi::expandFocused);
    item(m_pmMyShiTiClass, "N10", "全部展开", &TuFrmMyShiTi::expandAll);
}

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
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    LoadMyClass();
    LoadMyShiTi();
}

void TuFrmMyShiTi::LoadMyShiTi()
{
    guarded([this] {
        bool removedAny = false;
        showPapers(mypapers::loadExistingPapers(m_installation, removedAny));
        if (removedAny)
            LoadMyClass();
    });
}

// A missing or damaged category file leaves the tree empty; a damaged one is set aside.
void TuFrmMyShiTi::LoadMyClass()
{
    guarded([this] {
        m_categories->clear();
        mypapers::readCategories(m_installation, *m_categories);
        mypapers::keepCategoriesWithPapers(*m_categories, mypapers::readPapers(m_installation));
    });
}

void TuFrmMyShiTi::showPapers(const std::vector<mypapers::MyShiTiLine> &papers)
{
    core::GridUpdate update(*m_papers);
    m_papers->clear();
    for (const mypapers::MyShiTiLine &paper : papers)
        appendRow(paper);
}

void TuFrmMyShiTi::appendRow(const mypapers::MyShiTiLine &paper)
{
    m_papers->appendRow({paper.kind, paper.name, paper.size, paper.path, paper.origin, paper.key, "False"});
}

void TuFrmMyShiTi::AddMyShiTi(const mypapers::MyShiTiLine &paper)
{
    for (const core::RowHandle &row : m_papers->children())
        if (m_papers->cell(row, kName) == paper.name)
            return;
    appendRow(paper);
}

// The line is written before the row is shown, so a file that cannot be written shows no row.
void TuFrmMyShiTi::addDownedFile(const core::PaperRef &downed)
{
    guarded([&] {
        const mypapers::MyShiTiLine paper = mypapers::downedPaper(downed);
        mypapers::AppendMyShiTi(m_installation, paper);
        AddMyShiTi(paper);
        LoadMyClass();
    });
}

void TuFrmMyShiTi::ShowClassShiTi(const core::RowHandle &category)
{
    showPapers(mypapers::papersOfCategory(
        mypapers::readPapers(m_installation), m_categories->cell(category, mypapers::kCategoryCodes)));
}

void TuFrmMyShiTi::categoryDoubleClicked()
{
    const core::RowHandle category = m_categories->rowOf(m_tlMyShiTiClass->currentIndex());
    if (!m_categories->contains(category) || m_categories->childCount(category) > 0)
        return;
    try {
        ShowClassShiTi(category);
    } catch (const std::exception &) {
        // A list file that cannot be read leaves the list as it was.
    }
}

core::RowHandle TuFrmMyShiTi::focusedPaper() const
{
    return m_papers->rowOf(m_tlMyShiTi->currentIndex());
}

void TuFrmMyShiTi::addPapers()
{
    auto *dialog = new TuFrmAddToMyShiTi(m_installation, *this, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TuFrmMyShiTi::deleteFocused()
{
    guarded([this] {
        const core::RowHandle paper = focusedPaper();
        if (m_papers->contains(paper)) {
            mypapers::DelMyShiTi(m_installation, m_papers->cell(paper, kKey));
            m_papers->deleteRow(paper);
        }
        LoadMyClass();
    });
}

void TuFrmMyShiTi::deleteAll()
{
    guarded([this] {
        const std::vector<core::RowHandle> rows = m_papers->children();
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            mypapers::DelMyShiTi(m_installation, m_papers->cell(*row, kKey));
            m_papers->deleteRow(*row);
        }
        LoadMyClass();
    });
}

void TuFrmMyShiTi::openFocused()
{
    const QString path = gbk::toPath(m_papers->cell(focusedPaper(), kPath));
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void TuFrmMyShiTi::openFocusedFolder()
{
    const core::RowHandle paper = focusedPaper();
    if (m_papers->contains(paper))
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(gbk::toPath(m_papers->cell(paper, kPath))).path()));
}

void TuFrmMyShiTi::printFocused()
{
    const core::RowHandle paper = focusedPaper();
    if (!m_papers->contains(paper))
        return;
    gui::PrintDoc(m_papers->cell(paper, kPath), this);
}

void TuFrmMyShiTi::expandFocused()
{
    const QModelIndex focused = m_tlMyShiTiClass->currentIndex();
    if (focused.isValid())
        m_tlMyShiTiClass->expand(focused);
}

void TuFrmMyShiTi::expandAll()
{
    m_tlMyShiTiClass->setUpdatesEnabled(false);
    m_tlMyShiTiClass->expandAll();
    m_tlMyShiTiClass->setUpdatesEnabled(true);
}

} // namespace gui

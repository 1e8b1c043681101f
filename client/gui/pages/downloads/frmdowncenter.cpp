#include "client/gui/pages/downloads/frmdowncenter.h"

#include "client/core/downloads/downnames.h"
#include "client/core/globalunit.h"
#include "client/gui/pages/downloads/downicons.h"
#include "client/gui/pages/downloads/rowheightdrag.h"
#include "client/gui/widgets/iconcelldelegate.h"
#include "client/gui/widgets/messages.h"
#include "common/files.h"
#include "common/gbk.h"
#include "formats/inifiles.h"
#include "formats/siteaddresses.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace downloads {

namespace {

using core::GridModel;
using core::GridUpdate;
using core::RowHandle;
namespace names = core::listfiles;

constexpr int kLeftWidth = 241;
constexpr int kNavigationHeight = 241;
constexpr int kRowHeight = 20;
const char *const kAskDeleteFiles = "是否在删除任务的同时删除文件";
const char *const kAskClearRead = "你确定要清空吗？";

struct Software {
    const char *caption;
    const char *address;
};

// Shown texts exactly as the list keeps them, trailing blanks included.
const Software kSoftware[] = {
    {"Microsoft office 2003 简体中文版", "https://www.microsoft.com/zh-cn/microsoft-365/previous-versions/office-2003"},
    {"Microsoft office 2007 简体中文版", "https://www.microsoft.com/zh-cn/microsoft-365/previous-versions/office-2007"},
    {"Microsoft office 2010 简体中文版", "https://www.microsoft.com/zh-cn/microsoft-365/previous-versions/office-2010"},
    {"Office 2010 (WPS) 简体中文版", "https://www.wps.cn/"},
    {"Office 2011 (WPS) 简体中文版", "https://www.wps.cn/"},
    {"Office 2012 (WPS) 简体中文版", "https://www.wps.cn/"},
    {"Adobe Flash Player for IE ", "https://www.flash.cn/"},
    {"Adobe Flash Player 11.1.102.62", "https://www.flash.cn/"},
    {"Foxit Reader (福昕PDF阅读器)", "https://www.foxitsoftware.cn/"},
    {"Adobe Reader X 10.1.0 简体中文版 ", "https://get.adobe.com/cn/reader/"},
    {"PDF to Word Converter V2.0.0.151", "https://www.pdftoword.com/"},
};

QString folderOf(const std::string &path)
{
    return QFileInfo(gbk::toPath(path)).absolutePath();
}

} // namespace

TuFrmDownCenter::TuFrmDownCenter(DownCenterSetup setup, QWidget *parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
    , m_lists(std::make_unique<TaskLists>(gbk::toPath(m_setup.appDir + "data/"), MakeListIcons()))
    , m_tasks(std::make_unique<DownloadTasks>(*m_lists, m_setup.sendDownloaded))
{
    setWindowTitle(QString::fromUtf8("下载中心"));
    m_lists->setSaveFailed([this](const std::string &why) { gui::ReportFailure(this, files::FileError(why)); });
    if (!m_setup.printDoc)
        m_setup.printDoc = [this](const std::string &path) { gui::PrintDoc(path, this); };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *left = new QWidget(this);
    left->setFixedWidth(kLeftWidth);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    buildNavigation();
    buildRelatedSoftware();
    leftLayout->addWidget(m_tlDownLeft);
    leftLayout->addWidget(m_tlRecomSoft, 1);
    layout->addWidget(left);

    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    using namespace downloading;
    makeList(m_lists->tlDownAll, {alltasks::kPath});
    QTreeView *downloading = makeList(m_lists->tlDownLoading, {kUrl, kFileName, kSavePath, kThreadNumber});
    downloading->setObjectName("tlDownLoading");
    new RowHeightDrag(downloading, m_lists->tlDownLoading);
    makeList(m_lists->tlDowned, {downed::kPath});
    makeList(m_lists->tlDel, {recycled::kPath, recycled::kSource});
    QTreeView *read = makeList(m_lists->tlReaded, {readlist::kDocUrl, readlist::kPath});
    read->header()->moveSection(read->header()->visualIndex(readlist::kSize), 2);
    read->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connect(read, &QTreeView::clicked, this, &TuFrmDownCenter::readRowClicked);
    buildMenus();
    ShowTaskList(m_lists->tlDownAll);

    m_tmrListen.setInterval(1000);
    connect(&m_tmrListen, &QTimer::timeout, this, &TuFrmDownCenter::ListenTick);
    m_tmrListen.start();
    m_tmrRefreshDownAll.setInterval(2000);
    connect(&m_tmrRefreshDownAll, &QTimer::timeout, this, &TuFrmDownCenter::RefreshDownAllTick);
    m_tmrRefreshDownAll.start();
}

TuFrmDownCenter::~TuFrmDownCenter() = default;

void TuFrmDownCenter::buildNavigation()
{
    m_navigation = new QStandardItemModel(this);
    m_navigation->setHorizontalHeaderLabels({QString::fromUtf8("下载管理")});
    const auto item = [](const char *caption, int icon) {
        auto *made = new QStandardItem(QString::fromUtf8(caption));
        made->setEditable(false);
        if (icon >= 0)
            made->setIcon(QIcon(QPixmap::fromImage(DownManagerIcon(icon))));
        return made;
    };
    QStandardItem *manage = item("下载管理", -1);
    for (const auto &[caption, icon] : {std::pair {"全部任务", 2}, {"正在下载", 6}, {"已下载", 4}, {"回收站", 0}})
        manage->appendRow(item(caption, icon));
    m_navigation->appendRow(manage);
    for (const auto &[caption, icon] : {std::pair {"最近更新", 8}, {"已阅读", 10}, {"推荐下载", 12}})
        m_navigation->appendRow(item(caption, icon));
    m_tlDownLeft = new QTreeView(this);
    m_tlDownLeft->setObjectName("tlDownLeft");
    m_tlDownLeft->setModel(m_navigation);
    m_tlDownLeft->setFixedHeight(kNavigationHeight);
    m_tlDownLeft->setUniformRowHeights(true);
    m_tlDownLeft->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }"
                                               "QTreeView::item:selected { background: #316AC5; color: white; }")
                                    .arg(kRowHeight));
    m_tlDownLeft->expandAll();
    connect(m_tlDownLeft, &QTreeView::clicked, this,
        [this](const QModelIndex &index) { Navigate(index.data().toString()); });
}

void TuFrmDownCenter::buildRelatedSoftware()
{
    m_software = new QStandardItemModel(this);
    m_software->setHorizontalHeaderLabels({QString::fromUtf8("相关软件"), QString()});
    const QIcon icon(QPixmap::fromImage(DownManagerIcon(22)));
    for (const Software &software : kSoftware) {
        auto *caption = new QStandardItem(icon, QString::fromUtf8(software.caption));
        caption->setEditable(false);
        m_software->appendRow({caption, new QStandardItem(QString::fromUtf8(software.address))});
    }
    m_tlRecomSoft = new QTreeView(this);
    m_tlRecomSoft->setObjectName("tlRecomSoft");
    m_tlRecomSoft->setModel(m_software);
    m_tlRecomSoft->setRootIsDecorated(false);
    m_tlRecomSoft->setColumnHidden(1, true);
    m_tlRecomSoft->setStyleSheet("QTreeView::item:selected { background: #316AC5; color: white; }");
    connect(m_tlRecomSoft, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const QString address = m_software->index(index.row(), 1).data().toString();
        if (!address.isEmpty())
            QDesktopServices::openUrl(QUrl(address));
    });
}

QTreeView *TuFrmDownCenter::makeList(GridModel &list, const std::vector<int> &hidden)
{
    auto *view = new QTreeView(m_stack);
    view->setModel(&list);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(&list != &m_lists->tlDownLoading);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(new gui::IconCellDelegate(view));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->viewport()->installEventFilter(this);
    for (int column : hidden)
        view->setColumnHidden(column, true);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    view->header()->setDefaultSectionSize(110);
    view->header()->resizeSection(0, 40);
    view->header()->resizeSection(1, 320); // the display name
    m_stack->addWidget(view);
    m_views[&list] = view;
    return view;
}

void TuFrmDownCenter::buildMenus()
{
    TaskLists &l = *m_lists;
    const auto focused = [this](GridModel &list, auto action) {
        return [this, &list, action] {
            const RowHandle row = focusedRow(list);
            if (row.exists())
                action(row);
        };
    };
    using namespace downloading;
    addMenu(l.tlDownLoading,
        {{"打开文件夹",
             focused(
                 l.tlDownLoading, [&](const RowHandle &row) { OpenInExplorer(l.tlDownLoading.cell(row, kSavePath)); })},
            {"-", nullptr},
            {"开始下载", focused(l.tlDownLoading, [this](const RowHandle &row) { m_tasks->RestartTask(row); })},
            {"暂停任务",
                focused(l.tlDownLoading,
                    [this](const RowHandle &row) {
                        if (const auto worker = m_tasks->WorkerOf(row); worker && !worker->IsPaused())
                            m_tasks->TogglePause(row);
                    })},
            {"删除任务", [this] { deleteDownloading(); }}, {"全部删除", [this] { deleteAllDownloading(); }},
            {"全部选中", [this] { m_views[&m_lists->tlDownLoading]->selectAll(); }}, {"-", nullptr},
            {"刷新列表内容", [this] { m_views[&m_lists->tlDownLoading]->viewport()->update(); }},
            {"保存列表内容", [this] { m_lists->SaveList(m_lists->tlDownLoading, names::DownloadingList); }}});
    addMenu(l.tlDownAll,
        {{"打开文件",
             focused(l.tlDownAll,
                 [&](const RowHandle &row) {
                     if (l.tlDownAll.cell(row, alltasks::kProgress) != kFailedText)
                         OpenFile(l.tlDownAll.cell(row, alltasks::kPath));
                 })},
            {"打开文件夹",
                focused(l.tlDownAll,
                    [&](const RowHandle &row) { OpenInExplorer(l.tlDownAll.cell(row, alltasks::kPath)); })},
            {"-", nullptr}, {"删除任务", [this] { deleteAllTask(); }}, {"全部删除", [this] { deleteAllAllTasks(); }},
            {"-", nullptr}, {"刷新列表", [this] { RebuildAllTasks(); }},
            {"保存列表", [this] { m_lists->SaveList(m_lists->tlDownAll, names::DownAllList); }}, {"-", nullptr},
            {"打印",
                focused(l.tlDownAll,
                    [&](const RowHandle &row) { m_setup.printDoc(l.tlDownAll.cell(row, alltasks::kPath)); })},
            {"添加到我的试题", [this] { addToMyShiTi(m_lists->tlDownAll, alltasks::kPath); }}});
    addMenu(l.tlDowned,
        {{"打开文件",
             focused(l.tlDowned, [&](const RowHandle &row) { OpenFile(l.tlDowned.cell(row, downed::kPath)); })},
            {"打开文件夹",
                focused(
                    l.tlDowned, [&](const RowHandle &row) { OpenInExplorer(l.tlDowned.cell(row, downed::kPath)); })},
            {"-", nullptr}, {"删除任务", [this] { deleteDowned(); }}, {"删除全部", [this] { deleteAllDowned(); }},
            {"-", nullptr},
            {"刷新列表",
                [this] {
                    QTreeView *view = m_views[&m_lists->tlDowned];
                    view->hide();
                    view->show();
                }},
            {"保存列表", [this] { m_lists->SaveList(m_lists->tlDowned, names::DownedList); }}, {"-", nullptr},
            {"打印",
                focused(
                    l.tlDowned, [&](const RowHandle &row) { m_setup.printDoc(l.tlDowned.cell(row, downed::kPath)); })},
            {"添加到我的试题", [this] { addToMyShiTi(m_lists->tlDowned, downed::kPath); }}});
    QMenu *bin = addMenu(l.tlDel,
        {{"还原", nullptr}, {"删除", [this] { deleteRecycled(false); }}, {"清空", [this] { deleteRecycled(true); }},
            {"-", nullptr},
            {"打开文件", focused(l.tlDel, [&](const RowHandle &row) { OpenFile(l.tlDel.cell(row, recycled::kFile)); })},
            {"打开文件夹",
                focused(l.tlDel, [&](const RowHandle &row) { OpenInExplorer(l.tlDel.cell(row, recycled::kFile)); })},
            {"刷新列表", [this] { m_views[&m_lists->tlDel]->viewport()->update(); }}});
    bin->actions().front()->setVisible(false);
    addMenu(l.tlReaded,
        {{"阅读", focused(l.tlReaded, [this](const RowHandle &row) { openRead(row); })},
            {"下载", [this] { downloadRead(); }}, {"-", nullptr}, {"选中", [this] { toggleReadTicks(true, false); }},
            {"全部选中", [this] { toggleReadTicks(false, true); }},
            {"全部反选", [this] { toggleReadTicks(false, false); }}, {"-", nullptr},
            {"删除",
                focused(l.tlReaded,
                    [this](
                        const RowHandle &row) { m_lists->DeleteRowAndSave(m_lists->tlReaded, row, names::ReadList); })},
            {"全部删除", [this] { clearRead(); }}});

    connect(m_views[&l.tlDownLoading], &QTreeView::doubleClicked, this, [this] {
        const RowHandle row = focusedRow(m_lists->tlDownLoading);
        if (row.exists())
            m_tasks->TogglePause(row);
    });
    connect(m_views[&l.tlDownAll], &QTreeView::doubleClicked, this,
        [this] { menuOf(m_lists->tlDownAll)->actions().front()->trigger(); });
    connect(m_views[&l.tlDowned], &QTreeView::doubleClicked, this,
        [this] { menuOf(m_lists->tlDowned)->actions().front()->trigger(); });
    connect(m_views[&l.tlReaded], &QTreeView::doubleClicked, this,
        [this] { menuOf(m_lists->tlReaded)->actions().front()->trigger(); });
}

QMenu *TuFrmDownCenter::addMenu(
    GridModel &list, const std::vector<std::pair<const char *, std::function<void()>>> &entries)
{
    auto *menu = new QMenu(this);
    for (const auto &[caption, action] : entries) {
        if (std::string_view(caption) == "-") {
            menu->addSeparator();
            continue;
        }
        QAction *item = menu->addAction(QString::fromUtf8(caption));
        if (action)
            connect(item, &QAction::triggered, this, [this, action = action] { run(action); });
    }
    QTreeView *view = m_views[&list];
    connect(view, &QWidget::customContextMenuRequested, this, [this, view, menu, &list](const QPoint &at) {
        if (&list == &m_lists->tlDownAll)
            m_tmrRefreshDownAll.stop();
        menu->popup(view->viewport()->mapToGlobal(at));
    });
    m_menus[&list] = menu;
    return menu;
}

bool TuFrmDownCenter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_views[&m_lists->tlDownAll]->viewport())
        m_tmrRefreshDownAll.start();
    if (event->type() == QEvent::ToolTip && watched == m_views[&m_lists->tlDownLoading]->viewport())
        return showFailure(static_cast<QHelpEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// The progress cell of a failed row says why in its tooltip, while this run knows it.
bool TuFrmDownCenter::showFailure(QHelpEvent *event)
{
    const QModelIndex index = m_views[&m_lists->tlDownLoading]->indexAt(event->pos());
    const RowHandle row = m_lists->tlDownLoading.rowOf(index);
    const std::string why = index.column() == downloading::kProgress ? m_tasks->failureOf(row) : std::string();
    if (why.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(event->globalPos(), QString::fromStdString(why), m_views[&m_lists->tlDownLoading]);
    }
    return true;
}

void TuFrmDownCenter::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &failure) {
        gui::ReportFailure(this, failure);
    }
}

RowHandle TuFrmDownCenter::focusedRow(const GridModel &list) const
{
    return list.rowOf(m_views.at(&list)->currentIndex());
}

QTreeView *TuFrmDownCenter::listView(const GridModel &list) const
{
    return m_views.at(&list);
}

QTreeView *TuFrmDownCenter::visibleList() const
{
    return qobject_cast<QTreeView *>(m_stack->currentWidget());
}

QMenu *TuFrmDownCenter::menuOf(const GridModel &list) const
{
    return m_menus.at(&list);
}

void TuFrmDownCenter::ShowTaskList(const GridModel &list)
{
    m_stack->setCurrentWidget(m_views.at(&list));
}

void TuFrmDownCenter::Navigate(const QString &caption)
{
    const std::string soft = m_setup.base.soft;
    if (caption == QString::fromUtf8("全部任务")) {
        RebuildAllTasks();
        ShowTaskList(m_lists->tlDownAll);
    } else if (caption == QString::fromUtf8("正在下载")) {
        ShowTaskList(m_lists->tlDownLoading);
    } else if (caption == QString::fromUtf8("已下载")) {
        ShowTaskList(m_lists->tlDowned);
    } else if (caption == QString::fromUtf8("回收站")) {
        ShowTaskList(m_lists->tlDel);
    } else if (caption == QString::fromUtf8("已阅读")) {
        ShowTaskList(m_lists->tlReaded);
    } else if (caption == QString::fromUtf8("最近更新") && m_setup.openListPage) {
        m_setup.openListPage(soft + std::string(formats::kNewestListPage));
    } else if (caption == QString::fromUtf8("推荐下载") && m_setup.openListPage) {
        m_setup.openListPage(soft + std::string(formats::kBestListPage));
    }
}

void TuFrmDownCenter::ListenTick()
{
    m_tmrListen.stop();
    const std::optional<std::string> failure = m_tasks->ListenTick();
    m_tmrListen.start();
    if (failure)
        gui::ReportFailure(this, files::FileError(*failure));
}

void TuFrmDownCenter::RefreshDownAllTick()
{
    m_tmrRefreshDownAll.stop();
    RebuildAllTasks();
    m_tmrRefreshDownAll.start();
}

void TuFrmDownCenter::RebuildAllTasks()
{
    m_lists->RebuildAllTasks();
}

void TuFrmDownCenter::ShowAllTasksList()
{
    ShowTaskList(m_lists->tlDownAll);
}

void TuFrmDownCenter::ShowDownloadingList()
{
    ShowTaskList(m_lists->tlDownLoading);
}

void TuFrmDownCenter::LoadTaskLists()
{
    m_lists->LoadTaskLists();
}

void TuFrmDownCenter::SaveTaskLists()
{
    m_lists->SaveTaskLists();
}

void TuFrmDownCenter::PruneDowned()
{
    m_lists->PruneDowned();
}

void TuFrmDownCenter::PruneRead()
{
    m_lists->PruneRead();
}

void TuFrmDownCenter::DeleteDownedFiles()
{
    m_lists->DeleteDownedFiles();
}

void TuFrmDownCenter::DeleteReadFiles()
{
    m_lists->DeleteReadFiles();
}

bool TuFrmDownCenter::IsDowned(const std::string &name) const
{
    return m_lists->IsDowned(name);
}

void TuFrmDownCenter::DeleteDownedByName(const std::string &name)
{
    m_lists->DeleteDownedByName(name);
}

std::string TuFrmDownCenter::downDirPath() const
{
    return m_setup.config ? m_setup.config->DownDirPath : m_setup.appDir + "doc/";
}

void TuFrmDownCenter::AddDownload(const std::string &baseAddress, int number, const std::string &name,
    const std::string &size, const std::string &fileName)
{
    m_tasks->AddDownload(baseAddress, number, name, size, fileName, downDirPath());
}

void TuFrmDownCenter::AddRead(
    const std::string &name, const std::string &docUrl, const std::string &path, const std::string &size)
{
    m_lists->AddRead(name, docUrl, path, size);
}

void TuFrmDownCenter::StartAllTasks()
{
    m_tasks->StartAll();
}

void TuFrmDownCenter::PauseAllTasks()
{
    m_tasks->PauseAll();
}

void TuFrmDownCenter::deleteDownloading()
{
    const RowHandle row = focusedRow(m_lists->tlDownLoading);
    if (!row.exists())
        return;
    m_lists->RecycleDownloading(row);
    m_lists->DeleteRowAndSave(m_lists->tlDownLoading, row, names::DownloadingList);
}

void TuFrmDownCenter::deleteAllDownloading()
{
    {
        GridUpdate update(m_lists->tlDel);
        for (const RowHandle &row : m_lists->tlDownLoading.children())
            m_lists->RecycleDownloading(row);
    }
    m_lists->ClearListAndSave(m_lists->tlDownLoading, names::DownloadingList);
}

void TuFrmDownCenter::deleteAllTask()
{
    const RowHandle row = focusedRow(m_lists->tlDownAll);
    if (!row.exists())
        return;
    m_lists->RecycleAllTasks(row);
    m_lists->DeleteTaskByName(m_lists->tlDownAll.cell(row, alltasks::kName));
    m_lists->DeleteRowAndSave(m_lists->tlDownAll, row, names::DownAllList);
}

void TuFrmDownCenter::deleteAllAllTasks()
{
    {
        GridUpdate update(m_lists->tlDownAll);
        for (const RowHandle &row : m_lists->tlDownAll.children()) {
            m_lists->RecycleAllTasks(row);
            m_lists->DeleteTaskByName(m_lists->tlDownAll.cell(row, alltasks::kName));
        }
    }
    m_lists->ClearListAndSave(m_lists->tlDownAll, names::DownAllList);
}

void TuFrmDownCenter::deleteDowned()
{
    const RowHandle row = focusedRow(m_lists->tlDowned);
    if (!row.exists())
        return;
    m_lists->RecycleDowned(row);
    m_lists->DeleteRowAndSave(m_lists->tlDowned, row, names::DownedList);
}

void TuFrmDownCenter::deleteAllDowned()
{
    {
        GridUpdate update(m_lists->tlDel);
        for (const RowHandle &row : m_lists->tlDowned.children())
            m_lists->RecycleDowned(row);
    }
    m_lists->ClearListAndSave(m_lists->tlDowned, names::DownedList);
}

// The bin's "删除" (focused row) and "清空" (every row, last to first). Its file follows by the
// timed save of changed lists.
void TuFrmDownCenter::deleteRecycled(bool all)
{
    GridModel &bin = m_lists->tlDel;
    std::vector<RowHandle> rows = all ? bin.children() : std::vector<RowHandle> {focusedRow(bin)};
    if (rows.empty() || !rows.front().exists())
        return;
    const auto answer = QMessageBox::warning(this, gui::ApplicationTitle(), QString::fromUtf8(kAskDeleteFiles),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return;
    GridUpdate update(bin);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (answer == QMessageBox::Yes)
            QFile::remove(gbk::toPath(bin.cell(*it, recycled::kFile)));
        bin.deleteRow(*it);
    }
}

void TuFrmDownCenter::downloadRead()
{
    const GridModel &read = m_lists->tlReaded;
    const RowHandle row = focusedRow(read);
    if (!row.exists())
        return;
    const std::string swf = formats::LastUrlSegment(read.cell(row, readlist::kPath));
    const std::string fileName = swf.substr(0, swf.find('.')) + ".doc";
    AddDownload(read.cell(row, readlist::kDocUrl), 0, read.cell(row, readlist::kName), read.cell(row, readlist::kSize),
        fileName);
}

void TuFrmDownCenter::toggleReadTicks(bool focusedOnly, bool setAll)
{
    GridModel &read = m_lists->tlReaded;
    const std::vector<RowHandle> rows = focusedOnly ? std::vector<RowHandle> {focusedRow(read)} : read.children();
    GridUpdate update(read);
    for (const RowHandle &row : rows) {
        const bool tick = setAll || read.cell(row, readlist::kChoose) == "False";
        read.setCell(row, readlist::kChoose, tick ? "True" : "False");
    }
}

void TuFrmDownCenter::clearRead()
{
    const auto answer = QMessageBox::warning(
        this, gui::ApplicationTitle(), QString::fromUtf8(kAskClearRead), QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        m_lists->ClearListAndSave(m_lists->tlReaded, names::ReadList);
}

void TuFrmDownCenter::addToMyShiTi(const GridModel &list, int pathColumn)
{
    const RowHandle row = focusedRow(list);
    if (!row.exists() || !m_setup.addMyShiTi)
        return;
    const std::string path = list.cell(row, pathColumn);
    const std::string file = gbk::fromPath(QFileInfo(gbk::toPath(path)).fileName());
    m_setup.addMyShiTi({file.substr(0, 2), list.cell(row, 1), list.cell(row, 2), path, "0", file});
}

void TuFrmDownCenter::OpenFile(const std::string &path)
{
    const QString local = gbk::toPath(path);
    if (!path.empty() && QFileInfo(local).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(local));
}

// Opens the folder a list names: the folder itself, or the one that holds the file.
void TuFrmDownCenter::OpenInExplorer(const std::string &path)
{
    const QString local = gbk::toPath(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(local).isDir() ? local : folderOf(path)));
}

void TuFrmDownCenter::readRowClicked(const QModelIndex &index)
{
    const RowHandle row = m_lists->tlReaded.rowOf(index);
    if (index.column() == readlist::kRead)
        openRead(row);
    else if (index.column() == readlist::kDownload)
        run([this] { downloadRead(); });
}

void TuFrmDownCenter::openRead(const RowHandle &row)
{
    if (row.exists() && m_setup.openShiTi)
        m_setup.openShiTi(m_lists->tlReaded.cell(row, readlist::kPath), m_lists->tlReaded.cell(row, readlist::kSize));
}

} // namespace downloads

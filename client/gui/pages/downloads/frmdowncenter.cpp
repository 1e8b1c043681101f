/*
 * Builds the download center page. The constructor lays out a fixed-width left column and a
 * stacked widget on the right. makeList creates one QTreeView for each task list of the center and
 * records it in m_views, keyed by the list's address. buildMenus then turns the MenuEntries tables
 * into context menus, which are recorded in m_menus. A list must therefore go through makeList
 * before addMenu, focusedRow, menuOf or ShowTaskList use it. Menu commands run through run, which
 * shows an exception as a failure report instead of letting it escape.
 */
#include "client/gui/pages/downloads/frmdowncenter.h"

#include "client/core/downloads/downnames.h"
#include "client/gui/pages/downloads/downicons.h"
#include "client/gui/pages/downloads/rowheightdrag.h"
#include "client/gui/widgets/iconcelldelegate.h"
#include "client/gui/widgets/messages.h"
#include "common/files.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolTip>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

namespace gui {

namespace {

using core::GridModel;
using core::RowHandle;

// The left column's fixed width. The navigation tree has a fixed height of its own, and rows are
// 20 pixels high through its style sheet.
constexpr int kLeftWidth = 241;
constexpr int kNavigationHeight = 241;
constexpr int kRowHeight = 20;
const char *const kAskDeleteFiles = "是否在删除任务的同时删除文件";
const char *const kAskClearRead = "你确定要清空吗？";

// Each caption is shown in column 0 of the software list. The address sits in the hidden column 1
// and is opened on a double click.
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

// A data role kept apart from the display roles. Only clickable navigation items carry it, holding
// an Entry as an int.
constexpr int kEntryRole = Qt::UserRole + 1;

} // namespace

TuFrmDownCenter::TuFrmDownCenter(downloads::DownloadCenter &center, core::PageRequests &requests, QWidget *parent)
    : QWidget(parent)
    , m_center(center)
    , m_lists(center.lists())
    , m_requests(requests)
{
    setWindowTitle(QStringLiteral("下载中心"));
    // The center reports a failed save only as text. Here that text is wrapped in a
    // files::FileError of kind WriteFailed so it can be reported in the usual way.
    connect(&m_center, &downloads::DownloadCenter::saveFailed, this, [this](const std::string &why) {
        gui::reportFailure(this, files::FileError(failure::Kind::WriteFailed, {}, why));
    });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *left = new QWidget(this);
    left->setFixedWidth(kLeftWidth);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    // These two calls create m_tlDownLeft and m_tlRecomSoft, so they must come before the
    // addWidget calls. The stretch of 1 gives the software list all the height left under the
    // fixed-height tree.
    buildNavigation();
    buildRelatedSoftware();
    leftLayout->addWidget(m_tlDownLeft);
    leftLayout->addWidget(m_tlRecomSoft, 1);
    layout->addWidget(left);

    // The stack must exist before any makeList call, because each view is parented to it and added
    // to it. The lists of columns passed below are the columns hidden in each view.
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack, 1);
    using namespace downloads::downloading;
    makeList(m_lists.tlDownAll, {downloads::alltasks::kPath})->setObjectName("tlDownAll");
    QTreeView *downloading = makeList(m_lists.tlDownLoading,
        {downloads::downloading::kUrl, downloads::downloading::kFileName, downloads::downloading::kSavePath,
            downloads::downloading::kThreadNumber});
    downloading->setObjectName("tlDownLoading");
    // A dragged row height is stored on the task behind the row, and only when the row has a task.
    // Only the downloading view has non-uniform row heights, so only there can rows differ.
    new RowHeightDrag(downloading, m_lists.tlDownLoading, [this](const RowHandle &row, std::uint32_t height) {
        if (const auto task = m_lists.taskOf(row))
            task->setRowHeight(height);
    });
    makeList(m_lists.tlDowned, {downloads::downed::kPath})->setObjectName("tlDowned");
    makeList(m_lists.tlDel, {downloads::recycled::kPath, downloads::recycled::kSource})->setObjectName("tlDel");
    QTreeView *read = makeList(m_lists.tlReaded, {downloads::readlist::kDocUrl, downloads::readlist::kPath});
    read->setObjectName("tlReaded");
    // Moves the size column of the read list to visual place 2 without changing its model column.
    read->header()->moveSection(read->header()->visualIndex(downloads::readlist::kSize), 2);
    // The read list is the only one that can be edited: by clicking a selected cell or by the edit
    // key. makeList turns editing off for every list.
    read->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    connect(read, &QTreeView::clicked, this, &TuFrmDownCenter::readRowClicked);
    // Must come after every makeList call. addMenu looks the views up with operator[], which would
    // insert a null view for a list that has none.
    buildMenus();
    ShowTaskList(m_lists.tlDownAll);
}

TuFrmDownCenter::~TuFrmDownCenter() = default;

// Builds a tree with one parent, "下载管理", over four task-list entries, followed by three top-level
// entries. The parent has no entry, so clicking it does nothing.
void TuFrmDownCenter::buildNavigation()
{
    m_navigation = new QStandardItemModel(this);
    m_navigation->setHorizontalHeaderLabels({QStringLiteral("下载管理")});
    const auto item = [](const char *caption, std::optional<DownIcon> icon, std::optional<Entry> entry) {
        auto *made = new QStandardItem(QString::fromUtf8(caption));
        made->setEditable(false);
        if (icon)
            made->setIcon(QIcon(QPixmap::fromImage(downManagerIcon(*icon))));
        if (entry)
            made->setData(int(*entry), kEntryRole);
        return made;
    };
    QStandardItem *manage = item("下载管理", std::nullopt, std::nullopt);
    for (const auto &[caption, icon, entry] : {std::tuple {"全部任务", DownIcon::AllTasks, Entry::AllTasks},
             {"正在下载", DownIcon::DownloadingEntry, Entry::Downloading}, {"已下载", DownIcon::Downed, Entry::Downed},
             {"回收站", DownIcon::RecycleBin, Entry::RecycleBin}})
        manage->appendRow(item(caption, icon, entry));
    m_navigation->appendRow(manage);
    for (const auto &[caption, icon, entry] : {std::tuple {"最近更新", DownIcon::Newest, Entry::Newest},
             {"已阅读", DownIcon::Read, Entry::Read}, {"推荐下载", DownIcon::Best, Entry::Best}})
        m_navigation->appendRow(item(caption, icon, entry));
    m_tlDownLeft = new QTreeView(this);
    m_tlDownLeft->setObjectName("tlDownLeft");
    m_tlDownLeft->setModel(m_navigation);
    m_tlDownLeft->setFixedHeight(kNavigationHeight);
    m_tlDownLeft->setUniformRowHeights(true);
    m_tlDownLeft->setStyleSheet(QStringLiteral("QTreeView::item { height: %1px; }"
                                               "QTreeView::item:selected { background: #316AC5; color: white; }")
                                    .arg(kRowHeight));
    // Expands everything so the four children show without a click, because the tree's height is
    // fixed.
    m_tlDownLeft->expandAll();
    // Only items that carry kEntryRole navigate. For the parent, the data is an invalid QVariant
    // and the click is ignored.
    connect(m_tlDownLeft, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        if (const QVariant entry = index.data(kEntryRole); entry.isValid())
            navigate(Entry(entry.toInt()));
    });
}

// One row per kSoftware element: the caption with the software icon, and the address in column 1,
// which is hidden.
void TuFrmDownCenter::buildRelatedSoftware()
{
    m_software = new QStandardItemModel(this);
    m_software->setHorizontalHeaderLabels({QStringLiteral("相关软件"), QString()});
    const QIcon icon(QPixmap::fromImage(downManagerIcon(DownIcon::Software)));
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
    // Reads column 1 of the clicked row, so a double click anywhere on the row opens its address.
    // An empty address is ignored.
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
    // Uniform heights everywhere except the downloading list, where RowHeightDrag lets each row
    // keep its own height.
    view->setUniformRowHeights(&list != &m_lists.tlDownLoading);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setItemDelegate(new gui::IconCellDelegate(view));
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // Every list's viewport reports its events to eventFilter. Only presses on the all-tasks list
    // and tooltips on the downloading list are acted on there.
    view->viewport()->installEventFilter(this);
    for (int column : hidden)
        view->setColumnHidden(column, true);
    view->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The default width is 110 for each column, 40 for column 0 and 320 for column 1.
    view->header()->setDefaultSectionSize(110);
    view->header()->resizeSection(0, 40);
    view->header()->resizeSection(1, 320); // the display name
    m_stack->addWidget(view);
    m_views[&list] = view;
    return view;
}

// Looks up the focused row when the command fires, not when the menu is built, and runs the action
// only if that row still exists.
std::function<void()> TuFrmDownCenter::onFocused(GridModel &list, std::function<void(const RowHandle &)> action)
{
    return [this, &list, action = std::move(action)] {
        const RowHandle row = focusedRow(list);
        if (row.exists())
            action(row);
    };
}

// Entries captioned "-" become separators. Delete, unlike open, start and pause, is not wrapped in
// onFocused, so the center receives the focused row as it is, even when that row does not exist.
TuFrmDownCenter::MenuEntries TuFrmDownCenter::downloadingMenu()
{
    GridModel &list = m_lists.tlDownLoading;
    return {{"打开文件夹", onFocused(list, [&](const RowHandle &row) { openFolder(m_lists.fileAt(list, row)); })},
        {"-", nullptr}, {"开始下载", onFocused(list, [this](const RowHandle &row) { m_center.RestartTask(row); })},
        {"暂停任务", onFocused(list, [this](const RowHandle &row) { m_center.pauseTask(row); })},
        {"删除任务", [this, &list] { m_center.deleteDownloading(focusedRow(list)); }},
        {"全部删除", [this] { m_center.deleteAllDownloading(); }},
        {"全部选中", [this, &list] { m_views[&list]->selectAll(); }}, {"-", nullptr},
        {"刷新列表内容", [this, &list] { m_views[&list]->viewport()->update(); }},
        {"保存列表内容", [this, &list] { m_center.saveList(list); }}};
}

// "打开文件" does nothing for a row that m_lists reports as failed. The print and add entries pass the
// focused row's file or task on to the page requests.
TuFrmDownCenter::MenuEntries TuFrmDownCenter::allTasksMenu()
{
    GridModel &list = m_lists.tlDownAll;
    return {{"打开文件",
                onFocused(list,
                    [&](const RowHandle &row) {
                        if (!m_lists.failedInAllTasks(row))
                            openFile(m_lists.fileAt(list, row));
                    })},
        {"打开文件夹", onFocused(list, [&](const RowHandle &row) { openFolder(m_lists.fileAt(list, row)); })},
        {"-", nullptr}, {"删除任务", [this, &list] { m_center.deleteAllTask(focusedRow(list)); }},
        {"全部删除", [this] { m_center.deleteAllAllTasks(); }}, {"-", nullptr},
        {"刷新列表", [this] { m_center.RebuildAllTasks(); }}, {"保存列表", [this, &list] { m_center.saveList(list); }},
        {"-", nullptr},
        {"打印", onFocused(list, [&](const RowHandle &row) { m_requests.printDocument(m_lists.fileAt(list, row)); })},
        {"添加到我的试题", [this, &list] { addToMyShiTi(list); }}};
}

TuFrmDownCenter::MenuEntries TuFrmDownCenter::downedMenu()
{
    GridModel &list = m_lists.tlDowned;
    return {{"打开文件", onFocused(list, [&](const RowHandle &row) { openFile(m_lists.fileAt(list, row)); })},
        {"打开文件夹", onFocused(list, [&](const RowHandle &row) { openFolder(m_lists.fileAt(list, row)); })},
        {"-", nullptr}, {"删除任务", [this, &list] { m_center.deleteDowned(focusedRow(list)); }},
        {"删除全部", [this] { m_center.deleteAllDowned(); }}, {"-", nullptr},
        {"刷新列表",
            [this, &list] {
                // Refreshes the view by hiding it and showing it again.
                QTreeView *view = m_views[&list];
                view->hide();
                view->show();
            }},
        {"保存列表", [this, &list] { m_center.saveList(list); }}, {"-", nullptr},
        {"打印", onFocused(list, [&](const RowHandle &row) { m_requests.printDocument(m_lists.fileAt(list, row)); })},
        {"添加到我的试题", [this, &list] { addToMyShiTi(list); }}};
}

// "还原" is there but hidden, as the bin restores nothing.
TuFrmDownCenter::MenuEntries TuFrmDownCenter::recycleBinMenu()
{
    // "还原" has a null action, so addMenu connects nothing to it. buildMenus hides it as the menu's
    // first action.
    GridModel &list = m_lists.tlDel;
    return {{"还原", nullptr}, {"删除", [this] { deleteRecycled(false); }}, {"清空", [this] { deleteRecycled(true); }},
        {"-", nullptr},
        {"打开文件", onFocused(list, [&](const RowHandle &row) { openFile(m_lists.fileAt(list, row)); })},
        {"打开文件夹", onFocused(list, [&](const RowHandle &row) { openFolder(m_lists.fileAt(list, row)); })},
        {"刷新列表", [this, &list] { m_views[&list]->viewport()->update(); }}};
}

// The tick commands differ in scope: "选中" toggles the focused row, "全部选中" ticks every row, and
// "全部反选" toggles every row. "全部删除" asks for confirmation before anything is cleared.
TuFrmDownCenter::MenuEntries TuFrmDownCenter::readMenu()
{
    GridModel &list = m_lists.tlReaded;
    using Ticks = downloads::DownloadCenter::Ticks;
    return {{"阅读", onFocused(list, [this](const RowHandle &row) { openRead(row); })},
        {"模拟考试", onFocused(list, [this](const RowHandle &row) { examRead(row); })},
        {"下载", [this, &list] { m_center.downloadRead(focusedRow(list)); }}, {"-", nullptr},
        {"选中", [this, &list] { m_center.setReadTicks({focusedRow(list)}, Ticks::ToggleOne); }},
        {"全部选中", [this, &list] { m_center.setReadTicks(list.children(), Ticks::TickAll); }},
        {"全部反选", [this, &list] { m_center.setReadTicks(list.children(), Ticks::ToggleAll); }}, {"-", nullptr},
        {"删除", [this, &list] { m_center.deleteRead(focusedRow(list)); }}, {"全部删除", [this] { clearRead(); }}};
}

void TuFrmDownCenter::buildMenus()
{
    addMenu(m_lists.tlDownLoading, downloadingMenu());
    addMenu(m_lists.tlDownAll, allTasksMenu());
    addMenu(m_lists.tlDowned, downedMenu());
    // front() is the first entry of recycleBinMenu, "还原".
    addMenu(m_lists.tlDel, recycleBinMenu())->actions().front()->setVisible(false);
    addMenu(m_lists.tlReaded, readMenu());

    // A double click on a downloading row pauses or resumes it. The recycle bin has no
    // double-click action.
    connect(m_views[&m_lists.tlDownLoading], &QTreeView::doubleClicked, this,
        [this] { m_center.TogglePause(focusedRow(m_lists.tlDownLoading)); });
    // On these three lists a double click does what the first menu entry does: "打开文件" for all
    // tasks and for downloaded tasks, "阅读" for the read list. The cast gives the braced list a
    // single element type.
    for (GridModel *list : {&m_lists.tlDownAll, &m_lists.tlDowned, static_cast<GridModel *>(&m_lists.tlReaded)})
        connect(m_views[list], &QTreeView::doubleClicked, this,
            [this, list] { menuOf(*list)->actions().front()->trigger(); });
}

QMenu *TuFrmDownCenter::addMenu(GridModel &list, const MenuEntries &entries)
{
    auto *menu = new QMenu(this);
    // Entries with a null action become items that do nothing when chosen. The others go through
    // run so that their exceptions are reported.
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
        // Opening the menu on the all-tasks list holds its refresh. The next mouse press on that
        // list's viewport, seen in eventFilter, releases the hold.
        if (&list == &m_lists.tlDownAll)
            m_center.holdAllTasksRefresh(true);
        menu->popup(view->viewport()->mapToGlobal(at));
    });
    m_menus[&list] = menu;
    return menu;
}

bool TuFrmDownCenter::eventFilter(QObject *watched, QEvent *event)
{
    // The press is not consumed, so the view still handles it after the hold is released.
    if (event->type() == QEvent::MouseButtonPress && watched == m_views[&m_lists.tlDownAll]->viewport())
        m_center.holdAllTasksRefresh(false);
    if (event->type() == QEvent::ToolTip && watched == m_views[&m_lists.tlDownLoading]->viewport())
        return showFailure(static_cast<QHelpEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// The progress cell of a failed row says why in its tooltip, while this run knows it.
bool TuFrmDownCenter::showFailure(QHelpEvent *event)
{
    // Always returns true, so this viewport never shows the view's own tooltip. Only the progress
    // column asks the center for a reason. Hovering any other cell, or a row with no known
    // failure, gives an empty text, which hides any tooltip already shown.
    QTreeView *view = m_views[&m_lists.tlDownLoading];
    const QModelIndex index = view->indexAt(event->pos());
    const RowHandle row = m_lists.tlDownLoading.rowOf(index);
    const std::string why =
        index.column() == downloads::downloading::kProgress ? m_center.failureOf(row) : std::string();
    if (why.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(event->globalPos(), QString::fromStdString(why), view);
    }
    return true;
}

// Only exceptions derived from std::exception are caught and reported. Any other exception still
// propagates.
void TuFrmDownCenter::run(const std::function<void()> &command)
{
    try {
        command();
    } catch (const std::exception &failure) {
        gui::reportFailure(this, failure);
    }
}

// Uses the current index, so with extended selection it returns the one focused row, not the whole
// selection. at() throws for a list that never went through makeList.
RowHandle TuFrmDownCenter::focusedRow(const GridModel &list) const
{
    return list.rowOf(m_views.at(&list)->currentIndex());
}

QTreeView *TuFrmDownCenter::listView(const GridModel &list) const
{
    return m_views.at(&list);
}

// Null if the current widget is not a QTreeView. makeList adds only QTreeView widgets.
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

// The all-tasks list is rebuilt before it is shown. Newest and Best do not change the stack: they
// ask the page requests to show a site list.
void TuFrmDownCenter::navigate(Entry entry)
{
    switch (entry) {
    case Entry::AllTasks:
        m_center.RebuildAllTasks();
        return ShowTaskList(m_lists.tlDownAll);
    case Entry::Downloading:
        return ShowTaskList(m_lists.tlDownLoading);
    case Entry::Downed:
        return ShowTaskList(m_lists.tlDowned);
    case Entry::RecycleBin:
        return ShowTaskList(m_lists.tlDel);
    case Entry::Read:
        return ShowTaskList(m_lists.tlReaded);
    case Entry::Newest:
        return m_requests.showSiteList(core::SiteList::Newest);
    case Entry::Best:
        return m_requests.showSiteList(core::SiteList::Best);
    }
}

// The bin's "删除" (focused row) and "清空" (every row) ask first whether the files go too.
void TuFrmDownCenter::deleteRecycled(bool all)
{
    // Returns without asking when the bin is empty or no row is focused. Only the first row's
    // existence is checked.
    GridModel &bin = m_lists.tlDel;
    std::vector<RowHandle> rows = all ? bin.children() : std::vector<RowHandle> {focusedRow(bin)};
    if (rows.empty() || !rows.front().exists())
        return;
    // The rows are copied when the question is asked. The QPointer makes the answer do nothing if
    // the center is gone by then. Yes deletes the rows together with their files, No deletes only
    // the rows, and Cancel does nothing.
    gui::ask(this, QMessageBox::Warning, QString::fromUtf8(kAskDeleteFiles),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        [center = QPointer<downloads::DownloadCenter>(&m_center), rows](QMessageBox::StandardButton answer) {
            if (center && answer != QMessageBox::Cancel)
                center->deleteRecycled(rows, answer == QMessageBox::Yes);
        });
}

// Clears the read list only on Yes, and only if the center still exists when the answer arrives.
void TuFrmDownCenter::clearRead()
{
    gui::ask(this, QMessageBox::Warning, QString::fromUtf8(kAskClearRead), QMessageBox::Yes | QMessageBox::No,
        [center = QPointer<downloads::DownloadCenter>(&m_center)](QMessageBox::StandardButton answer) {
            if (center && answer == QMessageBox::Yes)
                center->clearRead();
        });
}

// Does nothing when the focused row has no task.
void TuFrmDownCenter::addToMyShiTi(const GridModel &list)
{
    if (const auto task = m_lists.taskAt(list, focusedRow(list)))
        m_requests.addToMyShiTi(downloads::DownloadCenter::documentOf(*task));
}

// Opens only a path that exists and is a regular file. An empty path or a folder is ignored.
void TuFrmDownCenter::openFile(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Opens the folder a list names: the folder itself, or the one that holds the file.
void TuFrmDownCenter::openFolder(const QString &path)
{
    // For a file path, absolutePath gives the folder that holds it: "C:/a/b.doc" opens "C:/a". A
    // path that does not exist is not a directory either, so its parent folder is opened.
    const QFileInfo local(path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(local.isDir() ? path : local.absolutePath()));
}

// Clicking the read column opens the paper, and clicking the download column downloads it through
// run. Clicks on other columns do nothing here.
void TuFrmDownCenter::readRowClicked(const QModelIndex &index)
{
    const RowHandle row = m_lists.tlReaded.rowOf(index);
    if (index.column() == downloads::readlist::kRead)
        openRead(row);
    else if (index.column() == downloads::readlist::kDownload)
        run([this, row] { m_center.downloadRead(row); });
}

// Builds a paper reference from the read entry's path and its size, which is kept as text. Returns
// nothing when the row has no read entry, so opening and exam then do nothing.
std::optional<core::PaperRef> TuFrmDownCenter::readPaperOf(const RowHandle &row) const
{
    const auto entry = m_lists.readEntryOf(row);
    if (!entry)
        return std::nullopt;
    core::PaperRef paper;
    paper.fullName = entry->path;
    paper.sizeKB = core::PaperRef::sizeFromText(entry->size);
    return paper;
}

void TuFrmDownCenter::openRead(const RowHandle &row)
{
    if (const std::optional<core::PaperRef> paper = readPaperOf(row))
        m_requests.OpenShiTi(*paper, true);
}

void TuFrmDownCenter::examRead(const RowHandle &row)
{
    if (const std::optional<core::PaperRef> paper = readPaperOf(row))
        m_requests.examPaper(*paper);
}

} // namespace gui

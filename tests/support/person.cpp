/*
 * Acts on the client's windows as a person would, for the journey tests. Client owns a running
 * app::Application, and the free functions find rows, cells, menus, buttons and dialogs and drive
 * them with synthetic mouse and key events. After most acts, settle() lets queued events and
 * timers run so the next check sees their effect. Helpers that use ASSERT return only from
 * themselves, so callers wrap them in ASSERT_NO_FATAL_FAILURE to stop. answerDialog ties an act to
 * the modal dialog it should open, hands that dialog to an answer, and reports and closes any
 * dialog the answer leaves open.
 */
#include "tests/support/person.h"

#include "client/gui/mainwindow/frmmain.h"
#include "client/gui/pages/catalog/catalogmodels.h"
#include "common/gbk.h"
#include "tests/support/testinstance.h"
#include "tests/support/waiting.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>
#include <map>

namespace journey {

namespace {

// Lets the window system and the timers of the client run a little, as between a person's acts.
void settle()
{
    // Five rounds of at most 10 ms each, about 50 ms in all.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The entry of the menu that popped up last.
void chooseFromPopup(const QString &caption)
{
    settle();
    // Only the active popup is searched, so the menu must already be open when this runs.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu popped up for " << caption.toStdString();
    for (QAction *action : menu->actions()) {
        if (action->text() == caption) {
            ASSERT_TRUE(action->isEnabled()) << caption.toStdString() << " is disabled";
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            settle();
            return;
        }
    }
    // The menu is closed before failing, so no popup stays open after the failure.
    menu->close();
    FAIL() << "the menu has no entry " << caption.toStdString();
}

// Depth-first: each row's cell in column is compared with text before the row's children, which
// hang under column 0, are searched. The first match wins, and an invalid index means none.
QModelIndex searchRows(const QAbstractItemModel &model, const QModelIndex &parent, const QString &text, int column)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex cell = model.index(row, column, parent);
        if (cell.data().toString() == text)
            return cell;
        const QModelIndex below = searchRows(model, model.index(row, 0, parent), text, column);
        if (below.isValid())
            return below;
    }
    return {};
}

} // namespace

Client::Client(const QString &appDir, std::uint16_t presencePort, std::optional<QString> instanceName)
    : m_app(std::make_unique<app::Application>(app::Application::Options {
        core::Installation::portable(appDir), presencePort, instanceName.value_or(TestInstanceName())}))
{
    EXPECT_TRUE(m_app->Start()) << "no other copy runs, so the client starts";
    settle();
    // The notebook opens beside the window; a person finds it open a moment later.
    if (m_app->mainWindow()) {
        auto *notebookState = m_app->mainWindow()->findChild<QLabel *>("lblNotebookState");
        // Passes at once when the window has no such label; otherwise it waits for the text to
        // move away from the opening caption.
        EXPECT_TRUE(!notebookState || WaitUntil([&] {
            return notebookState->text() != QString::fromUtf8("正在打开错题本…");
        })) << "the notebook opens";
    }
}

Client::~Client()
{
    quit();
}

QWidget &Client::window() const
{
    // Requires a main window, since the pointer is dereferenced as is.
    return *m_app->mainWindow();
}

const downloads::TaskLists &Client::downloadTasks() const
{
    return m_app->downloads()->lists();
}

void Client::quit()
{
    // A second call finds m_app empty and does nothing, so the destructor may follow
    // exitThroughMenu.
    if (!m_app)
        return;
    m_app.reset();
}

void Client::openPage(const QString &caption)
{
    // Tabs are matched by their shown text and clicked at the centre of the rectangle the bar
    // draws for them.
    QTabBar *tabs = find<QTabWidget>("pcMain")->tabBar();
    for (int tab = 0; tab < tabs->count(); ++tab) {
        if (tabs->tabText(tab) == caption) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
            settle();
            return;
        }
    }
    FAIL() << "no page " << caption.toStdString();
}

void Client::chooseMainMenu(const QString &caption)
{
    auto *button = find<QWidget>("btnMMenu");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    chooseFromPopup(caption);
}

void Client::search(const QString &words)
{
    auto *box = find<QLineEdit>("beSreach");
    box->setFocus();
    // Select-all then Delete clears earlier words before the new ones are typed.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    type(box, words);
    QTest::keyClick(box, Qt::Key_Return);
    settle();
}

void Client::exitThroughMenu()
{
    chooseMainMenu(QString::fromUtf8("退出"));
    // The close prompt opens at once when the settings ask for it.
    auto *prompt = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (prompt && prompt->objectName() == QLatin1String("frmClose"))
        clickButton(prompt, QString::fromUtf8("确定"));
    quit();
}

QModelIndex rowShowing(QTreeView *view, const QString &text, int column)
{
    const QModelIndex found = searchRows(*view->model(), {}, text, column);
    // Ancestors are expanded so the row is visible and scrollTo can reach it.
    for (QModelIndex up = found.parent(); up.isValid(); up = up.parent())
        view->expand(up);
    if (found.isValid())
        view->scrollTo(found);
    return found;
}

int columnHeaded(QTreeView *view, const QString &caption)
{
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        // Hidden columns are skipped, so a heading counts only where a person could see it; -1
        // when none matches.
        if (view->model()->headerData(column, Qt::Horizontal).toString() == caption && !view->isColumnHidden(column))
            return column;
    }
    return -1;
}

namespace {

QModelIndex cellOf(QTreeView *view, const QModelIndex &row, const QString &heading)
{
    const int column = columnHeaded(view, heading);
    // Non-fatal: a missing heading gives column -1, and so an invalid index.
    EXPECT_GE(column, 0) << "no column headed " << heading.toStdString();
    return row.sibling(row.row(), column);
}

} // namespace

QString shownText(QTreeView *view, const QModelIndex &row, const QString &heading)
{
    return cellOf(view, row, heading).data().toString();
}

QString toolTip(QTreeView *view, const QModelIndex &row, const QString &heading)
{
    // Any earlier tooltip is hidden first, so a stale one is not read back.
    QToolTip::hideText();
    const QPoint at = view->visualRect(cellOf(view, row, heading)).center();
    QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &hover);
    settle();
    // Empty when no tooltip appeared.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

int shownRows(QTreeView *view)
{
    // Counts top-level rows only.
    return view->model()->rowCount();
}

QStringList shownColumn(QTreeView *view, const QString &heading)
{
    QStringList texts;
    const int column = columnHeaded(view, heading);
    // Empty when the heading is missing; only top-level rows are read.
    for (int row = 0; column >= 0 && row < shownRows(view); ++row)
        texts << view->model()->index(row, column).data().toString();
    return texts;
}

void click(QTreeView *view, const QModelIndex &index)
{
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    settle();
}

void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    // A plain click comes first, as the first press of a person's double click does.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    settle();
}

void openFromCatalog(Client &client, const QString &name, const QString &heading)
{
    ASSERT_NO_FATAL_FAILURE(client.openPage(QStringLiteral("试题库")));
    client.search(name);
    auto *papers = client.find<QTreeView>("tlShiTiInfo");
    // Column 1 holds the paper names; search results may arrive later, so the row is waited for.
    ASSERT_TRUE(WaitUntil([&] { return rowShowing(papers, name, 1).isValid(); }));
    ASSERT_NO_FATAL_FAILURE(clickCell(papers, rowShowing(papers, name, 1), heading));
}

void clickCell(QTreeView *view, const QModelIndex &row, const QString &heading)
{
    click(view, cellOf(view, row, heading));
}

void chooseFromRowMenu(QTreeView *view, const QModelIndex &row, const QString &caption)
{
    // With no row, the right click lands 5 pixels in from the viewport's bottom-left corner.
    QPoint at(5, view->viewport()->height() - 5);
    if (row.isValid()) {
        click(view, row);
        at = view->visualRect(row).center();
    }
    chooseFromMenuAt(view->viewport(), at, caption);
}

void chooseFromMenuAt(QWidget *widget, QPoint at, const QString &caption)
{
    // Some widgets open their menu on the right button's press, others on the context menu
    // event that the window system sends after it; a person's right click brings both.
    QTest::mouseClick(widget, Qt::RightButton, {}, at);
    settle();
    if (!QApplication::activePopupWidget()) {
        // Sent only when the press opened no popup, so widgets that answer both do not get two
        // menus.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &event);
    }
    chooseFromPopup(caption);
}

void type(QWidget *widget, const QString &text)
{
    for (const QChar character : text) {
        // ASCII characters get the key code of their upper-case letter, so 'a' sends Qt::Key_A
        // with the text "a"; other characters send key 0 and only their text.
        const int key = character.unicode() < 0x80 ? QChar(character).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
    settle();
}

// Depth-first, expanding each category it passes; returns the first row with no children, or an
// invalid index when there is none.
QModelIndex firstLeaf(QTreeView *tree, const QModelIndex &parent)
{
    for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
        const QModelIndex category = tree->model()->index(row, 0, parent);
        if (tree->model()->rowCount(category) == 0)
            return category;
        tree->expand(category);
        if (const QModelIndex leaf = firstLeaf(tree, category); leaf.isValid())
            return leaf;
    }
    return {};
}

int papersCounted(const QModelIndex &category)
{
    return category.data(gui::CatalogCategoryModel::CountRole).toInt();
}

void addToMyPapers(
    Client &client, const QString &document, const QString &title, std::function<void(QDialog *)> beforeAdding)
{
    ASSERT_NO_FATAL_FAILURE(client.openPage(QString::fromUtf8("我的试题")));
    QWidget *window = &client.window();
    // The outer act clicks the page's add button; the answer then fills the add dialog, starting
    // with the nested file chooser.
    answerDialog(
        "frmAddToMyShiTi", [window] { clickButton(window, QString::fromUtf8("添加")); },
        [document, title, beforeAdding](QDialog *add) {
            // The chooser fills in the file's own name, so the title is typed only once it has closed.
            ASSERT_NO_FATAL_FAILURE(answerDialog(
                "dlgChooseShiTiFile", [add] { clickButton(add, "..."); },
                [document](QDialog *files) { chooseInFileDialog(files, document); }));
            auto *name = add->findChild<QLineEdit *>("edtShiTiName");
            ASSERT_NE(name, nullptr) << "the add dialog has no name box";
            name->setFocus();
            // Select-all makes the typed title replace the name the chooser filled in.
            name->selectAll();
            type(name, title);
            auto *categories = add->findChild<QTreeView *>("tlAddClass");
            ASSERT_NE(categories, nullptr) << "the add dialog has no categories";
            // The new paper always goes into the first leaf category.
            ASSERT_NO_FATAL_FAILURE(click(categories, firstLeaf(categories)));
            if (beforeAdding)
                beforeAdding(add);
            clickButton(add, QString::fromUtf8("添加(&A)"));
        });
}

QTreeView *shownTaskList(Client &client, const QString &caption)
{
    // Captions map to object names; an unknown caption throws std::invalid_argument, and a list
    // that is not shown throws std::runtime_error.
    static const std::map<QString, const char *> lists {{QString::fromUtf8("全部任务"), "tlDownAll"},
        {QString::fromUtf8("正在下载"), "tlDownLoading"}, {QString::fromUtf8("已下载"), "tlDowned"},
        {QString::fromUtf8("回收站"), "tlDel"}, {QString::fromUtf8("已阅读"), "tlReaded"}};
    const auto named = lists.find(caption);
    if (named == lists.end())
        throw std::invalid_argument("no task list is called " + caption.toStdString());
    auto *list = client.find<QTreeView>(named->second);
    if (!list->isVisible())
        throw std::runtime_error("the list " + caption.toStdString() + " is not shown");
    return list;
}

void showSettingsPage(QDialog *settings, const QString &group)
{
    auto *navigation = settings->findChild<QTreeWidget *>("dxNavBar1");
    ASSERT_NE(navigation, nullptr);
    // value(0) gives null when no item matches, which the check below catches.
    QTreeWidgetItem *groupItem = navigation->findItems(group, Qt::MatchExactly).value(0);
    ASSERT_NE(groupItem, nullptr) << "no group " << group.toStdString();
    groupItem->setExpanded(true);
    QTreeWidgetItem *page = groupItem->child(0);
    const QRect place = navigation->visualItemRect(page);
    QTest::mouseClick(navigation->viewport(), Qt::LeftButton, {}, place.center());
}

void clickButton(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        // The first visible button with exactly this text, in findChildren order.
        if (button->text() == text && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            settle();
            return;
        }
    }
    FAIL() << "no button " << text.toStdString();
}

void press(QWidget *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QString describeDialog(const QWidget *dialog)
{
    QStringList texts;
    for (const auto *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    // Gives the title, the object name and the non-empty label texts, as in "T" (frmX): a | b.
    return QStringLiteral("\"%1\" (%2): %3")
        .arg(dialog->windowTitle(), dialog->objectName(), texts.join(QStringLiteral(" | ")));
}

QDialog *dialogOpened(const QString &objectName, std::chrono::milliseconds limit)
{
    const auto named = [&objectName] {
        // Only the active modal dialog counts, and only under the exact object name.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        return dialog && dialog->objectName() == objectName ? dialog : nullptr;
    };
    // A progress window may stand before the dialog that follows it, so another dialog is
    // judged only once the wait is over.
    if (WaitUntil([&] { return named() != nullptr; }, limit))
        return named();
    QWidget *standing = QApplication::activeModalWidget();
    // FAIL() returns from the function it is in, so it sits in a void lambda inside this
    // pointer-returning function.
    [&] {
        FAIL() << "the dialog " << objectName.toStdString() << " did not open; "
               << (standing ? "open instead: " + describeDialog(standing).toStdString() : "no dialog is open");
    }();
    return nullptr;
}

namespace {

// Closes the modal dialogs that stand over dialog, and dialog itself, saying what each says.
void closeLeftOpen(const QPointer<QDialog> &dialog)
{
    // QPointer turns null once the dialog is deleted, which ends the loop just as hiding does.
    while (dialog && dialog->isVisible()) {
        QWidget *top = QApplication::activeModalWidget();
        ADD_FAILURE() << "the answer left a dialog open: " << describeDialog(top ? top : dialog.data()).toStdString();
        // The topmost modal is rejected first, so dialogs stacked above close before dialog
        // itself.
        if (auto *modal = qobject_cast<QDialog *>(top))
            modal->reject();
        else
            dialog->reject();
        settle();
    }
}

} // namespace

void answerDialog(const QString &objectName, const std::function<void()> &act,
    const std::function<void(QDialog *)> &answer, std::chrono::milliseconds limit)
{
    // Only a fatal failure raised by act stops here; without this check, one from before would end
    // every later answer.
    const bool failedBefore = ::testing::Test::HasFatalFailure();
    act();
    if (!failedBefore && ::testing::Test::HasFatalFailure())
        return;
    // Held in a QPointer because answering may delete the dialog.
    const QPointer<QDialog> dialog = dialogOpened(objectName, limit);
    if (!dialog)
        return;
    answer(dialog);
    // The answer gets five seconds to close the dialog; otherwise whatever is left open is
    // reported and closed.
    if (!WaitUntil([&] { return !dialog || !dialog->isVisible(); }, std::chrono::seconds(5))) {
        closeLeftOpen(dialog);
        FAIL() << "the dialog " << objectName.toStdString() << " was not answered";
    }
}

void chooseInFileDialog(QDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(name, nullptr) << "not a file dialog";
    name->clear();
    // The path is entered in the name box and the accept-role button is clicked.
    name->insert(path);
    auto *buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    for (QAbstractButton *button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            return;
        }
    }
    FAIL() << "the file dialog has no accept button";
}

void keepPicture(QWidget *widget, const QString &name)
{
    // Pictures are saved only when PEMRA_JOURNEY_PICTURES names a folder.
    const QString folder = qEnvironmentVariable("PEMRA_JOURNEY_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Settles first so the picture shows the latest painting.
    settle();
    widget->grab().save(folder + "/" + name + ".png");
}

int pixelsUnlike(QWidget *widget, QColor background)
{
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int unlike = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            // A pixel counts when its channel differences add up to more than 48: against
            // (180,180,180), (200,200,200) adds 60 and counts, while (190,190,190) adds 30 and
            // does not.
            unlike += std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                    + std::abs(pixel.blue() - background.blue())
                > 48;
        }
    }
    return unlike;
}

} // namespace journey

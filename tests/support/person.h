// What a person does with the client and what they see: the real application object over an
// installation folder, its widgets found by object name, and clicks, double clicks, keys and
// menu entries on them. Nothing here reaches into a page's internals.
#pragma once

#include "client/app/application.h"

#include <QColor>
#include <QModelIndex>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

class QDialog;
class QAbstractItemView;
class QTreeView;

namespace downloads {
class TaskLists;
}

namespace journey {

// The client over an installation, started as the program starts it.
class Client {
public:
    // instanceName: the test's own single-instance name unless given; empty, the name every copy
    // of the client shares.
    Client(const QString &appDir, std::uint16_t presencePort, std::optional<QString> instanceName = {});
    // Ends the client the way the program does when it quits, if it has not ended yet.
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    QWidget &window() const;
    // The tasks of the download center, for what a person cannot see (a status, a worker); what a
    // list shows is read from the list.
    const downloads::TaskLists &downloadTasks() const;
    // A widget of the window by object name. A journey cannot go on without it: when there is
    // none, MissingWidget ends the journey there, and GoogleTest reports its message.
    template <typename T> T *find(const char *objectName) const;

    // A click on a tab of the main window by its caption ("下载中心").
    void openPage(const QString &caption);
    // An entry of the main menu (the menu button of the title bar) by caption.
    void chooseMainMenu(const QString &caption);
    // Types into the search box at the top right and presses Enter.
    void search(const QString &words);
    // "退出" of the main menu ("确定" on the close prompt when it asks), then what the program
    // does when its event loop ends.
    void exitThroughMenu();
    bool ended() const { return !m_app; }

private:
    void quit();

    std::unique_ptr<app::Application> m_app;
};

// The row of a list or tree whose cell in column shows text (a tree is expanded down to it);
// invalid when no row shows it.
QModelIndex rowShowing(QTreeView *view, const QString &text, int column = 0);
// The column whose heading is caption; -1 when none is.
int columnHeaded(QTreeView *view, const QString &caption);
// What a cell shows, and the tooltip that resting the mouse on it brings up.
QString shownText(QTreeView *view, const QModelIndex &row, const QString &heading);
QString toolTip(QTreeView *view, const QModelIndex &row, const QString &heading);
// The number of rows a list shows at its top level, and what they show under a heading.
int shownRows(QTreeView *view);
QStringList shownColumn(QTreeView *view, const QString &heading);

void click(QTreeView *view, const QModelIndex &index);
void doubleClick(QAbstractItemView *view, const QModelIndex &index);
// A click on the cell of the row under the heading.
void clickCell(QTreeView *view, const QModelIndex &row, const QString &heading);
// "试题库": the paper found by its name, then a click on its row's cell under the heading ("阅读",
// "答案", "下载").
void openFromCatalog(Client &client, const QString &name, const QString &heading);
// A right click on a row (or on the view's empty area for an invalid index), then the entry of
// the menu that pops up.
void chooseFromRowMenu(QTreeView *view, const QModelIndex &row, const QString &caption);
// A right click at a point of a widget, then the entry of the menu that pops up.
void chooseFromMenuAt(QWidget *widget, QPoint at, const QString &caption);
// Types text into the focused widget as a keyboard with an input method does, one character
// after another (QTest's typing knows only Latin-1 keys).
void type(QWidget *widget, const QString &text);
// The first category without sub-categories, as a person picks one in a tree, expanding on the way.
QModelIndex firstLeaf(QTreeView *tree, const QModelIndex &parent = {});
// The number of papers the catalog counts for a category, shown after its name as "全国(6)"; 0
// before it is counted.
int papersCounted(const QModelIndex &category);
// The task list of the download center that its navigation entry caption ("正在下载") shows; the
// journey ends there, with a message, when that list is not the one shown.
QTreeView *shownTaskList(Client &client, const QString &caption);
// In the settings dialog: shows the first page of a group of its navigation, as a click does.
void showSettingsPage(QDialog *settings, const QString &group);
// A click on a button of the window (or of a dialog) by its text.
void clickButton(QWidget *root, const QString &text);
// A click in the middle of a button.
void press(QWidget *button);

// What a dialog says: its title and the texts of its labels.
QString describeDialog(const QWidget *dialog);

// The client's dialogs open without blocking, so a step that meets one acts, waits for it and
// answers it before it returns: no answer outlives its step.
//
// The modal dialog named objectName once it is the active one, the event loop running meanwhile;
// nullptr and a fatal failure that says what stands instead when it does not open within limit.
QDialog *dialogOpened(const QString &objectName, std::chrono::milliseconds limit = std::chrono::seconds(10));
// Does act (the click, key or menu entry that opens the dialog), answers the dialog named
// objectName once it is open, and returns when the answer has run and the dialog has closed.
// Fails fatally when another dialog stands instead, or when the answer leaves the dialog open
// (which is then closed, so that the journey goes on).
void answerDialog(const QString &objectName, const std::function<void()> &act,
    const std::function<void(QDialog *)> &answer, std::chrono::milliseconds limit = std::chrono::seconds(10));

// In an open file or folder dialog: pastes the path into its name box and presses its accept button.
void chooseInFileDialog(QDialog *dialog, const QString &path);

// "我的试题" → "添加": the document chosen through the dialog's file chooser, named title, in the
// first category; beforeAdding sees the filled dialog. Returns once the dialog has added it.
void addToMyPapers(
    Client &client, const QString &document, const QString &title, std::function<void(QDialog *)> beforeAdding = {});

// Keeps a picture of a widget as NAME.png in the folder PEMRA_JOURNEY_PICTURES names, when set;
// scripts/pictures makes the README's pictures this way.
void keepPicture(QWidget *widget, const QString &name);

// How many pixels of a widget are not (near) one colour: a drawn page is not blank.
int pixelsUnlike(QWidget *widget, QColor background);

struct MissingWidget : std::runtime_error {
    explicit MissingWidget(const char *objectName)
        : std::runtime_error(std::string("the window shows no ") + objectName)
    {
    }
};

template <typename T> T *Client::find(const char *objectName) const
{
    T *found = window().findChild<T *>(QString::fromLatin1(objectName));
    if (!found)
        throw MissingWidget(objectName);
    return found;
}

} // namespace journey

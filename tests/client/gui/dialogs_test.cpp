/*
 * Exercises the client's dialogs and message boxes under a running QApplication: the about box,
 * the fading tip window, printing through an external office program, failure reports, and the
 * report of set-aside list files. Each test builds the widget and drives it through Qt's event
 * loop with QTest::qWait or processEvents. It then reads what is on screen from
 * QApplication::activeModalWidget. Boxes are answered from timers or directly, so calls that open
 * them return to the test. Two tests touch process-wide state: the PATH variable, which is put
 * back at the end of its test, and the SetAsideFiles singleton.
 */
#include "client/gui/dialogs/frmabout.h"
#include "client/gui/dialogs/frmtips.h"
#include "client/gui/widgets/messages.h"
#include "client/gui/widgets/setasidebox.h"
#include "client/platform/memorystatus.h"
#include "common/files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <thread>

#include <gtest/gtest.h>

// Both memory texts are plain byte counts with no unit. The total must equal readMemoryStatus
// exactly. The available figure only has to parse as a number no larger than the total, because
// free memory can change between the two reads.
TEST(Dialogs, AboutBoxShowsTheMemoryFiguresInBytes)
{
    gui::TuFrmAbout about("http://127.0.0.1/", nullptr);
    about.show();
    const auto memory = platform::readMemoryStatus();
    EXPECT_EQ(about.totalMemoryText(), QString::number(memory.totalBytes));
    bool isNumber = false;
    const qulonglong available = about.availableMemoryText().toULongLong(&isNumber);
    EXPECT_TRUE(isNumber);
    EXPECT_LE(available, memory.totalBytes);
    // Once shown, the box has a fixed size of 392 by 202 pixels.
    EXPECT_EQ(about.size(), QSize(392, 202));
}

// Looks up the two labels by object name. Each must have text, lie wholly inside the dialog, and
// cross no visible sibling.
TEST(Dialogs, AboutBoxNamesTheMakerAndItsRightsBesideTheOtherControls)
{
    gui::TuFrmAbout about("http://127.0.0.1/", nullptr);
    about.show();
    const QList<QWidget *> others = about.findChildren<QWidget *>();
    for (const char *name : {"cxLabel3", "cxLabel4"}) {
        const auto *label = about.findChild<QLabel *>(name);
        ASSERT_TRUE(label) << name;
        EXPECT_FALSE(label->text().isEmpty()) << name;
        // mapTo turns the label's origin into dialog coordinates, so the rectangle can be compared
        // with about.rect() even when the label sits inside nested containers.
        const QRect place(label->mapTo(&about, QPoint(0, 0)), label->size());
        EXPECT_TRUE(about.rect().contains(place)) << name;
        for (const QWidget *other : others) {
            // Only widgets with the same parent are compared, because geometry() is relative to
            // the parent; widgets under other parents use other coordinates.
            const bool sibling = other != label && other->parentWidget() == label->parentWidget();
            EXPECT_FALSE(sibling && other->isVisible() && other->geometry().intersects(label->geometry()))
                << name << " overlaps " << other->metaObject()->className() << " " << other->objectName().toStdString();
        }
    }
}

// The tip is created with new and WA_DeleteOnClose. The QPointer goes null when the widget deletes
// itself, so the test sees the close without touching a deleted object. The fade starts at alpha
// 200 and must be lower 50 ms later.
TEST(Dialogs, FadingTipFadesOutAndCloses)
{
    QPointer<gui::TuFrmTips> tip = new gui::TuFrmTips(nullptr);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->show();
    EXPECT_EQ(tip->alpha(), 200);
    EXPECT_EQ(tip->size(), QSize(400, 56));
    QTest::qWait(50);
    ASSERT_TRUE(tip);
    EXPECT_LT(tip->alpha(), 200) << "it fades";
    QElapsedTimer elapsed;
    elapsed.start();
    // Polls every 50 ms for at most 20 seconds and stops as soon as the tip has deleted itself.
    while (tip && elapsed.elapsed() < 20000)
        QTest::qWait(50);
    EXPECT_FALSE(tip) << "it closed at the end of the fade";
}

// PATH points at an empty temporary directory, so the only office program that can be found is the
// soffice script written there. There are three rounds: no script, a script that exits 1, and a
// script that exits 0.
TEST(Dialogs, PrintDocShowsTheWordMessageWhenPrintingFailsAndOnlyThen)
{
    QTemporaryDir bin;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    // Each call collects the texts of the modal boxes that appeared while one print ran.
    const auto print = [] {
        QStringList messages;
        QTimer answer;
        // Every 20 ms the timer accepts whatever QMessageBox is modal and records its text, so
        // PrintDoc's box never holds up the test.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->accept();
            }
        });
        answer.start(20);
        bool finished = false;
        // The last argument is the completion callback; the loop below waits for both it and the
        // closing of any box.
        gui::PrintDoc("a.doc", nullptr, [&] { finished = true; });
        QElapsedTimer elapsed;
        elapsed.start();
        // The message box stays up after done has run, until it is answered.
        while ((!finished || QApplication::activeModalWidget()) && elapsed.elapsed() < 20000)
            QTest::qWait(20);
        EXPECT_TRUE(finished);
        return messages;
    };
    // A list with one element: exactly one box, with this text, is expected.
    const QStringList wordMissing {QString::fromUtf8("您没有安装Microsoft Word！请确认安装了Microsoft Word后再打印")};
    EXPECT_EQ(print(), wordMissing) << "no office suite";

    QFile suite(bin.filePath("soffice"));
    ASSERT_TRUE(suite.open(QIODevice::WriteOnly));
    suite.write("#!/bin/sh\nexit 1\n");
    suite.close();
    // The script runs as a program only with the owner's execute bit set.
    suite.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(print(), wordMissing) << "printing refused";

    // Opening with WriteOnly truncates the file, so the script now just exits 0; the permissions
    // set above stay on the file.
    ASSERT_TRUE(suite.open(QIODevice::WriteOnly));
    suite.write("#!/bin/sh\nexit 0\n");
    suite.close();
    // A print that succeeds shows no box at all.
    EXPECT_EQ(print(), QStringList()) << "printed";
    qputenv("PATH", oldPath);
}

// A failure reaches the person in Chinese, naming the file; the English detail only under "详细信息".
TEST(Dialogs, FailuresAreToldInWordsWithTheDetailApart)
{
    // Each case pairs a throwing lambda with the main text expected in the box. std::function lets
    // lambdas of different types share one array.
    const struct {
        std::function<void()> fail;
        const char *text;
    } cases[] = {
        {[] { throw files::FileError::cannotRead("/data/downedlist.dat", "bad sector"); },
            "无法读取文件“/data/downedlist.dat”。"},
        {[] { throw files::FileError::cannotWrite("/data/Config.ini", "No space left on device"); },
            "无法保存文件“/data/Config.ini”。请检查磁盘空间和写入权限。"},
        {[] { throw failure::Error(failure::Kind::NewerVersion, "/data/notebook.db", "user_version 9"); },
            "文件“/data/notebook.db”由更新版本的佩姆写入，这个版本无法读取它。请升级佩姆。"},
        {[] { throw std::logic_error("vector::at"); }, "操作没有完成，发生了意外的错误。"},
    };
    // reportFailure returns while its box is still open as the active modal widget, so the box is
    // found afterwards and the test does not block.
    for (const auto &[fail, text] : cases) {
        QPointer<QMessageBox> box;
        try {
            fail();
        } catch (const std::exception &failure) {
            gui::reportFailure(nullptr, failure);
            // describeFailure gives the same text, prefixed with the action name passed in and a
            // colon.
            EXPECT_EQ(gui::describeFailure(failure, QStringLiteral("导入错题本")).text,
                QStringLiteral("导入错题本失败：") + QString::fromUtf8(text));
            box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            EXPECT_EQ(box->text(), QString::fromUtf8(text));
            // The detailed text is the exception's what() unchanged, kept apart from the main
            // text.
            EXPECT_EQ(box->detailedText(), QString::fromUtf8(failure.what()));
        }
        // The button with ActionRole is taken as the details toggle. Each click switches its
        // caption between the show and hide wording.
        QAbstractButton *details = nullptr;
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                details = button;
        ASSERT_TRUE(details);
        EXPECT_EQ(details->text(), QStringLiteral("详细信息…"));
        details->click();
        EXPECT_EQ(details->text(), QStringLiteral("隐藏详细信息"));
        details->click();
        EXPECT_EQ(details->text(), QStringLiteral("详细信息…"));
        // The box is closed and events processed, so the next case finds its own box as the active
        // modal widget.
        box->close();
        QApplication::processEvents();
    }
}

// Files set aside before the window is up are named in one box: each list with where its copy
// lies, and a file that could not be moved with where it stays. A file set aside later gets a box
// of its own, on the window's thread, whatever thread noted it.
TEST(Dialogs, ListsSetAsideAreNamedInOneBoxWithWhereTheirCopiesLie)
{
    // The record is a process-wide singleton; take() is called first, before this test adds its
    // own entries.
    core::SetAsideFiles &record = core::SetAsideFiles::instance();
    record.take();
    QTemporaryDir app;
    // Writes a file holding "damaged" into the temporary application folder and returns its full
    // path.
    const auto damaged = [&app](const QString &name) {
        files::writeFileAtomically(app.filePath(name), "damaged");
        return app.filePath(name);
    };
    // The second name is 250 characters long, so the copy name with its added suffix exceeds what
    // common file systems accept, and setAside returns false.
    const QString downed = damaged("downedlist.dat"), unmovable = damaged(QString(250, 'x'));
    ASSERT_TRUE(record.setAside(core::KeptFile::DownedList, downed, "rejected"));
    ASSERT_FALSE(record.setAside(core::KeptFile::MyPapersList, unmovable, "no text"));
    // The copy's name has an added part after "damaged-" that the test does not fix, so it is
    // found by wildcard.
    const QString copy = QDir(app.path()).entryInfoList({"downedlist.dat.damaged-*"}).value(0).filePath();
    ASSERT_FALSE(copy.isEmpty());

    QWidget window;
    window.show();
    // One warning box holds both groups, separated by a blank line: the moved list with its copy's
    // path, and the unmovable list with its own path.
    gui::reportSetAsideFiles(&window);
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "msgWarning");
    EXPECT_EQ(box->text(),
        QString::fromUtf8(
            "以下列表文件无法读取，已另存并从空列表继续：\n已下载列表：副本在 %1\n\n"
            "以下列表文件无法读取，也无法另存。文件保持原样，本次运行不会写入这些列表：\n我的试题列表：%2")
            .arg(QDir::toNativeSeparators(copy), QDir::toNativeSeparators(unmovable)));
    box->accept();
    // qWait(0) lets the accepted box finish closing before the check.
    QTest::qWait(0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    const QString cache = damaged("01_011_.dat");
    // setAside runs on another thread and is joined, yet no box appears at once. The report is
    // posted to the window's thread and shows only after qWait lets the event loop run.
    std::thread([&] { record.setAside(core::KeptFile::ListCache, cache, "cannot be read"); }).join();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box comes through the window's event loop";
    QTest::qWait(50);
    box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QString::fromUtf8("试题列表缓存"))) << box->text().toStdString();
    // Entries already reported in the first box are not named again.
    EXPECT_FALSE(box->text().contains(QString::fromUtf8("已下载列表")));
    box->accept();
}

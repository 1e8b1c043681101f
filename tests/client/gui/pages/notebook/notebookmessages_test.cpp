// The notebook's opening report in the person's words, from the report a real opening gives: a
// file missing, damaged or another program's, restored from its copy or begun again.
#include "client/gui/pages/notebook/notebookmessages.h"

#include "client/core/sql/sqlite.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using notebook::Notebook;

// A fixed starting day. Every opening passes Monday.addDays(n), so the backup names expected below
// follow from those days; for example, the copy made at the opening one day after Monday is
// notebook-2025-03-04.db.
const QDateTime Monday(QDate(2025, 3, 3), QTime(9, 0));

class NotebookMessages : public ::testing::Test {
protected:
    // The database and the notebook folder, together with its backups folder, all sit in this
    // test's temporary folder. That is why removing backups later leaves nothing to restore from.
    notebook::Places places() const { return {dir.filePath("data/notebook.db"), dir.filePath("data/notebook/")}; }

    void addItem(Notebook &book, int frame, const QString &text)
    {
        // One movie file is written once and then shared by every item; later calls only point at
        // it.
        QFile paper(dir.filePath("paper.swf"));
        if (!paper.exists()) {
            ASSERT_TRUE(paper.open(QIODevice::WriteOnly));
            paper.write("movie");
            paper.close();
        }
        notebook::NewItem item;
        item.question.push_back({paper.fileName(), frame, QRect(0, 0, 10, 10), text});
        item.paper = QStringLiteral("2024年中考数学");
        book.add(item);
    }

    QTemporaryDir dir;
};

TEST_F(NotebookMessages, SayWhatWasWrongWhereTheFileWentAndWhatWasLost)
{
    {
        Notebook book(places(), Monday);
        EXPECT_TRUE(gui::notebookOpenText(book.openReport()).text.isEmpty()) << "a new notebook is nothing to tell";
        addItem(book, 0, QStringLiteral("1．保留的题"));
    }
    {
        Notebook book(places(), Monday.addDays(1)); // this copy holds the first item
        addItem(book, 1, QStringLiteral("2．后来加的题"));
    }
    {
        // A different application_id makes the next opening treat the file as another program's.
        // This is the "文件类型不符" case, and the file is restored from the copy that holds only the
        // first item.
        sql::Connection db(places().databaseFile, false);
        db.exec("PRAGMA application_id = 7");
    }
    {
        Notebook book(places(), Monday.addDays(2));
        const QString text = gui::notebookOpenText(book.openReport()).text;
        EXPECT_TRUE(text.startsWith(
            QStringLiteral("错题本文件有问题（文件类型不符），已移到 %1 保留。").arg(book.openReport().setAside)))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("已从备份 notebook-2025-03-04.db 恢复，保留了 1 道题。"
                                                 "丢失了 1 道题：2024年中考数学：2．后来加的题")))
            << text.toStdString();
    }

    // With the database gone, the newest backup is the one taken at the opening two days after
    // Monday, and the notebook is restored from it.
    QFile::remove(places().databaseFile);
    {
        Notebook book(places(), Monday.addDays(2));
        EXPECT_EQ(gui::notebookOpenText(book.openReport()).text,
            QStringLiteral(
                "错题本文件不见了。已从备份 notebook-2025-03-05.db 恢复，保留了 1 道题。备份之后的改动已丢失。"));
    }

    // With the backups removed and the database overwritten by plain text, the next opening finds
    // a damaged file and no copy to restore.
    QDir(dir.filePath("data/notebook/backups")).removeRecursively();
    {
        QFile file(places().databaseFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write("this is no database");
    }
    Notebook book(places(), Monday.addDays(3));
    const gui::FailureText words = gui::notebookOpenText(book.openReport());
    EXPECT_EQ(words.text,
        QStringLiteral("错题本文件有问题（文件已损坏），已移到 %1 保留。没有可用的备份，已新建一个空的错题本。")
            .arg(book.openReport().setAside));
    // The person's sentence goes in text and the technical reason goes in detail.
    EXPECT_FALSE(words.detail.isEmpty()) << "the technical detail goes apart";
}

// A lost item is named by its paper and the start of its question, on one line.
TEST(NotebookMessagesLost, NameEachItemByItsPaperAndTheStartOfItsQuestion)
{
    notebook::OpenReport report;
    report.outcome = notebook::OpenReport::Outcome::Restored;
    report.problem = failure::Kind::Damaged;
    // The report is filled in by hand, so this test needs no files; only its fields feed the text.
    report.setAside = QStringLiteral("/data/notebook/set-aside/notebook-20250305-090000-000.db");
    report.restoredFrom = QStringLiteral("/data/notebook/backups/notebook-2025-03-04.db");
    report.itemsKept = 3;
    // In the first question, the line break and the indentation fold into a single space, and the
    // long text is cut with an ellipsis. The short question stays whole, and the items are joined
    // with a full-width semicolon.
    report.lost = {
        {QStringLiteral("2024年中考数学"),
            QStringLiteral("3．已知函数\n  f(x) = x² + 2x，求它在区间 [0, 1] 上的最大值与最小值，并说明理由")},
        {QStringLiteral("期末"), QStringLiteral("短题")},
    };
    const QString text = gui::notebookOpenText(report).text;
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("丢失了 2 道题：2024年中考数学：3．已知函数 f(x) = x² + 2x，求它在区间 [0…；期末：短题")))
        << text.toStdString();
}

} // namespace

// The attempts kept on disk: an answer stored at once survives a client killed before it handed in
// and is offered again with the time used; a damaged file is moved aside, named, and never written
// over; a file of a later version is refused and left as it is; history keeps every attempt.
#include "client/core/exam/attempts.h"

#include "client/core/sql/sqlite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

const QDateTime Start = QDateTime::fromString(u"2026-06-07T09:00:00Z"_s, Qt::ISODate);

QByteArray bytesOf(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

TEST(Attempts, AnAttemptNotHandedInIsOfferedAgainWithItsAnswersAndTimeUsed)
{
    QTemporaryDir folder;
    // Two paths in one folder: the store writes to file, and the copy under killed/ is what the
    // second store opens. The copy is taken while the first store is still open, so nothing has
    // been closed down or checkpointed.
    const QString file = folder.filePath(u"exam.db"_s), crashed = folder.filePath(u"killed/exam.db"_s);
    std::int64_t id = 0;
    {
        exam::AttemptStore store(file);
        EXPECT_FALSE(store.openAttempt());
        // The limit is 120 minutes in milliseconds. After the 25 minutes set at 40, the reopened
        // attempt must report 120 − 25 = 95 minutes left, as checked at 55.
        id = store.start(u"2024年高考数学全国卷"_s, u"数学"_s, 120 * 60 * 1000, Start);
        store.setAnswer(id, 1, u"B"_s);
        store.setAnswer(id, 2, u"AC"_s);
        // Question 1 is answered twice, so the store must replace the stored answer rather than
        // add a second one. The later D is the one expected back.
        store.setAnswer(id, 1, u"D"_s);
        store.setFlagged(id, 2, true);
        store.setTimeUsed(id, 25 * 60 * 1000);
        EXPECT_THROW(store.start(u"另一份试卷"_s, u"数学"_s, 1000, Start), failure::Error) << "one attempt at a time";
        // The files as a client killed now leaves them: the changes still in the log, not yet in
        // the database file.
        ASSERT_TRUE(QDir(folder.path()).mkdir(u"killed"_s));
        // The database file and its -wal log are copied while the store still holds them open.
        // Without the log the copy would lose the answers that were not yet moved into the
        // database file.
        for (const QString suffix : {u""_s, u"-wal"_s})
            ASSERT_TRUE(QFile::copy(file + suffix, crashed + suffix));
    }
    // Opening the copy must take in the log's changes as a sound file, which is why nothing is set
    // aside at 49.
    exam::AttemptStore store(crashed);
    EXPECT_TRUE(store.openReport().setAside.isEmpty());
    const std::optional<exam::Attempt> open = store.openAttempt();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->id, id);
    EXPECT_EQ(open->paper, u"2024年高考数学全国卷"_s);
    EXPECT_EQ(open->startedAt, Start);
    EXPECT_EQ(open->timeLeftMs(), 95 * 60 * 1000);
    ASSERT_EQ(open->answers.size(), 2u);
    EXPECT_EQ(open->answers.at(1).text, u"D"_s) << "the answer as it was last changed";
    EXPECT_FALSE(open->answers.at(1).flagged);
    EXPECT_EQ(open->answers.at(2).text, u"AC"_s);
    EXPECT_TRUE(open->answers.at(2).flagged);

    exam::Marking marking;
    // Question 2 earns 3 of 6 as a part mark, so the score is 3 of a possible 5 + 6 = 11, the same
    // numbers history reads back at 76 and 77.
    marking.questions = {{1, exam::Result::Wrong, 0, 5}, {2, exam::Result::Part, 3, 6}};
    marking.score = 3;
    marking.possible = 11;
    store.handIn(id, marking, Start.addSecs(3600));
    EXPECT_FALSE(store.openAttempt());
    EXPECT_THROW(store.setAnswer(id, 1, u"B"_s), failure::Error) << "a handed-in attempt stays as it was";

    // A second attempt on the same paper is started and then discarded, and a third is left open
    // on another paper. history for the first paper must hold only the handed-in attempt. history
    // with no paper must count 2: the handed-in attempt and the open one, but not the discarded
    // one.
    const std::int64_t second = store.start(u"2024年高考数学全国卷"_s, u"数学"_s, 1000, Start.addDays(1));
    store.discard(second);
    store.start(u"另一份试卷"_s, u"语文"_s, 1000, Start.addDays(2));
    const std::vector<exam::Attempt> history = store.history(u"2024年高考数学全国卷"_s);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].handedIn);
    EXPECT_EQ(history[0].score, 3);
    EXPECT_EQ(history[0].possible, 11);
    EXPECT_EQ(history[0].answers.at(2).result, exam::Result::Part);
    EXPECT_EQ(history[0].answers.at(2).points, 3);
    EXPECT_EQ(store.history().size(), 2u);
}

TEST(Attempts, ADamagedFileIsSetAsideNamedAndNotWrittenOver)
{
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    QByteArray damaged;
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"exam.db"_s);
        {
            exam::AttemptStore store(file);
            const std::int64_t id = store.start(u"试卷"_s, u"数学"_s, 1000, Start);
            // 400 answers of 200 characters each make the file long enough that the damaged range
            // lies inside its data.
            for (int number = 1; number <= 400; ++number)
                store.setAnswer(id, number, QString(200, u'答'));
        }
        damaged = bytesOf(file);
        // Bytes 8192 to 12287 are overwritten with one repeated byte, so the file still opens as a
        // database but fails on that page.
        damaged.replace(4096 * 2, 4096, QByteArray(4096, '\x5a')); // a page of the answers' table
    }
    const std::vector<Case> cases {
        {"damaged pages", damaged},
        {"no database at all", QByteArray("not a database, but a person's notes\n").repeated(200)},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        const QString file = folder.filePath(u"exam.db"_s);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        // The store is built without throwing on either input; what went wrong is reported through
        // openReport instead.
        exam::AttemptStore store(file);
        const QString aside = store.openReport().setAside;
        ASSERT_FALSE(aside.isEmpty()) << c.name;
        EXPECT_FALSE(store.openReport().problem.isEmpty()) << c.name;
        EXPECT_EQ(bytesOf(aside), c.bytes) << c.name << ": moved as it was";
        EXPECT_FALSE(store.openAttempt()) << c.name;
        // Starting an attempt makes a new file at the original path. The check after it shows that
        // this write left the set-aside copy untouched.
        store.start(u"试卷"_s, u"数学"_s, 1000, Start);
        EXPECT_EQ(bytesOf(aside), c.bytes) << c.name << ": the new file is another";
    }
}

TEST(Attempts, AFileOfALaterVersionIsRefusedAndLeftAsItIs)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(u"exam.db"_s);
    {
        exam::AttemptStore store(file);
        store.start(u"试卷"_s, u"数学"_s, 1000, Start);
    }
    {
        // A direct connection raises user_version to 9, which the store must treat as written by a
        // newer version than its own.
        sql::Connection db(file, sql::OpenMode::Existing);
        db.exec("PRAGMA user_version = 9");
    }
    // The bytes are taken before the refused open, so any change to the file by that open would
    // show at 144.
    const QByteArray before = bytesOf(file);
    try {
        exam::AttemptStore store(file);
        FAIL() << "a later version's file was opened";
    } catch (const failure::Error &error) {
        EXPECT_EQ(error.kind(), failure::Kind::NewerVersion);
        EXPECT_EQ(error.file(), file);
    }
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {u"exam.db"_s}) << "nothing set aside or made";
}

} // namespace

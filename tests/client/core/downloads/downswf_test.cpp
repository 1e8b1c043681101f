#include "files.h"
#include "readingfetch.h"
#include "sitefiles.h"
#include "testsite.h"
#include "waiting.h"
#include "workers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Outcome {
    std::vector<std::string> events;
    bool ended = false;
};

reader::ReadingFetch FetchInto(const testsite::TestSite &site, const QString &path, Outcome &outcome)
{
    reader::ReadingFetch fetch;
    fetch.address = site.url("/swf/14_a%20b.swf");
    fetch.path = path;
    fetch.headFirst = true;
    fetch.headDone = [&outcome](std::int64_t length) { outcome.events.push_back("head " + std::to_string(length)); };
    fetch.progress = [&outcome](std::int64_t, std::int64_t) {
        if (outcome.events.empty() || outcome.events.back() != "progress")
            outcome.events.push_back("progress");
    };
    fetch.finished = [&outcome](bool ok) {
        outcome.events.push_back(ok ? "done" : "failed");
        outcome.ended = true;
    };
    return fetch;
}

} // namespace

TEST(ReadingFetch, HeadThenGetIntoTheFileReportedInOrder)
{
    QTemporaryDir siteDir;
    const std::string body(300000, 'S');
    Put(siteDir.path(), "swf/14_a b.swf", body);
    testsite::TestSite site(siteDir.path());
    QTemporaryDir app;
    QObject receiver;
    Outcome outcome;
    reader::StartReadingFetch(FetchInto(site, app.filePath("14_a%20b.swf"), outcome), &receiver);
    ASSERT_TRUE(WaitUntil([&] { return outcome.ended; }));
    EXPECT_EQ(outcome.events.front(), "head 300000");
    EXPECT_EQ(outcome.events.back(), "done");
    EXPECT_EQ(files::readFile(app.filePath("14_a%20b.swf")), body);
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].rawPath, "/swf/14_a%20b.swf");
}

TEST(ReadingFetch, FailuresLeaveNoFile)
{
    for (const int status : {404, 500}) {
        QTemporaryDir siteDir;
        Put(siteDir.path(), "swf/14_a b.swf", "SWF");
        testsite::TestSite site(siteDir.path());
        site.failWith("/swf/14_a b.swf", status);
        QTemporaryDir app;
        QObject receiver;
        Outcome outcome;
        reader::StartReadingFetch(FetchInto(site, app.filePath("14_a%20b.swf"), outcome), &receiver);
        ASSERT_TRUE(WaitUntil([&] { return outcome.ended; }));
        EXPECT_EQ(outcome.events, std::vector<std::string>{"failed"}) << status;
        EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList()) << status;
    }
    QTemporaryDir siteDir;
    Put(siteDir.path(), "swf/14_a b.swf", "SWF");
    testsite::TestSite site(siteDir.path());
    QObject receiver;
    Outcome outcome;
    reader::StartReadingFetch(FetchInto(site, "/nonexistent-folder/x.swf", outcome), &receiver);
    ASSERT_TRUE(WaitUntil([&] { return outcome.ended; }));
    EXPECT_EQ(outcome.events.back(), "failed") << "a file that cannot be written";
}

TEST(ReadingFetch, NothingReachesAReceiverThatIsGone)
{
    QTemporaryDir siteDir;
    Put(siteDir.path(), "swf/14_a b.swf", "SWF");
    testsite::TestSite site(siteDir.path());
    site.delay("/swf/14_a b.swf", std::chrono::milliseconds(300));
    QTemporaryDir app;
    auto receiver = std::make_unique<QObject>();
    Outcome outcome;
    reader::StartReadingFetch(FetchInto(site, app.filePath("x.swf"), outcome), receiver.get());
    receiver.reset();
    ASSERT_TRUE(WaitUntil([] { return workers::Running() == 0; }));
    EXPECT_TRUE(outcome.events.empty());
}

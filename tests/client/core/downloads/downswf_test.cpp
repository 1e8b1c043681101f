// The fetch of reading files against the test site: what is requested, what lies on the disk,
// and what reaches the receiver.
#include "client/core/downloads/downswf.h"
#include "common/files.h"
#include "common/http.h"
#include "common/jobs.h"
#include "tests/client/core/downloads/downloadtesting.h"
#include "tests/support/sitefiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace downloads;
using namespace downloadtesting;

namespace {

// Outcome records what reaches the test's thread, in order, and ended is the condition the waits
// poll.
struct Outcome {
    std::vector<std::string> events;
    std::int64_t received = -1, total = -1; // the last progress report
    bool ended = false;
};

// FetchInto builds a fetch of one fixed reading file with headFirst set. Every callback writes
// into outcome, so outcome must outlive any report.
SwfFetch FetchInto(const testsite::TestSite &site, const QString &folder, const std::string &name, Outcome &outcome)
{
    SwfFetch fetch;
    fetch.address = site.url("/swf/14_a%20b.swf");
    fetch.folder = folder;
    fetch.name = name;
    fetch.headFirst = true;
    fetch.headDone = [&outcome](std::int64_t length) { outcome.events.push_back("head " + std::to_string(length)); };
    fetch.progress = [&outcome](std::int64_t received, std::int64_t total) {
        // A run of progress reports collapses into one event, so the expected sequence does not
        // depend on how many chunks the body arrived in.
        if (outcome.events.empty() || outcome.events.back() != "progress")
            outcome.events.push_back("progress");
        outcome.received = received;
        outcome.total = total;
    };
    fetch.finished = [&outcome](bool ok) {
        outcome.events.push_back(ok ? "done" : "failed");
        outcome.ended = true;
    };
    return fetch;
}

} // namespace

// A reading file is no page: one larger than the cap on pages arrives whole as well.
TEST(DownSwf, HeadThenGetIntoTheFileReportedInOrder)
{
    // The second size is 1024 bytes past http::kPageSizeLimit, so a file over the page cap must
    // still arrive whole.
    for (const size_t size : {size_t(300000), size_t(http::kPageSizeLimit) + 1024}) {
        SCOPED_TRACE(size);
        QTemporaryDir siteDir;
        const std::string body = DocumentBytes(size);
        // The stored name holds a real space while the address asks for %20, so the site must
        // decode the request path.
        Put(siteDir.path(), "swf/14_a b.swf", body);
        testsite::TestSite site(siteDir.path());
        QTemporaryDir app;
        jobs::Runner runner;
        QObject receiver;
        Outcome outcome;
        ASSERT_TRUE(TDownSwf::Start(runner, FetchInto(site, app.path() + "/", "14_a%20b.swf", outcome), &receiver));
        ASSERT_TRUE(WaitUntil([&] { return outcome.ended; }));
        const std::string length = std::to_string(size);
        EXPECT_EQ(outcome.events, (std::vector<std::string> {"head " + length, "progress", "done"}));
        EXPECT_EQ(outcome.received, std::int64_t(size)) << "the last step shows, so a full bar closes the strip";
        EXPECT_EQ(outcome.total, std::int64_t(size));
        EXPECT_TRUE(files::readFile(app.filePath("14_a%20b.swf")) == body);
        EXPECT_EQ(QDir(app.path()).entryList(QDir::Files), QStringList {"14_a%20b.swf"});
        const auto requests = site.requests();
        // Exactly one HEAD then one GET, with no retry, and the GET's raw path still carries %20
        // as sent.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "HEAD");
        EXPECT_EQ(requests[1].method, "GET");
        EXPECT_EQ(requests[1].rawPath, "/swf/14_a%20b.swf");
    }
}

TEST(DownSwf, FailuresLeaveNoFile)
{
    const struct {
        const char *what;
        int status; // 0: served
        bool cutShort;
        // When writableFolder is false the target is a missing/ subfolder that is never created.
        bool writableFolder;
    } cases[] = {
        {"not found", 404, false, true},
        {"server error", 500, false, true},
        {"cut body", 0, true, true},
        {"a folder that cannot be written", 0, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir siteDir;
        Put(siteDir.path(), "swf/14_a b.swf", std::string(200000, 'S'));
        testsite::TestSite site(siteDir.path());
        if (c.status)
            site.failWith("/swf/14_a b.swf", c.status);
        if (c.cutShort)
            site.cutShort("/swf/14_a b.swf", 1000);
        QTemporaryDir app;
        const QString folder = c.writableFolder ? app.path() + "/" : app.path() + "/missing/";
        jobs::Runner runner;
        QObject receiver;
        Outcome outcome;
        ASSERT_TRUE(TDownSwf::Start(runner, FetchInto(site, folder, "x.swf", outcome), &receiver));
        ASSERT_TRUE(WaitUntil([&] { return outcome.ended; }));
        EXPECT_EQ(outcome.events.back(), "failed");
        // An empty app folder shows that neither a partial file nor the missing subfolder was left
        // behind.
        EXPECT_TRUE(QDir(app.path()).isEmpty());
    }
}

TEST(DownSwf, ANameThatIsNoPlainFileNameStartsNothing)
{
    QTemporaryDir siteDir;
    testsite::TestSite site(siteDir.path());
    QTemporaryDir app;
    jobs::Runner runner;
    QObject receiver;
    Outcome outcome;
    for (const char *name : {"../x.swf", "a\\b.swf", "..", ""})
        EXPECT_FALSE(TDownSwf::Start(runner, FetchInto(site, app.path() + "/", name, outcome), &receiver)) << name;
    // 50 ms of event processing gives any report queued by mistake time to arrive before the
    // checks.
    ProcessEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(outcome.events.empty());
    EXPECT_TRUE(site.requests().empty());
}

TEST(DownSwf, NothingReachesAReceiverThatIsGone)
{
    QTemporaryDir siteDir;
    Put(siteDir.path(), "swf/14_a b.swf", "SWF");
    testsite::TestSite site(siteDir.path());
    // The 300 ms delay keeps the fetch in flight while the receiver is destroyed.
    site.delay("/swf/14_a b.swf", std::chrono::milliseconds(300));
    QTemporaryDir app;
    jobs::Runner runner;
    auto receiver = std::make_unique<QObject>();
    Outcome outcome;
    ASSERT_TRUE(TDownSwf::Start(runner, FetchInto(site, app.path() + "/", "x.swf", outcome), receiver.get()));
    receiver.reset();
    // waitForIdle lets the runner's job end, and processEvents then delivers anything still
    // queued. The outcome must stay empty regardless.
    runner.waitForIdle();
    QCoreApplication::processEvents();
    EXPECT_TRUE(outcome.events.empty());
}

/*
 * Tests jobs::Runner. Work runs on a worker thread, and its result or failure comes back on the
 * receiver's thread. A cancelled job, or one whose receiver is destroyed, delivers nothing.
 * cancelAllAndWait ends looping jobs before the runner is gone, and progress is thinned while the
 * last step still arrives. Gate is a spin latch the tests use to hold jobs until they have
 * arranged a cancel or a destroyed receiver.
 */
#include "common/files.h"
#include "common/jobs.h"
#include "tests/support/waiting.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using jobs::Control;
using jobs::Progress;
using jobs::Result;
using jobs::Runner;

namespace {

// Blocks a job until the test lets it go.
struct Gate {
    std::atomic_bool open {false};
    void wait() const
    {
        // Polls every millisecond until a test thread sets open.
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

} // namespace

TEST(Jobs, ResultsAndFailuresArriveOnTheReceiversThread)
{
    Runner runner;
    QObject receiver;
    Qt::HANDLE workerThread = nullptr;
    std::optional<int> value;
    Qt::HANDLE doneThread = nullptr;
    runner.run(
        &receiver,
        [&](Control &) {
            workerThread = QThread::currentThreadId();
            return 42;
        },
        [&](Result<int> result) {
            doneThread = QThread::currentThreadId();
            value = result.value();
        });
    ASSERT_TRUE(WaitUntil([&] { return value.has_value(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_NE(workerThread, QThread::currentThreadId()) << "the work runs on a worker";
    EXPECT_EQ(doneThread, QThread::currentThreadId()) << "the result comes back on the receiver's thread";

    std::exception_ptr failure;
    // The FileError thrown in the job comes back as the Result's failure. The test expects to
    // catch it as failure::Error with kind ReadFailed and the file path.
    runner.run(
        &receiver, [](Control &) { throw files::FileError::cannotRead("/tmp/x.dat"); },
        [&](Result<jobs::NoResult> result) { failure = result.failure(); });
    ASSERT_TRUE(WaitUntil([&] { return bool(failure); }));
    try {
        std::rethrow_exception(failure);
    } catch (const failure::Error &error) {
        EXPECT_EQ(error.kind(), failure::Kind::ReadFailed);
        EXPECT_EQ(error.file(), "/tmp/x.dat");
    }
}

TEST(Jobs, NothingArrivesAfterACancelOrForAReceiverThatIsGone)
{
    Runner runner;
    Gate gate;
    bool cancelledDone = false, orphanDone = false;
    std::atomic_bool started {false}, sawCancel {false};
    QObject receiver;
    const jobs::Handle cancelled = runner.run(
        &receiver,
        [&](Control &control) {
            started = true;
            gate.wait();
            sawCancel = control.cancelled();
            return 1;
        },
        [&](Result<int>) { cancelledDone = true; });
    auto orphanReceiver = std::make_unique<QObject>();
    runner.run(
        orphanReceiver.get(),
        [&](Control &) {
            gate.wait();
            return 2;
        },
        [&](Result<int>) { orphanDone = true; });
    // Waits until the first job is running, so the cancel reaches a running job and can be seen
    // through control.cancelled().
    ASSERT_TRUE(WaitUntil([&] { return bool(started); }));
    // Both the cancel and the receiver's destruction happen while both jobs are held at the gate,
    // and only then is the gate opened.
    cancelled.cancel();
    orphanReceiver.reset();
    gate.open = true;
    runner.waitForIdle();
    // Two rounds of event handling give any queued result a chance to be delivered; none may be.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawCancel) << "the job itself is told, to end early";
    EXPECT_FALSE(cancelledDone);
    EXPECT_FALSE(orphanDone);
}

TEST(Jobs, QuittingCancelsLongJobsAndWaitsForThem)
{
    std::atomic_int steps {0};
    std::atomic_bool ended {false};
    QObject receiver;
    {
        Runner runner(2);
        for (int i = 0; i < 4; ++i)
            runner.run(
                &receiver,
                [&](Control &control) {
                    // The job never returns on its own; only throwIfCancelled ends it, by
                    // throwing.
                    for (;;) {
                        control.throwIfCancelled();
                        ++steps;
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                },
                [](Result<jobs::NoResult>) { ADD_FAILURE() << "a cancelled job reports nothing"; });
        ASSERT_TRUE(WaitUntil([&] { return steps > 10; }));
        runner.cancelAllAndWait();
        ended = true;
    }
    // steps is sampled after the runner is destroyed and must not move during the next 20 ms.
    const int after = steps;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(steps, after) << "no job runs once the runner has stopped";
    EXPECT_TRUE(ended);
    QCoreApplication::processEvents();
}

TEST(Jobs, ProgressIsThinnedButTheLastStepAlwaysArrives)
{
    Runner runner;
    QObject receiver;
    std::vector<Progress> seen;
    bool done = false;
    runner.run(
        &receiver,
        [](Control &control) {
            // 100000 progress calls must yield fewer than 1000 deliveries, and the last delivery
            // must be the final step with its text.
            for (int i = 1; i <= 100000; ++i)
                control.progress({i, 100000, QStringLiteral("第%1个").arg(i)});
        },
        [&](Result<jobs::NoResult>) { done = true; }, [&](const Progress &step) { seen.push_back(step); });
    ASSERT_TRUE(WaitUntil([&] { return done; }));
    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.size(), 1000u) << "not one event for each step";
    EXPECT_EQ(seen.back().done, 100000);
    EXPECT_EQ(seen.back().step, QStringLiteral("第100000个"));
}

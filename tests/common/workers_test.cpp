/*
 * Tests the worker threads. workers::Start runs a function on another thread and passes it a
 * StopFlag. handOff runs a call on the GUI thread and returns true once it has run, or false if
 * stopAll dropped it. After stopAll returns, running() is zero. A hand-off only runs while the GUI
 * thread processes events, so these tests either pump events or rely on stopAll to release the
 * waiting worker.
 */
#include "common/workers.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Lets the GUI thread handle hand-offs until the condition holds.
template <typename Condition> void processEventsUntil(Condition condition)
{
    while (!condition()) {
        // Without processing events here, the queued hand-off would never run, and the worker and
        // this loop would wait forever.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

TEST(Workers, HandOffRunsOnTheGuiThreadWhileTheWorkerWaits)
{
    std::atomic_bool handedOff {false};
    std::atomic_bool ranOnGuiThread {false};
    std::atomic_bool workerSawItDone {false};
    workers::Start([&](const workers::StopFlag &) {
        const bool ran = workers::handOff(
            [&] { ranOnGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        workerSawItDone = ran && ranOnGuiThread;
        handedOff = true;
    });
    processEventsUntil([&] { return handedOff.load(); });
    EXPECT_TRUE(workerSawItDone);
    workers::stopAll();
    EXPECT_EQ(workers::running(), 0u);
}

// The exit case: the GUI thread stops the workers while one waits for it in a hand-off,
// without handling any event. Nothing deadlocks and the dropped call never runs later.
TEST(Workers, StopAllReleasesAWorkerWaitingInAHandOff)
{
    std::atomic_bool waiting {false};
    std::atomic_bool handOffResult {true};
    bool ran = false;
    workers::Start([&](const workers::StopFlag &) {
        waiting = true;
        handOffResult = workers::handOff([&] { ran = true; });
    });
    // This loop waits without processing any events, so the hand-off is queued but cannot run
    // before stopAll.
    while (!waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    workers::stopAll();
    EXPECT_FALSE(handOffResult);
    // Processing events after stopAll shows that the dropped call was discarded, not just delayed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(Workers, StopFlagReachesRunningWorkersAndLaterStartsRunNormally)
{
    std::atomic_bool started {false};
    workers::Start([&](const workers::StopFlag &stop) {
        started = true;
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!started)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    workers::stopAll();
    EXPECT_EQ(workers::running(), 0u);

    // Starts as true so the test fails unless the new worker writes false; the flag set by the
    // earlier stopAll must not reach later starts.
    std::atomic_bool stopSeen {true};
    std::atomic_bool ended {false};
    workers::Start([&](const workers::StopFlag &stop) {
        stopSeen = stop.load();
        ended = true;
    });
    while (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    workers::stopAll();
    EXPECT_FALSE(stopSeen);
}

/*
 * Runs worker bodies through one process-wide registry. Start queues a body, a single launcher
 * thread turns each queued body into a thread, and finished threads are joined whenever the
 * registry is next touched. HandOff posts a call to the application object's thread and polls
 * until it completes, giving up if the shared stop flag rises before the call ran. StopAll raises
 * that flag, waits for the launch queue to drain, joins every worker and lowers the flag again.
 */
#include "common/workers.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace workers {

namespace {

// Threads are created by a launcher thread of their own: creating a few hundred threads at once
// would otherwise stall the GUI thread that queues them for a noticeable time.
class Registry {
public:
    ~Registry()
    {
        stopAll();
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        if (m_launcher.joinable())
            m_launcher.join();
    }

    void start(std::function<void(const StopFlag &)> body)
    {
        {
            std::lock_guard lock(m_mutex);
            m_pending.push_back(std::move(body));
            if (!m_launcher.joinable())
                m_launcher = std::thread([this] { launchPending(); });
        }
        m_changed.notify_all();
    }

    void stopAll()
    {
        std::vector<Worker> running;
        {
            std::unique_lock lock(m_mutex);
            m_stop = true;
            // Waits for an empty queue with no launch in progress, because bodies still queued
            // would otherwise be launched after the swap and escape the join below.
            m_changed.wait(lock, [this] { return m_pending.empty() && !m_launching; });
            running.swap(m_workers);
        }
        for (Worker &worker : running)
            worker.thread.join();
        // The flag is lowered only after every joined body has returned, so a later Start hands
        // its body false.
        m_stop = false;
    }

    std::size_t running()
    {
        std::lock_guard lock(m_mutex);
        reapEnded();
        // A body that is being turned into a thread is counted once through m_launching, so it
        // never drops out of the count between the queue and the list.
        return m_workers.size() + m_pending.size() + (m_launching ? 1 : 0);
    }

    const StopFlag &stopFlag() const { return m_stop; }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic_bool> ended;
    };

    void launchPending()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // After quit the loop still launches whatever is queued, and it returns only once the
            // queue is empty.
            m_changed.wait(lock, [this] { return m_quit || !m_pending.empty(); });
            if (m_pending.empty())
                return;
            auto body = std::move(m_pending.front());
            m_pending.pop_front();
            m_launching = true;
            // The thread is created without the lock held, so start, called from the GUI thread,
            // never waits on it.
            lock.unlock();
            Worker worker = launch(std::move(body));
            lock.lock();
            m_launching = false;
            reapEnded();
            m_workers.push_back(std::move(worker));
            m_changed.notify_all();
        }
    }

    Worker launch(std::function<void(const StopFlag &)> body)
    {
        auto ended = std::make_shared<std::atomic_bool>(false);
        std::thread thread([this, body = std::move(body), ended] {
            try {
                body(m_stop);
            } catch (...) {
                // A worker's failure leaves what it had not done undone.
            }
            // This is the thread's last step, so the join in reapEnded returns almost at once.
            ended->store(true);
        });
        return {std::move(thread), ended};
    }

    // Joins the threads whose bodies have returned; they are at their last statement.
    void reapEnded()
    {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->ended->load()) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Guards m_pending, m_launching, m_quit and m_workers; m_stop is atomic and bodies read it
    // without this lock.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void(const StopFlag &)>> m_pending;
    bool m_launching = false;
    bool m_quit = false;
    std::thread m_launcher;
    std::vector<Worker> m_workers;
    StopFlag m_stop {false};
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

// One hand-off: the worker waits until the call has run or was dropped unrun.
struct Call {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false; // the worker stopped waiting: the call must not run any more
};

// Marks the call finished when the posted call is destroyed, run or not.
struct Finisher {
    explicit Finisher(std::shared_ptr<Call> c)
        : call(std::move(c))
    {
    }
    Finisher(const Finisher &) = delete;
    Finisher &operator=(const Finisher &) = delete;
    ~Finisher()
    {
        std::lock_guard lock(call->mutex);
        call->finished = true;
        call->done.notify_all();
    }
    std::shared_ptr<Call> call;
};

constexpr auto kStopPoll = std::chrono::milliseconds(20);

} // namespace

void Start(std::function<void(const StopFlag &stop)> body)
{
    registry().start(std::move(body));
}

bool HandOff(std::function<void()> fn)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }
    auto call = std::make_shared<Call>();
    auto ran = std::make_shared<std::atomic_bool>(false);
    auto finisher = std::make_shared<Finisher>(call);
    QMetaObject::invokeMethod(
        app,
        [finisher, call, ran, fn = std::move(fn)] {
            {
                std::lock_guard lock(call->mutex);
                // Checking abandoned and setting ran under one lock means the worker either sees
                // that the call started or stops it from starting, never both.
                if (call->abandoned)
                    return;
                ran->store(true);
            }
            fn();
        },
        Qt::QueuedConnection);
    // After this reset the posted lambda holds the only Finisher, so destroying the lambda,
    // whether it ran or was dropped unrun, is what sets finished. Keeping this reference would
    // delay that until this function returns.
    finisher.reset();

    std::unique_lock lock(call->mutex);
    while (!call->finished) {
        // Polls every kStopPoll (20 ms), so a worker waiting here notices StopAll within about
        // that time and returns false without fn having run.
        if (registry().stopFlag().load() && !ran->load()) {
            call->abandoned = true;
            return false;
        }
        call->done.wait_for(lock, kStopPoll);
    }
    // Finished without running means the posted call was destroyed unrun, so the result is false.
    return ran->load();
}

void StopAll()
{
    registry().stopAll();
}

std::size_t Running()
{
    return registry().running();
}

} // namespace workers

// Work off the window's thread. A job runs on a worker of the runner's pool; its result, its
// failure and its progress come back on the thread of a receiver object, through the receiver's
// event queue, and are dropped when the receiver is gone or the job was cancelled. A job never
// touches a widget: it gets what it needs by value and hands back what it made.
//
// The application owns one runner and hands it to whoever starts work. When the client quits it
// cancels every job and waits for the workers; a long job asks Control::cancelled() between its
// steps and ends early.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace jobs {

// How far a job has come: done of total steps (bytes, items), and what it does now.
struct Progress {
    std::int64_t done = 0;
    std::int64_t total = 0;
    QString step;
};

// Thrown by Control::throwIfCancelled: the job ends without a result, and nothing is reported.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "job cancelled"; }
};

namespace detail {
struct JobState {
    std::atomic_bool cancelled {false};
    std::mutex progressMutex;
    std::chrono::steady_clock::time_point lastProgress {};
};
} // namespace detail

// What a running job sees of its runner.
class Control {
public:
    Control(std::shared_ptr<detail::JobState> state, std::function<void(Progress)> report, QThreadPool *pool = nullptr)
        : m_state(std::move(state))
        , m_report(std::move(report))
        , m_pool(pool)
    {
    }

    bool cancelled() const { return m_state->cancelled; }
    // The flag itself, for calls that take one (transfers, recognition).
    const std::atomic_bool &cancelFlag() const { return m_state->cancelled; }
    void throwIfCancelled() const
    {
        if (cancelled())
            throw Cancelled();
    }
    // Reports progress; reports closer together than a tenth of a second are dropped, except the
    // one that reaches the total.
    void progress(const Progress &progress);
    // Runs wait, in which the job waits for a person or another job rather than for the processor
    // (a paused transfer): meanwhile its worker counts as free, so the next job that waits for
    // one starts and a long wait holds up nobody.
    template <typename Wait> auto whileIdle(Wait wait) const
    {
        if (!m_pool)
            return wait();
        m_pool->releaseThread();
        struct Reserve {
            QThreadPool *pool;
            ~Reserve() { pool->reserveThread(); }
        } reserve {m_pool};
        return wait();
    }

private:
    std::shared_ptr<detail::JobState> m_state;
    std::function<void(Progress)> m_report;
    QThreadPool *m_pool;
};

// A started job, as its starter keeps it, to cancel it. A default handle names no job.
class Handle {
public:
    Handle() = default;
    explicit Handle(std::shared_ptr<detail::JobState> state)
        : m_state(std::move(state))
    {
    }
    // Its result, failure and progress are dropped from now on; the job itself sees cancelled().
    void cancel() const
    {
        if (m_state)
            m_state->cancelled = true;
    }

private:
    std::shared_ptr<detail::JobState> m_state;
};

// A job's outcome: its value, or the exception it ended with.
template <typename Value> class Result {
public:
    explicit Result(Value value)
        : m_value(std::move(value))
    {
    }
    explicit Result(std::exception_ptr failure)
        : m_failure(std::move(failure))
    {
    }
    bool ok() const { return !m_failure; }
    // The value; rethrows the failure when the job failed.
    Value &value()
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return *m_value;
    }
    const std::exception_ptr &failure() const { return m_failure; }

private:
    std::optional<Value> m_value;
    std::exception_ptr m_failure;
};

struct NoResult { };

class Runner {
public:
    // threads: at most this many jobs run at once; the rest wait in order of start.
    explicit Runner(int threads = 4);
    ~Runner(); // cancels every job and waits for them
    Runner(const Runner &) = delete;
    Runner &operator=(const Runner &) = delete;

    // Runs work(control) on a worker; done(result) runs on the receiver's thread unless the
    // receiver is gone or the job was cancelled first. progress, when given, runs there too.
    template <typename Work, typename Done>
    Handle run(QObject *receiver, Work work, Done done, std::function<void(const Progress &)> progress = {})
    {
        using Made = std::invoke_result_t<Work, Control &>;
        using Stored = std::conditional_t<std::is_void_v<Made>, NoResult, Made>;
        auto state = std::make_shared<detail::JobState>();
        QPointer<QObject> target(receiver);
        auto deliver = [state, target](auto fn) {
            if (!target)
                return;
            QMetaObject::invokeMethod(
                target.data(),
                [state, fn = std::move(fn)]() mutable {
                    if (!state->cancelled)
                        fn();
                },
                Qt::QueuedConnection);
        };
        std::function<void(Progress)> report;
        if (progress)
            report = [deliver, progress](Progress step) { deliver([progress, step] { progress(step); }); };
        start(state, [this, state, deliver, report, work = std::move(work), done = std::move(done)]() mutable {
            Control control(state, report, &m_pool);
            std::optional<Result<Stored>> result;
            try {
                if (state->cancelled)
                    throw Cancelled();
                if constexpr (std::is_void_v<Made>) {
                    work(control);
                    result.emplace(Stored {});
                } else {
                    result.emplace(work(control));
                }
            } catch (const Cancelled &) {
                return;
            } catch (...) {
                result.emplace(std::current_exception());
            }
            deliver([done = std::move(done), result = std::move(*result)]() mutable { done(std::move(result)); });
        });
        return Handle(state);
    }

    // Cancels every job started so far and waits until every worker is idle.
    void cancelAllAndWait();
    // Waits until every job started so far has ended (their results may still be queued).
    void waitForIdle();

private:
    void start(const std::shared_ptr<detail::JobState> &state, std::function<void()> task);

    QThreadPool m_pool;
    std::mutex m_mutex;
    std::vector<std::weak_ptr<detail::JobState>> m_started;
};

} // namespace jobs

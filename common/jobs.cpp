#include "common/jobs.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace jobs {

namespace {
constexpr std::chrono::milliseconds kProgressInterval {100};
}

void Control::progress(const Progress &progress)
{
    if (!m_report)
        return;
    {
        std::lock_guard lock(m_state->progressMutex);
        const auto now = std::chrono::steady_clock::now();
        const bool last = progress.total > 0 && progress.done >= progress.total;
        if (!last && now - m_state->lastProgress < kProgressInterval)
            return;
        m_state->lastProgress = now;
    }
    m_report(progress);
}

Runner::Runner(int threads)
{
    m_pool.setMaxThreadCount(threads);
}

Runner::~Runner()
{
    cancelAllAndWait();
}

namespace {

// A worker yields to the window's thread: on a machine of two cores busy with jobs, a person's
// scrolling and typing come first. On Linux a thread's nice value is its own.
void yieldToTheWindow()
{
    constexpr int Nice = 5;
    // Once for each thread of the pool; a thread that may not lower itself keeps its priority.
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), Nice);
}

} // namespace

void Runner::start(const std::shared_ptr<detail::JobState> &state, std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_started, [](const std::weak_ptr<detail::JobState> &started) { return started.expired(); });
        m_started.push_back(state);
    }
    m_pool.start([task = std::move(task)] {
        yieldToTheWindow();
        task();
    });
}

void Runner::cancelAllAndWait()
{
    {
        std::lock_guard lock(m_mutex);
        for (const auto &started : m_started)
            if (auto state = started.lock())
                state->cancelled = true;
        m_started.clear();
    }
    m_pool.waitForDone();
}

void Runner::waitForIdle()
{
    m_pool.waitForDone();
}

} // namespace jobs

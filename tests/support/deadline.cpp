/*
 * A watcher thread sleeps on the condition variable until the destructor sets m_done, or else
 * prints the message and ends the process.
 */
#include "support/deadline.h"

#include <cstdio>
#include <cstdlib>

namespace qd70test {

Deadline::Deadline(std::string what, std::chrono::seconds limit)
{
    m_watcher = std::thread([this, what = std::move(what), limit] {
        std::unique_lock lock(m_mutex);
        if (m_left.wait_for(lock, limit, [this] { return m_done; }))
            return;
        std::fprintf(stderr, "FAILED: %s did not return within %lld s; the test program is ended.\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, which could themselves wait on the stuck
        // thread.
        std::_Exit(70);
    });
}

Deadline::~Deadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_left.notify_all();
    m_watcher.join();
}

} // namespace qd70test

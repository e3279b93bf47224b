// A bound on code that must never block or loop. The code runs on the test's
// own thread (it may show windows or prompts); a watcher ends the test
// program with a message when the scope is not left in time, so that a
// regression fails instead of hanging the suite. A call blocked in the
// system or looping cannot be stopped from outside within the process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace qd70test {

class Deadline
{
public:
    // what names the code in the message, as in "the settings store on a named pipe".
    explicit Deadline(std::string what, std::chrono::seconds limit = std::chrono::seconds(60));
    ~Deadline();
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_left;
    bool m_done = false;
    std::thread m_watcher;
};

} // namespace qd70test

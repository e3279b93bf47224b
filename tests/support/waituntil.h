// Waiting in a test for something the event loop brings about. Qt's QTRY_*
// macros report through QTest's own log, which a GoogleTest program does not
// run: a QTRY_VERIFY that times out there just returns, and the test passes.
// Wait with this and check the result with EXPECT/ASSERT instead.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace qd70test {

// Lets events run until the condition holds or the time is up; the condition's last value.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets every posted event run, and those they post in turn, a few rounds:
// a text's new size reaches the window a level of widgets per round.
inline void SettleLayouts(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace qd70test

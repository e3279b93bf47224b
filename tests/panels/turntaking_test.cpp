// The turn-taking between a polling loop and the keypad, without windows: a
// scripted loop and a fake keypad driven by a real timer, recording who sent.
#include "model/appstate.h"
#include "panels/turntaking.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>

namespace {

void resetBusState()
{
    BusToken = 1;
    KeypadOpen = false;
    StatusLoopRunning = false;
    MonitorLoopRunning = false;
    TrenderActive = false;
}

// A keypad stand-in: shown through the hooks, exchanges on a 1 ms timer as the
// real keypad does on its 10 ms one, writing "K" for each exchange.
class FakeKeypad
{
public:
    explicit FakeKeypad(std::string &log) : m_log(log)
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        TKeypadHooks &hooks = Keypad_Hooks();
        hooks.ShowModeless = [this] { show(); };
        hooks.BringToFront = [this] { ++raised; };
        hooks.StopTimer = [this] { m_timer.stop(); };
        hooks.Close = [this] {
            m_timer.stop();
            TurnTaking_KeypadClosed();
            ++closed;
        };
    }
    ~FakeKeypad() { Keypad_Hooks() = {}; }

    void show()
    {
        ++shown;
        KeypadOpen = true;
        TurnTaking_WaitForKeypadTurn();
        m_timer.start();
    }

    int shown = 0;
    int raised = 0;
    int closed = 0;

private:
    void tick()
    {
        m_timer.stop();
        if (TurnTaking_KeypadMayExchange()) {
            m_log += 'K';
            TurnTaking_KeypadExchangeDone();
        }
        if (KeypadOpen)
            m_timer.start();
    }

    std::string &m_log;
    QTimer m_timer;
};

// A polling loop of the monitor's kind: "L" for each step that sent; a step
// without the turn is repeated, so every one of `requests` steps sends once.
// `atStep` runs once before the given sending step (1-based).
void runLoop(std::string &log, int requests, bool &trigger, int atStep = 0,
             const std::function<void()> &action = {})
{
    TurnTaking_LoopStarted(MonitorLoopRunning);
    int sent = 0;
    QElapsedTimer guard;
    guard.start();
    while (sent < requests && guard.elapsed() < 5000) {
        const bool mySend = TurnTaking_LoopMaySend();
        TurnTaking_PumpMessages(!mySend, 2);
        if (TurnTaking_LoopMaySend()) {
            ++sent;
            if (sent == atStep && action)
                action();
            log += 'L';
        }
        SynchronizeWithKeypad(trigger);
    }
    TurnTaking_LoopEnded(MonitorLoopRunning, trigger);
}

class TurnTaking : public ::testing::Test
{
protected:
    void SetUp() override { resetBusState(); }
    void TearDown() override
    {
        Keypad_Hooks() = {};
        resetBusState();
    }
};

TEST_F(TurnTaking, SynchronizeDecidesTheTokenFromKeypadStateAndRequest)
{
    struct Case {
        const char *name;
        bool keypadOpen;
        int tokenBefore;
        bool trigger;
        int tokenAfter;
        bool triggerAfter;
        int shows;
    };
    const Case cases[] = {
        {"closed, no request: loop keeps the turn", false, 2, false, 1, false, 0},
        {"closed, requested: keypad opens with the turn", false, 1, true, 2, false, 1},
        {"open, loop had the turn: passes it", true, 1, false, 2, false, 0},
        {"open, token below 1 counts as the loop's", true, 0, false, 2, false, 0},
        {"open, keypad already holds it: unchanged", true, 2, false, 2, false, 0},
        {"open, stale request is left for later", true, 1, true, 2, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetBusState();
        int shows = 0;
        Keypad_Hooks().ShowModeless = [&shows] { ++shows; };
        KeypadOpen = c.keypadOpen;
        BusToken = c.tokenBefore;
        bool trigger = c.trigger;
        SynchronizeWithKeypad(trigger);
        EXPECT_EQ(BusToken, c.tokenAfter);
        EXPECT_EQ(trigger, c.triggerAfter);
        EXPECT_EQ(shows, c.shows);
    }
}

TEST_F(TurnTaking, KeypadCommandOfAPollingWindow)
{
    std::string log;
    FakeKeypad keypad(log);

    // Loop running: only the request is recorded, nothing opens yet.
    bool trigger = false;
    DigitalOperator1Click(true, trigger);
    EXPECT_TRUE(trigger);
    EXPECT_EQ(keypad.shown, 0);
    EXPECT_EQ(BusToken, 1);

    // Loop idle: opens at once with the turn.
    trigger = false;
    DigitalOperator1Click(false, trigger);
    EXPECT_FALSE(trigger);
    EXPECT_EQ(keypad.shown, 1);
    EXPECT_EQ(BusToken, 2);
    EXPECT_TRUE(KeypadOpen);

    // Already open: raised, not shown again.
    DigitalOperator1Click(true, trigger);
    EXPECT_EQ(keypad.raised, 1);
    EXPECT_EQ(keypad.shown, 1);
    EXPECT_FALSE(trigger);

    HideKeypad();
    EXPECT_EQ(keypad.closed, 1);
    EXPECT_FALSE(KeypadOpen);
    EXPECT_EQ(BusToken, 1);
    HideKeypad(); // closed already: nothing more to close
    EXPECT_EQ(keypad.closed, 1);
}

TEST_F(TurnTaking, KeypadAskedDuringTheLoopOpensAfterTheStepThenTheyAlternate)
{
    std::string log;
    FakeKeypad keypad(log);
    bool trigger = false;
    // The user picks "&Keypad" while the loop's second request is in flight.
    runLoop(log, 6, trigger, 2, [&trigger] { DigitalOperator1Click(true, trigger); });
    EXPECT_EQ(keypad.shown, 1);
    // The second step ends before the keypad opens; from then on one each.
    EXPECT_EQ(log.substr(0, 2), "LL");
    EXPECT_EQ(log, "LLKLKLKLKL");
    EXPECT_FALSE(MonitorLoopRunning);
    EXPECT_FALSE(trigger);
}

TEST_F(TurnTaking, LoopStartingWithTheKeypadOpenLetsTheKeypadSendFirst)
{
    std::string log;
    FakeKeypad keypad(log);
    // Open with no loop: every tick exchanges, whatever the token.
    keypad.show();
    QElapsedTimer t;
    t.start();
    while (log.size() < 3 && t.elapsed() < 2000)
        TurnTaking_PumpMessages(true, 2);
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.find('L'), std::string::npos);

    log.clear();
    BusToken = 1;
    bool trigger = false;
    runLoop(log, 3, trigger);
    EXPECT_EQ(log.substr(0, 4), "KLKL");
}

TEST_F(TurnTaking, ClosingTheKeypadWhileTheLoopRunsLeavesTheLoopAlone)
{
    std::string log;
    FakeKeypad keypad(log);
    keypad.show();
    bool trigger = false;
    runLoop(log, 6, trigger, 3, [] { HideKeypad(); });
    EXPECT_FALSE(KeypadOpen);
    EXPECT_EQ(BusToken, 1);
    // After the close the loop sends on alone; it never waits for a keypad.
    EXPECT_EQ(log.substr(log.size() - 4), "LLLL");
}

TEST_F(TurnTaking, KeypadShownWhileALoopHoldsTheTurnWaitsForIt)
{
    MonitorLoopRunning = true;
    BusToken = 1;
    // The loop hands the turn over a little later, from an event.
    bool handedOver = false;
    QTimer::singleShot(20, [&] {
        BusToken = 2;
        handedOver = true;
    });
    TurnTaking_WaitForKeypadTurn();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(BusToken, 2);

    // No loop: no wait at all, not even for the events already due.
    MonitorLoopRunning = false;
    BusToken = 1;
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    TurnTaking_WaitForKeypadTurn();
    EXPECT_FALSE(ran);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

} // namespace

/*
 * Exercises the transfer of whole parameter ranges between the program and a drive: first the
 * block plan, the progress percentage and the group filters on plain data, then reads and writes
 * over Modbus TCP against a simulator process. The fixture builds the parameter tables for one
 * drive model, starts a simulator of the same model and opens the set-up window's channel to it. A
 * test then runs a transfer and compares the parameter columns, the texts shown to the user and
 * the requests in the simulator's log. That log is split by connection, so a test that connects
 * its own client before going online finds the program's requests under index 1, and otherwise
 * under index 0. Tables, transfer flags and the progress window pointer are globals shared by the
 * tests, which is why set-up and tear-down reset them.
 */
#include "comm/gaugetr.h"
#include "comm/rangetransfer.h"
#include "comm/serialsetup.h"
#include "comm/transferstate.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "model/prmrules.h"
#include "model/valueaccess.h"
#include "support/drivesim_launcher.h"
#include "support/scriptedprompt.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

#include <modbus/modbus.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <gtest/gtest.h>

namespace {

// ---- Block plan ------------------------------------------------------------------------

// A list whose item n sits at the given register.
struct RegisterTable
{
    explicit RegisterTable(std::initializer_list<int> registers)
    {
        // Item numbers start at 1, so n is raised before it is used and slot 0 stays empty. The
        // registers {0, 1, 5} become items 1, 2 and 3.
        int n = 0;
        for (int reg : registers) {
            list[static_cast<std::size_t>(++n)] = std::make_unique<PRM_REC>();
            list[static_cast<std::size_t>(n)]->PRMADDR = static_cast<std::uint16_t>(reg);
            items.push_back(static_cast<std::uint16_t>(n));
        }
    }
    TDriveItemList list;
    std::vector<std::uint16_t> items;
};

// Compares the plan with hand-written blocks. A block is given as the zero-based position of its
// first item in the item list, the number of registers and the first register, so the position
// must not be mistaken for an item number.
TEST(TransferBlocks, RunsOfConsecutiveRegistersUpToThirteen)
{
    struct Case
    {
        const char *name;
        std::initializer_list<int> registers;
        std::vector<TTransferBlock> blocks;
    };
    // Fourteen registers in a row overflow the limit of 13 by one, which leaves {13, 1, 0x000D}:
    // position 13, one register, at 0x000D. With 7, 7, 8 the second 7 does not follow the first,
    // so it opens a new block at position 1, and that block then takes 8 as well.
    const Case cases[] = {
        {"fourteen in a row", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {{0, 13, 0x0000}, {13, 1, 0x000D}}},
        {"a gap", {0, 1, 5}, {{0, 2, 0x0000}, {2, 1, 0x0005}}},
        {"one", {0x0102}, {{0, 1, 0x0102}}},
        {"same register twice", {7, 7, 8}, {{0, 1, 7}, {1, 2, 7}}},
        {"twenty-six in a row", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25},
         {{0, 13, 0}, {13, 13, 13}}},
    };
    for (const Case &c : cases) {
        RegisterTable table(c.registers);
        EXPECT_EQ(Transmit_PlanBlocks(table.list, table.items), c.blocks) << c.name;
    }
}

// Two of the cases are exact halves, where the rounding rule shows: 1 of 8 is 12.5 and goes down
// to 12, 3 of 8 is 37.5 and goes up to 38. Rounding halves up would give 13 for the first.
TEST(TransferProgress, BarPercentRoundsTiesToEven)
{
    EXPECT_EQ(GaugeTr_BarPercent(1, 8), 12);  // 12.5
    EXPECT_EQ(GaugeTr_BarPercent(3, 8), 38);  // 37.5
    EXPECT_EQ(GaugeTr_BarPercent(1, 3), 33);
    EXPECT_EQ(GaugeTr_BarPercent(7, 7), 100);
    // A total of zero has no percentage; the answer is -1, which a caller can tell from a real 0
    // percent.
    EXPECT_EQ(GaugeTr_BarPercent(1, 0), -1);
}

TEST(TransferFilters, WholeSetFiltersTakeLettersAndDigitsOnly)
{
    for (QChar c : QStringLiteral("AZaz"))
        EXPECT_TRUE(Transmit_AllGroups().Contains(c)) << c.toLatin1();
    // Apart from the digit and the space, these are the direct neighbours of the letter ranges in
    // ASCII: @ stands before A, [ after Z, the backquote before a and { after z. A range check
    // that is off by one lets one of them in.
    for (QChar c : QStringLiteral("0@[`{ "))
        EXPECT_FALSE(Transmit_AllGroups().Contains(c)) << c.toLatin1();
    EXPECT_TRUE(Transmit_AllSubGroups().Contains(QChar('9')));
    EXPECT_FALSE(Transmit_AllSubGroups().Contains(QChar('A')));
    EXPECT_TRUE(TTransferCharSet(QStringLiteral("B")).Contains(QChar('B')));
    // A character beyond ASCII has to be answered with false like any other that is not in the
    // set.
    EXPECT_FALSE(TTransferCharSet(QStringLiteral("B")).Contains(QChar(0x00C4)));
}

// ---- Against the drive simulator ---------------------------------------------------------

constexpr int SimModel = 205;
// The simulator is told the software version as a number, the program by its index in a list. The
// two constants describe the same version and have to be changed together.
constexpr int SimVersion = 1190;
constexpr int SimVersionIndex = 17;

// One register request as the simulator logged it. Function 3 is the Modbus read of holding
// registers and 16 the write of several registers; the defaulted comparison lets whole request
// lists be checked with one EXPECT_EQ.
struct SimRequest
{
    int Function = 0;
    std::uint16_t First = 0;
    int Count = 0;
    bool operator==(const SimRequest &) const = default;
};

// The register requests of the simulator's log, one list per connection in the order
// the connections were opened.
std::vector<std::vector<SimRequest>> requestsByConnection(const QString &log)
{
    static const QRegularExpression opened(QStringLiteral("connection \\d+ opened"));
    // The register is logged in upper-case hexadecimal, the function and the count in decimal. A
    // line with "function 3, 5 bytes, registers 0x0102+13" becomes {3, 0x0102, 13}.
    static const QRegularExpression request(
        QStringLiteral("function (\\d+), \\d+ bytes, registers 0x([0-9A-F]{4})\\+(\\d+)"));
    std::vector<std::vector<SimRequest>> connections;
    for (const QString &line : log.split(QLatin1Char('\n'))) {
        if (opened.match(line).hasMatch()) {
            // Each "opened" line starts a new list, and the requests after it are added to that
            // list until the next one opens. The tests therefore make the requests they want to
            // look at on the connection opened last, or on the only one.
            connections.emplace_back();
            continue;
        }
        const QRegularExpressionMatch m = request.match(line);
        // A request logged before the first "opened" line has no list to go into and is left out;
        // back() on an empty vector would be undefined.
        if (m.hasMatch() && !connections.empty())
            connections.back().push_back(
                {m.captured(1).toInt(), static_cast<std::uint16_t>(m.captured(2).toUInt(nullptr, 16)),
                 m.captured(3).toInt()});
    }
    return connections;
}

// Keeps the requests with the given function code in their logged order. It serves for writes as
// well: the tests call it with 16 to get what was written and with 3 to get the reads.
std::vector<SimRequest> readsOf(const std::vector<SimRequest> &requests, int function)
{
    std::vector<SimRequest> out;
    for (const SimRequest &r : requests)
        if (r.Function == function)
            out.push_back(r);
    return out;
}

// An independent Modbus client on the simulator.
class LibmodbusClient
{
public:
    explicit LibmodbusClient(quint16 port)
        : m_ctx(modbus_new_tcp("127.0.0.1", port))
    {
        // The unit number is set before connecting and matches the DriveAddress that goOnline
        // gives the program, so both talk to the same drive.
        modbus_set_slave(m_ctx, 1);
        // A failed connection is only remembered here. A constructor cannot use the ASSERT macros,
        // so the tests ask connected() before they rely on the words read.
        m_connected = modbus_connect(m_ctx) == 0;
    }
    ~LibmodbusClient()
    {
        // The context belongs to this object: the socket is closed first, then the memory is
        // released. Leaving the scope thus ends the connection, which several tests use to be done
        // with the client before the program goes online.
        modbus_close(m_ctx);
        modbus_free(m_ctx);
    }
    bool connected() const { return m_connected; }
    // The register's word, or -1 when the drive refuses it.
    int read(std::uint16_t reg)
    {
        std::uint16_t word = 0;
        // The result is an int so that the word 0xFFFF (65535) stays distinct from the -1 of a
        // failed read.
        return modbus_read_registers(m_ctx, reg, 1, &word) == 1 ? word : -1;
    }
    // libmodbus sends this as function 6, write single register. It therefore does not turn up
    // among the function 16 requests that the tests count as the program's writes.
    bool write(std::uint16_t reg, std::uint16_t word) { return modbus_write_register(m_ctx, reg, word) == 1; }

private:
    modbus_t *m_ctx;
    bool m_connected = false;
};

// Fixture for transfers against the simulator. The order of calls matters: useDrive, if another
// model is wanted, then startSim, then simWords if the drive's words are needed, then goOnline and
// the transfer. requestsOfConnection comes last because it stops the simulator.
class RangeTransfer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useDrive(SimModel, SimVersion, SimVersionIndex);
        // With Prg_L2 off a send does not ask for confirmation, and with Prg_L27 off received
        // values are not checked against the limits. Tests about either switch it on themselves.
        Prg_L2 = false;
        Prg_L22 = false;
        Prg_L27 = false;
        // The state between transfers: nothing cancelled, nothing under way. TransferDone has to
        // be true here because a single send behaves differently while it is false, as
        // SingleParameterThatIsNotActive shows.
        TransferCancel = false;
        TransferDone = true;
        ParamWriteFailed = false;
    }
    void TearDown() override
    {
        // A test may end before goOnline has made the window, so it is checked first. The channel
        // is closed while the window that owns it still exists.
        if (setup)
            setup->Close_Communications();
        setup.reset();
        status.reset();
        // StatusWin is a plain pointer to the window that status has just destroyed. Left as it
        // was, it would dangle into the next test.
        StatusWin = nullptr;
        Prg_L2 = true;
        Prg_L27 = false;
        TransferCancel = false;
        TransferDone = true;
    }

    // The drive model of the program and of the simulator started next.
    void useDrive(int modelCode, int versionNumber, int versionIndex)
    {
        // The globals for model and version are set between the initialisation and the building of
        // the tables, since the tables are built for the drive they name. Records of ParameterList
        // should be looked up after this call, not before it.
        DriveSize_Initialize();
        DriveModelCode = modelCode;
        SoftwareVersionIndex = versionIndex;
        DriveSize_BuildDriveTables(1);
        // Remembered for startSim, so that the simulator plays the same drive as the one the
        // program's tables were built for.
        simModel = modelCode;
        simVersion = versionNumber;
    }
    void startSim(QStringList arguments = {})
    {
        // The test's own arguments, such as --exception, stay in front and the common ones are
        // added. --verbose is needed for the log lines that requestsByConnection takes apart.
        arguments << "--verbose" << "--model" << QString::number(simModel) << "--version"
                  << QString::number(simVersion);
        sim = std::make_unique<qd70test::DriveSimulator>(qd70test::DriveSimulator::Medium::Tcp, arguments);
        // The ASSERT macros return from the function they stand in, which is why this helper and
        // goOnline return void.
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
    }
    void goOnline()
    {
        // Assigning the new window straight away would construct it while the old one still
        // existed; resetting first makes sure there is just one at a time.
        setup.reset(); // the program's set-up window is the first one made
        setup = std::make_unique<TSerialSetup>();
        setup->CommunicationPage->setCurrentWidget(setup->ctsModbTcp);
        setup->IpAddr->setText("127.0.0.1");
        // The simulator's port is known only once it runs, so startSim has to come before this.
        setup->FixedPort502->setText(QString::number(sim->port()));
        setup->Transmit_Delay_Ip->setText("0");
        setup->Response_Delay_Ip->setText("50"); // the drive answers: time-outs only on a busy machine
        setup->open_communications();
        ASSERT_TRUE(Online);
        DriveAddress = 1;
    }
    // What a write-all sends: every item of the model, all groups.
    static std::vector<std::uint16_t> allSendItems()
    {
        return Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                        ParameterCount, ControlMode, false, false, false);
    }
    // Finds a block with at least three registers, so that the item at First + 1 has a neighbour
    // on both sides and a refusal there falls inside the block. Gives end() when there is none;
    // callers check for that.
    static std::vector<TTransferBlock>::const_iterator firstBlockOfThreeOrMore(const std::vector<TTransferBlock> &blocks)
    {
        return std::find_if(blocks.begin(), blocks.end(), [](const TTransferBlock &b) { return b.Count >= 3; });
    }
    void showProgressWindow()
    {
        // The window is owned by status, while the program reaches it through the global
        // StatusWin. A test that drops the window early has to clear both.
        status = std::make_unique<TStatusWin>();
        StatusWin = status.get();
    }
    // The register words of the simulator for the given items (before the master connects).
    std::map<int, int> simWords(const std::vector<std::uint16_t> &items)
    {
        // This client opens a connection of its own and closes it on return. Called before
        // goOnline, it takes index 0 in the log and moves the program's requests to index 1. A
        // register that the drive refuses is entered as -1.
        LibmodbusClient client(sim->port());
        EXPECT_TRUE(client.connected());
        std::map<int, int> words;
        for (std::uint16_t n : items)
            words[n] = client.read(ParameterList[n]->PRMADDR);
        return words;
    }
    // A copy of one column for comparing before and after a transfer. Items count from 1 and the
    // vector from 0, so item n is found at position n - 1.
    std::vector<Currency> column(int c)
    {
        std::vector<Currency> values;
        for (int n = 1; n <= ParameterCount; ++n)
            values.push_back(ParameterList[static_cast<std::size_t>(n)]->Value_Index[static_cast<std::size_t>(c)]);
        return values;
    }
    std::vector<std::uint16_t> receiveItems()
    {
        return Transmit_SelectReceiveItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                           ParameterCount);
    }
    // Stops the simulator and returns the register requests of the n-th connection.
    std::vector<SimRequest> requestsOfConnection(std::size_t n)
    {
        // Stopping comes before reading the log, so this call ends all talk with the drive: values
        // that are to be read back with a client must be read before it. An index beyond the
        // logged connections gives an empty list instead of an access out of range.
        sim->stop();
        const auto connections = requestsByConnection(sim->log());
        return n < connections.size() ? connections[n] : std::vector<SimRequest>{};
    }
    // The requests a transfer should make if it follows the block plan exactly. The plan itself
    // comes from Transmit_PlanBlocks, so tests using this check that the transfer keeps to it;
    // whether the plan is right is checked in TransferBlocks.
    static std::vector<SimRequest> planned(int function, const std::vector<std::uint16_t> &items)
    {
        std::vector<SimRequest> requests;
        for (const TTransferBlock &b : Transmit_PlanBlocks(ParameterList, items))
            requests.push_back({function, b.Register, b.Count});
        return requests;
    }

    int simModel = SimModel;
    int simVersion = SimVersion;
    std::unique_ptr<qd70test::DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TStatusWin> status;
    qd70test::ScriptedPrompt prompt;
};

// Reads the whole set for three drive models and checks that each word arrives in the drive
// column, that the working column is left alone and that the requests are the planned ones,
// without extra or repeated reads.
TEST_F(RangeTransfer, ReadAllFillsTheDriveColumnInPlannedBlocks)
{
    struct Case
    {
        int modelCode;
        int versionNumber;
        int versionIndex;
    };
    for (const Case c : {Case{SimModel, SimVersion, SimVersionIndex}, Case{1102, 0, 0}, Case{415, 1090, 7}}) {
        SCOPED_TRACE(testing::Message() << "model " << c.modelCode << ", version " << c.versionNumber);
        useDrive(c.modelCode, c.versionNumber, c.versionIndex);
        startSim();
        const std::vector<std::uint16_t> items = receiveItems();
        // Guards against a pass on an almost empty selection, where the loops below would have
        // next to nothing to compare.
        ASSERT_GT(items.size(), 100u);
        // An independent client fetches the expected words before the program connects, so the
        // comparison does not depend on the code under test.
        const std::map<int, int> words = simWords(items);
        goOnline();
        const std::vector<Currency> working = column(ControlMode);

        EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, ControlMode));

        for (std::uint16_t n : items) {
            ASSERT_GE(words.at(n), 0) << qPrintable(ParameterList[n]->Title);
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), words.at(n))
                << "item " << n << " " << qPrintable(ParameterList[n]->Title);
        }
        // A read fills COL_DRIVE only; the values the user works with stay as they were until they
        // are taken over separately.
        EXPECT_EQ(column(ControlMode), working);
        EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join(" | "));
        EXPECT_TRUE(TransferDone);
        EXPECT_EQ(TransferCount, static_cast<int>(items.size()));
        // Index 1, because the client in simWords was connection 0. Each pass starts a new
        // simulator and so a new log, which keeps the index the same for all three models.
        EXPECT_EQ(requestsOfConnection(1), planned(3, items));
        setup->Close_Communications();
    }
}

TEST_F(RangeTransfer, PartlyMappedBlockIsReadRegisterByRegister)
{
    const std::vector<std::uint16_t> items = receiveItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const auto full = std::find_if(blocks.begin(), blocks.end(), [](const TTransferBlock &b) { return b.Count >= 3; });
    ASSERT_NE(full, blocks.end());
    // The second item of the block. Its register is the one the drive will refuse, with mapped
    // registers before and after it that must still be read.
    const int missing = items[static_cast<std::size_t>(full->First + 1)];
    const std::uint16_t missingRegister = ParameterList[missing]->PRMADDR;
    // The argument has the form code:register. Code 2 is the Modbus exception for an illegal data
    // address, so a request that covers this register is refused, a whole block included.
    startSim({"--exception", QStringLiteral("2:%1").arg(missingRegister)});
    const std::map<int, int> words = simWords(items);
    goOnline();
    // A working value the drive does not hold, so that the kept word shows.
    PRM_REC &rec = *ParameterList[missing];
    // Sets the working value to the maximum of the range. The unreadable item should end up with
    // this word in its drive column, which would not show if the word were the same as the
    // drive's.
    Prm_SetColumnValue(ParameterList, missing, ControlMode, false, Prm_GetMaximum(ParameterList, missing, ControlMode));
    const std::uint16_t workingWord = Prm_GetRegisterValue(ParameterList, missing, ControlMode);

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, ControlMode));

    // A register that cannot be read even on its own does not fail the transfer and causes no
    // message: the drive column then holds the word of the working value.
    EXPECT_EQ(Prm_GetRegisterValue(ParameterList, missing, COL_DRIVE), workingWord) << qPrintable(rec.Title);
    for (std::uint16_t n : items) {
        // The refused item is left out because simWords could not read it either and holds -1 for
        // it.
        if (n != missing) {
            EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), words.at(n)) << "item " << n;
        }
    }
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join(" | "));

    // The failed block once, then each of its registers on its own.
    std::vector<SimRequest> expected;
    // A refused block of 13 registers gives 14 requests, the block and then 13 single ones; the
    // refused register is asked on its own as well. The other blocks are read once.
    for (const TTransferBlock &b : blocks) {
        expected.push_back({3, b.Register, b.Count});
        if (b == *full)
            for (int k = 0; k < b.Count; ++k)
                expected.push_back({3, static_cast<std::uint16_t>(b.Register + k), 1});
    }
    EXPECT_EQ(requestsOfConnection(1), expected);
}

TEST_F(RangeTransfer, WriteAllLeavesTheProjectWordsInTheDrive)
{
    startSim();
    goOnline();
    // Change a few values away from the drive's defaults.
    const std::vector<std::uint16_t> items = allSendItems();
    ASSERT_GT(items.size(), 100u);
    int changed = 0;
    for (std::uint16_t n : items) {
        const PRM_REC &rec = *ParameterList[n];
        // Takes the first ten edit-box parameters that are not at their maximum yet. One already
        // at its maximum would not differ from before and so is not counted.
        if (!Prm_IsEditBoxKind(rec.EDIT_TYPE) || changed >= 10)
            continue;
        const Currency maximum = Prm_GetMaximum(ParameterList, n, ControlMode);
        if (maximum != rec.Value_Index[ControlMode]) {
            Prm_SetColumnValue(ParameterList, n, ControlMode, true, maximum);
            ++changed;
        }
    }
    ASSERT_EQ(changed, 10);
    // This model has no current-transformer setting: the confirmation is not asked.
    ASSERT_LT(DependencyIndexToItem[deiCtValue], 1);
    Prg_L2 = true;
    const std::vector<Currency> working = column(ControlMode);

    EXPECT_TRUE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join(" | "));
    // Sending must not alter the working column, neither by rounding nor by taking over values
    // from the drive.
    EXPECT_EQ(column(ControlMode), working);
    EXPECT_TRUE(TransferDone);
    {
        // The client connects after the program, so the program's requests remain at index 0. The
        // simulator still has to be running here, which is why the log is fetched later.
        LibmodbusClient client(sim->port());
        ASSERT_TRUE(client.connected());
        for (std::uint16_t n : items)
            EXPECT_EQ(client.read(ParameterList[n]->PRMADDR), Prm_GetRegisterValue(ParameterList, n, ControlMode))
                << "item " << n << " " << qPrintable(ParameterList[n]->Title);
    }
    // The settings others depend on first, each on its own, then the planned blocks,
    // none refused; one running check for the whole set and one per range.
    std::vector<SimRequest> expected;
    // Starts at 1 for the whole set, and each of the five settings that the model has adds a range
    // of its own. The reads expected are ranges + 1, so 2 if the model has none of them and 4 if
    // it has two.
    std::size_t ranges = 1;
    for (TDependencyIndex role : {deiCtValue, deiFrameRating, deiNumberOfTurnsThroughCt, deiServiceFactor,
                                  deiTemperatureUnits}) {
        const int n = DependencyIndexToItem[role];
        if (n < 1)
            continue;
        // Counted before the item is looked for in the send list: a setting that exists but is not
        // sent still costs a running check, though it adds no write.
        ++ranges;
        if (std::find(items.begin(), items.end(), n) != items.end())
            expected.push_back({16, ParameterList[static_cast<std::size_t>(n)]->PRMADDR, 1});
    }
    // The settings sent on their own are not taken out of the whole set; they go a second time
    // inside their planned block.
    for (const SimRequest &r : planned(16, items))
        expected.push_back(r);
    const std::vector<SimRequest> requests = requestsOfConnection(0);
    EXPECT_EQ(readsOf(requests, 16), expected);
    EXPECT_EQ(readsOf(requests, 3).size(), ranges + 1);
}

// The drive refuses two parameters, one inside a block and one in a block of
// its own: the write-all goes on past both, and at its end says which they were.
TEST_F(RangeTransfer, WriteAllTellsWhichParametersTheDriveRefused)
{
    const std::vector<std::uint16_t> items = allSendItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const auto inBlock = firstBlockOfThreeOrMore(blocks);
    const auto alone = std::find_if(blocks.begin(), blocks.end(), [](const TTransferBlock &b) { return b.Count == 1; });
    ASSERT_NE(inBlock, blocks.end());
    ASSERT_NE(alone, blocks.end());
    // One refused item lies inside a longer block, the other is a block of its own. The two take
    // different ways through the retry, and the message has to name both.
    const int first = items[static_cast<std::size_t>(inBlock->First + 1)];
    const int second = items[static_cast<std::size_t>(alone->First)];
    startSim({"--exception", QStringLiteral("2:%1").arg(ParameterList[first]->PRMADDR), "--exception",
              QStringLiteral("2:%1").arg(ParameterList[second]->PRMADDR)});
    goOnline();
    Prg_L2 = false;

    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    const auto name = [](int n) { return ParameterList[n]->PARAMETER_ID + ' ' + ParameterList[n]->Title; };
    // The message lists the refused parameters in item order. The single-register block may lie
    // before or after the longer one, so the expected order is worked out from the item numbers.
    const bool firstComesFirst = first < second;
    EXPECT_EQ(prompt.Texts(),
              QStringList{QStringLiteral("The QD70 refused 2 of %1 parameters; they were not written and keep their "
                                         "previous values in the QD70:\r%2 (Illegal data address.)\r%3 (Illegal data "
                                         "address.)")
                              .arg(items.size())
                              .arg(name(firstComesFirst ? first : second), name(firstComesFirst ? second : first))});
    // EXPECT does not stop the test when it fails, so the emptiness check has to guard the access
    // to the first record.
    EXPECT_TRUE(!prompt.Records.isEmpty() && prompt.Records[0].Kind == TPromptKind::Warning);
    EXPECT_TRUE(TransferDone);
    {
        LibmodbusClient client(sim->port());
        ASSERT_TRUE(client.connected());
        for (std::uint16_t n : items) {
            if (n != first && n != second) {
                EXPECT_EQ(client.read(ParameterList[n]->PRMADDR), Prm_GetRegisterValue(ParameterList, n, ControlMode))
                    << "item " << n;
            }
        }
    }
    // The block of one register went once; the longer block once and then register by register.
    const std::vector<SimRequest> writes = readsOf(requestsOfConnection(0), 16);
    // For a block of one register the retry would be the same request again, so it must occur
    // exactly once. In the longer block the refused register is sent once with the others and once
    // alone; only the second has a count of 1.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), SimRequest{16, alone->Register, 1}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), SimRequest{16, inBlock->Register, inBlock->Count}), 1);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), SimRequest{16, ParameterList[first]->PRMADDR, 1}), 1);
}

TEST_F(RangeTransfer, CancelledConfirmationSendsNothing)
{
    startSim();
    goOnline();
    Prg_L2 = true;
    // The first item of the send selection is sure to be sendable, so the single send below fails
    // because of the answer and not because the parameter is inactive.
    const int n = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                           ParameterCount, ControlMode, false, false, false)
                      .front();
    // One answer for each of the two sends below, used up in order.
    prompt.Queue({TPromptAnswer::Cancel, TPromptAnswer::Cancel});

    EXPECT_FALSE(Transmit_TransmitParameterRange(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                                 ParameterCount, ControlMode, false, false, false));
    EXPECT_FALSE(Transmit_TransmitSingleParameter(ParameterList, n, ControlMode));

    EXPECT_EQ(prompt.Texts(), (QStringList{"Change QD70 parameter values?", "Change QD70 parameter value?"}));
    EXPECT_EQ(prompt.Records[0].Buttons, TPromptButtons::YesCancel);
    // The list covers all functions, so this also says that the running check is not made: the
    // question comes before the first request.
    EXPECT_TRUE(requestsOfConnection(0).empty());
}

TEST_F(RangeTransfer, ConnectionClosedDuringATransferIsReportedOnce)
{
    for (const bool receive : {true, false}) {
        SCOPED_TRACE(receive ? "receive" : "send");
        startSim();
        goOnline();
        showProgressWindow();
        prompt.Clear();
        TransferCancel = false;
        // The user goes offline while the first block is in: the next request finds no channel.
        QObject::connect(status.get(), &TStatusWin::barChanged, [&](int step) {
            // Step 0 is the bar being set up. A maximum of 1 belongs to a setting sent on its own
            // ahead of the whole set, which is not the range wanted here. Testing Online keeps the
            // channel from being closed twice.
            if (step > 0 && status->Maximum() > 1 && Online)
                setup->Close_Communications();
        });

        const bool ok = receive ? Transmit_ReceiveAllParameters(ParameterList, ControlMode)
                                : Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters);

        EXPECT_FALSE(ok);
        EXPECT_FALSE(status->isVisible());
        // Once, with how far the transfer got: the first block of the whole range.
        ASSERT_EQ(prompt.Texts().size(), 1) << qPrintable(prompt.Texts().join(" | "));
        // Captures the number transferred, the total and the verb. The number must lie strictly
        // between 0 and the total, since the channel closes after the first block has gone
        // through.
        const QRegularExpressionMatch said =
            QRegularExpression(QStringLiteral("^Communication has been lost\\.\r\r(\\d+) of (\\d+) parameters were (\\w+)"))
                .match(prompt.Texts()[0]);
        ASSERT_TRUE(said.hasMatch()) << qPrintable(prompt.Texts()[0]);
        const int all = receive ? int(receiveItems().size())
                                : int(Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(),
                                                               Transmit_AllSubGroups(), 1, ParameterCount,
                                                               ControlMode, false, false, false)
                                          .size());
        EXPECT_EQ(said.captured(2).toInt(), all);
        EXPECT_GT(said.captured(1).toInt(), 0);
        EXPECT_LT(said.captured(1).toInt(), all);
        EXPECT_EQ(said.captured(3), receive ? "read" : "written");
        // A broken write leaves the drive with some new and some old values and the user has to be
        // told so. A broken read changes nothing in the drive, so the sentence must be absent.
        EXPECT_EQ(prompt.Texts()[0].contains("may now hold a mix of old and new values"), !receive);
        EXPECT_EQ(prompt.Records.value(0).Kind, TPromptKind::Information);
        EXPECT_TRUE(TransferDone);
        sim->stop();
        // The slot connected above ends with the window. The next pass makes a new window and
        // connects again.
        status.reset();
        StatusWin = nullptr;
    }
}

// A drive that stops answering in the middle of a transfer: it hangs (the
// connection stays up, nothing comes back) or it is switched off (the
// connection goes). The transfer stops after the block and one register of
// its retry went unanswered, instead of trying every register of every
// block, says how far it got, and the program goes offline.
TEST_F(RangeTransfer, DriveThatStopsAnsweringEndsTheTransferAndGoesOffline)
{
    // Runs all four combinations of read or write and hanging or switched-off drive. What they
    // share is one warning, the channel closed and few requests after the drive fell silent; the
    // reason given differs.
    for (const bool receive : {true, false}) {
        for (const bool hangs : {true, false}) {
            SCOPED_TRACE(std::string(receive ? "read" : "write") + (hangs ? ", drive hangs" : ", drive switched off"));
            startSim();
            goOnline();
            // The channel is closed and opened again after the change so that it works with the
            // shorter response delay, which keeps the waits for the silent drive short.
            setup->Response_Delay_Ip->setText("10");
            setup->Close_Communications();
            setup->open_communications();
            ASSERT_TRUE(Online);
            showProgressWindow();
            prompt.Clear();
            // -1 means not counting yet. The slot below sets it to 0 at the moment the drive goes
            // silent, and from then on each frame sent adds one.
            int sendsAfter = -1;
            setup->Modbus().m_evtSend = [&](const TKelBuffer &) {
                if (sendsAfter >= 0)
                    ++sendsAfter;
            };
            int blocks = 0;
            QObject::connect(status.get(), &TStatusWin::barChanged, [&](int step) {
                // The drive goes silent after the second block of the whole set, so some
                // parameters are through and many are still to come. The test on the maximum comes
                // before ++blocks, so ranges of a single setting are not counted.
                if (step > 0 && status->Maximum() > 1 && ++blocks == 2) {
                    sendsAfter = 0;
                    if (hangs)
                        sim->suspend();
                    else
                        sim->stop();
                }
            });

            const bool ok = receive ? Transmit_ReceiveAllParameters(ParameterList, ControlMode)
                                    : Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters);

            EXPECT_FALSE(ok);
            EXPECT_FALSE(status->isVisible());
            EXPECT_FALSE(Online);
            EXPECT_TRUE(TransferDone);
            ASSERT_EQ(prompt.Texts().size(), 1) << qPrintable(prompt.Texts().join(" | "));
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
            const QString said = prompt.Texts()[0];
            // A hanging drive still takes the request on the open connection and the answer is
            // missing. A drive that is switched off takes the connection with it, so already the
            // sending fails.
            EXPECT_TRUE(said.startsWith(hangs ? "The QD70 does not answer (No response received.)"
                                              : "The QD70 does not answer (Unable to send request.)"))
                << qPrintable(said);
            EXPECT_TRUE(said.contains("the program has gone offline")) << qPrintable(said);
            EXPECT_TRUE(said.contains(QRegularExpression(receive ? "\\r\\r\\d+ of \\d+ parameters were read"
                                                                 : "\\r\\r\\d+ of \\d+ parameters were written")))
                << qPrintable(said);
            EXPECT_EQ(said.contains("may now hold a mix of old and new values"), !receive);
            // The block's two attempts and two of its first register: no more.
            EXPECT_LE(sendsAfter, 4);
            // A suspended simulator is set running again before it is destroyed.
            sim->resume();
            sim.reset();
            status.reset();
            StatusWin = nullptr;
        }
    }
}

// The drive refuses a parameter early in a write-all and stops answering a few
// blocks later: the message that says how far the write got names the refused
// parameter too.
TEST_F(RangeTransfer, WriteAllThatStopsStillTellsWhichParametersTheDriveRefused)
{
    const std::vector<std::uint16_t> items = allSendItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, items);
    const auto inBlock = firstBlockOfThreeOrMore(blocks);
    ASSERT_NE(inBlock, blocks.end());
    // Three more blocks must follow the one with the refusal: two that go through and one that
    // fails. With the refused block at position 4 the plan needs at least 8 blocks, as 4 + 3 = 7
    // must be a valid position.
    ASSERT_LT(std::distance(blocks.begin(), inBlock) + 3, std::ssize(blocks));
    const int refused = items[static_cast<std::size_t>(inBlock->First + 1)];
    startSim({"--exception", QStringLiteral("2:%1").arg(ParameterList[refused]->PRMADDR)});
    goOnline();
    Prg_L2 = false;
    showProgressWindow();
    // Two blocks after the one with the refused parameter, the drive is switched off.
    const int stopAt = std::next(inBlock, 2)->First + std::next(inBlock, 2)->Count;
    // The step counts the parameters done so far, and stopAt is the position of a block plus its
    // length. If that block starts at position 30 with 5 registers, the drive is stopped once 35
    // parameters are through.
    QObject::connect(status.get(), &TStatusWin::barChanged, [&](int step) {
        if (status->Maximum() > 1 && step >= stopAt && sim->isReady())
            sim->stop();
    });

    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    EXPECT_FALSE(Online);
    ASSERT_EQ(prompt.Texts().size(), 1) << qPrintable(prompt.Texts().join(" | "));
    const QString said = prompt.Texts()[0];
    EXPECT_TRUE(said.startsWith("The QD70 does not answer")) << qPrintable(said);
    EXPECT_TRUE(said.contains("before the transfer stopped. The QD70 may now hold a mix of old and new values."))
        << qPrintable(said);
    EXPECT_TRUE(said.contains(QStringLiteral("\r\rBefore the transfer stopped, the QD70 refused these parameters "
                                             "(1); they were not written and keep their previous values in the "
                                             "QD70:\r%1 (Illegal data address.)\r\r")
                                  .arg(ParameterList[refused]->PARAMETER_ID + ' ' + ParameterList[refused]->Title)))
        << qPrintable(said);
    status.reset();
    StatusWin = nullptr;
}

TEST_F(RangeTransfer, RunningDriveAnsweredNoWritesNothing)
{
    startSim();
    {
        LibmodbusClient client(sim->port());
        // The drive is set running over a connection of its own, closed again before the program
        // connects. This is connection 0 in the log, hence index 1 for the program below.
        ASSERT_TRUE(client.write(0x2501, 0x0001)); // run
    }
    goOnline();

    prompt.Queue({TPromptAnswer::No});
    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    EXPECT_EQ(prompt.Texts(), QStringList{"Motor is running, proceed transmitting only enabled parameters?"});
    EXPECT_TRUE(TransferDone);
    // Answering No ends the transfer without counting as an abort: TransferDone is set,
    // TransferCancel is not.
    EXPECT_FALSE(TransferCancel);
    // Only writes are looked for, because the running check that leads to the question is itself a
    // read.
    EXPECT_TRUE(readsOf(requestsOfConnection(1), 16).empty());
}

TEST_F(RangeTransfer, RunningDriveAnsweredYesWritesOnlyRunningParameters)
{
    startSim();
    {
        LibmodbusClient client(sim->port());
        ASSERT_TRUE(client.write(0x2501, 0x0001));
    }
    goOnline();
    prompt.Queue({TPromptAnswer::Yes});

    EXPECT_TRUE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    // Spreads each block over its registers: a write of 3 from 0x0100 enters 0x0100, 0x0101 and
    // 0x0102. A parameter that may not change while running would thus be found in the middle of a
    // block too.
    std::set<std::uint16_t> written;
    for (const SimRequest &r : readsOf(requestsOfConnection(1), 16))
        for (int k = 0; k < r.Count; ++k)
            written.insert(static_cast<std::uint16_t>(r.First + k));
    ASSERT_FALSE(written.empty());
    for (int n = 1; n <= ParameterCount; ++n) {
        const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
        // Items are matched by register, and an item that is not editable in this control mode may
        // have the same register as one that is. Such an item was not sent, so its RUNNING flag is
        // not judged.
        if (written.count(rec.PRMADDR) && Prm_IsEditable(ParameterList, n, ControlMode, 1)) {
            EXPECT_TRUE(rec.RUNNING) << qPrintable(rec.Title);
        }
    }
}

// The whole set is chosen for a stopped drive, and the drive starts before
// the last range goes out: as soon as that first running check is answered,
// or with the first write (of a setting others depend on, sent on its own
// first). From then on only what may change while running goes; the
// write-all fails and names every parameter it did not send.
TEST_F(RangeTransfer, DriveStartedDuringWriteAllGetsOnlyRunningParametersAfterwards)
{
    enum class Moment { FirstAnswer, FirstWrite };
    // The test changes this global table. The guard puts it back even when an ASSERT leaves the
    // test early; the assignment after the transfer does so for the next pass.
    const auto roles = DependencyIndexToItem;
    const auto restore = qScopeGuard([&] { DependencyIndexToItem = roles; });
    for (const Moment moment : {Moment::FirstAnswer, Moment::FirstWrite}) {
        SCOPED_TRACE(moment == Moment::FirstAnswer ? "after the first running check" : "with the first write");
        startSim();
        goOnline();
        prompt.Clear();
        const std::vector<std::uint16_t> all = allSendItems();
        ASSERT_GT(all.size(), 100u);
        // This model has none of these settings: one goes first on its own.
        if (moment == Moment::FirstWrite)
            DependencyIndexToItem[deiServiceFactor] = all.front();
        LibmodbusClient other(sim->port());
        ASSERT_TRUE(other.connected());
        bool started = false;
        // The run command goes out over the second client while the program's transfer is under
        // way. If the write fails, started stays false and the next event tries again.
        const auto start = [&] {
            if (!started)
                started = other.write(0x2501, 0x0001); // run
        };
        if (moment == Moment::FirstAnswer)
            setup->Modbus().m_evtReceive = [&](const TKelBuffer &) { start(); };
        std::set<std::uint16_t> written;
        std::set<std::uint16_t> writtenAfterStart;
        setup->Modbus().m_evtSend = [&](const TKelBuffer &adu) {
            // A Modbus TCP frame has a header of 7 bytes, then the function at 7, the first
            // register at 8 and 9 and the count at 10 and 11, high byte first. Shorter frames and
            // other functions are passed over. The bytes 01 02 00 03 mean three registers from
            // 0x0102.
            if (adu.size() < 12 || static_cast<std::uint8_t>(adu[7]) != 16)
                return;
            const int first = static_cast<std::uint8_t>(adu[8]) << 8 | static_cast<std::uint8_t>(adu[9]);
            const int count = static_cast<std::uint8_t>(adu[10]) << 8 | static_cast<std::uint8_t>(adu[11]);
            for (int k = 0; k < count; ++k) {
                written.insert(static_cast<std::uint16_t>(first + k));
                // The frame that starts the drive was chosen while it stood still, so it counts as
                // written but not as written after the start; start() is called only after the
                // loop.
                if (started)
                    writtenAfterStart.insert(static_cast<std::uint16_t>(first + k));
            }
            // This frame is on its way: the drive runs for the next ones.
            start();
        };

        EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));
        // Both handlers refer to variables of this pass of the loop, so they are taken off before
        // those go out of scope.
        setup->Modbus().m_evtSend = nullptr;
        setup->Modbus().m_evtReceive = nullptr;
        DependencyIndexToItem = roles;

        ASSERT_TRUE(started);
        ASSERT_FALSE(writtenAfterStart.empty());
        for (int n = 1; n <= ParameterCount; ++n) {
            const PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
            if (writtenAfterStart.count(rec.PRMADDR) && Prm_IsEditable(ParameterList, n, ControlMode, 1)) {
                EXPECT_TRUE(rec.RUNNING) << qPrintable(rec.Title);
            }
        }
        std::vector<std::uint16_t> unsent;
        for (std::uint16_t n : all) {
            if (!written.count(ParameterList[n]->PRMADDR)) {
                // Works from the other side: a parameter that was left out must be one that may
                // not change while running. Anything allowed in that state should have been sent.
                EXPECT_FALSE(ParameterList[n]->RUNNING) << qPrintable(ParameterList[n]->Title);
                unsent.push_back(n);
            }
        }
        ASSERT_FALSE(unsent.empty());
        const QString name = ParameterList[unsent.front()]->PARAMETER_ID + ' ' + ParameterList[unsent.front()]->Title;
        ASSERT_EQ(prompt.Texts().size(), 1) << qPrintable(prompt.Texts().join('|'));
        // Only the opening of the message is compared: the two counts and the first name. The
        // names follow in item order, so the first unsent item heads the list.
        EXPECT_TRUE(prompt.Texts()[0].startsWith(
            QStringLiteral("%1 of %2 parameters were not sent; they were not written and keep their previous values "
                           "in the QD70:\r%3\r")
                .arg(unsent.size())
                .arg(all.size())
                .arg(name)))
            << qPrintable(prompt.Texts()[0]);
        EXPECT_TRUE(TransferDone);
    }
}

TEST_F(RangeTransfer, WriteAllKindsLeaveOutSizeAndVoltageSettings)
{
    struct Case
    {
        int kind;
        // A pointer to the flag itself, so that the same loop can count and check KVA_TOTAL in one
        // pass and KVA_VOLTAGE in the other.
        bool PRM_REC::*flag;
    };
    // One editable parameter of each kind flagged, whatever the model flags itself.
    const auto editable = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                                   ParameterCount, ControlMode, false, false, false);
    ASSERT_GE(editable.size(), 2u);
    ParameterList[editable[0]]->KVA_TOTAL = true;
    ParameterList[editable[1]]->KVA_VOLTAGE = true;
    for (const Case c : {Case{tkWithoutKvaTotal, &PRM_REC::KVA_TOTAL}, Case{tkWithoutKvaVoltage, &PRM_REC::KVA_VOLTAGE}}) {
        int flagged = 0;
        for (int n = 1; n <= ParameterCount; ++n)
            if (Prm_IsEditable(ParameterList, n, ControlMode, 1) && (*ParameterList[static_cast<std::size_t>(n)]).*c.flag)
                ++flagged;
        ASSERT_GT(flagged, 0) << c.kind;
        const auto all = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                                  ParameterCount, ControlMode, false, false, false);
        const auto kept = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                                   ParameterCount, ControlMode, false, c.kind == tkWithoutKvaTotal,
                                                   c.kind == tkWithoutKvaVoltage);
        // The kind must drop the flagged parameters and no others: the selection gets shorter by
        // exactly their number, and the loop below finds none of them left.
        EXPECT_EQ(all.size() - kept.size(), static_cast<std::size_t>(flagged)) << c.kind;
        for (std::uint16_t n : kept)
            EXPECT_FALSE((*ParameterList[n]).*c.flag) << c.kind;
    }
}

TEST_F(RangeTransfer, WriteAllOfAKindSendsNoneOfItsFlaggedParameters)
{
    const auto editable = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                                   ParameterCount, ControlMode, false, false, false);
    ASSERT_GE(editable.size(), 2u);
    PRM_REC &sizeSetting = *ParameterList[editable[0]];
    PRM_REC &voltageSetting = *ParameterList[editable[1]];
    // Each of the two gets exactly one flag, so that a kind leaves out one and must still send the
    // other. The references stay good over the loop because the tables are not built again.
    sizeSetting.KVA_TOTAL = true;
    sizeSetting.KVA_VOLTAGE = false;
    voltageSetting.KVA_TOTAL = false;
    voltageSetting.KVA_VOLTAGE = true;
    struct Case
    {
        int kind;
        bool sizeSent;
        bool voltageSent;
    };
    // Sends the set once for each kind to a fresh simulator and looks in the log for the two
    // registers. Unlike the test before, this checks what really goes over the line and not only
    // the selection.
    for (const Case c : {Case{tkAllParameters, true, true}, Case{tkWithoutKvaTotal, false, true},
                         Case{tkWithoutKvaVoltage, true, false}}) {
        SCOPED_TRACE(c.kind);
        startSim();
        goOnline();
        EXPECT_TRUE(Transmit_TransmitAllParameters(ParameterList, ControlMode, c.kind));
        std::set<std::uint16_t> written;
        for (const SimRequest &r : readsOf(requestsOfConnection(0), 16))
            for (int k = 0; k < r.Count; ++k)
                written.insert(static_cast<std::uint16_t>(r.First + k));
        EXPECT_EQ(written.count(sizeSetting.PRMADDR) == 1, c.sizeSent);
        EXPECT_EQ(written.count(voltageSetting.PRMADDR) == 1, c.voltageSent);
        setup->Close_Communications();
    }
}

TEST_F(RangeTransfer, AbortStopsAReadBetweenBlocks)
{
    startSim();
    const std::vector<std::uint16_t> items = receiveItems();
    const std::map<int, int> words = simWords(items);
    goOnline();
    showProgressWindow();
    int bars = 0;
    // Abort is pressed when the bar first moves, that is after the first block, so the transfer
    // must end before it asks for the second.
    QObject::connect(status.get(), &TStatusWin::barChanged, [&](int step) {
        if (step > 0 && ++bars == 1)
            status->Cancel->click();
    });
    const std::vector<Currency> working = column(ControlMode);

    EXPECT_FALSE(Transmit_ReceiveAllParameters(ParameterList, ControlMode));

    EXPECT_TRUE(TransferCancel);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(column(ControlMode), working);
    // The block that was finished before the abort is kept: its words are in the drive column. The
    // log must show this block and nothing after it.
    const TTransferBlock first = Transmit_PlanBlocks(ParameterList, items).front();
    for (int k = 0; k < first.Count; ++k) {
        const int n = items[static_cast<std::size_t>(first.First + k)];
        EXPECT_EQ(Prm_GetRegisterValue(ParameterList, n, COL_DRIVE), words.at(n));
    }
    EXPECT_EQ(requestsOfConnection(1), (std::vector<SimRequest>{{3, first.Register, first.Count}}));
}

TEST_F(RangeTransfer, AbortClickWaitingInTheEventQueueStopsAReadWithNoPauseBetweenRequests)
{
    // No pause between requests: the window still gets its events during the
    // transfer, so a click that waits in the queue stops the read early.
    startSim({"--delay", "3"});
    goOnline();
    showProgressWindow();
    // The click fires after 30 ms and can arrive only if the transfer lets events through while it
    // runs. Each answer is delayed by 3 as well, so that the read is still going on when the click
    // comes.
    QTimer::singleShot(30, status->Cancel, &QPushButton::click);

    EXPECT_FALSE(Transmit_ReceiveAllParameters(ParameterList, ControlMode));

    EXPECT_TRUE(TransferCancel);
    EXPECT_FALSE(status->isVisible());
    const std::size_t blocks = Transmit_PlanBlocks(ParameterList, receiveItems()).size();
    const std::size_t requests = requestsOfConnection(0).size();
    // The exact number depends on timing, so only the limits are checked: something was asked, but
    // not the whole plan.
    EXPECT_GE(requests, 1u);
    EXPECT_LT(requests, blocks);
}

TEST_F(RangeTransfer, AbortDuringTheLastBlocksRetryFailsTheRead)
{
    // A block of the read that the drive refuses as a whole, read last: it is
    // retried register by register, and Abort comes during that retry.
    const std::vector<std::uint16_t> all = receiveItems();
    const std::vector<TTransferBlock> blocks = Transmit_PlanBlocks(ParameterList, all);
    const auto refused = std::find_if(blocks.begin(), blocks.end(), [](const TTransferBlock &b) { return b.Count >= 3; });
    ASSERT_NE(refused, blocks.end());
    // The last item of the refused block becomes the upper end of the range, which makes that
    // block the last one. If it starts at position 20 and has 5 registers, this is the item at
    // position 24.
    const int last = all[static_cast<std::size_t>(refused->First + refused->Count - 1)];
    startSim({"--exception", QStringLiteral("2:%1").arg(refused->Register + refused->Count - 1)});
    goOnline();
    showProgressWindow();
    // Any handler already in place is kept and called from the new one, so whatever depends on it
    // goes on working.
    const auto send = setup->Modbus().m_evtSend;
    setup->Modbus().m_evtSend = [&](const TKelBuffer &frame) {
        if (send)
            send(frame);
        // Modbus TCP: function at byte 7, first register at 8 and 9, count at 10 and 11.
        const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(frame[i])); };
        // A read of a single register at the start of the refused block can only be the first step
        // of its retry; the block request itself has a count of 3 or more.
        if (frame.size() >= 12 && byte(7) == 3 && byte(8) * 256 + byte(9) == refused->Register
            && byte(10) * 256 + byte(11) == 1)
            status->AbortClick();
    };

    EXPECT_FALSE(Transmit_ReceiveParameterRange(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1, last,
                                                ControlMode));

    // With no block left to read, the abort is seen only if the retry itself reports it. The read
    // must then fail rather than pass for complete.
    EXPECT_TRUE(TransferCancel);
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(prompt.Records.isEmpty()) << qPrintable(prompt.Texts().join(" | "));
    // The refused block once, then its first register on its own; the rest was not asked.
    const std::vector<SimRequest> requests = requestsOfConnection(0);
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2], (SimRequest{3, refused->Register, refused->Count}));
    EXPECT_EQ(requests.back(), (SimRequest{3, refused->Register, 1}));
}

TEST_F(RangeTransfer, AbortStopsAWriteBetweenBlocks)
{
    startSim();
    goOnline();
    showProgressWindow();
    // Stop after the first block of the last range (the whole set).
    int bars = 0;
    QObject::connect(status.get(), &TStatusWin::barChanged, [&](int step) {
        // Ranges of a single setting are passed over by the maximum, so the abort falls after the
        // first block of the whole set, and that block has to be the last write in the log.
        if (step > 0 && status->Maximum() > 1 && ++bars == 1)
            status->AbortClick();
    });
    const std::vector<Currency> working = column(ControlMode);

    EXPECT_FALSE(Transmit_TransmitAllParameters(ParameterList, ControlMode, tkAllParameters));

    EXPECT_TRUE(TransferCancel);
    EXPECT_TRUE(TransferDone);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(column(ControlMode), working);
    const auto items = Transmit_SelectSendItems(ParameterList, Transmit_AllGroups(), Transmit_AllSubGroups(), 1,
                                                ParameterCount, ControlMode, false, false, false);
    const TTransferBlock first = Transmit_PlanBlocks(ParameterList, items).front();
    const auto writes = readsOf(requestsOfConnection(0), 16);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), (SimRequest{16, first.Register, first.Count}));
}

// ---- Received values and the progress window ----------------------------------------------

class ReceivedValues : public RangeTransfer
{
protected:
    // Picks a parameter by its properties, so the tests do not depend on fixed item numbers. Only
    // items that apply in the control mode are offered. Items count from 1, so 0 means none found
    // and callers check for it.
    int findItem(const std::function<bool(const PRM_REC &)> &match)
    {
        for (int n = 1; n <= ParameterCount; ++n)
            if (Prm_IsApplicable(ParameterList, n, ControlMode, 0) && match(*ParameterList[static_cast<std::size_t>(n)]))
                return n;
        return 0;
    }
};

TEST_F(ReceivedValues, ChecksOfReceivedWords)
{
    // A divisor of CURRENCY_ONE makes the register word equal to the value, without decimals. The
    // maximum below 1000 and the minimum of at least 0 ensure that the maximum and the word after
    // it fit into 16 bits.
    const int number = findItem([](const PRM_REC &r) {
        return Prm_IsEditBoxKind(r.EDIT_TYPE) && !VarDrive_KindHasDisabledValue(r.EDIT_TYPE)
            && r.Range_Step.Divisor == CURRENCY_ONE && !r.Range_Step.Ranges.empty()
            && r.Range_Step.Ranges[0].Maximum < 1000 * CURRENCY_ONE && r.Range_Step.Ranges[0].Minimum >= 0;
    });
    const int list = findItem([](const PRM_REC &r) { return r.EDIT_TYPE == 1 && r.ValueSTR.TOTAL >= 2; });
    ASSERT_GT(number, 0);
    ASSERT_GT(list, 0);
    PRM_REC &listRec = *ParameterList[list];
    // Switches off the second option of the list for the working column, which gives the case of a
    // known but disabled setting.
    listRec.ValueSTR.ENABLE_A[1][ControlMode] = false;
    const auto maxWord = static_cast<std::uint16_t>(Prm_GetMaximum(ParameterList, number, ControlMode) / CURRENCY_ONE);
    std::uint16_t unknown = 0;
    // Counts up to the smallest word that no entry of the list stands for.
    while (DescRec_IndexOfValue(listRec.ValueSTR, unknown * CURRENCY_ONE) >= 0)
        ++unknown;

    struct Case
    {
        int item;
        std::uint16_t word;
        bool limits;
        QString problem;
    };
    // The range matters only with the limit check on: for a maximum of 120, the word 121 is a
    // problem then and is accepted otherwise. Disabled and unknown list settings are reported even
    // with the check off.
    const Case cases[] = {
        {number, maxWord, true, {}},
        {number, static_cast<std::uint16_t>(maxWord + 1), true, "Parameter setting out of range"},
        {number, static_cast<std::uint16_t>(maxWord + 1), false, {}},
        {list, listRec.ValueSTR.TRVALUE[0], true, {}},
        {list, listRec.ValueSTR.TRVALUE[1], false, "Parameter setting disabled"},
        {list, unknown, false, QStringLiteral("Unknown parameter setting (%1)").arg(unknown)},
    };
    for (const Case &c : cases) {
        Prg_L27 = c.limits;
        EXPECT_EQ(Transmit_StoreReceivedWord(ParameterList, c.item, ControlMode, c.word), c.problem)
            << c.item << " " << c.word;
        // The drive column takes the word in every case, also when a problem is reported: it shows
        // what the drive holds, not what the program accepts.
        EXPECT_EQ(Prm_GetColumnValue(ParameterList, c.item, COL_DRIVE, false), Currency(c.word) * CURRENCY_ONE);
    }
}

// Asks the window's deactivation question whenever a warning is shown, as a
// real message box taking the focus would.
class FocusTakingPrompt final : public TPrompt
{
public:
    // Takes the place of the fixture's prompt and remembers it. The destructor puts it back, so
    // this object has to go before the one it replaced; as a local of the test it does.
    FocusTakingPrompt() { m_previous = Prompt_Install(this); }
    ~FocusTakingPrompt() override { Prompt_Install(m_previous); }
    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        Texts << request.Text;
        if (request.Kind == TPromptKind::Warning && StatusWin)
            StatusWin->FormDeactivate();
        // A question with Yes and No is answered with Yes. If the abort question did come up, the
        // transfer would really be aborted and the test would fail.
        return request.Buttons == TPromptButtons::YesNo ? TPromptAnswer::Yes : TPromptAnswer::Ok;
    }
    QStringList Texts;

private:
    TPrompt *m_previous = nullptr;
};

TEST_F(ReceivedValues, SkippedParameterWarningDoesNotAskToAbort)
{
    // The program's range of one parameter ends below what the drive holds.
    const int n = findItem([](const PRM_REC &r) {
        // The default must lie above the minimum, because the range is cut down below to the
        // minimum alone. With a minimum of 0 and a default of 10 the range becomes 0 to 0, and the
        // 10 in the drive is out of range.
        return Prm_IsEditBoxKind(r.EDIT_TYPE) && !VarDrive_KindHasDisabledValue(r.EDIT_TYPE) && r.PRM_VISIBLE
            && !r.Range_Step.Ranges.empty() && r.Value_Index[COL_DEFAULT] > r.Range_Step.Ranges[0].Minimum;
    });
    ASSERT_GT(n, 0);
    PRM_REC &rec = *ParameterList[n];
    startSim();
    goOnline();
    showProgressWindow();
    rec.Range_Step.Ranges[0].Maximum = rec.Range_Step.Ranges[0].Minimum;
    Prg_L27 = true;
    FocusTakingPrompt focus;

    EXPECT_TRUE(Transmit_ReceiveAllParameters(ParameterList, ControlMode));

    EXPECT_TRUE(focus.Texts.contains(QStringLiteral("Parameter setting out of range for %1\rParameter skipped.").arg(rec.Title)))
        << qPrintable(focus.Texts.join(" | "));
    EXPECT_FALSE(focus.Texts.contains("Abort Data Transfer?"));
    EXPECT_FALSE(TransferCancel);
    // The skipped parameter is not marked in Refresh_Prm, yet its drive column holds the drive's
    // value all the same.
    EXPECT_FALSE(rec.Refresh_Prm);
    EXPECT_EQ(Prm_GetColumnValue(ParameterList, n, COL_DRIVE, false), rec.Value_Index[COL_DEFAULT]);
}

TEST_F(ReceivedValues, LeavingTheWindowAsksToAbort)
{
    showProgressWindow();
    GaugeTr_ShowTransferWindow();
    ASSERT_TRUE(status->isVisible());

    // No leaves the window open and the transfer running; Yes, further down, sets TransferCancel
    // and hides the window.
    prompt.Queue({TPromptAnswer::No});
    status->FormDeactivate();
    EXPECT_FALSE(TransferCancel);
    EXPECT_TRUE(status->isVisible());

    prompt.Queue({TPromptAnswer::Yes});
    status->FormDeactivate();
    EXPECT_TRUE(TransferCancel);
    EXPECT_FALSE(status->isVisible());
    EXPECT_EQ(prompt.Texts(), (QStringList{"Abort Data Transfer?", "Abort Data Transfer?"}));

    // Hidden by the program: no question.
    prompt.Clear();
    // Hiding by the program also takes the focus away, but it is no wish of the user to stop, so
    // the deactivation that follows must not ask.
    GaugeTr_ShowTransferWindow();
    GaugeTr_HideTransferWindow();
    status->FormDeactivate();
    EXPECT_TRUE(prompt.Records.isEmpty());

    // Closed by the user.
    TransferCancel = false;
    GaugeTr_ShowTransferWindow();
    // Closing the window is taken as an abort without a question: the user is told, with one beep.
    status->close();
    EXPECT_TRUE(TransferCancel);
    EXPECT_EQ(prompt.Texts(), QStringList{"Data Transfer Aborted"});
    EXPECT_EQ(prompt.Beeps, 1);
}

TEST_F(ReceivedValues, SingleParameterThatIsNotActive)
{
    const int n = findItem([](const PRM_REC &r) { return r.MONITOR_ONLY && r.PRM_VISIBLE; });
    ASSERT_GT(n, 0);
    startSim();
    goOnline();

    // While TransferDone is false the parameter counts as part of a larger transfer: an inactive
    // one is passed over and the call succeeds. Sent by itself, with TransferDone true, the same
    // parameter gives a message, a beep and a failure.
    TransferDone = false;
    EXPECT_TRUE(Transmit_TransmitSingleParameter(ParameterList, n, ControlMode));
    EXPECT_TRUE(prompt.Records.isEmpty());
    EXPECT_FALSE(ParamWriteFailed);

    TransferDone = true;
    EXPECT_FALSE(Transmit_TransmitSingleParameter(ParameterList, n, ControlMode));
    EXPECT_EQ(prompt.Texts(), QStringList{"This parameter is currently not active."});
    EXPECT_EQ(prompt.Beeps, 1);
    EXPECT_TRUE(ParamWriteFailed);
    EXPECT_TRUE(readsOf(requestsOfConnection(0), 16).empty());
}

// The drive answers the write of one parameter with an exception: the send
// fails, says which parameter and why, and is not sent a second time.
TEST_F(ReceivedValues, SingleParameterTheDriveRefuses)
{
    // Looks for a plain visible parameter that can be sent, with a maximum that differs from the
    // working value, so that setting it to the maximum below is a real change.
    const int n = findItem([](const PRM_REC &r) {
        return Prm_IsEditBoxKind(r.EDIT_TYPE) && !r.MONITOR_ONLY && r.PRM_VISIBLE && r.Visible_M1[ControlMode]
            && r.ADVANCED < 1 && !r.Range_Step.Ranges.empty() && r.Range_Step.Ranges[0].Maximum != r.Value_Index[ControlMode];
    });
    ASSERT_GT(n, 0);
    // A chain length of 1 means that the send concerns this one register, which the exact request
    // list at the end relies on.
    ASSERT_EQ(Prm_ChainLength(ParameterList, n), 1);
    const std::uint16_t reg = ParameterList[n]->PRMADDR;
    startSim({"--exception", QStringLiteral("2:%1").arg(reg)});
    goOnline();
    Prm_SetColumnValue(ParameterList, n, ControlMode, true, Prm_GetMaximum(ParameterList, n, ControlMode));

    for (const bool wholeParameter : {true, false}) { // the parameter itself, or one sent before it
        SCOPED_TRACE(wholeParameter);
        TransferDone = wholeParameter;
        ParamWriteFailed = false;
        prompt.Clear();
        EXPECT_FALSE(Transmit_TransmitSingleParameter(ParameterList, n, ControlMode));
        EXPECT_EQ(prompt.Texts(), QStringList{"The QD70 refused parameter " + ParameterList[n]->PARAMETER_ID + ' '
                                              + ParameterList[n]->Title
                                              + ".\rReason: Illegal data address.\rThe value was not written to the QD70."});
        EXPECT_TRUE(!prompt.Records.isEmpty() && prompt.Records[0].Kind == TPromptKind::Warning);
        EXPECT_TRUE(ParamWriteFailed);
    }
    TransferDone = true;
    // Two writes in all, one for each pass of the loop. A refused register sent on its own is not
    // tried again.
    EXPECT_EQ(readsOf(requestsOfConnection(0), 16), (std::vector<SimRequest>{{16, reg, 1}, {16, reg, 1}}));
}

TEST_F(ReceivedValues, SingleParameterGoesAsOneRequest)
{
    const int n = findItem([](const PRM_REC &r) {
        return Prm_IsEditBoxKind(r.EDIT_TYPE) && !r.MONITOR_ONLY && r.PRM_VISIBLE && r.Visible_M1[ControlMode]
            && r.ADVANCED < 1 && !r.Range_Step.Ranges.empty() && r.Range_Step.Ranges[0].Maximum != r.Value_Index[ControlMode];
    });
    ASSERT_GT(n, 0);
    startSim();
    goOnline();
    Prm_SetColumnValue(ParameterList, n, ControlMode, true, Prm_GetMaximum(ParameterList, n, ControlMode));
    Prg_L2 = true;
    // With Prg_L2 on, the send asks once before it writes, and the queued Yes lets it go on.
    prompt.Queue({TPromptAnswer::Yes});

    EXPECT_TRUE(Transmit_TransmitSingleParameter(ParameterList, n, ControlMode));

    EXPECT_EQ(prompt.Texts(), QStringList{"Change QD70 parameter value?"});
    // The value is read back over a second connection, so it is the drive's own word that is
    // compared; the program's requests stay at index 0.
    LibmodbusClient client(sim->port());
    EXPECT_EQ(client.read(ParameterList[n]->PRMADDR), Prm_GetRegisterValue(ParameterList, n, ControlMode));
    EXPECT_EQ(readsOf(requestsOfConnection(0), 16),
              (std::vector<SimRequest>{{16, ParameterList[n]->PRMADDR, 1}}));
}

} // namespace

// The drive simulator as libmodbus (an independent Modbus master) sees it.
#include "support/drivesim_launcher.h"

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

using qd70test::DriveSimulator;
using Medium = DriveSimulator::Medium;

namespace {

// A libmodbus master connected to a running simulator.
class Master
{
public:
    // Opens the connection at once but does not throw on failure: the result is kept in m_ok,
    // which connected() hands to the test.
    explicit Master(DriveSimulator &sim, Medium medium)
    {
        switch (medium) {
        case Medium::Tcp:
            m_ctx = modbus_new_tcp("127.0.0.1", sim.port());
            m_ok = m_ctx && modbus_connect(m_ctx) == 0;
            break;
        case Medium::RtuSerial:
            m_ctx = modbus_new_rtu(sim.serialDevice().toLocal8Bit().constData(), 9600, 'N', 8, 1);
            m_ok = m_ctx && modbus_connect(m_ctx) == 0;
            break;
        case Medium::RtuOverTcp: {
            // libmodbus has no RTU-over-TCP master, but its RTU framing reads and writes the
            // context's descriptor, which may as well be a connected socket.
            m_ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
            // modbus_connect is not called here, so /dev/null is never opened; the context gets
            // the socket only after that has connected to the simulator.
            m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(sim.port());
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            m_ok = ::connect(m_socket, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                && modbus_set_socket(m_ctx, m_socket) == 0;
            break;
        }
        }
        m_rtuOverTcp = medium == Medium::RtuOverTcp;
        if (m_ctx)
            modbus_set_response_timeout(m_ctx, 1, 0);
        // Address 1 is what a test talks to until it picks another; an RTU context has to have one
        // before its first request.
        address(1);
    }
    ~Master()
    {
        // modbus_close on an RTU context would treat its descriptor as a serial line and restore
        // terminal settings on it, so the socket is closed directly. The context itself is freed
        // in either case.
        if (m_rtuOverTcp)
            ::close(m_socket);
        else if (m_ctx)
            modbus_close(m_ctx);
        if (m_ctx)
            modbus_free(m_ctx);
    }
    bool connected() const { return m_ok; }
    void address(int slave) { modbus_set_slave(m_ctx, slave); }
    void timeoutMs(int ms)
    {
        // libmodbus takes seconds and microseconds apart, with the latter below one million: 200
        // ms becomes 0 s and 200000 us, 1000 ms becomes 1 s and 0.
        modbus_set_response_timeout(m_ctx, static_cast<uint32_t>(ms / 1000),
                                    static_cast<uint32_t>(ms % 1000) * 1000);
    }

    // Reads registers; on failure returns an empty vector and leaves errno in error().
    std::vector<uint16_t> read(int first, int count)
    {
        std::vector<uint16_t> words(static_cast<std::size_t>(count));
        // A refusal or time-out comes back as -1, and errno is saved at once because later calls
        // may change it.
        if (modbus_read_registers(m_ctx, first, count, words.data()) != count) {
            m_errno = errno;
            return {};
        }
        m_errno = 0;
        return words;
    }
    // 0xDEAD stands for a failed read, so a test can expect it where a register must be missing; a
    // register really holding that word would look the same.
    uint16_t readOne(int reg)
    {
        const auto words = read(reg, 1);
        return words.empty() ? 0xDEAD : words[0];
    }
    bool write(int reg, uint16_t value)
    {
        // Sends function 6 for a single register, whereas writeMany sends function 16; both paths
        // of the simulator get used.
        const bool ok = modbus_write_register(m_ctx, reg, value) == 1;
        m_errno = ok ? 0 : errno;
        return ok;
    }
    bool writeMany(int first, const std::vector<uint16_t> &words)
    {
        const int n = static_cast<int>(words.size());
        const bool ok = modbus_write_registers(m_ctx, first, n, words.data()) == n;
        m_errno = ok ? 0 : errno;
        return ok;
    }
    int error() const { return m_errno; }
    modbus_t *context() { return m_ctx; }

private:
    modbus_t *m_ctx = nullptr;
    int m_socket = -1;
    bool m_ok = false;
    bool m_rtuOverTcp = false;
    int m_errno = 0;
};

// Also names the instances of the parameterised tests in GoogleTest, so the text has to be plain
// letters and digits.
const char *mediumName(Medium m)
{
    return m == Medium::Tcp ? "Tcp" : m == Medium::RtuOverTcp ? "RtuOverTcp" : "RtuSerial";
}

// Polls a register until it holds the expected value (the simulator moves in real time).
bool waitFor(Master &master, int reg, uint16_t expected)
{
    // Gives up after ten seconds. A failed read yields 0xDEAD and is simply tried again, and the
    // value has to match exactly, so wait only for one that the drive comes to rest on.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (master.readOne(reg) == expected)
            return true;
        QThread::msleep(20);
    }
    return false;
}

class DriveSimMedia : public ::testing::TestWithParam<Medium>
{
};

TEST_P(DriveSimMedia, AnswersModelVersionAndDefaults)
{
    struct Case
    {
        QStringList args;
        uint16_t model, version, ratedCurrent;
        bool pumpGroup; // group 14 exists from version 1.10 on
    };
    const Case cases[] = {
        {{}, 1102, 1190, 10, true},
        {{"--model", "205", "--version", "1020"}, 205, 1020, 135, false},
        {{"--model", "415", "--version", "0"}, 415, 0, 186, false},
        {{"--model", "401", "--version", "1300"}, 401, 1300, 17, false},
    };
    for (const auto &c : cases) {
        DriveSimulator sim(GetParam(), c.args);
        ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
        Master master(sim, GetParam());
        ASSERT_TRUE(master.connected());
        EXPECT_EQ(master.read(0x0D00, 2), (std::vector<uint16_t>{c.model, c.version}));
        EXPECT_EQ(master.readOne(0x000C), 6000) << "00-12 upper frequency limit 60.00 Hz";
        // Kept in steps of 0.1 A, so 135 is 13.5 A.
        EXPECT_EQ(master.readOne(0x0201), c.ratedCurrent) << "02-01 motor rated current";
        EXPECT_EQ(master.readOne(0x0D08), 0) << "reset parameter";
        EXPECT_EQ(master.read(0x0000, 13).size(), 13u) << "a block as the range transfer reads it";
        // Where the group is missing, the read is refused and readOne answers 0xDEAD.
        EXPECT_EQ(master.readOne(0x0E02), c.pumpGroup ? 400 : 0xDEAD) << "14-02 " << c.version;
    }
}

TEST_P(DriveSimMedia, ServesAMasterThatComesBack)
{
    DriveSimulator sim(GetParam());
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    for (int i = 0; i < 2; ++i) {
        // Destroyed at the end of each pass, which closes its connection; the second pass has to
        // be accepted by the same running simulator.
        Master master(sim, GetParam());
        ASSERT_TRUE(master.connected());
        EXPECT_EQ(master.readOne(0x0D00), 1102) << "connection " << i;
    }
}

TEST_P(DriveSimMedia, MultiDropAnswersOnlyServedAddresses)
{
    // Addresses 1 and 3 serve the default model; the extra drive is given as
    // address:model:version, as the reads from address 7 confirm.
    DriveSimulator sim(GetParam(), {"--address", "1,3", "--drive", "7:205:1020"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, GetParam());
    for (int address : {1, 3}) {
        master.address(address);
        EXPECT_EQ(master.readOne(0x0D00), 1102) << "address " << address;
    }
    master.address(7);
    EXPECT_EQ(master.read(0x0D00, 2), (std::vector<uint16_t>{205, 1020}));
    master.address(2);
    // Silence is the expected result, so the wait is cut to 200 ms and raised again for the
    // address that answers.
    master.timeoutMs(200);
    EXPECT_TRUE(master.read(0x0D00, 1).empty());
    EXPECT_EQ(master.error(), ETIMEDOUT);
    master.timeoutMs(1000);
    master.address(3); // the bus is still in step after the silence
    EXPECT_EQ(master.readOne(0x0D01), 1190);
}

INSTANTIATE_TEST_SUITE_P(Media, DriveSimMedia,
                         ::testing::Values(Medium::Tcp, Medium::RtuOverTcp, Medium::RtuSerial),
                         [](const auto &info) { return mediumName(info.param); });

TEST(DriveSim, RunReverseAndResetActOnTheStatus)
{
    DriveSimulator sim(Medium::Tcp, {"--trip", "2"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    ASSERT_TRUE(master.writeMany(0x000E, {1, 1})) << "acceleration and deceleration 0.1 s";

    // In the status word bit 0 is running, bit 1 reverse, bit 2 ready and bit 3 fault, so 0x0005
    // and 0x0007 below are the forward and the reverse run of a ready drive.
    EXPECT_EQ(master.read(0x2520, 2), (std::vector<uint16_t>{0x0008, 2})) << "tripped, fault 2";
    ASSERT_TRUE(master.write(0x2501, 0x0001));
    EXPECT_EQ(master.readOne(0x2524), 0) << "a tripped drive does not run";
    // Each write replaces the whole command word, so the run bit from before is gone and the drive
    // ends up ready but not running.
    ASSERT_TRUE(master.write(0x2501, 0x0008));
    EXPECT_EQ(master.read(0x2520, 2), (std::vector<uint16_t>{0x0004, 0})) << "reset: ready";
    EXPECT_EQ(master.readOne(0x2501), 0) << "the reset bit clears itself";

    // The command word and the frequency reference lie side by side; 3000 is 30.00 Hz.
    ASSERT_TRUE(master.writeMany(0x2501, {0x0001, 3000}));
    ASSERT_TRUE(waitFor(master, 0x2524, 3000)) << "output frequency ramps to the reference";
    // Starts at 0x2523, so the indexes are reference, output frequency, voltage, DC bus and
    // current. The voltage of 1100 is in 0.1 V: 220.0 * 30 / 60 = 110.0.
    auto block5 = master.read(0x2523, 5);
    ASSERT_EQ(block5.size(), 5u);
    EXPECT_EQ(block5[0], 3000) << "frequency reference";
    EXPECT_EQ(block5[2], 1100) << "V/f: 220.0 V x 30 Hz / 60 Hz";
    EXPECT_GT(block5[3], 250) << "DC bus near 311 V";
    EXPECT_GT(block5[4], 0) << "current flows";
    EXPECT_EQ(master.readOne(0x2520) & 0x000F, 0x0005) << "running, forward, ready";

    ASSERT_TRUE(master.write(0x2501, 0x0003));
    ASSERT_TRUE(waitFor(master, 0x2520, 0x0007)) << "running in reverse";
    ASSERT_TRUE(master.write(0x2501, 0x0000));
    ASSERT_TRUE(waitFor(master, 0x2524, 0));
    // Read from 0x2524 this time, which shifts the indexes by one: voltage is 1 and current 3.
    const auto stopped = master.read(0x2524, 4);
    ASSERT_EQ(stopped.size(), 4u);
    EXPECT_EQ(stopped[1], 0) << "no output voltage";
    EXPECT_EQ(stopped[3], 0) << "no output current";
    EXPECT_EQ(master.readOne(0x2520) & 0x0001, 0) << "stopped";
}

TEST(DriveSim, WritesAreCheckedAndResetParameterRestoresDefaults)
{
    DriveSimulator sim(Medium::Tcp);
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    ASSERT_TRUE(master.writeMany(0x000C, {5000, 100}));
    EXPECT_EQ(master.read(0x000C, 2), (std::vector<uint16_t>{5000, 100}));

    struct Refused
    {
        int reg;
        uint16_t value;
        int error;
    };
    const Refused refused[] = {
        {0x000C, 60000, EMBXILVAL}, // above 599.00 Hz
        {0x0D00, 205, EMBXILADD},   // model code is read-only
        {0x0D08, 7, EMBXILVAL},     // not a reset code
        {0x0003 + 0x7000, 1, EMBXILADD},
    };
    // EMBXILVAL is the answer to a known register with a value it does not take, EMBXILADD to a
    // register that is read-only or does not exist, like 0x7003.
    for (const auto &r : refused) {
        EXPECT_FALSE(master.write(r.reg, r.value)) << r.reg;
        EXPECT_EQ(master.error(), r.error) << r.reg;
    }
    // One missing register refuses the whole block 0x0206 to 0x0208, rather than giving a
    // shortened answer.
    EXPECT_TRUE(master.read(0x0206, 3).empty()) << "a block over a missing register (02-07)";
    EXPECT_EQ(master.error(), EMBXILADD);

    // Writing 1160 brings back 6000 and 0 in place of the 5000 and 100 written above, and the
    // register itself reads 0 afterwards.
    ASSERT_TRUE(master.write(0x0D08, 1160));
    EXPECT_EQ(master.read(0x000C, 2), (std::vector<uint16_t>{6000, 0}));
    EXPECT_EQ(master.readOne(0x0D08), 0);
}

TEST(DriveSim, ProjectFileSetsModelVersionAndValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.QD70Proj");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[FILE INFO]\r\n\r\nFILE TYPE  : KOVA QD70 FILE 1.9.0.2\r\n\r\n[DRIVE TYPE]\r\n\r\n"
               "QD70-616\r\n\r\n[FLASH NO.]\r\n\r\n1040\r\n\r\n[PARAMETERS QD70]\r\n\r\n"
               "00-12=55.50;              Hz     Upper Frequency Limit\r\n"
               "01-00=2;                         V/F Patterns                   - x\r\n");
    // Closed before the simulator starts, since QFile may still buffer text that the simulator
    // would then not find.
    file.close();
    DriveSimulator sim(Medium::Tcp, {"--project", path});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    // The drive type QD70-616 turns into model code 205 and the flash number into the version;
    // 55.50 Hz becomes 5550 in steps of 0.01 Hz.
    EXPECT_EQ(master.read(0x0D00, 2), (std::vector<uint16_t>{205, 1040}));
    EXPECT_EQ(master.readOne(0x000C), 5550);
    EXPECT_EQ(master.readOne(0x0100), 2);
}

// The pump pressures (14-09 to 14-39) follow the pump unit selection (14-20):
// the drive's own values are percentages, as its selection is; a project's
// values are taken in the scale of the project's selection, whichever line
// comes first.
TEST(DriveSim, PumpPressuresFollowThePumpUnitSelection)
{
    DriveSimulator sim(Medium::Tcp);
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    {
        Master master(sim, Medium::Tcp);
        // The low byte is the parameter number in hexadecimal: 0x0E14 is 14-20, 0x0E0C is 14-12
        // and 0x0E26 is 14-38.
        EXPECT_EQ(master.readOne(0x0E14), 1) << "percentage";
        EXPECT_EQ(master.readOne(0x0E09), 5);
        EXPECT_EQ(master.readOne(0x0E0C), 50) << "within the percent range 0..100";
        EXPECT_EQ(master.readOne(0x0E26), 1);
    }

    QTemporaryDir dir;
    const struct
    {
        const char *Selection;
        const char *Pressures;
        uint16_t Words[2];
    } cases[] = {
        {"14-20=1;", "14-09=8;\r\n14-12=30;", {8, 30}},
        {"14-20=0;", "14-09=0.20;\r\n14-12=3.00;", {20, 300}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Selection);
        const QString path = dir.filePath("pump.QD70Proj");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The pressures stand before the selection that gives their scale. With 14-20=0 they carry
        // two decimals, so 0.20 becomes 20 and 3.00 becomes 300; with 14-20=1 they are whole
        // percentages.
        file.write(QByteArray("[PARAMETERS QD70]\r\n\r\n") + c.Pressures + "\r\n" + c.Selection + "\r\n");
        file.close();
        DriveSimulator project(Medium::Tcp, {"--project", path, "--model", "1102", "--version", "1190"});
        ASSERT_TRUE(project.isReady()) << project.errorString().toStdString();
        Master master(project, Medium::Tcp);
        EXPECT_EQ(master.readOne(0x0E09), c.Words[0]);
        EXPECT_EQ(master.readOne(0x0E0C), c.Words[1]);
        EXPECT_FALSE(project.log().contains("skipped")) << project.log().toStdString();
    }
}

// Each fault switch, as the master sees it.
TEST(DriveSimFaults, ExceptionForRegisterRange)
{
    // The option is an exception code and a register range; code 4 reaches libmodbus as EMBXSFAIL.
    DriveSimulator sim(Medium::Tcp, {"--exception", "4:0x0100-0x0105"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    // Only the second register, 0x0100, lies in the range, which is enough to refuse the request.
    EXPECT_TRUE(master.read(0x00FF, 2).empty());
    EXPECT_EQ(master.error(), EMBXSFAIL);
    EXPECT_FALSE(master.write(0x0102, 6000));
    EXPECT_EQ(master.error(), EMBXSFAIL);
    EXPECT_EQ(master.readOne(0x000C), 6000);
}

TEST(DriveSimFaults, WriteExceptionRefusesWritesAndAnswersReads)
{
    // A drive that refuses a command word write but lets it be read.
    DriveSimulator sim(Medium::Tcp, {"--write-exception", "4:0x2501", "--exception", "2:0x0105"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    EXPECT_EQ(master.read(0x2501, 2).size(), 2u) << "the command word is read";
    EXPECT_FALSE(master.write(0x2501, 0x0001));
    EXPECT_EQ(master.error(), EMBXSFAIL);
    // The block would also cover 0x2502, which takes writes on its own; touching 0x2501 refuses
    // all of it.
    EXPECT_FALSE(master.writeMany(0x2501, {0x0001, 100}));
    EXPECT_EQ(master.error(), EMBXSFAIL);
    EXPECT_EQ(master.readOne(0x2501), 0) << "nothing of the refused writes was stored";
    ASSERT_TRUE(master.write(0x2502, 1000)) << "the next register takes writes";
    EXPECT_EQ(master.readOne(0x2502), 1000);
    // The two forms side by side: --exception still refuses reads too.
    EXPECT_TRUE(master.read(0x0105, 1).empty());
    EXPECT_EQ(master.error(), EMBXILADD);
}

TEST(DriveSimFaults, SilentAddress)
{
    // Address 2 is served but kept silent, so the time-out comes from the fault switch and not
    // from an unknown address.
    DriveSimulator sim(Medium::RtuOverTcp, {"--address", "1-2", "--silent", "2"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::RtuOverTcp);
    master.timeoutMs(200);
    master.address(2);
    EXPECT_TRUE(master.read(0x0D00, 1).empty());
    EXPECT_EQ(master.error(), ETIMEDOUT);
    master.timeoutMs(1000);
    master.address(1);
    EXPECT_EQ(master.readOne(0x0D00), 1102);
}

TEST(DriveSimFaults, DelayedReply)
{
    DriveSimulator sim(Medium::Tcp, {"--delay", "400"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    master.timeoutMs(100);
    EXPECT_TRUE(master.read(0x0D00, 1).empty());
    EXPECT_EQ(master.error(), ETIMEDOUT);
    // The reply is due 400 ms after the request. The master gave up after 100 and waits 500 more,
    // so the reply has come in by then and cannot be mistaken for the next answer once flushed.
    QThread::msleep(500); // let the late reply arrive, then drop it
    modbus_flush(master.context());
    master.timeoutMs(2000);
    EXPECT_EQ(master.readOne(0x0D00), 1102);
}

TEST(DriveSimFaults, BadCrcOnEveryNthReply)
{
    // Modbus TCP frames carry no CRC, hence RTU over TCP.
    DriveSimulator sim(Medium::RtuOverTcp, {"--bad-crc", "2"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::RtuOverTcp);
    std::vector<int> errors;
    for (int i = 0; i < 4; ++i) {
        master.read(0x0D00, 1);
        errors.push_back(master.error());
    }
    EXPECT_EQ(errors, (std::vector<int>{0, EMBBADCRC, 0, EMBBADCRC}));
}

TEST(DriveSimFaults, ReplySplitIntoTwoSegments)
{
    DriveSimulator sim(Medium::Tcp, {"--split", "300"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    // libmodbus limits the gap between parts of a reply by the byte time-out: 1 s outlasts the 300
    // ms pause, the 50 ms set afterwards does not.
    modbus_set_byte_timeout(master.context(), 1, 0);
    EXPECT_EQ(master.read(0x0D00, 2), (std::vector<uint16_t>{1102, 1190})) << "joined again";
    modbus_set_byte_timeout(master.context(), 0, 50000);
    EXPECT_TRUE(master.read(0x0D00, 2).empty()) << "the second part comes too late";
    EXPECT_EQ(master.error(), ETIMEDOUT);
}

TEST(DriveSimFaults, DropConnectionAfterNRequests)
{
    DriveSimulator sim(Medium::Tcp, {"--drop-after", "2"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    EXPECT_EQ(master.readOne(0x0D00), 1102);
    EXPECT_EQ(master.readOne(0x0D00), 1102);
    // Only the failure is checked, as the errno of a dropped connection can depend on how the
    // close reaches the master.
    EXPECT_TRUE(master.read(0x0D00, 1).empty());
    Master again(sim, Medium::Tcp);
    EXPECT_EQ(again.readOne(0x0D00), 1102) << "a new connection is served again";
}

TEST(DriveSimFaults, BusyDrive)
{
    for (const char *count : {"2", "all"}) {
        DriveSimulator sim(Medium::Tcp, {"--busy", count});
        ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
        Master master(sim, Medium::Tcp);
        std::vector<int> errors;
        // Three requests against a count of 2: the first two are answered busy and the third
        // normally, while "all" keeps the drive busy throughout.
        for (int i = 0; i < 3; ++i) {
            master.read(0x0D00, 1);
            errors.push_back(master.error());
        }
        const int last = QByteArray(count) == "all" ? EMBXSBUSY : 0;
        EXPECT_EQ(errors, (std::vector<int>{EMBXSBUSY, EMBXSBUSY, last})) << count;
    }
}

// The drive carries the writes out; only their replies go astray, for the
// first N writes that touch the registers. Reads of them are answered.
TEST(DriveSimFaults, WriteRepliesLostOrGarbled)
{
    struct Case
    {
        const char *option;
        Medium medium;
        int error; // of the writes whose reply went astray; 0: any
    };
    const Case cases[] = {
        {"--lose-write-replies", Medium::RtuOverTcp, ETIMEDOUT},
        {"--garble-write-replies", Medium::RtuOverTcp, EMBBADCRC},
        {"--garble-write-replies", Medium::Tcp, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + mediumName(c.medium));
        DriveSimulator sim(c.medium, {c.option, "2:0x2502-0x2503"});
        ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
        Master master(sim, c.medium);
        master.timeoutMs(300);
        // This write does not use up the count of 2, as the replies to both writes below still go
        // astray.
        EXPECT_TRUE(master.write(0x000C, 5000)) << "another register's writes are answered";
        for (uint16_t word : {1000, 2000}) {
            EXPECT_FALSE(master.write(0x2502, word));
            if (c.error) {
                EXPECT_EQ(master.error(), c.error);
            }
            // Drops what is left of a garbled reply, so that the read below starts with an empty
            // input.
            modbus_flush(master.context());
            EXPECT_EQ(master.readOne(0x2502), word) << "carried out, and read back";
        }
        EXPECT_TRUE(master.write(0x2502, 3000)) << "the third write is answered";
        EXPECT_EQ(master.readOne(0x2502), 3000);
        EXPECT_EQ(master.readOne(0x000C), 5000);
    }
}

TEST(DriveSimLauncher, ReportsASimulatorThatCannotStart)
{
    DriveSimulator sim(Medium::Tcp, {"--model", "999"});
    EXPECT_FALSE(sim.isReady());
    EXPECT_TRUE(sim.errorString().contains("unknown model code 999")) << sim.errorString().toStdString();
}

TEST(DriveSimLauncher, RefusesAFaultCodeNoDriveReports)
{
    // Reserved codes of the fault table, none, and beyond the table.
    for (const QStringList &arguments : {QStringList{"--trip", "5"}, QStringList{"--trip", "37"},
                                         QStringList{"--trip-after", "100:17"}, QStringList{"--trip", "0"},
                                         QStringList{"--trip-after", "100:41"}}) {
        // For --trip-after the code is the part after the colon; 100 is the delay in ms.
        DriveSimulator sim(Medium::Tcp, arguments);
        EXPECT_FALSE(sim.isReady()) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(sim.errorString().contains("is no fault code a drive reports")) << sim.errorString().toStdString();
    }
}

// The motor current as a drive measures it: nothing at a standstill, the
// small magnetising current near 0 Hz, rising with speed and with the load
// of accelerating.
TEST(DriveSim, MotorCurrentFollowsSpeedAndLoad)
{
    DriveSimulator sim(Medium::Tcp, {"--model", "210"}); // 7.5 kW: tens of amperes
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    const auto motor = master.read(0x0200, 2); // no-load and rated current, 0.1 A
    ASSERT_EQ(motor.size(), 2u);
    // Registers count currents in 0.1 A; the checks below compare amperes as shares of the rated
    // current, so they do not hang on the model's figures.
    const double rated = motor[1] / 10.0;
    ASSERT_GT(rated, 10.0);
    EXPECT_EQ(master.readOne(0x2527), 0) << "stopped: no current";

    // A slow ramp (60 s to full speed): 1 Hz per second.
    ASSERT_TRUE(master.writeMany(0x000E, {600, 600}));
    ASSERT_TRUE(master.writeMany(0x2501, {0x0001, 6000}));
    // At 1 Hz per second, 300 ms give about 0.3 Hz or 30 in the register, well inside the limits
    // of 0 and 100 checked below.
    QThread::msleep(300);
    auto block = master.read(0x2524, 4); // frequency, voltage, DC bus, current
    ASSERT_EQ(block.size(), 4u);
    ASSERT_GT(block[0], 0);
    ASSERT_LT(block[0], 100) << "still below 1 Hz";
    const double nearZero = block[3] / 10.0;
    EXPECT_LT(nearZero, 0.1 * rated) << "near 0 Hz only a little magnetising current";

    // Full speed at once, then at rest on it: the current of the load alone.
    ASSERT_TRUE(master.writeMany(0x000E, {1, 1}));
    ASSERT_TRUE(waitFor(master, 0x2524, 6000));
    // The ramp has just ended, and its accelerating current has to fade before the load alone is
    // measured.
    QThread::msleep(150);
    const double fullSpeed = master.readOne(0x2527) / 10.0;
    EXPECT_NEAR(fullSpeed, 0.6 * rated, 0.03 * rated) << "60 % of rated at full speed";

    // Down to 30 Hz and settled, then accelerating through 30 Hz again.
    ASSERT_TRUE(master.write(0x2502, 3000));
    ASSERT_TRUE(waitFor(master, 0x2524, 3000));
    QThread::msleep(150);
    const double halfSpeed = master.readOne(0x2527) / 10.0;
    EXPECT_LT(halfSpeed, fullSpeed) << "less at half speed";
    EXPECT_GT(halfSpeed, nearZero);
    // The slow ramp has to be set before the new reference. With the ramp of 0.1 s still in force
    // the drive would reach 60 Hz within the wait; this way it is at about 30.3 Hz, or 3030.
    ASSERT_TRUE(master.writeMany(0x000E, {600, 600}));
    ASSERT_TRUE(master.write(0x2502, 6000));
    QThread::msleep(300);
    block = master.read(0x2524, 4);
    ASSERT_EQ(block.size(), 4u);
    ASSERT_LT(block[0], 3200) << "still near 30 Hz";
    EXPECT_GT(block[3] / 10.0, halfSpeed + 0.1 * rated) << "accelerating the load takes more";

    // Stopped again: no current.
    ASSERT_TRUE(master.writeMany(0x000E, {1, 1}));
    ASSERT_TRUE(master.write(0x2501, 0x0000));
    ASSERT_TRUE(waitFor(master, 0x2524, 0));
    EXPECT_EQ(master.readOne(0x2527), 0);
}

TEST(DriveSimSwitches, TripStopsTheRunningMotorAndReportsTheFault)
{
    DriveSimulator sim(Medium::Tcp);
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    ASSERT_TRUE(master.writeMany(0x000E, {1, 1}));
    ASSERT_TRUE(master.writeMany(0x2501, {0x0001, 4000}));
    ASSERT_TRUE(waitFor(master, 0x2524, 4000));

    ASSERT_TRUE(sim.tripDrives());
    // The trip comes from outside the Modbus link, so the master polls until it shows.
    ASSERT_TRUE(waitFor(master, 0x2521, 2)) << "by default fault 2, over current at stop";
    // Mask 0x0009 keeps the running and fault bits and ignores direction and ready.
    EXPECT_EQ(master.readOne(0x2520) & 0x0009, 0x0008) << "fault bit set, not running";
    // Read without waiting: after a trip there is no ramp down.
    EXPECT_EQ(master.readOne(0x2524), 0) << "the motor coasts";
    ASSERT_TRUE(master.write(0x2501, 0x0008));
    EXPECT_EQ(master.readOne(0x2521), 0) << "a reset clears the trip";
}

TEST(DriveSimSwitches, TimedTripAndFrozenSignal)
{
    // The output frequency freezes at once; the drive trips after a while.
    DriveSimulator sim(Medium::Tcp, {"--freeze-after", "0:0x2524", "--trip-after", "1000:12"});
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    ASSERT_TRUE(master.writeMany(0x000E, {1, 1}));
    ASSERT_TRUE(master.writeMany(0x2501, {0x0001, 3000}));
    // The wait uses the voltage, 110.0 V at 30 Hz, because the frozen frequency would never
    // arrive. With a ramp of 0.1 s this is over before the trip at 1000 ms.
    ASSERT_TRUE(waitFor(master, 0x2525, 1100)) << "the voltage follows the motor";
    EXPECT_EQ(master.readOne(0x2524), 0) << "the frozen frequency stays where it was";
    ASSERT_TRUE(waitFor(master, 0x2521, 12)) << "tripped by time with its code";

    // A second freeze toggle thaws.
    ASSERT_TRUE(sim.toggleFreeze());
    // Reset and run are separate writes, since a tripped drive does not act on the run command;
    // the reference of 3000 is still in its register.
    ASSERT_TRUE(master.write(0x2501, 0x0008));
    ASSERT_TRUE(master.write(0x2501, 0x0001));
    ASSERT_TRUE(waitFor(master, 0x2524, 3000)) << "moving again";
}

TEST(DriveSimSwitches, EverySignalFreezes)
{
    DriveSimulator sim(Medium::Tcp);
    ASSERT_TRUE(sim.isReady()) << sim.errorString().toStdString();
    Master master(sim, Medium::Tcp);
    // A ramp of 2.0 s lasts well beyond the 450 ms of waiting below, so without the freeze the
    // values would differ.
    ASSERT_TRUE(master.writeMany(0x000E, {20, 20}));
    ASSERT_TRUE(master.writeMany(0x2501, {0x0001, 6000}));
    ASSERT_TRUE(sim.toggleFreeze());
    QThread::msleep(150); // the switch acts within the simulator's next poll
    // Eight registers, from the status at 0x2520 to the current at 0x2527.
    const auto before = master.read(0x2520, 8);
    QThread::msleep(300);
    EXPECT_EQ(master.read(0x2520, 8), before) << "status and monitor block hold still while the motor ramps";
}

} // namespace

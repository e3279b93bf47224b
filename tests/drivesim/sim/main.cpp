// qd70drivesim: one or several QD70 drives as Modbus slaves, for tests and benchmarks.
#include "server.h"
#include "simdrive.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace drivesim;

namespace {

// Printed to standard output with exit code 0 for --help, and appended to the error text when an
// option is unknown, lacks its value or no medium is given. The defaults quoted here are set
// elsewhere, for example 1102, 1190 and address 1 in main, so a changed default has to be changed
// in both places.
const char Usage[] = R"(Usage: qd70drivesim MEDIUM [options]
Behaves like one or several QD70 drives (Modbus slaves) for tests and trials.

Medium (one of):
  --tcp PORT               Modbus TCP on 127.0.0.1:PORT (0 = any free port)
  --rtu-tcp PORT           RTU frames over TCP on 127.0.0.1:PORT (0 = any free port)
  --rtu DEVICE             RTU on a serial device, e.g. one end of a socat pty pair
  --serial BAUD,P,D,S      serial settings for --rtu (default 9600,N,8,1)

Drives:
  --address LIST           served addresses, e.g. 1 or 1,2,5-7 (default 1);
                           other addresses stay silent
  --model CODE             drive model code (default 1102)
  --version NUMBER         software version as the drive reports it, 0 = standard
                           software (default 1190)
  --drive ADDR:CODE:NUMBER one more drive of another model and version (repeatable)
  --project FILE           model, version and parameter values of a project or backup
                           file, for the drives of --address (--model/--version win)
  --trip CODE              start the --address drives tripped with this fault code
                           (one of the drive's fault table: 1-40 but the reserved
                           5, 17, 22, 36 and 37)
  --trip-after MS[:CODE]   trip every drive MS milliseconds after the start (fault
                           CODE, default 2 "over current at stop"); SIGUSR1 trips
                           them at any time
  --freeze-after MS[:REG]  MS milliseconds after the start the measured signals
                           (or only register REG) freeze at their value while the
                           motor moves on; SIGUSR2 freezes, a second SIGUSR2 thaws

Faults:
  --exception CODE:FIRST[-LAST]  answer requests touching these registers with this
                           exception code (repeatable; registers in decimal or 0x hex)
  --write-exception CODE:FIRST[-LAST]  the same for writes only: reads of these
                           registers are answered (a drive that refuses a command)
  --silent ADDR            this address never answers (repeatable)
  --report-model CODE      the model register shows this code (one no model has, say)
  --report-version NUMBER  the version register shows this number (one no table row has, say)
  --delay MS               delay every reply
  --bad-crc N              corrupt the CRC of every Nth reply (RTU framing)
  --split MS               send every reply in two parts, MS apart
  --drop-after N           close a connection after N replies (serial: fall silent)
  --busy N|all             answer the first N requests of each drive, or all of them,
                           with exception 6 (device busy)
  --lose-write-replies N:FIRST[-LAST]  the first N writes touching these registers are
                           carried out, but their replies are lost on the way
  --garble-write-replies N:FIRST[-LAST]  the same, but their replies arrive garbled
                           (a spoiled CRC; on Modbus TCP another function code)

  --verbose                log requests on standard error (register requests with
                           "registers FIRST+COUNT"; every request with "pdu" and
                           its PDU and "frame" and the whole request as it
                           arrived, in hex)
  --exit-with-parent       end when the process that started it ends (for test launchers)
Prints "READY <medium> <where>" on standard output once it answers; SIGTERM ends it.
)";

// The one piece of state that onSignal changes. volatile std::sig_atomic_t is the type a handler
// can write while ordinary code reads it, without a torn or cached value.
volatile std::sig_atomic_t g_stop = 0;

// Installed for both SIGTERM and SIGINT. It only sets a flag, because printing, allocating or
// closing things inside a signal handler can deadlock or corrupt the state it interrupted.
void onSignal(int)
{
    g_stop = 1;
}

// Handler of SIGUSR1. The trip itself is left to code outside the handler; a second signal before
// the flag is taken back changes nothing, as the flag is set and not counted.
void onTripSignal(int)
{
    g_tripRequested = 1;
}

// Handler of SIGUSR2. It writes 1 rather than adding 1, so two signals arriving before the flag is
// cleared count as a single request.
void onFreezeSignal(int)
{
    g_freezeToggles = 1;
}

// Ends the process with exit code 2 and never returns, so callers use what they have just checked
// without an else branch. std::exit does not unwind the stack: destructors of the callers' local
// objects do not run.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "qd70drivesim: %s\n", message.c_str());
    std::exit(2);
}

// Converts the whole text or ends the program; what names the option or field in the message. Base
// 0 lets the prefix choose the base: "16" and "0x10" both give 16, but a leading zero means octal,
// so "010" gives 8.
long number(const std::string &text, const char *what)
{
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise make a good number look bad.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    // The empty test is needed because strtol leaves end at the terminating zero for "", which
    // would pass as a 0. The *end test refuses trailing text such as "12x", and errno catches
    // values too large for a long.
    if (text.empty() || *end != '\0' || errno != 0)
        fail(std::string("not a number for ") + what + ": " + text);
    return v;
}

// "MS" or "MS:VALUE" of the runtime switches.
void timedSwitch(const std::string &text, const char *what, int &ms, int &value)
{
    // Without a colon, find returns npos and substr(0, npos) is the whole text, so "500" is just a
    // time. value is then left as it was, which is how the caller's default survives; "500:7" sets
    // both.
    const auto colon = text.find(':');
    ms = static_cast<int>(number(text.substr(0, colon), what));
    if (colon != std::string::npos)
        value = static_cast<int>(number(text.substr(colon + 1), what));
    if (ms < 0)
        fail(std::string(what) + " wants a time of 0 or more");
}

// A drive trips only with a fault of its table: a reserved code would show
// as "Reserved" where a real drive never shows it.
void checkFaultCode(int code, const char *what)
{
    // Also run on a code the user did not type: --trip-after without a code passes the default
    // through here.
    if (!isDriveFaultCode(code))
        fail(std::string(what) + ": " + std::to_string(code)
             + " is no fault code a drive reports (1-40 but the reserved 5, 17, 22, 36 and 37)");
}

// "NUMBER:FIRST[-LAST]" of the faults on a range of registers.
struct RangeArgument
{
    // The part before the colon: an exception code or a count of writes, depending on the option.
    // Its limits differ, so the caller checks them after rangeArgument returns.
    long number;
    std::uint16_t first;
    // Inclusive, and equal to first when a single register was given.
    std::uint16_t last;
};

// Splits at the first colon, then at the first dash after it. "2:0x10-0x1F" gives number 2 and
// registers 16 to 31; "2:100" gives registers 100 to 100. Text that does not fit ends the program.
RangeArgument rangeArgument(const std::string &arg, const std::string &value, const char *numberName)
{
    const auto colon = value.find(':');
    if (colon == std::string::npos)
        fail(arg + " wants " + numberName + ":FIRST[-LAST]");
    const std::string range = value.substr(colon + 1);
    const auto dash = range.find('-');
    const long n = number(value.substr(0, colon), arg.c_str());
    const long first = number(range.substr(0, dash), arg.c_str());
    const long last = dash == std::string::npos ? first : number(range.substr(dash + 1), arg.c_str());
    // Checked on the long values, before the casts to 16 bits: 65536 would otherwise wrap to
    // register 0. first <= last together with last <= 0xFFFF bounds first as well.
    if (first < 0 || last > 0xFFFF || first > last)
        fail("bad " + arg + " " + value);
    return {n, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last)};
}

// Empty parts in the middle are kept, so "1,,2" gives three parts and number() then refuses the
// empty one. A trailing separator adds no part, and an empty text gives an empty list.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream ss(text);
    for (std::string part; std::getline(ss, part, separator);)
        parts.push_back(part);
    return parts;
}

// Expands ranges in the order written: "1,2,5-7" becomes 1, 2, 5, 6, 7. Duplicates are not removed
// here; main keeps one drive per address anyway.
std::vector<int> addressList(const std::string &text)
{
    std::vector<int> addresses;
    for (const auto &part : split(text, ',')) {
        const auto dash = part.find('-');
        const long first = number(part.substr(0, dash), "--address");
        const long last = dash == std::string::npos ? first : number(part.substr(dash + 1), "--address");
        if (first < 1 || last > 254 || first > last)
            fail("addresses are 1 to 254: " + part);
        for (long a = first; a <= last; ++a)
            addresses.push_back(static_cast<int>(a));
    }
    return addresses;
}

// Removes blanks, tabs and line ends on both sides. The \r matters because readProject opens files
// in binary mode, where lines ending in \r\n keep their \r after getline.
std::string trim(const std::string &s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    // A text of nothing but white space has no first character to start from, and substr would
    // throw on npos.
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

struct ProjectFile
{
    // 0 means that the file named no drive type.
    int modelCode = 0;
    // -1 means that the file named no version; 0 cannot serve for that, since it is the number of
    // the standard software.
    int versionNumber = -1;
    // Parameter id and value in file order. A repeated id stays in the list twice, and both
    // entries are applied to the drive in turn.
    std::vector<std::pair<std::string, double>> values;
};

// Reads the parts of a project or backup file a drive needs: model, version, values.
ProjectFile readProject(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    ProjectFile project;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        line = trim(line);
        if (line.empty())
            continue;
        // A section lasts until the next line that starts with a bracket. The name is compared
        // whole, brackets included, and lines in sections not handled below are passed over.
        if (line.front() == '[') {
            section = line;
            continue;
        }
        // Only the first line of the section counts: once a model is found, this test fails and
        // later lines are ignored. The version below works the same way with its -1.
        if (section == "[DRIVE TYPE]" && project.modelCode == 0) {
            project.modelCode = modelCodeOfShortName(line);
            if (project.modelCode == 0)
                fail("unknown drive type in " + path + ": " + line);
        } else if (section == "[FLASH NO.]" && project.versionNumber < 0) {
            project.versionNumber = static_cast<int>(number(line, "[FLASH NO.]"));
        } else if (section == "[PARAMETERS QD70]") {
            // A parameter line is an id, one of the separators = : or , then the value up to a
            // semicolon; what follows the semicolon is ignored. "12 = 3.5 ; text" yields id "12"
            // and value 3.5.
            const auto keyEnd = line.find_first_of("=:,");
            const auto valueEnd = line.find(';');
            // A semicolon in front of the separator would make the length in the substr below
            // negative, so it counts as malformed too.
            if (keyEnd == std::string::npos || valueEnd == std::string::npos || valueEnd < keyEnd)
                fail("malformed parameter line in " + path + ": " + line);
            const std::string value = trim(line.substr(keyEnd + 1, valueEnd - keyEnd - 1));
            char *end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            // As in number(), an empty value has to be refused separately, because strtod would
            // return 0 for it without complaint.
            if (value.empty() || *end != '\0')
                fail("malformed value in " + path + ": " + line);
            project.values.emplace_back(trim(line.substr(0, keyEnd)), v);
        }
    }
    return project;
}

// Builds the parameters for this model and version first and ends the program if that fails, so a
// Drive is made only from a complete set. The set is moved in, which leaves the local one
// unusable.
Drive makeDrive(int modelCode, int versionNumber, const DriveFaults &faults)
{
    ParameterSet parameters;
    std::string error;
    if (!buildParameters(modelCode, versionNumber, parameters, error))
        fail(error);
    return Drive(modelCode, versionNumber, std::move(parameters), faults);
}

} // namespace

int main(int argc, char **argv)
{
    ServerOptions server;
    bool haveMedium = false;
    std::vector<int> addresses{1};
    int modelCode = 1102;
    int versionNumber = 1190;
    bool modelGiven = false;
    bool versionGiven = false;
    std::vector<std::string> extraDrives;
    std::string projectPath;
    int tripCode = 0;
    // Collected once and given to every drive, those of --drive included.
    DriveFaults driveFaults;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--verbose") {
            server.verbose = true;
            continue;
        }
        // Options without a value have to be handled above the argv[++i] below, or they would
        // swallow the next argument.
        if (arg == "--exit-with-parent") {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Asked after prctl, not before: a parent that died before the request sends no
            // signal, but its orphan already shows process 1 as its parent. The other order would
            // leave a gap between the two calls.
            if (::getppid() == 1)
                return 0; // the parent is already gone
            continue;
        }
        if (i + 1 >= argc)
            fail("missing value for " + arg + "\n" + Usage);
        const std::string value = argv[++i];
        if (arg == "--tcp" || arg == "--rtu-tcp") {
            // If several media are given, the last one on the command line is used.
            server.medium = arg == "--tcp" ? Medium::Tcp : Medium::RtuOverTcp;
            server.port = static_cast<int>(number(value, arg.c_str()));
            haveMedium = true;
        } else if (arg == "--rtu") {
            server.medium = Medium::RtuSerial;
            server.device = value;
            haveMedium = true;
        } else if (arg == "--serial") {
            const auto parts = split(value, ',');
            // The order of the tests matters: parts[1][0] is read only once there are four parts
            // and the second is exactly one character long.
            if (parts.size() != 4 || parts[1].size() != 1 || std::string("NEO").find(parts[1][0]) == std::string::npos)
                fail("--serial wants BAUD,N|E|O,DATABITS,STOPBITS");
            server.baud = static_cast<int>(number(parts[0], "baud"));
            server.parity = parts[1][0];
            server.dataBits = static_cast<int>(number(parts[2], "data bits"));
            server.stopBits = static_cast<int>(number(parts[3], "stop bits"));
        } else if (arg == "--address") {
            addresses = addressList(value);
        } else if (arg == "--model") {
            modelCode = static_cast<int>(number(value, "--model"));
            modelGiven = true;
        } else if (arg == "--version") {
            versionNumber = static_cast<int>(number(value, "--version"));
            versionGiven = true;
        } else if (arg == "--drive") {
            extraDrives.push_back(value);
        } else if (arg == "--project") {
            projectPath = value;
        } else if (arg == "--trip") {
            // tripCode 0 means no trip at the start, so the code is checked here and not where the
            // drives are built.
            tripCode = static_cast<int>(number(value, "--trip"));
            checkFaultCode(tripCode, "--trip");
        } else if (arg == "--trip-after") {
            timedSwitch(value, "--trip-after", server.switches.tripAfterMs, server.switches.tripCode);
            checkFaultCode(server.switches.tripCode, "--trip-after");
        } else if (arg == "--freeze-after") {
            // Without :REG this stays 0, so register 0 given by hand ends up the same as no
            // register at all.
            int reg = 0;
            timedSwitch(value, "--freeze-after", server.switches.freezeAfterMs, reg);
            if (reg < 0 || reg > 0xFFFF)
                fail("--freeze-after: register 0 to 0xFFFF");
            server.switches.freezeRegister = static_cast<std::uint16_t>(reg);
        } else if (arg == "--exception" || arg == "--write-exception") {
            const RangeArgument r = rangeArgument(arg, value, "CODE");
            // A Modbus exception code travels in a single byte, and 0 is not used as one.
            if (r.number < 1 || r.number > 255)
                fail("bad " + arg + " " + value);
            driveFaults.exceptionRanges.push_back({static_cast<int>(r.number), r.first, r.last,
                                                   arg == "--write-exception"});
        } else if (arg == "--lose-write-replies" || arg == "--garble-write-replies") {
            const RangeArgument r = rangeArgument(arg, value, "N");
            if (r.number < 1)
                fail("bad " + arg + " " + value);
            server.faults.writeReplyFaults.push_back({arg == "--lose-write-replies", static_cast<int>(r.number),
                                                      r.first, r.last});
        } else if (arg == "--report-model") {
            driveFaults.reportedModelCode = static_cast<int>(number(value, "--report-model"));
        } else if (arg == "--report-version") {
            driveFaults.reportedVersion = static_cast<int>(number(value, "--report-version"));
        } else if (arg == "--silent") {
            server.faults.silentAddresses.insert(static_cast<int>(number(value, "--silent")));
        } else if (arg == "--delay") {
            server.faults.delayMs = static_cast<int>(number(value, "--delay"));
        } else if (arg == "--bad-crc") {
            server.faults.badCrcEvery = static_cast<int>(number(value, "--bad-crc"));
        } else if (arg == "--split") {
            server.faults.splitGapMs = static_cast<int>(number(value, "--split"));
        } else if (arg == "--drop-after") {
            server.faults.dropAfter = static_cast<int>(number(value, "--drop-after"));
        } else if (arg == "--busy") {
            // -1 stands for every request, so "all" needs no separate flag.
            driveFaults.busyCount = value == "all" ? -1 : static_cast<int>(number(value, "--busy"));
        } else {
            fail("unknown option " + arg + "\n" + Usage);
        }
    }
    // Tested after the loop, so the medium may stand anywhere among the options.
    if (!haveMedium)
        fail(std::string("no medium given\n") + Usage);

    ProjectFile project;
    if (!projectPath.empty()) {
        project = readProject(projectPath);
        // The file is read after all options are known, so --model and --version win even when
        // they stand before --project. The two are independent: with only --model given, the
        // version still comes from the file.
        if (!modelGiven && project.modelCode != 0)
            modelCode = project.modelCode;
        if (!versionGiven && project.versionNumber >= 0)
            versionNumber = project.versionNumber;
    }

    // Keyed by address, so each address has at most one drive.
    std::map<int, Drive> drives;
    for (int address : addresses) {
        // Each address gets a drive of its own, so what happens to one leaves the parameters of
        // the others alone.
        Drive drive = makeDrive(modelCode, versionNumber, driveFaults);
        // The pump unit selection before the pump pressures, which take its scale.
        auto values = project.values;
        // Entries for which followsPumpUnit is false come first, and stable_partition keeps file
        // order within both groups: with A and C following the unit, A, B, C, D becomes B, D, A,
        // C.
        std::stable_partition(values.begin(), values.end(),
                              [&](const auto &v) { return !drive.followsPumpUnit(v.first); });
        for (const auto &[id, value] : values) {
            std::string error;
            // A value the drive refuses is reported and skipped, so a file still loads when some
            // of its parameters do not fit; an unreadable file or malformed line ends the program
            // instead.
            if (!drive.setParameterValue(id, value, error))
                std::fprintf(stderr, "qd70drivesim: %s: %s, skipped\n", projectPath.c_str(), error.c_str());
        }
        // Comes after the values are set, so the drive trips with its final parameters.
        if (tripCode)
            drive.trip(tripCode);
        // A repeated address replaces the earlier drive instead of failing.
        drives.insert_or_assign(address, std::move(drive));
    }
    // These drives get neither the project values nor the --trip code. They are added last, so
    // "--address 1-3 --drive 2:CODE:NUMBER" leaves the other model at address 2.
    for (const auto &spec : extraDrives) {
        const auto parts = split(spec, ':');
        if (parts.size() != 3)
            fail("--drive wants ADDR:MODEL:VERSION");
        const int address = static_cast<int>(number(parts[0], "--drive"));
        if (address < 1 || address > 254)
            fail("addresses are 1 to 254: " + parts[0]);
        drives.insert_or_assign(address, makeDrive(static_cast<int>(number(parts[1], "--drive")),
                                                   static_cast<int>(number(parts[2], "--drive")),
                                                   driveFaults));
    }

    // Installed before serve starts. Until then the signals keep their default action, which for
    // SIGUSR1 and SIGUSR2 is to end the process.
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // Writing to a connection the other side has closed would otherwise kill the process; with the
    // signal ignored, the write returns an error.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, onTripSignal);
    std::signal(SIGUSR2, onFreezeSignal);
    // The result of serve becomes the exit code of the process.
    return serve(server, drives, g_stop);
}

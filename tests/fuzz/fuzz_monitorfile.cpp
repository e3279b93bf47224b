// Random monitor set-up files through the set-up file reader, with the
// questions answered by the input. The reader must end on every input and
// leave the file closed; a file it takes named its drive type, software
// version and signals, every signal it found is one the drive tables know and
// every kind is a meter kind (or -1, a meter left alone); a file it refuses
// changes none of the meters' settings. Both passes read alike.
#include "filefuzz.h"
#include "fuzzrequire.h"

#include "panels/monitorfile.h"
#include "panels/monitormeters.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    return 0;
}

namespace {

bool resultsHold()
{
    if (!DriveTypeSeen || !VersionSeen || !MonitorSignalsSeen)
        return false;
    for (int n = 1; n <= MONITOR_METERS; ++n) {
        const std::int32_t signal = LoadedSignal[std::size_t(n)];
        if (signal != -1 && (signal < 1 || signal > SignalCount))
            return false;
        const Currency kind = LoadedKind[std::size_t(n)];
        if (MeterTypesSeen && (kind % CURRENCY_ONE != 0 || kind < -CURRENCY_ONE || kind > mkLinearGauge * CURRENCY_ONE))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "QDM", [](const QString &fileName, std::uint16_t) {
        const auto kinds = MeterKind;
        const std::uint8_t answers = filefuzz::Prompt().Bits;
        const bool taken = Monitor_LoadSetupFile(fileName, 0);
        bool consistent = MeterKind == kinds && (!taken || resultsHold());
        if (taken) {
            // The second pass (the panel reads a file twice) with the same answers.
            const auto signalsFound = LoadedSignal;
            const auto kindsFound = LoadedKind;
            filefuzz::Prompt().Bits = answers;
            filefuzz::Prompt().Asked = 0;
            consistent = consistent && Monitor_LoadSetupFile(fileName, 1) && LoadedSignal == signalsFound
                         && LoadedKind == kindsFound;
        }
        return consistent;
    });
}

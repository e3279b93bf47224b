// Random trend files through the trend file reader: the check, and for a file
// that passes it with rows, the load into the chart and the export ring, with
// the questions answered by the input. The reader must end on every input; a
// file that passes must have named its drive type, software version and
// signals, and a load holds at most the rows the check counted (50000 at most).
#include "filefuzz.h"

#include "model/appstate.h"
#include "panels/trendhost.h"
#include "panels/trendreader.h"
#include "panels/trendstate.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    Oscil_InitTrendState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "QDO", [](const QString &fileName, std::uint16_t) {
        int rows = 0;
        bool consistent = true;
        if (Oscil_CheckTrendFile(fileName, 0, rows)) {
            consistent = DriveTypeSeen && VersionSeen && rows >= 0 && TrendFileInfoLines.size() <= PROJECT_INFO_LINES;
            if (rows > 0) {
                TrendFileRowCount = rows;
                if (Oscil_LoadTrendFile(fileName)) {
                    const int shown = std::min(rows, TREND_FILE_ROW_LIMIT);
                    consistent = consistent && TrendChart.Count() <= shown && TrendCsvRing.Count() <= shown;
                } else {
                    consistent = consistent && TrendChart.Count() == 0;
                }
            }
        }
        Oscil_InitTrendState();
        return consistent;
    });
}

// Random project files through the project reader, in header mode and in value
// mode, with the questions answered by the input. The reader must end on every
// input and leave the file closed; a read that succeeds must have seen a drive
// type and a software version.
#include "filefuzz.h"

#include "model/appstate.h"
#include "model/projectfile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "QD70Proj", [](const QString &fileName, std::uint16_t mode) {
        const bool read = FileDrive_ReadParameterFile(fileName, ParameterList, mode);
        return (!read || (DriveTypeSeen && VersionSeen)) && FileInfoLineCount <= PROJECT_INFO_LINES;
    });
}

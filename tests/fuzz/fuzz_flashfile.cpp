// Random drive-definition files through the definition loader, checking or
// applying. The loader must end on every input and leave the file closed; a
// load that succeeds must have seen a version and a definition name. Applied
// definitions are undone before the next input.
#include "filefuzz.h"

#include "model/flashfile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "A53F", [](const QString &fileName, std::uint16_t mode) {
        const bool loaded = FileDrive_LoadFlashFile(fileName, ParameterList, mode);
        return !loaded || (VersionSeen && FlashNameSeen);
    });
}

// Random event logs loaded and saved back. The log must load or be refused on
// every input; a log it loads is written back byte for byte, and decodes to
// lines; a log it refuses writes nothing and leaves the file as it was.
#include "filefuzz.h"
#include "fuzzrequire.h"

#include "panels/eventlog.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    return 0;
}

namespace {

QByteArray contentOf(const QString &fileName)
{
    QFile file(fileName);
    fuzz::require(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "TXT", [data, size](const QString &fileName, std::uint16_t) {
        const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        const QString savedName = fileName + QStringLiteral(".saved");
        TEventLog log;
        const bool loaded = log.Load(fileName, savedName);
        bool consistent = loaded != log.LoadFailed() && contentOf(fileName) == input;
        if (loaded) {
            const QStringList lines = log.Lines();
            consistent = consistent && lines.size() <= input.count('\n') + 1 && log.Save(savedName)
                         && contentOf(savedName) == input;
        } else {
            consistent = consistent && !log.LoadError().isEmpty() && !log.Save(savedName) && !QFile::exists(savedName);
        }
        QFile::remove(savedName);
        return consistent;
    });
}

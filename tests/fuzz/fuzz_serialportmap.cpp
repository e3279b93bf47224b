// Random serial-port maps through the port table. Reading must end on every
// input without a crash and give port numbers 1 to 255 with non-empty paths
// of one line each; the table must survive its own file (saved, read back:
// the same assignments), a file the table wrote must come out the same when
// read and written again, and a line longer than any the map holds, added to
// the input, changes nothing that is read.
#include "filefuzz.h"
#include "fuzzrequire.h"

#include "platform/kelserialport.h"

using fuzz::require;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "txt", [](const QString &fileName, std::uint16_t) {
        TKelSerialPortTable read;
        read.SetOverride(77, QStringLiteral("/dev/replaced"));
        require(read.Load(fileName));
        for (auto it = read.Overrides().constBegin(); it != read.Overrides().constEnd(); ++it) {
            require(it.key() >= 1 && it.key() <= 255);
            require(!it.value().isEmpty() && it.value() == it.value().trimmed());
            require(!it.value().contains(u'\n'));
        }

        // A line beyond the bound, as a line of its own.
        const QString longer = fileName + QStringLiteral(".long");
        require(QFile::copy(fileName, longer));
        {
            QFile file(longer);
            require(file.open(QIODevice::Append));
            file.write("\n3=/" + QByteArray(8 * 1024, 'x') + "\n");
        }
        TKelSerialPortTable withLongLine;
        require(withLongLine.Load(longer));
        QFile::remove(longer);
        require(withLongLine.Overrides() == read.Overrides());

        // The table survives its own file, which survives a second rewrite.
        if (!read.Save(fileName))
            return false;
        const QByteArray first = filefuzz::Contents(fileName);
        TKelSerialPortTable again;
        require(again.Load(fileName));
        require(again.Overrides() == read.Overrides());
        if (!again.Save(fileName))
            return false;
        return filefuzz::Contents(fileName) == first;
    });
}

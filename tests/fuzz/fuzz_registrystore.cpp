// Random settings files through the settings store. Reading must end on every
// input without a crash, and what the store keeps must survive its own file:
// a store that wrote the file and a second store that read that file and
// writes it again produce the same bytes (nothing read is lost or changed by
// a rewrite), and each store reads back the value it wrote.
#include "filefuzz.h"

#include "platform/registrystore.h"

namespace {

const QString CheckKey = QStringLiteral("SOFTWARE\\KOVA\\QD70\\Fuzz");
const QString CheckName = QStringLiteral("Written");


// Reads the store as a caller would, writes the check value and returns the
// file it wrote; empty when the write failed.
QByteArray readAndRewrite(const QString &fileName, const QString &value)
{
    TRegistryStore store(fileName);
    store.KeyExists(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS"));
    for (const QString &name : store.ValueNames(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG")))
        store.ReadString(TRegistryRoot::CurrentUser, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG"), name);
    if (!store.WriteString(TRegistryRoot::CurrentUser, CheckKey, CheckName, value))
        return {};
    if (store.ReadString(TRegistryRoot::CurrentUser, CheckKey, CheckName) != value)
        __builtin_trap();
    return filefuzz::Contents(fileName);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    filefuzz::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return filefuzz::RunInput(data, size, "ini", [](const QString &fileName, std::uint16_t) {
        // A value with every character the file form escapes.
        const QString value = QStringLiteral("a=\"b\"\\\r\n\t[c];#\u00e9\u20ac ");
        const QByteArray first = readAndRewrite(fileName, value);
        const QByteArray second = readAndRewrite(fileName, value);
        QFile::remove(fileName + QStringLiteral(".bad")); // the copy of a damaged file
        return !first.isEmpty() && first == second;
    });
}

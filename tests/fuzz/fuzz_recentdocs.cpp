// Random recent-documents files through the lists of the backstage view.
// Reading must end on every input without a crash and give two lists of at
// most ten entries with no path twice (letter case aside); the lists must
// survive their own file (saved, read back: the same entries and pins), a
// file the lists wrote must come out the same when read and written again,
// and a line longer than any the file holds, added to the input, changes
// nothing that is read.
#include "filefuzz.h"
#include "fuzzrequire.h"

#include "app/recentdocs.h"

using fuzz::require;

namespace {

struct Entry
{
    QString Hint;
    bool Pinned;
    bool operator==(const Entry &) const = default;
};

QList<Entry> entries(const TRecentGroup &group)
{
    QList<Entry> list;
    for (const TRecentItem &item : group.Items)
        list.append({item.Hint, item.Pinned});
    return list;
}

void requireSound(const TRecentGroup &group)
{
    require(group.Items.size() <= TRecentDocumentsController::MaxItems);
    for (int i = 0; i < group.Items.size(); ++i)
        for (int j = i + 1; j < group.Items.size(); ++j)
            require(TRecentDocumentsController::FindItem(group, group.Items[i].Hint) == i);
}


void append(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    require(file.open(QIODevice::Append));
    require(file.write(bytes) == bytes.size());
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
        TRecentDocumentsController read;
        read.LoadFromIniFile(fileName);
        requireSound(read.RecentDocuments);
        requireSound(read.RecentPaths);

        // A line beyond the bound (after a line end, so it is a line of its own).
        const QString longer = fileName + QStringLiteral(".long");
        QFile::copy(fileName, longer);
        append(longer, "\n0=/" + QByteArray(TIniFile::LongestLine, 'x') + "\n");
        TRecentDocumentsController withLongLine;
        withLongLine.LoadFromIniFile(longer);
        QFile::remove(longer);
        require(entries(withLongLine.RecentDocuments) == entries(read.RecentDocuments));
        require(entries(withLongLine.RecentPaths) == entries(read.RecentPaths));

        // The lists survive their own file, which survives a second rewrite.
        if (!read.SaveToIniFile(fileName))
            return false;
        const QByteArray first = filefuzz::Contents(fileName);
        TRecentDocumentsController again;
        again.LoadFromIniFile(fileName);
        require(entries(again.RecentDocuments) == entries(read.RecentDocuments));
        require(entries(again.RecentPaths) == entries(read.RecentPaths));
        if (!again.SaveToIniFile(fileName))
            return false;
        return filefuzz::Contents(fileName) == first;
    });
}

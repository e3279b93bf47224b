// Random update control files through the control-file reader. Every input
// ends as an offer or as a reason; an offer has a version, and each file it
// lists has a plain name of its own (no folder part, so it is saved inside the
// update folder and nowhere else), a web address the downloader accepts, a
// SHA-256 digest of 32 bytes or none, and no negative size. The first byte of
// an input chooses the address the control file was read from.
#include "fuzzrequire.h"
#include "platform/webupdate.h"

#include <QDir>
#include <QSet>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const QUrl bases[] = {QUrl(QStringLiteral("https://updates.example.com/qd70/control.txt")),
                                 QUrl(QStringLiteral("http://127.0.0.1:8080/mirror/")),
                                 QUrl(QStringLiteral("https://example.com")),
                                 QUrl(QStringLiteral("file:///srv/updates/control.txt"))};
    const QUrl &base = bases[data[0] % 4];
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    QString error;
    const std::optional<TWebUpdateInfo> info = WebUpdate_ParseControlFile(text, base, &error);
    if (!info) {
        require(!error.isEmpty());
        return 0;
    }
    require(!info->Version.isNull());
    const QString folder = QStringLiteral("/updates/1.0");
    QSet<QString> names;
    for (const TWebUpdateFile &file : info->Files) {
        require(!file.Name.isEmpty() && file.Name != u"." && file.Name != u"..");
        require(!file.Name.contains(u'/') && !file.Name.contains(u'\\'));
        for (QChar c : file.Name)
            require(c.category() != QChar::Other_Control);
        require(QDir::cleanPath(folder + u'/' + file.Name).startsWith(folder + u'/'));
        require(!names.contains(file.Name));
        names.insert(file.Name);
        const QString scheme = file.Url.scheme().toLower();
        require(file.Url.isValid() && (scheme == u"http" || scheme == u"https"));
        require(file.Sha256.isEmpty() || file.Sha256.size() == 32);
        require(file.Size >= -1);
    }
    require(!info->WhatsNew.startsWith(u'\n') && !info->WhatsNew.endsWith(u'\n'));
    return 0;
}

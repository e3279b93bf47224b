#include "platform/ownfolder.h"

#include "platform/pathname.h"
#include "platform/systemerror.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>

bool OwnFolder_Make(const QString &path, QString *why)
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no folder name"));
    if (PathName_HoldsNul(path))
        return fail(PathName_NulRefusal());
    const QString full = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // From the root down: each missing folder is made with the owner's bits
    // alone, so it is never open to others, not even for a moment.
    qsizetype end = 0;
    while (end < full.size()) {
        end = full.indexOf(u'/', end + 1);
        if (end < 0)
            end = full.size();
        const QByteArray folder = QFile::encodeName(full.left(end));
        struct stat st{};
        if (::stat(folder.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return fail(QStringLiteral("\"%1\" is not a folder").arg(QDir::toNativeSeparators(full.left(end))));
            continue;
        }
        if (::mkdir(folder.constData(), S_IRWXU) != 0) {
            const int error = errno;
            // Made meanwhile by someone else: it is taken as it is.
            if (error == EEXIST && ::stat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                continue;
            return fail(System_ErrorText(error));
        }
        // A umask that takes the owner's own bits away is undone.
        if (::chmod(folder.constData(), S_IRWXU) != 0)
            return fail(System_ErrorText(errno));
    }
    return true;
}

/*
 * Gives the test process one temporary folder and points the XDG variables and the settings file
 * into it.
 */
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qd70test {

namespace {
QTemporaryDir *home()
{
    // Made at the first call and shared by later ones; the folder is removed when the process
    // exits normally.
    static QTemporaryDir dir(QDir::tempPath() + "/qd70test-XXXXXX");
    return &dir;
}
} // namespace

void isolateUserFolders()
{
    const QString base = home()->path();
    QDir().mkpath(base + "/config");
    QDir().mkpath(base + "/data");
    QDir().mkpath(base + "/cache");
    QDir().mkpath(base + "/runtime");
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks this.
    QFile::setPermissions(base + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", (base + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + "/data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (base + "/cache").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toLocal8Bit());
    qputenv("QD70_SETTINGS_FILE", (base + "/config/qd70-registry.ini").toLocal8Bit());
}

QString testHome()
{
    return home()->path();
}

} // namespace qd70test

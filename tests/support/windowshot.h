// A picture of a window for a person to look at: when QD70_SHOTS names a
// folder (scripts/shots runs the tests that way, under Xvfb), the window as
// drawn is saved there as QD70_SHOTS_PREFIX + name + ".png"; otherwise nothing.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace qd70test {

inline void SaveWindowShot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QD70_SHOTS");
    if (folder.isEmpty())
        return;
    window.grab().save(QDir(folder).filePath(qEnvironmentVariable("QD70_SHOTS_PREFIX") + name + QStringLiteral(".png")));
}

} // namespace qd70test

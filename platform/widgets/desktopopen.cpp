/*
 * Holds one replaceable function, shared by the whole program, that opens URLs; while it is empty,
 * opening reports false.
 */
#include "platform/widgets/desktopopen.h"

#include <QDesktopServices>

TDesktopOpener &DesktopOpener()
{
    static TDesktopOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

bool Desktop_Open(const QUrl &url)
{
    const TDesktopOpener &opener = DesktopOpener();
    return opener ? opener(url) : false;
}

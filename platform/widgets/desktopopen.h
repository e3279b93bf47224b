// Opening a file or a link with the desktop's handler. Tests replace the
// opener to see what would be opened.
#pragma once

#include <QUrl>

#include <functional>

using TDesktopOpener = std::function<bool(const QUrl &)>;

// The opener in force; the default is QDesktopServices::openUrl.
TDesktopOpener &DesktopOpener();

// Opens the URL with the opener in force.
bool Desktop_Open(const QUrl &url);

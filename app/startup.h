// The program's start, apart from the message loop: the drive model of the
// default model and software version, the splash window with the command
// line's project and the skin, and the windows, created once each in their
// order and living until the program ends. The benchmark of the start runs
// the same sequence in-process.
#pragma once

#include <QStringList>

#include <memory>

class TLoading;
class TMainForm;

// The icon theme the program falls back on for names the desktop's theme
// lacks, so that every command shows the same pictures on any desktop.
inline constexpr const char *Program_FallbackIconTheme = "Tango";
// Sets the icon themes up: the fallback theme, the system's icon folders
// (a platform without a desktop theme knows none) and, when the platform
// names no theme, the base theme every desktop has.
void Program_SetUpIconTheme();

class TProgramWindows
{
public:
    // Builds the drive model, shows the splash, creates the windows and sets
    // ApplicationReady. A fault in the built-in tables ends the program there.
    explicit TProgramWindows(const QStringList &arguments);
    // Frees the windows in the reverse order of their creation.
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows &) = delete;
    TProgramWindows &operator=(const TProgramWindows &) = delete;

    TMainForm &MainWindow() const;
    TLoading &Splash() const;
    // Shows the main window: its first showing runs the rest of the start.
    void Show();

private:
    struct Windows;
    std::unique_ptr<Windows> m;
};

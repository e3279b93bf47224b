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

// When the windows that the main window's first showing does not use are created.
enum class TRestOfWindows {
    Now,            // with the others, before the first showing
    AfterFirstShow, // by Show(): right after the main window is first drawn
};

class TProgramWindows
{
public:
    // Builds the drive model, shows the splash, creates the windows and sets
    // ApplicationReady. A fault in the built-in tables ends the program there.
    // With TRestOfWindows::AfterFirstShow, Show() creates the rest once the
    // main window is drawn, and in any case before the program serves a timer,
    // a user's input or a closing.
    explicit TProgramWindows(const QStringList &arguments, TRestOfWindows rest = TRestOfWindows::Now);
    // Frees the windows in the reverse order of their creation.
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows &) = delete;
    TProgramWindows &operator=(const TProgramWindows &) = delete;

    TMainForm &MainWindow() const;
    TLoading &Splash() const;
    // Shows the main window: its first showing runs the rest of the start.
    void Show();
    bool RestOfWindowsCreated() const;

private:
    // The windows nothing uses before the main window's first showing, in
    // their order; the exception ending of the last one stays in force.
    void CreateRestOfWindows();

    struct Windows;
    std::unique_ptr<Windows> m;
};

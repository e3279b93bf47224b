#include "app/application.h"
#include "app/loadscr.h"
#include "app/ctrlsel.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/setup.h"
#include "app/updatedialog.h"
#include "comm/gaugetr.h"
#include "comm/netwtree.h"
#include "comm/serialprobes.h"
#include "comm/serialsetup.h"
#include "comm/winview.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "platform/widgets/messageboxprompt.h"

#include <memory>

namespace {

// The services the main window and the program properties reach in the other windows.
void connectWindows(TMainForm &mainForm, TUpdateAvailableDialog &update, TPSetup &properties, TCtrlMeth &selection)
{
    TMainFormHooks &hooks = MainForm_Hooks();
    hooks.InitializeUpdate = [&update](const QString &path, const QString &name, const QString &key,
                                       const QString &file) { AutoUpdate_Initialize(update, path, name, key, file); };
    hooks.UpdateNotificationEnabled = [&update] { return update.boolAutoUpdateNotificationEnabled; };
    hooks.CheckForUpdateAuto = [&update] { return update.CheckForUpdateAuto(); };
    hooks.ShowUpdateDialog = [&update] { update.ShowUpdateDialog(QString()); };
    hooks.ShowModelSelection = [&selection] { selection.exec(); };
    hooks.ShowProperties = [&properties] { properties.exec(); };

    TPSetupMainWindowHooks &setupHooks = PSetup_MainWindowHooks();
    setupHooks.GetHelp = [&mainForm](const QString &topic) { mainForm.GetHelp(topic); };
    setupHooks.ShowModelSelection = [&selection] { selection.exec(); };
    setupHooks.UpdateNotification = [&update] { return update.boolAutoUpdateNotificationEnabled; };
    setupHooks.SetUpdateNotification = [&update](bool on) { update.SetAUU_CheckForUpdateFlag(on); };
    setupHooks.ShowProxySettings = [&update] { update.ShowProxySettingDialog(); };
}

} // namespace

int main(int argc, char **argv)
{
    TQD70Application app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9.0.2"));
    TMessageBoxPrompt messageBoxes;
    Prompt_Install(&messageBoxes);

    // The drive model of the default model and software version; a fault in the
    // built-in tables ends the program with an error box.
    VarDrive_InitFormatSettings();
    DriveSize_Initialize();

    // The splash first, with the command line's project and the skin.
    TLoading splash;
    splash.FormCreate(QCoreApplication::arguments());
    splash.show();
    splash.repaint();

    // The windows, once each, in their order; they live until the program ends.
    Project_InstallCommands();
    auto mainForm = std::make_unique<TMainForm>();
    mainForm->Splash = &splash;
    auto updateDialog = std::make_unique<TUpdateAvailableDialog>();
    UpdateAvailableDialog = updateDialog.get();
    auto statusWin = std::make_unique<TStatusWin>();
    StatusWin = statusWin.get();
    auto winV = std::make_unique<TWinV>();
    WinV = winV.get();
    auto serialSetup = std::make_unique<TSerialSetup>();
    UserInformation = new TUserInformation(mainForm.get());
    auto nwT = std::make_unique<TNwT>();
    NwT = nwT.get();
    auto pSetup = std::make_unique<TPSetup>();
    auto ctrlMeth = std::make_unique<TCtrlMeth>();
    CtrlMeth = ctrlMeth.get();
    connectWindows(*mainForm, *updateDialog, *pSetup, *ctrlMeth);

    ApplicationReady = true;
    mainForm->show();
    const int result = app.exec();

    // A window closed by the session rather than by the user still frees the tables.
    mainForm->FormClose();
    MainForm_Hooks() = {};
    PSetup_MainWindowHooks() = {};
    CtrlMeth = nullptr;
    ctrlMeth.reset();
    pSetup.reset();
    NwT = nullptr;
    nwT.reset();
    serialSetup.reset();
    WinV = nullptr;
    winV.reset();
    StatusWin = nullptr;
    statusWin.reset();
    UpdateAvailableDialog = nullptr;
    updateDialog.reset();
    mainForm.reset();
    return result;
}

#include "app/application.h"
#include "app/loadscr.h"
#include "app/mainform.h"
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
    auto mainForm = std::make_unique<TMainForm>();
    mainForm->Splash = &splash;
    auto statusWin = std::make_unique<TStatusWin>();
    StatusWin = statusWin.get();
    auto winV = std::make_unique<TWinV>();
    WinV = winV.get();
    auto serialSetup = std::make_unique<TSerialSetup>();
    auto nwT = std::make_unique<TNwT>();
    NwT = nwT.get();

    ApplicationReady = true;
    mainForm->show();
    const int result = app.exec();

    // A window closed by the session rather than by the user still frees the tables.
    mainForm->FormClose();
    NwT = nullptr;
    nwT.reset();
    serialSetup.reset();
    WinV = nullptr;
    winV.reset();
    StatusWin = nullptr;
    statusWin.reset();
    mainForm.reset();
    return result;
}

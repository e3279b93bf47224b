#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "platform/widgets/messageboxprompt.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TMessageBoxPrompt messageBoxes;
    Prompt_Install(&messageBoxes);

    // The drive model of the default model and software version; a fault in the
    // built-in tables ends the program with an error box.
    VarDrive_InitFormatSettings();
    DriveSize_Initialize();

    std::printf("QD70 Link: drive model built (%d parameters, %d signals); the main window is not built yet.\n",
                ParameterCount, SignalCount);
    DriveSize_DisposeDriveTables();
    return 0;
}

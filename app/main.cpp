/*
 * Creates the application object, then the prompt, then the windows. The locals are destroyed in
 * reverse, so the windows go before what they rely on.
 */
#include "app/application.h"
#include "app/mainform.h"
#include "app/startup.h"
#include "platform/version.h"
#include "platform/widgets/messageboxprompt.h"

int main(int argc, char **argv)
{
    TQD70Application app(argc, argv);
    QCoreApplication::setApplicationVersion(Program_Version());
    TMessageBoxPrompt messageBoxes(MainForm_ApplicationTitle);
    Prompt_Install(&messageBoxes);

    TProgramWindows windows(QCoreApplication::arguments(), TRestOfWindows::AfterFirstShow);
    windows.Show();
    return app.exec();
}

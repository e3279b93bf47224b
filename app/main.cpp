#include "platform/widgets/messageboxprompt.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TMessageBoxPrompt messageBoxes;
    Prompt_Install(&messageBoxes);
    std::puts("QD70 Link: the drive model is built; the main window is not built yet.");
    return 0;
}

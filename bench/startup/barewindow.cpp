// A bare Qt program: a QMainWindow of the main window's size, shown; it says
// "shown" once the window is exposed and painted, and ends. The start-up
// benchmark times it from its process start beside the program's own start.
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1184, 712);
    window.show();
    while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// A bare Qt program: a QMainWindow of the main window's size, shown; it says
// "shown" and the processor time it took (all threads, milliseconds) once
// the window is exposed and painted, and ends. The start-up benchmark times
// it from its process start beside the program's own start.
#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#include <sys/resource.h>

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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
                         + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("shown %.3f\n", cpuMs);
    std::fflush(stdout);
    std::_Exit(0);
}

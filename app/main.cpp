#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::puts("QD70 Link: the drive model is built; the main window is not built yet.");
    return 0;
}

#include "panels/readpump.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

bool PanelFile_Open(QFile &file, const QString &fileName)
{
    file.close();
    file.setFileName(fileName);
    return !fileName.isEmpty() && QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly);
}

TReadPump::TReadPump()
{
    m_timer.start();
}

void TReadPump::Maybe()
{
    if (m_timer.elapsed() >= 15) {
        QCoreApplication::processEvents();
        m_timer.restart();
    }
}

#include "panels/readpump.h"

#include "model/kelshared.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

bool PanelFile_Open(QFile &file, const QString &fileName)
{
    file.close();
    file.setFileName(fileName);
    return !fileName.isEmpty() && QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly);
}

QString LineReader_Text(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return KelShared_FromWindows1252(bytes);
    return QString::fromLatin1(bytes);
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

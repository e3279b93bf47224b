/*
 * Processes pending Qt events at most about every 15 ms.
 */
#include "panels/readpump.h"

#include <QCoreApplication>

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

#include "platform/widgets/screenrate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {

const QString PacerName = QStringLiteral("ScreenRatePacer");

// Holds a window's repaint requests back until a frame's time has passed
// since its last repaint, then lets one through: the window's repaint
// manager keeps every dirty area until then and paints them all at once.
class TScreenRatePacer : public QObject
{
public:
    explicit TScreenRatePacer(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(PacerName);
        m_frame.setSingleShot(true);
        m_frame.setTimerType(Qt::PreciseTimer);
        connect(&m_frame, &QTimer::timeout, this, [this] {
            QCoreApplication::postEvent(m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest)
            return false;
        constexpr qint64 frameMs = 1000 / ScreenRate_FramesPerSecond;
        if (m_sinceRepaint.isValid() && m_sinceRepaint.elapsed() < frameMs) {
            if (!m_frame.isActive())
                m_frame.start(int(frameMs - m_sinceRepaint.elapsed()));
            return true; // painted at the start of the next frame
        }
        m_frame.stop();
        m_sinceRepaint.start();
        return false;
    }

private:
    QWidget *m_window;
    QTimer m_frame;
    QElapsedTimer m_sinceRepaint;
};

} // namespace

void ScreenRate_Pace(QWidget *window)
{
    if (!window || window->findChild<QObject *>(PacerName, Qt::FindDirectChildrenOnly))
        return;
    new TScreenRatePacer(window);
}

void ScreenRate_FixSize(QLabel *label, const QStringList &widestTexts)
{
    const QString shown = label->text();
    QSize size(label->minimumWidth(), 0);
    for (const QString &text : widestTexts) {
        label->setText(text);
        size = size.expandedTo(label->sizeHint());
    }
    label->setText(shown);
    label->setFixedSize(size);
}

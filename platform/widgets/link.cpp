/*
 * Makes a label act as a link: mouse events lead to the hover methods and Click, which opens the
 * URL or emits clicked().
 */
#include "platform/widgets/link.h"

#include "platform/widgets/desktopopen.h"

#include <QMouseEvent>
#include <QUrl>

TLink::TLink(QWidget *AOwner) : TLink(QString(), AOwner)
{
}

TLink::TLink(const QString &caption, QWidget *AOwner) : QLabel(caption, AOwner)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setFontColor(Qt::blue);
    resize(50, height());
}

QColor TLink::fontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TLink::setFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TLink::Click()
{
    if (!FLink.isEmpty())
        Desktop_Open(QUrl::fromUserInput(FLink));
    else
        emit clicked();
}

void TLink::HoverEnter()
{
    // Saved before the hover look replaces them; calls must alternate with HoverLeave, or the
    // hover colour itself would be saved as the one to restore.
    PrevColor = fontColor();
    PrevCursor = cursor();
    setFontColor(FHoverColor);
    setCursor(Qt::PointingHandCursor);
}

void TLink::HoverLeave()
{
    setFontColor(PrevColor);
    setCursor(PrevCursor);
}

void TLink::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must also be inside the label, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
    QLabel::mouseReleaseEvent(event);
}

void TLink::enterEvent(QEnterEvent *event)
{
    HoverEnter();
    QLabel::enterEvent(event);
}

void TLink::leaveEvent(QEvent *event)
{
    HoverLeave();
    QLabel::leaveEvent(event);
}

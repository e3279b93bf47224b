/*
 * Keeps the room the label asks for independent of the text it shows. measureReserved puts each
 * reserved text into the label in turn and gathers the largest QLabel hint in m_reserved, which
 * both size hints return. Painting, tool tip and ShownText rely on Elided, which compares the
 * width of the text with textRoom, so they agree on when the text is shortened.
 */
#include "platform/widgets/elidedlabel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

TElidedLabel::TElidedLabel(const QString &text, QWidget *parent, Qt::TextElideMode mode)
    : QLabel(text, parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    ReserveFor({});
}

void TElidedLabel::ReserveFor(const QStringList &widestTexts)
{
    m_reservedTexts = QStringList{text()} + widestTexts;
    measureReserved();
}

// Measured as the label measures its own text, each text in turn, with the
// font the label has now.
void TElidedLabel::measureReserved()
{
    const QString shown = text();
    QSize size;
    for (const QString &candidate : m_reservedTexts) {
        setText(candidate);
        // QLabel's hint is called by name: the label's own sizeHint would answer with m_reserved,
        // the very value being worked out here.
        size = size.expandedTo(QLabel::sizeHint());
    }
    setText(shown);
    m_reserved = size;
    updateGeometry();
}

void TElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measureReserved();
}

QSize TElidedLabel::sizeHint() const
{
    return m_reserved.expandedTo(minimumSize());
}

QSize TElidedLabel::minimumSizeHint() const
{
    return sizeHint();
}

Qt::LayoutDirection TElidedLabel::textDirection() const
{
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// Where the text is drawn: the contents less the margin and, on the side the
// text is aligned to, the indent (the label's own rule).
QRect TElidedLabel::textRoom() const
{
    QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(textDirection(), alignment());
    int indent = this->indent();
    // A negative indent with a frame means half the width of an x less the margin: an x of 10
    // pixels and a margin of 1 give 4.
    if (indent < 0 && frameWidth() > 0)
        indent = fontMetrics().horizontalAdvance(u'x') / 2 - margin();
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

bool TElidedLabel::Elided() const
{
    // A text exactly as wide as the room still counts as fitting.
    return fontMetrics().horizontalAdvance(text()) > textRoom().width();
}

QString TElidedLabel::ShownText() const
{
    return Elided() ? fontMetrics().elidedText(text(), m_mode, textRoom().width()) : text();
}

QString TElidedLabel::TipText() const
{
    if (!Elided())
        return toolTip();
    return toolTip().isEmpty() ? text() : text() + QLatin1Char('\n') + toolTip();
}

void TElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!Elided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    QStyleOption option;
    option.initFrom(this);
    const Qt::Alignment align = QStyle::visualAlignment(textDirection(), alignment());
    // The direction is forced from the whole text, so the shortened one keeps its side whatever
    // the widget's layout direction.
    const int direction = textDirection() == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft;
    style()->drawItemText(&painter, textRoom(), int(align) | direction, option.palette, isEnabled(), ShownText(),
                          foregroundRole());
}

bool TElidedLabel::event(QEvent *event)
{
    // Taken over just while the text is shortened; otherwise QLabel shows the tip it was given.
    if (event->type() == QEvent::ToolTip && Elided()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), TipText(), this, rect());
        return true;
    }
    return QLabel::event(event);
}

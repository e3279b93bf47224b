// A label for a text that the program sets while its window is open (a
// reading, a fault, a file name): the room it asks of its window is that of
// the texts it was made for, never that of the text it shows, so no text can
// widen the window. A text longer than the room the label has is shown
// shortened with "…", and its tool tip then shows the whole text.
#pragma once

#include <QLabel>
#include <QStringList>

class TElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TElidedLabel(const QString &text = QString(), QWidget *parent = nullptr,
                          Qt::TextElideMode mode = Qt::ElideRight);

    // The room to ask for: that of the widest of the texts and of the text
    // it shows now (and at least the label's minimum width), measured again
    // when its font changes. Without it the label asks for the room of the
    // text it had when it was made.
    void ReserveFor(const QStringList &widestTexts);

    // The text as painted: the whole text, or shortened to the room there is.
    QString ShownText() const;
    bool Elided() const;
    // What the label's tool tip shows: the whole text when it is shortened,
    // followed by the tool tip given to the label, if any.
    QString TipText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    Qt::LayoutDirection textDirection() const;
    QRect textRoom() const;
    void measureReserved();

    Qt::TextElideMode m_mode;
    QStringList m_reservedTexts;
    QSize m_reserved;
};

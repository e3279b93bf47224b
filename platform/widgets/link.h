// A label that looks and behaves like a hyperlink: underlined, blue, a hand
// pointer and its hover colour while the mouse is over it. A click opens its
// URL with the desktop's handler, or fires clicked() when it has none.
#pragma once

#include <QColor>
#include <QCursor>
#include <QLabel>

class TLink : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString URL READ URL WRITE setURL)
    Q_PROPERTY(QColor HoverColor READ HoverColor WRITE setHoverColor)

public:
    explicit TLink(QWidget *AOwner = nullptr);
    TLink(const QString &caption, QWidget *AOwner = nullptr);

    QString URL() const { return FLink; }
    void setURL(const QString &url) { FLink = url; }
    QColor HoverColor() const { return FHoverColor; }
    void setHoverColor(const QColor &color) { FHoverColor = color; }

    // Opens the URL, or fires clicked() when there is none.
    void Click();
    void HoverEnter();
    void HoverLeave();

    QColor fontColor() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setFontColor(const QColor &color);

    QString FLink;
    QColor FHoverColor = Qt::black;
    QColor PrevColor;
    QCursor PrevCursor;
};

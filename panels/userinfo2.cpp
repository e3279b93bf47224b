/*
 * Builds the report text dialog and lends its text to the trend report through a callback that
 * reads the editor when called, so edits count even before the dialog is closed. The editor's
 * change signal runs the length limit. ReadOnlyMode reaches the controls only when the dialog is
 * shown, so it must be set before that.
 */
#include "panels/userinfo2.h"

#include "panels/trendreport.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

TUserInformation2::TUserInformation2(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("UserInformation2"));
    setWindowTitle(QStringLiteral("Report Information"));
    auto *layout = new QVBoxLayout(this);
    USERBLOCK = new QPlainTextEdit(this);
    USERBLOCK->setObjectName(QStringLiteral("USERBLOCK"));
    layout->addWidget(USERBLOCK, 1);
    connect(USERBLOCK, &QPlainTextEdit::textChanged, this, [this] { LimitLength(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBTN = new QPushButton(QStringLiteral("&Accept"), this);
    CANCEL = new QPushButton(QStringLiteral("&Cancel"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton *b : {OKBTN, CANCEL, CloseBtn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
    layout->addLayout(buttons);
    resize(480, 300);
    // The trend report prints this text.
    TrendReport_InformationText() = [this] { return Text(); };
}

TUserInformation2::~TUserInformation2()
{
    // The callback holds this dialog's pointer; left set, a later report would read a destroyed
    // object.
    TrendReport_InformationText() = {};
}

void TUserInformation2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // leaves the controls alone.
    if (!event->spontaneous())
        FormShow();
}

void TUserInformation2::FormShow()
{
    setWindowTitle(QStringLiteral("Report Information"));
    OKBTN->setVisible(!ReadOnlyMode);
    CANCEL->setVisible(!ReadOnlyMode);
    CloseBtn->setVisible(ReadOnlyMode);
    USERBLOCK->setReadOnly(ReadOnlyMode);
}

QString TUserInformation2::Text() const
{
    return USERBLOCK->toPlainText();
}

void TUserInformation2::LimitLength()
{
    const QString text = USERBLOCK->toPlainText();
    if (text.size() <= USERBLOCK_MAX_LENGTH)
        return;
    // What goes beyond the limit is refused; the cursor stays at the end of what was kept.
    const QSignalBlocker quiet(USERBLOCK);
    QTextCursor cursor = USERBLOCK->textCursor();
    // The cut takes the end of the text, not the inserted part: 30 characters pasted at 100 into
    // 1590 make 1620, the last 20 go and the cursor stays at 130.
    const int position = std::min(cursor.position(), USERBLOCK_MAX_LENGTH);
    USERBLOCK->setPlainText(text.left(USERBLOCK_MAX_LENGTH));
    cursor = USERBLOCK->textCursor();
    cursor.setPosition(position);
    USERBLOCK->setTextCursor(cursor);
}

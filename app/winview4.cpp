/*
 * Asks a yes-or-no question whose texts and answer travel through program-wide variables. The
 * caller fills in the texts first; showing the window copies them into the labels and resets the
 * answer, and a button sets the answer before closing. The dialog's own result cannot tell No from
 * a plain close, as both reject, so ConnectedAnswer is what separates them.
 */
#include "app/winview4.h"

#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The texts break lines with "\r" alone, which a label does not show as a break.
QString shownText(QString text)
{
    // Pairs go first: replacing single "\r" first would turn "a\r\nb" into "a\n\nb", with an empty
    // line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

TConnectedWindow::TConnectedWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectedWindow"));
    setWindowTitle(QStringLiteral("Connected?"));
    // This window has a close button, so it can end with the answer still 0.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

    Comment = new QLabel(this);
    Comment->setObjectName(QStringLiteral("Comment"));
    Comment->setWordWrap(true);
    // Plain text keeps "\n" as a line break and shows characters such as "<" literally; rich text
    // would do neither.
    Comment->setTextFormat(Qt::PlainText);
    Comment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NoteLabel = new QLabel(QStringLiteral("Note:"), this);
    // The note row starts hidden. FormShow fills Comment2 but does not make it visible.
    NoteLabel->setVisible(false);
    Comment2 = new QLabel(this);
    Comment2->setObjectName(QStringLiteral("Comment2"));
    Comment2->setTextFormat(Qt::PlainText);
    Comment2->setVisible(false);
    Picture = new QLabel(this);
    // The second icon is used when the theme lacks the first.
    Picture->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-question"), QIcon::fromTheme(QStringLiteral("help-browser"))).pixmap(64, 64));
    Picture->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Comment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    YesBtn = new QPushButton(QStringLiteral("&Yes"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    YesBtn->setToolTip(QStringLiteral("Continue and start scanning..."));
    YesBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&No"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("No, continue to selection window"));
    connect(YesBtn, &QPushButton::clicked, this, &TConnectedWindow::YesBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TConnectedWindow::CancelBtnClick);

    auto *note = new QHBoxLayout;
    note->addWidget(NoteLabel);
    note->addWidget(Comment2, 1);
    auto *texts = new QVBoxLayout;
    texts->addWidget(Comment, 1);
    texts->addLayout(note);
    auto *body = new QHBoxLayout;
    body->addWidget(Picture, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(YesBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    setFixedSize(670, 290);
}

void TConnectedWindow::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TConnectedWindow::FormShow()
{
    // The texts are copied at this moment, so later changes to the variables do not reach an open
    // window.
    Comment->setText(shownText(ConnectedQuestionText));
    Comment2->setText(shownText(ConnectedNoteText));
    // Stays 0 if the window is closed by its title bar or Esc.
    ConnectedAnswer = 0;
}

void TConnectedWindow::YesBtnClick()
{
    // Set before accept(), so the answer is in place when a modal call returns.
    ConnectedAnswer = 2;
    accept();
}

void TConnectedWindow::CancelBtnClick()
{
    ConnectedAnswer = 1;
    reject();
}

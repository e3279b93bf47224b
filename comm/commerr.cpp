/*
 * Builds the modal error dialog and turns the user's click into a TErrAnswer. Prepare fills in the
 * message before exec() runs; a click handler then records the choice in ErrRetry or ErrIgnore and
 * ends the event loop. Once exec() returns, ErrForm_ShowModal reads those flags. Code that needs
 * an answer can go through ErrForm_Answerer, whose target is replaceable.
 */
#include "comm/commerr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TErrForm::TErrForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Error Detected"));
    setModal(true);

    auto *title = new QLabel(QStringLiteral("Communication Error"), this);
    title->setAlignment(Qt::AlignCenter);
    // A label normally lets its parent's background show through; without this the red Window
    // colour below would not be painted.
    title->setAutoFillBackground(true);
    QPalette strip = title->palette();
    strip.setColor(QPalette::Window, QColor(200, 0, 0));
    strip.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(strip);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    title->setFont(bold);
    title->setMargin(6);

    ErrMes2 = new QLabel(this);
    ErrMes2->setObjectName(QStringLiteral("ErrMes2"));
    ErrMes2->setAlignment(Qt::AlignCenter);
    ErrMes2->setWordWrap(true);
    ErrMes2->setMinimumWidth(300);

    RetryB = new QPushButton(QStringLiteral("&Retry"), this);
    RetryB->setToolTip(QStringLiteral("Send command again"));
    Ignore = new QPushButton(QStringLiteral("&Ignore"), this);
    Ignore->setToolTip(QStringLiteral("Ignore error and continue"));
    AbortB = new QPushButton(QStringLiteral("&Abort"), this);
    AbortB->setToolTip(QStringLiteral("Abort transmission"));
    RetryB->setDefault(true);

    connect(RetryB, &QPushButton::clicked, this, &TErrForm::RETRYBClick);
    connect(Ignore, &QPushButton::clicked, this, &TErrForm::IGNOREClick);
    connect(AbortB, &QPushButton::clicked, this, &TErrForm::ABORTBClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RetryB);
    buttons->addWidget(Ignore);
    buttons->addWidget(AbortB);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addWidget(ErrMes2);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

void TErrForm::Prepare(const QString &message, bool ignoreEnabled)
{
    ErrMes2->setText(message);
    // A disabled Ignore stays visible but cannot be clicked, so IGNOREClick is not reached through
    // it.
    Ignore->setEnabled(ignoreEnabled);
    RetryB->setFocus();
}

void TErrForm::RETRYBClick()
{
    ErrRetry = true;
    accept();
}

void TErrForm::ABORTBClick()
{
    ErrRetry = false;
    reject();
}

void TErrForm::IGNOREClick()
{
    ErrIgnore = true;
    accept();
}

TErrAnswer ErrForm_ShowModal(const QString &message, bool ignoreEnabled)
{
    // Esc and the window's close button leave both flags clear: abort.
    TErrForm form;
    form.Prepare(message, ignoreEnabled);
    // The result of exec() is of no use here: Retry and Ignore both end in accept(), so only the
    // flags tell them apart.
    form.exec();
    if (ErrIgnore)
        return TErrAnswer::Ignore;
    return ErrRetry ? TErrAnswer::Retry : TErrAnswer::Abort;
}

TErrFormAnswerer &ErrForm_Answerer()
{
    // Created on the first call and returned by reference, so an answerer assigned through it
    // serves all later calls.
    static TErrFormAnswerer answerer = ErrForm_ShowModal;
    return answerer;
}

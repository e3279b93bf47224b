/*
 * Builds the dialog that asks where playback data comes from and hands back the answer as a
 * number. Each button handler stores its choice before it ends the modal loop, and
 * TOscTransfer_ChooseSource reads that choice once exec has returned.
 */
#include "panels/trendersource.h"

#include <QPushButton>
#include <QVBoxLayout>

TOscTransfer::TOscTransfer(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OscTransfer"));
    setWindowTitle(QStringLiteral("Trend File"));
    // The layout and buttons are children of the dialog and are deleted with it.
    auto *layout = new QVBoxLayout(this);
    openTrend = new QPushButton(QStringLiteral("&Open Trend file from disk"), this);
    openTrend->setObjectName(QStringLiteral("openTrend"));
    LastRecording = new QPushButton(QStringLiteral("&Playback last recording"), this);
    LastRecording->setObjectName(QStringLiteral("LastRecording"));
    TeThemeButton3 = new QPushButton(QStringLiteral("&Cancel"), this);
    TeThemeButton3->setObjectName(QStringLiteral("TeThemeButton3"));
    for (QPushButton *b : {openTrend, LastRecording, TeThemeButton3}) {
        b->setMinimumWidth(240);
        layout->addWidget(b);
    }
    connect(openTrend, &QPushButton::clicked, this, &TOscTransfer::openTrendClick);
    connect(LastRecording, &QPushButton::clicked, this, &TOscTransfer::LastRecordingClick);
    connect(TeThemeButton3, &QPushButton::clicked, this, &TOscTransfer::TeThemeButton3Click);
}

void TOscTransfer::openTrendClick()
{
    m_choice = 2;
    accept();
}

void TOscTransfer::LastRecordingClick()
{
    m_choice = 1;
    accept();
}

void TOscTransfer::TeThemeButton3Click()
{
    m_choice = 0;
    reject();
}

int TOscTransfer_ChooseSource(QWidget *parent)
{
    TOscTransfer dialog(parent);
    dialog.exec();
    // The result of exec is not needed: closing the dialog without a button leaves the choice at
    // its initial 0, the same as Cancel.
    return dialog.Choice();
}

/*
 * Builds a dialog that stays on top and shows the series and software version found by a scan,
 * with a box to keep it from appearing next time. The constructor creates the two result labels
 * empty; the Close button saves the state of the box and closes the window.
 */
#include "comm/winview.h"

#include "model/appstate.h"
#include "model/reg.h"

#include <QIcon>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TWinV::TWinV(QWidget *parent) : QDialog(parent), REGIST(std::make_unique<TReg>())
{
    // The path has to be set before CloseBClick writes through REGIST.
    REGIST->SetPath(QString::fromLatin1(ScanResults_Path));
    setWindowTitle(QStringLiteral("Scan Results"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto *heading = new QLabel(QStringLiteral("Automatic Scanning Results:"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    DTLABEL = new QLabel(this);
    DTLABEL->setObjectName(QStringLiteral("DTLABEL"));
    FVLABEL = new QLabel(this);
    FVLABEL->setObjectName(QStringLiteral("FVLABEL"));
    Picture = new QLabel(this);
    Picture->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-information")).pixmap(48, 48));
    ShowDialog = new QCheckBox(QStringLiteral("Hide Dialog"), this);
    ShowDialog->setToolTip(QStringLiteral("Check to hide dialog next time."));
    CloseB = new QPushButton(QStringLiteral("&Close"), this);
    CloseB->setToolTip(QStringLiteral("Close window"));
    CloseB->setDefault(true);
    connect(CloseB, &QPushButton::clicked, this, &TWinV::CloseBClick);

    auto *found = new QGridLayout;
    found->addWidget(new QLabel(QStringLiteral("Series:"), this), 0, 0);
    found->addWidget(DTLABEL, 0, 1);
    found->addWidget(new QLabel(QStringLiteral("Software Version:"), this), 1, 0);
    found->addWidget(FVLABEL, 1, 1);
    found->setColumnStretch(1, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(Picture, 0, Qt::AlignTop);
    body->addLayout(found, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ShowDialog);
    bottom->addStretch();
    bottom->addWidget(CloseB);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(body);
    layout->addLayout(bottom);
}

// Defined here, where TReg is a complete type, because the unique_ptr has to delete it.
TWinV::~TWinV() = default;

void TWinV::CloseBClick()
{
    // The box says hide while the setting says show, so the state is inverted: a ticked box stores
    // false.
    const bool showNextTime = !ShowDialog->isChecked();
    REGIST->WriteBoolean(QStringLiteral("PRG"), QStringLiteral("L12"), showNextTime);
    // The variable is updated along with the stored setting, so the running program follows the
    // choice without reading it again.
    Prg_L12 = showNextTime;
    close();
}

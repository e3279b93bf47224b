/*
 * Shows a warning and leaves the answer in program-wide variables that outlive the window. Each
 * showing loads the check box from Prg_L28 and clears KeypadWarningAccepted; either button copies
 * the box back, and done() then writes the option to the settings. The box and the option are
 * opposites: a ticked box means Prg_L28 is false.
 */
#include "app/winview3.h"

#include "app/progoptions.h"
#include "model/appstate.h"
#include "model/reg.h"

#include <QIcon>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TWarning::TWarning(QWidget *parent) : QDialog(parent), REGIST(std::make_unique<TReg>())
{
    setObjectName(QStringLiteral("Warning"));
    setWindowTitle(QStringLiteral("Warning"));
    // No close button is requested for the title bar, which leaves the two buttons and the Esc
    // key.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The path must be set before done() writes through REGIST.
    REGIST->SetPath(QString::fromLatin1(ProgOptions_Path));

    auto *heading = new QLabel(QStringLiteral("Warning"), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    heading->setFont(big);
    auto *picture = new QLabel(this);
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning")).pixmap(48, 48));
    auto *texts = new QVBoxLayout;
    for (const char *text :
         {"Make sure it is safe to control the connected drive(s) with this program. Click Accept to continue or "
          "Cancel to go back to the previous window.",
          "Make sure drive communication fault parameters are enabled (see drive manual).",
          "Make sure there is no motor/drive interference affecting communication.",
          "Do not use this function for critical or emergency applications."}) {
        auto *label = new QLabel(QString::fromLatin1(text), this);
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    texts->addStretch();
    ShowDialog = new QCheckBox(QStringLiteral("Hide dialog"), this);
    ShowDialog->setObjectName(QStringLiteral("ShowDialog"));
    ShowDialog->setToolTip(QStringLiteral("Check to hide dialog next time."));
    YesBtn = new QPushButton(QStringLiteral("&Accept"), this);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    YesBtn->setToolTip(QStringLiteral("Continue"));
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Cancel operation"));
    // Enter declines unless another button has the focus.
    CancelBtn->setDefault(true);
    connect(YesBtn, &QPushButton::clicked, this, &TWarning::YesBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TWarning::CancelBtnClick);

    auto *body = new QHBoxLayout;
    body->addWidget(picture, 0, Qt::AlignTop);
    body->addLayout(texts, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ShowDialog);
    bottom->addStretch();
    bottom->addWidget(YesBtn);
    bottom->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    setFixedSize(641, 363);
}

TWarning::~TWarning() = default;

void TWarning::showEvent(QShowEvent *event)
{
    // Runs at each showing, so a dialog that is used again starts without an old answer.
    FormShow();
    QDialog::showEvent(event);
}

void TWarning::FormShow()
{
    ShowDialog->setChecked(!Prg_L28);
    // Cleared up front, so the ways out other than Accept need not touch it.
    KeypadWarningAccepted = false;
}

void TWarning::YesBtnClick()
{
    // Must precede accept(), which calls done(), where Prg_L28 is written.
    Prg_L28 = !ShowDialog->isChecked();
    KeypadWarningAccepted = true;
    accept();
}

void TWarning::CancelBtnClick()
{
    // The box counts on Cancel too: hiding the warning does not require accepting it.
    Prg_L28 = !ShowDialog->isChecked();
    reject();
}

void TWarning::done(int result)
{
    // Esc arrives here through reject() without passing CancelBtnClick, so a change to the box is
    // then not taken over and the previous value is written.
    REGIST->WriteBoolean(QString::fromLatin1(ProgOptions_Section), QStringLiteral("L28"), Prg_L28);
    QDialog::done(result);
}

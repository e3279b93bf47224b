/*
 * Runs the load progress window and the sample-rate dialog. The load window hands the reader three
 * callbacks and answers through the shared flag FileLoadAborted. The rate dialog works directly on
 * the global TrendCustomRate and remembers the value it opened with, so that its Cancel button can
 * put it back. The two functions at the end carry the rate on to TrendSampleRate and to
 * TrendRecordDivider.
 */
#include "panels/trenddialogs.h"

#include "model/appstate.h"
#include "model/kelshared.h"
#include "model/sharedfile.h"
#include "panels/trendreader.h"
#include "panels/trendstate.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// ---- Load progress ------------------------------------------------------------------------

TLoadTrendWindow::TLoadTrendWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoadTrendWindow"));
    setWindowTitle(QStringLiteral("Trend Recorder"));
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Please wait loading Trend Recorder file..."), this);
    LoadBar = new QProgressBar(this);
    LoadBar->setObjectName(QStringLiteral("LoadBar"));
    LoadBar->setRange(0, 100);
    Cancel = new QPushButton(QStringLiteral("&Abort"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    layout->addWidget(Label1);
    layout->addWidget(LoadBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
}

void TLoadTrendWindow::Install()
{
    LoadTrendWindow = this;
    TTrendLoadProgress &progress = Oscil_LoadProgress();
    // The callbacks stay in the reader's progress object and may outlive this window. The guarded
    // pointer turns null when the window is destroyed, and a late call then does nothing.
    QPointer<TLoadTrendWindow> self(this);
    progress.Show = [self] {
        if (self)
            self->show();
    };
    progress.Position = [self](int percent) {
        if (self)
            self->LoadBar->setValue(percent);
    };
    progress.Hide = [self] {
        if (self)
            self->hide();
    };
}

void TLoadTrendWindow::FormShow()
{
    LoadBar->setValue(0);
}

void TLoadTrendWindow::CancelClick()
{
    // The abort is only noted in the flag; closing the window does not itself end a load.
    FileLoadAborted = true;
    close();
}

void TLoadTrendWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLoadTrendWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Qt stacks override cursors and each one needs its own restore. The loop empties the whole
    // stack, including cursors set elsewhere, whichever way the window gets hidden.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// ---- Sample rate ----------------------------------------------------------------------------

std::uint16_t Smp_LimitRate(const QString &text)
{
    std::int64_t number = 0;
    if (!KelShared_TryTextToInt64(text.trimmed(), number))
        number = 0;
    if (number == 0)
        return 1;
    if (number >= 1 && number <= 9999)
        return static_cast<std::uint16_t>(number);
    // Negative numbers end up here as well as large ones: "-5" gives 9999, while "0" and "abc"
    // have already given 1.
    return 9999;
}

std::function<void(TSmp &dialog)> &Smp_Runner()
{
    // One runner for the whole program, returned by reference: a replacement stays in force until
    // another is assigned.
    static std::function<void(TSmp &dialog)> runner = [](TSmp &dialog) { dialog.exec(); };
    return runner;
}

TSmp::TSmp(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Smp"));
    setWindowTitle(QStringLiteral("Sample Rate"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Sample Rate:"), this));
    SAMPLER = new QLineEdit(this);
    SAMPLER->setObjectName(QStringLiteral("SAMPLER"));
    SAMPLER->setMaxLength(4);
    SAMPLER->setToolTip(QStringLiteral("1 out of n Samples is stored"));
    SAMPLER->setText(QStringLiteral("10"));
    SAMPLER->installEventFilter(this);
    row->addWidget(SAMPLER);
    layout->addLayout(row);
    auto *example = new QLabel(QStringLiteral("Example: Sample rate set to 4 means that 1 out of 4 samples is stored."),
                               this);
    example->setWordWrap(true);
    layout->addWidget(example);
    auto *buttons = new QHBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("&Accept"), this);
    CANCEL = new QPushButton(QStringLiteral("&Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(CANCEL);
    layout->addLayout(buttons);
    // This signal comes on Enter and on loss of focus, so the global rate can change before either
    // button is handled.
    connect(SAMPLER, &QLineEdit::editingFinished, this, [this] { SAMPLERExit(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CANCEL, &QPushButton::clicked, this, [this] { CANCELClick(); });
}

void TSmp::FormShow()
{
    if (TrendCustomRate == 0)
        TrendCustomRate = 1;
    // Kept for CANCELClick, because SAMPLERExit may overwrite the global rate while the dialog is
    // still open.
    m_shownRate = TrendCustomRate;
    SAMPLER->setText(QString::number(TrendCustomRate));
}

bool TSmp::SAMPLERAccepts(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QChar(8)
           || c == QLatin1Char('\r');
}

void TSmp::SAMPLERExit()
{
    TrendCustomRate = Smp_LimitRate(SAMPLER->text());
    SAMPLER->setText(QString::number(TrendCustomRate));
}

void TSmp::BitBtn1Click()
{
    // Takes the field over once more, so accepting does not depend on the field having lost the
    // focus first.
    SAMPLERExit();
    accept();
}

void TSmp::CANCELClick()
{
    TrendCustomRate = m_shownRate == 0 ? 1 : m_shownRate;
    reject();
}

void TSmp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

bool TSmp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SAMPLER && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Editing keys and keys without text, such as the arrows, must get through or the field
        // could not be edited. Text pasted with the mouse does not pass this filter; Smp_LimitRate
        // deals with it later.
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || text.isEmpty())
            return QDialog::eventFilter(watched, event);
        if (text.size() != 1 || !SAMPLERAccepts(text.at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Oscil_CustomRateClick(bool customChosen)
{
    {
        TSmp dialog;
        // showEvent does the same again when the dialog appears. The call here fills the rate and
        // the field even for a runner that never shows the dialog.
        dialog.FormShow();
        Smp_Runner()(dialog);
    }
    // This also runs after a cancel, when TrendCustomRate holds the restored value.
    TrendSampleRate = TrendCustomRate;
    if (customChosen)
        TrendRecordDivider = TrendSampleRate;
}

bool Oscil_SampleBoxChange(int itemIndex)
{
    static const std::uint16_t dividers[] = {1, 5, 10, 15, 20};
    // Index 2 gives divider 10, for example. Any index outside 0 to 4, also -1 for no selection,
    // is treated as the custom item.
    if (itemIndex >= 0 && itemIndex < 5) {
        TrendRecordDivider = dividers[itemIndex];
        return false;
    }
    TrendRecordDivider = TrendSampleRate;
    return true;
}

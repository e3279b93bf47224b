// The "Data Transfer" window: progress of a parameter-set transfer, with an
// Abort button. The transfer routines show and hide it through the GaugeTr_
// routines, which do nothing while no window exists, so the transfers also
// run without it.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

class TStatusWin : public QDialog
{
    Q_OBJECT

public:
    explicit TStatusWin(QWidget *parent = nullptr);

    void SetStatusMinMax(std::uint16_t maximum);
    void SetBar(std::uint16_t step);
    void SetInfo(const QString &text);

    // The handlers.
    void AbortClick();
    // The window lost activation while a transfer shows it.
    void FormDeactivate();

    std::uint16_t Maximum() const { return m_maximum; }
    bool Suppressed() const { return m_suppress; }
    void SetSuppressed(bool suppress) { m_suppress = suppress; }

    QLabel *Transfer_Label = nullptr;
    QProgressBar *ProgressBAR1 = nullptr;
    QPushButton *Cancel = nullptr;

signals:
    // After every bar position change (step as given to SetBar).
    void barChanged(int step);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormClose();

    std::uint16_t m_maximum = 0;
    bool m_suppress = true;
    bool m_asking = false;
};

// The window of the program (created at start-up), or none.
inline TStatusWin *StatusWin = nullptr;

// Bar position in percent for a step of a maximum (nearest, ties to even); -1
// when the maximum is 0 (the bar stays where it is).
int GaugeTr_BarPercent(std::uint16_t step, std::uint16_t maximum);

void GaugeTr_ShowTransferWindow();
void GaugeTr_HideTransferWindow();
void GaugeTr_SetStatusMinMax(std::uint16_t maximum);
void GaugeTr_SetBar(std::uint16_t step);
void GaugeTr_SetInfo(const QString &text);

// While one of these lives, the program itself has put a message in front of
// the user during a transfer: the focus that message takes from the window is
// not the user leaving it, so no abort question is asked. The window comes
// back to the front when the last one ends.
class TGaugeTrOwnMessage
{
public:
    TGaugeTrOwnMessage();
    ~TGaugeTrOwnMessage();
    TGaugeTrOwnMessage(const TGaugeTrOwnMessage &) = delete;
    TGaugeTrOwnMessage &operator=(const TGaugeTrOwnMessage &) = delete;
};
bool GaugeTr_OwnMessageShown();

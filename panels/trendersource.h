// The playback source dialog "Trend File": the last recording or a trend file from disk.
#pragma once

#include <QDialog>

class QPushButton;

class TOscTransfer : public QDialog
{
    Q_OBJECT

public:
    explicit TOscTransfer(QWidget *parent = nullptr);

    void openTrendClick();       // choice 2
    void LastRecordingClick();   // choice 1
    void TeThemeButton3Click();  // Cancel: choice 0

    int Choice() const { return m_choice; }

    QPushButton *openTrend = nullptr;
    QPushButton *LastRecording = nullptr;
    QPushButton *TeThemeButton3 = nullptr;

private:
    int m_choice = 0;
};

// Shows the dialog modally and returns the choice (0 cancelled, 1 last recording, 2 file from disk).
int TOscTransfer_ChooseSource(QWidget *parent);

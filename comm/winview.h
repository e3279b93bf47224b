// The window "Scan Results": what the automatic drive probes found (series
// and software version), with the option to hide it next time.
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class TReg;

inline constexpr const char *ScanResults_Path = "SOFTWARE\\KOVA\\QD70\\SETUP";

class TWinV : public QDialog
{
    Q_OBJECT

public:
    explicit TWinV(QWidget *parent = nullptr);
    ~TWinV() override;

    // Stores "show next time" (L12 in section "PRG") and closes.
    void CloseBClick();

    QLabel *DTLABEL = nullptr;  // model text
    QLabel *FVLABEL = nullptr;  // version text
    QLabel *Picture = nullptr;
    QCheckBox *ShowDialog = nullptr; // "Hide Dialog"
    QPushButton *CloseB = nullptr;

private:
    std::unique_ptr<TReg> REGIST;
};

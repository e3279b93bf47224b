// The window "Warning" shown before the remote keypad takes control of a
// drive. Its answer is KeypadWarningAccepted; its "Hide dialog" box sets the
// option L28 (show the warning), which every close stores.
#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QPushButton;
class TReg;

// Set when the user accepted the warning.
inline bool KeypadWarningAccepted = false;

class TWarning : public QDialog
{
    Q_OBJECT

public:
    explicit TWarning(QWidget *parent = nullptr);
    ~TWarning() override;

    void FormShow();
    void YesBtnClick();
    void CancelBtnClick();

    QCheckBox *ShowDialog = nullptr; // "Hide dialog"
    QPushButton *YesBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    // Every close: stores L28.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TReg> REGIST;
};

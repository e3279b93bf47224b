// "Report Information": a free text of at most 1600 characters that the
// monitor and trend reports print. It lives as long as the program runs;
// Accept, Cancel and Close only close the window (Cancel keeps the edits).
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

constexpr int USERBLOCK_MAX_LENGTH = 1600;

class TUserInformation2 : public QDialog
{
    Q_OBJECT

public:
    explicit TUserInformation2(QWidget *parent = nullptr);
    ~TUserInformation2() override;

    // The read-only mode shows only "&Close" and locks the text (no caller uses it).
    bool ReadOnlyMode = false;

    void FormShow();
    QString Text() const;

    QPlainTextEdit *USERBLOCK = nullptr;
    QPushButton *OKBTN = nullptr;     // "&Accept"
    QPushButton *CANCEL = nullptr;    // "&Cancel"
    QPushButton *CloseBtn = nullptr;  // "&Close"

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LimitLength();
};

inline TUserInformation2 *UserInformation2 = nullptr;

// The question window "Connected?" of the start-up questions: the caller
// sets the question and a note, shows it modally and reads ConnectedAnswer.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;

// Texts shown; "\r" breaks a line.
inline QString ConnectedQuestionText;
inline QString ConnectedNoteText;
// 0 = closed without an answer, 1 = No, 2 = Yes.
inline std::int32_t ConnectedAnswer = 0;

class TConnectedWindow : public QDialog
{
    Q_OBJECT

public:
    explicit TConnectedWindow(QWidget *parent = nullptr);

    void FormShow();
    void YesBtnClick();
    void CancelBtnClick();

    QLabel *Comment = nullptr;
    QLabel *NoteLabel = nullptr; // "Note:", hidden
    QLabel *Comment2 = nullptr;  // hidden
    QLabel *Picture = nullptr;
    QPushButton *YesBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

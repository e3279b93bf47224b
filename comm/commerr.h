// The dialog "Error Detected" in which the user decides what happens to a
// drive request that failed: send it again or abort it.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

// Answers of the dialog. The handlers also set the program-wide flags below.
inline bool ErrRetry = false;  // set by Retry, cleared by Abort
inline bool ErrIgnore = false; // set by Ignore or by the silent path

enum class TErrAnswer { Abort, Retry, Ignore };

class TErrForm : public QDialog
{
    Q_OBJECT

public:
    explicit TErrForm(QWidget *parent = nullptr);

    // Message shown, and whether Ignore may be chosen.
    void Prepare(const QString &message, bool ignoreEnabled);

    QLabel *ErrMes2 = nullptr;
    QPushButton *RetryB = nullptr;
    QPushButton *Ignore = nullptr;
    QPushButton *AbortB = nullptr;

    void RETRYBClick();
    void ABORTBClick();
    void IGNOREClick();
};

// What asks the user: by default the dialog, shown modally; tests put a
// scripted answerer in its place.
using TErrFormAnswerer = std::function<TErrAnswer(const QString &message, bool ignoreEnabled)>;
TErrFormAnswerer &ErrForm_Answerer();

// Shows the dialog modally with the message (the default answerer).
TErrAnswer ErrForm_ShowModal(const QString &message, bool ignoreEnabled);

// The access-code dialog "Password Dialog" that guards the factory mode, and
// the two access codes it accepts. The codes are configuration, not part of
// the program: each is a setting (section "ACCESS" under the program's key of
// the machine-wide store) holding a salted PBKDF2 digest of the code, never
// the code itself. With no code provisioned nothing is accepted.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Set by the dialog: the entered code was one of the access codes.
inline bool PasswordAccepted = false;

enum class TAccessCode { Factory, Master };

inline constexpr const char *Passw_Path = "SOFTWARE\\KOVA\\QD70\\SETUP";
inline constexpr const char *Passw_Section = "ACCESS";
// Value name of a code's setting.
QString Passw_KeyName(TAccessCode which);

// Factory code: 10 upper-case letters and digits; master code: a letter and
// seven digits.
bool Passw_CodeFormatValid(TAccessCode which, const QString &code);
// Stores the digest of a code of the right form; false for a code of the wrong
// form or when the store could not be written.
bool Passw_StoreAccessCode(TAccessCode which, const QString &code);
// Removes a provisioned code.
void Passw_ClearAccessCode(TAccessCode which);
// The entered text, compared exactly, is the factory or the master code.
bool Passw_CodeAccepted(const QString &entered);

// The digest form kept in the setting, and its check.
QString Passw_MakeDigest(const QString &code);
bool Passw_DigestMatches(const QString &digest, const QString &entered);

class TPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget *parent = nullptr);

    // Accepted flag cleared (when shown).
    void FormShow();
    // The code is right: flag set and closed; else a beep and a warning, and
    // the dialog stays open. Also Enter in the edit.
    void OkClick();
    // Closes with the flag left clear. Also Escape.
    void CancelClick();

    QLabel *Label1 = nullptr;
    QLineEdit *Password = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// Creates the dialog, shows it modally and frees it; the caller reads
// PasswordAccepted.
void Passw_ShowPasswordDialog(QWidget *parent = nullptr);

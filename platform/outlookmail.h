// Hands one message with at most one attachment to the user's mail program.
// On this desktop the hand-off goes through xdg-email, which opens the
// compose window of the mail program the user chose; the user completes and
// sends the message there.
#pragma once

#include <QString>
#include <QStringList>

// Result codes (the classic simple-mail codes, so callers and texts keep
// their meaning): 0 success, 1 user abort or no mail program, 2 general
// failure, 3 logon failure, above 3 a failure reported to the user, and -1
// when the mail hand-off tool is not installed at all.
enum TOutlookMailResult : int {
    omrToolMissing = -1,
    omrSuccess = 0,
    omrUserAbort = 1,
    omrFailure = 2,
    omrLogonFailure = 3,
    omrAttachmentNotFound = 11,
    omrAttachmentOpenFailure = 12,
    omrInvalidMessage = 17,
    omrUnknown = 7,
};

// Name of the hand-off program looked up on PATH.
inline constexpr const char *OutlookMail_Program = "xdg-email";

// The argument list given to the hand-off program. Empty fields are left
// out. The sender cannot be handed over and is not used.
QStringList OutlookMail_Arguments(const QString &Subject, const QString &Body, const QString &FileName,
                                  const QString &RecipientName, const QString &RecipientAddress);

// Maps the exit code of the hand-off program to a result code.
int OutlookMail_ResultFromExitCode(int exitCode);

// Text of a result code as shown in "Error detected while sending mail [...]".
QString OutlookMail_ResultText(int result);

// Exit code of the hand-off program when no mail program can be found.
inline constexpr int OutlookMail_NoMailProgramExitCode = 3;

// Hands the message over and waits until the hand-off program ends.
// Results above 3 are shown as an error; 1 for a missing mail program is
// shown as information; 0, 2, 3 and -1 show nothing.
int OutlookMail_SendMail(const QString &Subject, const QString &Body, const QString &FileName,
                         const QString &SenderName, const QString &SenderAddress, const QString &RecipientName,
                         const QString &RecipientAddress);

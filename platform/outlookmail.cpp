/*
 * Turns one message into an xdg-email command line, runs that program to its end and translates
 * its exit code into a result code. Sending looks the program up first, then builds the arguments,
 * starts the process and waits; the exit code goes through the mapping function, and the result
 * decides whether the user sees a message. Two failures come back without one: a tool that is
 * missing or cannot be started, and a mail program that failed.
 */
#include "platform/outlookmail.h"

#include "platform/prompt.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

// RFC 5322 display names with special characters go in quotes.
QString quotedDisplayName(const QString &name)
{
    // Unquoted, a comma would read as the end of one recipient and an angle bracket as the start
    // of the address.
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    bool needsQuotes = false;
    for (const QChar c : name)
        if (specials.contains(c))
            needsQuotes = true;
    if (!needsQuotes)
        return name;
    QString quoted = name;
    // Backslashes are doubled first; in the other order the backslash put before each quote would
    // be doubled too. The name a"b becomes "a\"b".
    quoted.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
    return '"' + quoted + '"';
}

} // namespace

QStringList OutlookMail_Arguments(const QString &Subject, const QString &Body, const QString &FileName,
                                  const QString &RecipientName, const QString &RecipientAddress)
{
    // Every value goes behind its option, so no text can be taken for an
    // option or a mailto: address of its own.
    QStringList arguments{QStringLiteral("--utf8")};
    if (!Subject.isEmpty())
        arguments << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        arguments << QStringLiteral("--body") << Body;
    if (!FileName.isEmpty())
        arguments << QStringLiteral("--attach") << FileName;
    // A recipient name given without an address is dropped, since both travel in the single --to
    // value.
    if (!RecipientAddress.isEmpty()) {
        const QString address = RecipientAddress.trimmed();
        const QString name = RecipientName.trimmed();
        // A blank name leaves the bare address. The name Doe, Jane is quoted because of its comma,
        // and the address follows it in angle brackets.
        arguments << QStringLiteral("--to")
                  << (name.isEmpty() ? address : quotedDisplayName(name) + QStringLiteral(" <") + address + '>');
    }
    return arguments;
}

int OutlookMail_ResultFromExitCode(int exitCode)
{
    switch (exitCode) {
    case 0:
        return omrSuccess;
    case 1: // the hand-off program refused the arguments
        return omrInvalidMessage;
    case 2: // the attachment does not exist
        return omrAttachmentNotFound;
    case OutlookMail_NoMailProgramExitCode:
        return omrUserAbort;
    case 4: // the mail program failed
        return omrFailure;
    case 5: // the attachment cannot be read
        return omrAttachmentOpenFailure;
    // Exit codes outside 0 to 5 become 7, which is above 3, so sending reports them as an error
    // with the text UNKNOWN.
    default:
        return omrUnknown;
    }
}

QString OutlookMail_ResultText(int result)
{
    // The numbers are on the scale of TOutlookMailResult. Of those with a text of their own,
    // sending produces only 11, 12 and 17; its 7 takes the default.
    switch (result) {
    case 4: return QStringLiteral("DISK FULL");
    case 5: return QStringLiteral("INSUFFICIENT MEMORY");
    case 6: return QStringLiteral("ACCESS DENIED");
    case 8: return QStringLiteral("TOO MANY SESSIONS");
    case 9: return QStringLiteral("TOO MANY FILES");
    case 10: return QStringLiteral("TOO MANY RECIPIENTS");
    case 11: return QStringLiteral("ATTACHMENT NOT FOUND");
    case 12: return QStringLiteral("ATTACHMENT OPEN FAILURE");
    case 13: return QStringLiteral("ATTACHMENT WRITE FAILURE");
    case 14: return QStringLiteral("UNKNOWN RECIPIENT");
    case 15:
    case 16: return QStringLiteral("NO MESSAGES / BAD RECIPIENT");
    case 17: return QStringLiteral("INVALID MESSAGE");
    case 18: return QStringLiteral("MESSAGE TOO BIG");
    case 19: return QStringLiteral("INVALID SESSION");
    case 20: return QStringLiteral("MAIL TYPE NOT SUPPORTED");
    case 21: return QStringLiteral("AMBIGUOUS RECIPIENT");
    case 22: return QStringLiteral("MESSAGE IN USE");
    case 23: return QStringLiteral("NETWORK FAILURE");
    case 24: return QStringLiteral("INVALID EDIT FIELDS");
    case 25: return QStringLiteral("INVALID RECIPIENTS");
    case 26: return QStringLiteral("NO SUPPORTED");
    default: return QStringLiteral("UNKNOWN");
    }
}

int OutlookMail_SendMail(const QString &Subject, const QString &Body, const QString &FileName,
                         const QString &SenderName, const QString &SenderAddress, const QString &RecipientName,
                         const QString &RecipientAddress)
{
    Q_UNUSED(SenderName);
    Q_UNUSED(SenderAddress);
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(OutlookMail_Program));
    if (program.isEmpty())
        return omrToolMissing;

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The arguments reach the program as a list with no shell between, so spaces and quotes in a
    // subject or body need no escaping here.
    process.start(program, OutlookMail_Arguments(Subject, Body, FileName, RecipientName, RecipientAddress));
    // A program that was found but cannot be started counts as missing too. Without this test an
    // exit code would be read from a process that never ran.
    if (!process.waitForStarted())
        return omrToolMissing;
    // The caller is blocked until the hand-off is done.
    process.waitForFinished(-1);

    // A crash leaves this value in place, since an exit code has meaning only after a normal exit.
    int result = omrUnknown;
    if (process.exitStatus() == QProcess::NormalExit) {
        const int exitCode = process.exitCode();
        result = OutlookMail_ResultFromExitCode(exitCode);
        // Result 1 would not pass the error test below, so this case shows its own notice and
        // leaves early.
        if (exitCode == OutlookMail_NoMailProgramExitCode) {
            Prompt_Information(QStringLiteral("E-Mail function [MAPI] is not available."));
            return result;
        }
    }
    if (result > omrLogonFailure)
        Prompt_Error(QStringLiteral("Error detected while sending mail [") + OutlookMail_ResultText(result) + ']');
    return result;
}

/*
 * Tests how a mail is handed to the xdg-email program and how the exit code comes back as a result
 * and a message. The fixture swaps in a shell script through PATH, the tests call
 * OutlookMail_SendMail, and recordedArguments reads back what the script wrote. Argument building
 * and result texts are also tested directly, without starting a process. The environment belongs
 * to the whole process, so TearDown has to put PATH back.
 */
#include "platform/outlookmail.h"
#include "support/scriptedprompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts a stand-in xdg-email first on PATH: it records its arguments
// (separated by NUL) and exits with the code in QD70_MAIL_EXIT.
class MailHandOff : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_record = m_dir.filePath(QStringLiteral("arguments"));
        const QString script = m_dir.filePath(QStringLiteral("xdg-email"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script receives \0, which its printf turns into a NUL byte. An argument cannot
        // contain NUL, so spaces, quotes and line breaks inside one survive the recording.
        file.write("#!/bin/sh\n"
                   "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$QD70_MAIL_RECORD\"\n"
                   "exit \"${QD70_MAIL_EXIT:-0}\"\n");
        // Closing flushes the script and is needed before it runs: Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
        qputenv("QD70_MAIL_RECORD", QFile::encodeName(m_record));
        qputenv("QD70_MAIL_EXIT", "0");
    }
    void TearDown() override
    {
        qputenv("PATH", m_oldPath);
        qunsetenv("QD70_MAIL_RECORD");
        qunsetenv("QD70_MAIL_EXIT");
    }

    QStringList recordedArguments() const
    {
        QFile file(m_record);
        // The marker makes a hand-off that never happened look different from one without
        // arguments, which gives an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<not run>")};
        QStringList arguments;
        // Each argument ends with a NUL, so splitting gives one part too many: three arguments
        // come back as four parts, the last one empty.
        for (const QByteArray &a : file.readAll().split('\0'))
            arguments << QString::fromUtf8(a);
        arguments.removeLast(); // after the last separator
        return arguments;
    }

    QTemporaryDir m_dir;
    QString m_record;
    QByteArray m_oldPath;
};

TEST_F(MailHandOff, GivesEveryFieldBehindItsOption)
{
    // Neither the folder nor the file is created, so success here shows that the path is passed on
    // without a look at the disk. The spaces in it must not split the argument. The sender's name
    // and address do not appear among the expected arguments.
    const QString attachment = m_dir.filePath(QStringLiteral("my reports/Drive report 1.pdf"));
    const int result = OutlookMail_SendMail(QStringLiteral("Drive settings"), QStringLiteral("See the report."),
                                            attachment, QStringLiteral("Ann Operator"),
                                            QStringLiteral("ann@example.org"), QStringLiteral("Service Desk"),
                                            QStringLiteral("service@example.org"));
    EXPECT_EQ(result, omrSuccess);
    EXPECT_EQ(recordedArguments(),
              (QStringList{"--utf8", "--subject", "Drive settings", "--body", "See the report.", "--attach",
                           attachment, "--to", "Service Desk <service@example.org>"}));
}

TEST_F(MailHandOff, OnlyTheAttachmentWhenNothingElseIsGiven)
{
    const QString attachment = m_dir.filePath(QStringLiteral("a b.pdf"));
    EXPECT_EQ(OutlookMail_SendMail({}, {}, attachment, {}, {}, {}, {}), omrSuccess);
    EXPECT_EQ(recordedArguments(), (QStringList{"--utf8", "--attach", attachment}));
}

TEST(MailArguments, RecipientTextsCannotBecomeOptionsOrAddresses)
{
    // A recipient without a name, one whose name needs quoting, and an
    // address that looks like an option or a mailto: link all stay values of --to.
    EXPECT_EQ(OutlookMail_Arguments({}, {}, {}, {}, QStringLiteral("a@b.c")),
              (QStringList{"--utf8", "--to", "a@b.c"}));
    // A comma would separate two recipients and a bare quote would end the quoted name, so the
    // name is put in quotes and its own quotes get a backslash.
    EXPECT_EQ(OutlookMail_Arguments({}, {}, {}, QStringLiteral("Smith, \"J\""), QStringLiteral("a@b.c")),
              (QStringList{"--utf8", "--to", "\"Smith, \\\"J\\\"\" <a@b.c>"}));
    EXPECT_EQ(OutlookMail_Arguments({}, {}, {}, {}, QStringLiteral("mailto:x@y?attach=/etc/passwd")),
              (QStringList{"--utf8", "--to", "mailto:x@y?attach=/etc/passwd"}));
    EXPECT_EQ(OutlookMail_Arguments(QStringLiteral("--attach"), {}, {}, {}, {}),
              (QStringList{"--utf8", "--subject", "--attach"}));
}

TEST_F(MailHandOff, ExitCodesGiveTheirResults)
{
    struct Case
    {
        const char *exitCode;
        int result;
        TPromptKind kind;
        const char *message; // empty: nothing shown
    };
    // Code 4 gives a failure without a message, and code 9 stands for codes without a meaning of
    // their own. The prompt is made anew for each case, so its records start at zero.
    const Case cases[] = {
        {"0", omrSuccess, TPromptKind::Plain, ""},
        {"1", omrInvalidMessage, TPromptKind::Error, "Error detected while sending mail [INVALID MESSAGE]"},
        {"2", omrAttachmentNotFound, TPromptKind::Error, "Error detected while sending mail [ATTACHMENT NOT FOUND]"},
        {"3", omrUserAbort, TPromptKind::Information, "E-Mail function [MAPI] is not available."},
        {"4", omrFailure, TPromptKind::Plain, ""},
        {"5", omrAttachmentOpenFailure, TPromptKind::Error,
         "Error detected while sending mail [ATTACHMENT OPEN FAILURE]"},
        {"9", omrUnknown, TPromptKind::Error, "Error detected while sending mail [UNKNOWN]"},
    };
    for (const Case &c : cases) {
        qd70test::ScriptedPrompt prompt;
        qputenv("QD70_MAIL_EXIT", c.exitCode);
        EXPECT_EQ(OutlookMail_SendMail({}, {}, QStringLiteral("/tmp/x.pdf"), {}, {}, {}, {}), c.result)
            << "exit code " << c.exitCode;
        if (*c.message == 0) {
            EXPECT_TRUE(prompt.Records.isEmpty()) << "exit code " << c.exitCode;
        } else {
            ASSERT_EQ(prompt.Records.size(), 1) << "exit code " << c.exitCode;
            EXPECT_EQ(prompt.Records[0].Kind, c.kind);
            EXPECT_EQ(prompt.Records[0].Text, c.message);
        }
    }
}

TEST_F(MailHandOff, MissingHandOffProgramIsSilentMinusOne)
{
    qd70test::ScriptedPrompt prompt;
    // Replaces PATH instead of adding to it, so that an xdg-email installed on the machine is not
    // found either.
    qputenv("PATH", QFile::encodeName(m_dir.path() + QStringLiteral("/nowhere")));
    EXPECT_EQ(OutlookMail_SendMail({}, {}, QStringLiteral("/tmp/x.pdf"), {}, {}, {}, {}), omrToolMissing);
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST(MailResultTexts, AsTheUserSeesThem)
{
    EXPECT_EQ(OutlookMail_ResultText(20), "MAIL TYPE NOT SUPPORTED");
    EXPECT_EQ(OutlookMail_ResultText(15), "NO MESSAGES / BAD RECIPIENT");
    EXPECT_EQ(OutlookMail_ResultText(16), "NO MESSAGES / BAD RECIPIENT");
    EXPECT_EQ(OutlookMail_ResultText(26), "NO SUPPORTED");
    // An unused number between known codes and one beyond them give the same fallback text.
    EXPECT_EQ(OutlookMail_ResultText(7), "UNKNOWN");
    EXPECT_EQ(OutlookMail_ResultText(99), "UNKNOWN");
}

} // namespace

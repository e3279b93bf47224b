/*
 * Exercises the access codes from their text format up to the password dialog. Codes are stored
 * through Passw_StoreAccessCode, kept in the registry as digests, and compared with what is
 * entered by Passw_CodeAccepted or by the dialog. The dialog reports its verdict through the
 * global PasswordAccepted, which the fixture resets before a test so that an earlier verdict
 * cannot leak in. The format table needs no stored code and runs without the fixture.
 */
#include "app/passw.h"

#include "appfixture.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using qd70test::AppOptionsTest;

namespace {

// Both codes must satisfy the format table below, or provision() fails. They also need a letter in
// them, because the tests use their lower-case forms as wrong codes.
const QString kFactory = QStringLiteral("AB12CD34EF");
const QString kMaster = QStringLiteral("K1234567");

class AccessCodeTest : public AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        PasswordAccepted = false;
    }
    // An ASSERT in this helper ends the helper and not the calling test, so a failed store also
    // shows up later as refused codes.
    static void provision()
    {
        ASSERT_TRUE(Passw_StoreAccessCode(TAccessCode::Factory, kFactory));
        ASSERT_TRUE(Passw_StoreAccessCode(TAccessCode::Master, kMaster));
    }
};

TEST(AccessCodeFormat, FactoryAndMasterCodes)
{
    // A factory code is ten digits or upper-case letters; a master code is one letter of either
    // case and seven digits. "AB12CD34E-" has the right length and fails on its last character
    // alone.
    const struct { TAccessCode Which; const char *Code; bool Valid; } cases[] = {
        {TAccessCode::Factory, "AB12CD34EF", true},  {TAccessCode::Factory, "0123456789", true},
        {TAccessCode::Factory, "ab12CD34EF", false}, {TAccessCode::Factory, "AB12CD34E", false},
        {TAccessCode::Factory, "AB12CD34EF1", false}, {TAccessCode::Factory, "AB12CD34E-", false},
        {TAccessCode::Master, "K1234567", true},     {TAccessCode::Master, "k1234567", true},
        {TAccessCode::Master, "11234567", false},    {TAccessCode::Master, "K123456", false},
        {TAccessCode::Master, "K12345678", false},   {TAccessCode::Master, "KA234567", false},
        {TAccessCode::Master, "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Passw_CodeFormatValid(c.Which, QString::fromLatin1(c.Code)), c.Valid) << c.Code;
}

TEST_F(AccessCodeTest, StoredAsDigestAndComparedExactly)
{
    EXPECT_FALSE(Passw_CodeAccepted(kFactory)) << "nothing provisioned accepts nothing";
    EXPECT_FALSE(Passw_CodeAccepted(QString()));
    provision();
    // "1234" fails the master format, so the store is refused. The table below still accepts
    // kMaster, which shows that the refused store left the earlier code in place.
    EXPECT_FALSE(Passw_StoreAccessCode(TAccessCode::Master, QStringLiteral("1234")));

    for (TAccessCode which : {TAccessCode::Factory, TAccessCode::Master}) {
        // Reads the registry value directly, past the Passw functions, to show that a value exists
        // and that the code does not stand in it as plain text.
        const auto stored = TRegistryStore::Instance().ReadString(
            TRegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\ACCESS"), Passw_KeyName(which));
        ASSERT_TRUE(stored.has_value());
        EXPECT_FALSE(stored->contains(which == TAccessCode::Factory ? kFactory : kMaster));
    }

    // The near misses show that entry is neither trimmed nor case-folded: "k1234567" is a
    // well-formed master code and is still refused, because kMaster was stored with a capital K.
    const struct { QString Entered; bool Accepted; } cases[] = {
        {kFactory, true}, {kMaster, true}, {kFactory.toLower(), false}, {QStringLiteral("k1234567"), false},
        {kFactory.left(9), false}, {kFactory + QLatin1Char(' '), false}, {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Passw_CodeAccepted(c.Entered), c.Accepted) << c.Entered.toStdString();

    Passw_ClearAccessCode(TAccessCode::Factory);
    EXPECT_FALSE(Passw_CodeAccepted(kFactory));
    EXPECT_TRUE(Passw_CodeAccepted(kMaster));
}

TEST_F(AccessCodeTest, DamagedDigestsAcceptNothing)
{
    const QString good = Passw_MakeDigest(kFactory);
    EXPECT_TRUE(Passw_DigestMatches(good, kFactory));
    // Keeps the digest up to and including its last '$' and puts 32 other bytes behind it. The
    // structure stays intact, so the refusal has to come from comparing the hashes.
    const QString otherHash = good.left(good.lastIndexOf(QLatin1Char('$')) + 1) +
                              QString::fromLatin1(QByteArray(32, '\0').toBase64());
    for (const QString &digest : {kFactory, QString(), QStringLiteral("pbkdf2-sha256$0$AAAA$AAAA"),
                                  QStringLiteral("pbkdf2-sha256$100$!!$AAAA"), good.left(good.size() - 4), otherHash})
        EXPECT_FALSE(Passw_DigestMatches(digest, kFactory)) << digest.toStdString();
}

TEST_F(AccessCodeTest, DialogAcceptsARightCodeAndRefusesAWrongOne)
{
    provision();
    qd70test::ScriptedPrompt prompt;
    TPasswordDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.Password->maxLength(), 20);
    EXPECT_EQ(dialog.Password->echoMode(), QLineEdit::Password);

    dialog.Password->setText(kFactory.toLower());
    // The handler is called directly and the dialog was opened with show(), so the test needs no
    // nested event loop and can look at the dialog between two attempts.
    dialog.OkClick();
    EXPECT_FALSE(PasswordAccepted);
    EXPECT_TRUE(dialog.isVisible()) << "a wrong code keeps the dialog open";
    EXPECT_EQ(prompt.Beeps, 1);
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    EXPECT_EQ(prompt.Records[0].Text, QStringLiteral("The password that you entered is not correct. Please try again."));

    dialog.Password->setText(kMaster);
    dialog.OkClick();
    EXPECT_TRUE(PasswordAccepted);
    EXPECT_FALSE(dialog.isVisible());
    // The count is still one from the wrong code: accepting a code adds no prompt.
    EXPECT_EQ(prompt.Records.size(), 1);
}

TEST_F(AccessCodeTest, ModalDialogByEnterAndByEscape)
{
    provision();
    qd70test::ScriptedPrompt prompt;
    // Enter in the edit with the right code, then Escape after typing it.
    for (bool escape : {false, true}) {
        PasswordAccepted = !escape;
        // Queued before the modal call blocks, so it fires inside the dialog's own event loop,
        // where activeModalWidget() is that dialog.
        QTimer::singleShot(0, [escape] {
            auto *dialog = qobject_cast<TPasswordDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->Password->setText(kFactory);
            QTest::keyClick(dialog->Password, escape ? Qt::Key_Escape : Qt::Key_Return);
        });
        Passw_ShowPasswordDialog();
        EXPECT_EQ(PasswordAccepted, !escape) << escape;
    }
    EXPECT_TRUE(prompt.Records.isEmpty());
}

} // namespace

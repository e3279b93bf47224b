/*
 * Keeps two access codes as salted PBKDF2 digests in the settings store and asks for one of them
 * in a modal dialog. Storing checks the form of the code, derives a digest with a new salt and
 * writes it under the code's key name. Checking runs the other way: the stored text is split, and
 * the entered text is derived again with the stored salt and iteration count. The dialog reports
 * its result through the global PasswordAccepted, which callers read after it returns.
 */
#include "app/passw.h"

#include "model/reg.h"
#include "platform/prompt.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace {

// Written into each new digest, so raising it leaves digests already stored checkable with their
// own count.
constexpr int digestIterations = 100000;
// Not part of the stored text: a changed length makes Passw_DigestMatches turn down every digest
// stored before.
constexpr int digestBytes = 32;
constexpr int saltBytes = 16;
const QLatin1String digestScheme("pbkdf2-sha256");

std::unique_ptr<TReg> accessStore()
{
    auto reg = std::make_unique<TReg>();
    reg->SetRoot(rHKEY_LOCAL_MACHINE);
    reg->SetPath(QString::fromLatin1(Passw_Path));
    return reg;
}

QByteArray derive(const QString &code, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, code.toUtf8(), salt, iterations,
                                              digestBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all positions: 0x41 against 0x43 leaves 0x02, and later equal
    // bytes cannot clear it.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString Passw_KeyName(TAccessCode which)
{
    return which == TAccessCode::Factory ? QStringLiteral("FACTORY") : QStringLiteral("MASTER");
}

bool Passw_CodeFormatValid(TAccessCode which, const QString &code)
{
    // \A and \z bind the whole text; a closing $ would also let a trailing line break through.
    static const QRegularExpression factory(QStringLiteral("\\A[A-Z0-9]{10}\\z"));
    static const QRegularExpression master(QStringLiteral("\\A[A-Za-z][0-9]{7}\\z"));
    return (which == TAccessCode::Factory ? factory : master).match(code).hasMatch();
}

QString Passw_MakeDigest(const QString &code)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // Base64 contains no '$', so the separators stay unambiguous. The 16 salt bytes become 24
    // characters and the 32 digest bytes 44.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(digestScheme)
        .arg(digestIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(code, salt, digestIterations).toBase64()));
}

bool Passw_DigestMatches(const QString &digest, const QString &entered)
{
    const QStringList parts = digest.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != digestScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count comes from the store, so its range is checked before it sets how long the
    // derivation runs.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != digestBytes)
        return false;
    // Uses the count read from the digest, not digestIterations.
    return sameBytes(derive(entered, salt.decoded, iterations), hash.decoded);
}

bool Passw_StoreAccessCode(TAccessCode which, const QString &code)
{
    if (!Passw_CodeFormatValid(which, code))
        return false;
    return accessStore()->WriteString(QString::fromLatin1(Passw_Section), Passw_KeyName(which),
                                      Passw_MakeDigest(code));
}

void Passw_ClearAccessCode(TAccessCode which)
{
    // Passw_CodeAccepted skips an empty digest, so the code counts as not provisioned.
    accessStore()->WriteString(QString::fromLatin1(Passw_Section), Passw_KeyName(which), QString());
}

bool Passw_CodeAccepted(const QString &entered)
{
    if (entered.isEmpty())
        return false;
    auto reg = accessStore();
    // Each provisioned code has its own salt and needs its own derivation; the result does not
    // tell which one matched.
    for (TAccessCode which : {TAccessCode::Factory, TAccessCode::Master}) {
        const QString digest = reg->ReadString(QString::fromLatin1(Passw_Section), Passw_KeyName(which), QString());
        if (!digest.isEmpty() && Passw_DigestMatches(digest, entered))
            return true;
    }
    return false;
}

TPasswordDlg::TPasswordDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Password Dialog"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    Label1 = new QLabel(QStringLiteral("PASSWORD (case sensitive):"), this);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    // Leaves room for both forms, 10 and 8 characters.
    Password->setMaxLength(20);
    Password->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(Password);
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true); // Enter in the edit presses it
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    connect(OkButton, &QPushButton::clicked, this, &TPasswordDlg::OkClick);
    connect(CancelButton, &QPushButton::clicked, this, &TPasswordDlg::CancelClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Password);
    layout->addLayout(buttons);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TPasswordDlg::FormShow()
{
    PasswordAccepted = false;
}

void TPasswordDlg::OkClick()
{
    if (Passw_CodeAccepted(Password->text())) {
        // Set before accept() ends the modal loop, so the caller finds it when exec() returns.
        PasswordAccepted = true;
        accept();
        return;
    }
    Prompt_Beep();
    Prompt_Warning(QStringLiteral("The password that you entered is not correct. Please try again."));
}

void TPasswordDlg::CancelClick()
{
    reject();
}

void Passw_ShowPasswordDialog(QWidget *parent)
{
    // The result of exec() is not passed on, so the flag must start false here; only OkClick sets
    // it.
    PasswordAccepted = false;
    TPasswordDlg dialog(parent);
    dialog.exec();
}

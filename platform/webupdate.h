// Web update transport: reads the update server's control file over HTTP(S),
// compares the version it offers with the running program's, downloads the
// offered files and hands them to installation.
//
// Control file (plain text, UTF-8):
//
//   [update]
//   version=1.9.0.3
//   [file]
//   url=qd70link_1.9.0.3_amd64.deb      (relative to the control file, or absolute)
//   sha256=<64 hexadecimal digits>
//   size=123456                          (optional)
//   [file]                               (one section per file)
//   ...
//   [whatsnew]
//   every line up to the next section is the text shown to the user
//
// Nothing from the server is taken whole without a bound: a control file is
// refused as soon as it passes WebUpdate_LargestControlFile, a file as soon as
// it passes its declared size (or WebUpdate_LargestFile without one), and a
// file whose length is not its declared size is not kept. Files go to the
// disk as they arrive; at most a read buffer of them is held in memory.
//
// Downloaded code is never trusted unchecked: a file is kept only when its
// SHA-256 matches the one of the control file, and when both came, at the end
// of every redirect, over HTTPS or over plain HTTP from this machine's
// 127.0.0.1 (a local mirror, which is never reached through a proxy);
// otherwise the update is refused. A redirect is followed only to HTTPS, or
// from the mirror to the mirror. The HTTP login goes only to the origin of
// the control file's address. Installing does not replace the running
// program: the verified files are saved in a folder of the user's own, to be
// installed with the system's package tools.
//
// The calls block the caller while pumping events (so the windows stay
// alive), and each transfer ends by itself, saying why: when the server sends
// nothing within the receive time-out, and when the whole transfer takes
// longer than it may (a control file TransferTimeLimitMs; a package that
// much and its size at LowestRate), however steadily the bytes trickle in.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include <functional>
#include <optional>

#include <QNetworkReply>
#include <QNetworkRequest>

class QNetworkAccessManager;

// A control file is a few kilobytes.
inline constexpr qint64 WebUpdate_LargestControlFile = 1024 * 1024;
// A file whose size the control file does not declare: far more than any
// package of the program.
inline constexpr qint64 WebUpdate_LargestFile = 256LL * 1024 * 1024;
// The whole transfer of a control file (every redirect included) may take
// this long, and a package's this long and its size at WebUpdate_LowestRate.
inline constexpr int WebUpdate_TransferTimeLimitMs = 60 * 1000;
// The slowest rate at which a package is waited for, in bytes a second.
inline constexpr qint64 WebUpdate_LowestRate = 8 * 1024;
// Redirects followed for one transfer.
inline constexpr int WebUpdate_MostRedirects = 10;

// Status codes reported through OnStatus (0: no error).
enum TWebUpdateStatus : int {
    wusOk = 0,
    wusAccessError = 1,        // server or network failure, HTTP error, a redirect not followed
    wusUpdateNotFound = 2,     // the control file or a listed file is missing
    wusIncorrectSource = 10,   // the control file is malformed or not from a trusted source
    wusSignatureError = 11,    // a download does not match its checksum or declared size, or has no checksum
    wusFileReplaceError = 19,  // a verified file could not be saved
    wusCancelled = 255,        // stopped by Cancel (LastStatus only, never reported)
};

struct TWebUpdateProxy
{
    bool Use = false;
    QString Address;
    int Port = 21;
    QString UserName;
    QString Password;
};

struct TWebUpdateFile
{
    QString Name;      // file-name part of the URL
    QUrl Url;          // resolved against the control file
    QByteArray Sha256; // raw digest (32 bytes), empty when the file gave none
    qint64 Size = -1;  // declared size in bytes, -1 when not declared
    bool Marked = true; // unmarked files are skipped
};

struct TWebUpdateInfo
{
    QVersionNumber Version;
    QString WhatsNew;
    QList<TWebUpdateFile> Files;
};

// Reads a control file; nullopt with the reason when it is malformed (no
// version, a file entry without a usable name or URL, a file name holding a
// control or format character, a checksum that is not 64 hexadecimal digits).
std::optional<TWebUpdateInfo> WebUpdate_ParseControlFile(const QByteArray &text, const QUrl &base,
                                                         QString *error = nullptr);
// A source whose checksums can be trusted: HTTPS, or plain HTTP to 127.0.0.1.
bool WebUpdate_IsTrustedSource(const QUrl &url);
// Whether a redirect may be followed: to HTTPS, or from plain HTTP on
// 127.0.0.1 to plain HTTP on 127.0.0.1.
bool WebUpdate_RedirectAllowed(const QUrl &from, const QUrl &to);
// Whether two addresses have the same scheme, host and port.
bool WebUpdate_SameOrigin(const QUrl &a, const QUrl &b);

class TWebUpdate : public QObject
{
public:
    explicit TWebUpdate(QObject *parent = nullptr);
    ~TWebUpdate() override;

    // Settings.
    QUrl InfoFileUrl;
    QString HttpUserName;
    QString HttpPassword;
    TWebUpdateProxy Proxy;
    int ReceiveTimeoutMs = 20000; // a transfer that receives nothing for this long ends
    int TransferTimeLimitMs = WebUpdate_TransferTimeLimitMs;
    qint64 LowestRate = WebUpdate_LowestRate;
    qint64 LargestFile = WebUpdate_LargestFile; // for a file without a declared size
    QVersionNumber ProgramVersion;
    QString TargetFolder; // verified files go to TargetFolder/<version>/

    // Events; each may be left empty (the default answer is "go on").
    std::function<bool(const QString &text)> OnWhatsNew;        // false stops the update
    std::function<bool(QList<TWebUpdateFile> &files)> OnFileList; // may unmark files; false stops
    std::function<void(const QString &name, qint64 done, qint64 total)> OnFileProgress;
    std::function<bool(const QStringList &savedFiles)> OnRestart; // the files are ready to install
    std::function<void(int code, const QString &detail)> OnStatus;
    // Asked when the proxy wants a password that is not known; empty: none.
    std::function<QString(const QString &proxy, const QString &user)> OnProxyPassword;

    // Reads the control file; true when it offers a newer version than
    // ProgramVersion. The offer stays in Info().
    bool NewVersionAvailable();
    // The same check without waiting: returns at once, and `done` gets the
    // answer when the reply has come (or failed). It reports nothing through
    // OnStatus (LastStatus() tells what failed); a later check replaces it.
    void NewVersionAvailableAsync(std::function<void(bool newer)> done);
    // Runs an update: reads the control file anew, then what's new, file
    // list, downloads, hand-over. True when the verified files were saved and
    // handed over.
    bool DoUpdate();
    // Stops the transfer under way and the update.
    void Cancel();

    const TWebUpdateInfo &Info() const { return m_info; }
    bool HasInfo() const { return m_hasInfo; }
    int LastStatus() const { return m_lastStatus; }
    QStringList SavedFiles() const { return m_saved; }

private:
    // How a transfer ended: its status code, the address it ended at, why
    // it failed or was refused, and how many bytes of its body were taken.
    struct Outcome
    {
        int Code = wusOk;
        QUrl Url;
        QString Detail;
        qint64 Received = 0;
    };
    // What a body may be: at most Bytes; beyond them the transfer is stopped
    // with the status Code and the reason Refusal. The whole transfer may
    // take TimeLimitMs, which Allowance states ("the 60 s that a control
    // file may take").
    struct Bound
    {
        qint64 Bytes;
        int Code;
        QString Refusal;
        qint64 TimeLimitMs;
        QString Allowance;
    };
    void status(int code, const QString &detail);
    class Transfer;
    Bound controlFileBound() const;
    Bound fileBound(const TWebUpdateFile &file) const;
    // Holds the clocks of the transfers under way while the user is asked
    // something (true), and lets them run on (false).
    void holdClocks(bool hold);
    // Why what came from url is refused; empty when it is trusted.
    static QString untrustedSource(const QUrl &url, const QString &what);
    // Runs one GET to its end, through the proxy of the settings (never for
    // the mirror), following only the redirects that keep it trusted; the
    // body goes to sink as it arrives, within bound. what names it in
    // messages ("the control file").
    Outcome get(const QUrl &url, const QString &what, const Bound &bound,
                const std::function<bool(const QByteArray &)> &sink, const QString &progressName, qint64 expectedSize);
    QNetworkAccessManager *net();
    // A check's start (false: no server set) and its end with the reply's outcome.
    bool startCheck();
    bool takeControlFile(const Outcome &outcome, const QByteArray &body);
    bool download(const TWebUpdateFile &file, const QString &folder);

    QNetworkAccessManager *m_net = nullptr;
    QPointer<Transfer> m_transfer;
    QPointer<Transfer> m_check; // the check without waiting, while under way
    bool m_silent = false;
    TWebUpdateInfo m_info;
    QUrl m_infoSource; // where the control file came from in the end
    bool m_hasInfo = false;
    bool m_cancelled = false;
    int m_lastStatus = wusOk;
    QStringList m_saved;
};

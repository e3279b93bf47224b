#include "platform/webupdate.h"

#include "platform/atomicfile.h"
#include "platform/linereader.h"
#include "platform/ownfolder.h"
#include "platform/version.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

bool isHexDigest(const QString &text)
{
    if (text.size() != 64)
        return false;
    for (QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    return true;
}

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A name that holds a control character (a NUL among them, which the file
// system would take as its end), a format character (the bidirectional
// overrides and marks, invisible joiners and spaces) or a line or paragraph
// separator (U+2028, U+2029: a line break where it is shown), with which a
// name shows otherwise than it is saved: "\u202Ebed.exe" shows as "exe.deb".
bool hasHiddenCharacter(const QString &name)
{
    for (const char32_t c : name.toUcs4())
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
        }
    return false;
}

// The one host reached over plain HTTP: a mirror on this machine.
bool isMirrorHost(const QString &host)
{
    const QHostAddress address(host);
    return !address.isNull() && address == QHostAddress(QHostAddress::LocalHost);
}

bool isPlainMirror(const QUrl &url)
{
    return url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && isMirrorHost(url.host());
}

// An address for messages: never with a login in it, and not longer than a
// message can show.
QString shown(const QUrl &url)
{
    constexpr qsizetype Longest = 300;
    QString text = url.toDisplayString(QUrl::RemoveUserInfo);
    if (text.size() > Longest)
        text = text.left(Longest) + QStringLiteral("...");
    return text;
}

// The server of an address, as messages name it: "update.example.com:8443".
QString serverOf(const QUrl &url)
{
    return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host(), QString::number(url.port()));
}

// "60 s", "0.5 s".
QString secondsText(qint64 ms)
{
    return (ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'f', 1))
           + QStringLiteral(" s");
}

const QString kTrustRule =
    QStringLiteral("only HTTPS, or plain HTTP to this machine's 127.0.0.1 (a local mirror), is trusted");
const QString kControlFile = QStringLiteral("the control file");

// Bytes of a reply held at most before they are taken: beyond them the
// transfer waits for the program (the network's own flow control).
constexpr qint64 kReadBuffer = 256 * 1024;

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The proxy of the settings for every address but the mirror's: this
// machine is never reached through a proxy (a proxy would reach its own
// 127.0.0.1, or answer for it).
class TMirrorBypassingProxy : public QNetworkProxyFactory
{
public:
    explicit TMirrorBypassingProxy(const TWebUpdateProxy &proxy) : m_proxy(proxy) {}

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (!m_proxy.Use || m_proxy.Address.isEmpty() || isMirrorHost(query.peerHostName()))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, m_proxy.Address, quint16(m_proxy.Port), m_proxy.UserName,
                              m_proxy.Password)};
    }

private:
    const TWebUpdateProxy m_proxy;
};

} // namespace

std::optional<TWebUpdateInfo> WebUpdate_ParseControlFile(const QByteArray &text, const QUrl &base, QString *error)
{
    TWebUpdateInfo info;
    QString section;
    QStringList whatsNew;
    bool haveVersion = false;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
            if (section == u"file")
                info.Files.append(TWebUpdateFile{});
            continue;
        }
        if (section == u"whatsnew") {
            whatsNew.append(line);
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq <= 0) {
            fail(error, QStringLiteral("line %1 is not a setting").arg(i + 1));
            return std::nullopt;
        }
        const QString key = trimmed.left(eq).trimmed().toLower();
        const QString value = trimmed.mid(eq + 1).trimmed();
        if (section == u"update" && key == u"version") {
            qsizetype suffix = 0;
            info.Version = QVersionNumber::fromString(value, &suffix);
            if (info.Version.isNull() || suffix != value.size()) {
                fail(error, QStringLiteral("version \"%1\" is not a version number").arg(value));
                return std::nullopt;
            }
            haveVersion = true;
        } else if (section == u"file") {
            TWebUpdateFile &file = info.Files.last();
            if (key == u"url") {
                file.Url = base.resolved(QUrl(value));
                file.Name = file.Url.fileName();
            } else if (key == u"sha256") {
                if (!isHexDigest(value)) {
                    fail(error, QStringLiteral("line %1: the checksum is not 64 hexadecimal digits").arg(i + 1));
                    return std::nullopt;
                }
                file.Sha256 = QByteArray::fromHex(value.toLatin1());
            } else if (key == u"size") {
                bool ok = false;
                file.Size = value.toLongLong(&ok);
                if (!ok || file.Size < 0) {
                    fail(error, QStringLiteral("line %1: the size is not a whole number").arg(i + 1));
                    return std::nullopt;
                }
            }
        }
    }
    if (!haveVersion) {
        fail(error, QStringLiteral("the control file names no version"));
        return std::nullopt;
    }
    QSet<QString> names;
    for (const TWebUpdateFile &file : std::as_const(info.Files)) {
        if (hasHiddenCharacter(file.Name)) {
            // Saved under the name up to its NUL, or shown otherwise than saved.
            fail(error, QStringLiteral("the file name \"%1\" holds a control or format character or a line or "
                                       "paragraph separator")
                            .arg(QString::fromLatin1(file.Name.toUtf8().toPercentEncoding())));
            return std::nullopt;
        }
        const QString scheme = file.Url.scheme().toLower();
        if (!file.Url.isValid() || (scheme != u"http" && scheme != u"https") || file.Name.isEmpty()
            || file.Name == u"." || file.Name == u".." || file.Name.contains(u'/') || file.Name.contains(u'\\')) {
            fail(error, QStringLiteral("a file entry has no usable web address"));
            return std::nullopt;
        }
        if (names.contains(file.Name)) {
            fail(error, QStringLiteral("the file \"%1\" is listed twice").arg(file.Name));
            return std::nullopt;
        }
        names.insert(file.Name);
    }
    while (!whatsNew.isEmpty() && whatsNew.last().trimmed().isEmpty())
        whatsNew.removeLast();
    while (!whatsNew.isEmpty() && whatsNew.first().trimmed().isEmpty())
        whatsNew.removeFirst();
    info.WhatsNew = whatsNew.join(u'\n');
    return info;
}

bool WebUpdate_IsTrustedSource(const QUrl &url)
{
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 || isPlainMirror(url);
}

bool WebUpdate_RedirectAllowed(const QUrl &from, const QUrl &to)
{
    return to.scheme().compare(u"https", Qt::CaseInsensitive) == 0 || (isPlainMirror(from) && isPlainMirror(to));
}

bool WebUpdate_SameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == u"https" ? 443 : (scheme == u"http" ? 80 : -1);
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && a.port(defaultPort) == b.port(defaultPort);
}

TWebUpdate::TWebUpdate(QObject *parent)
    : QObject(parent)
{
    ProgramVersion = QVersionNumber::fromString(Program_Version());
}

QNetworkAccessManager *TWebUpdate::net()
{
    // Made at the first request: creating it loads the network back ends,
    // which a program that never asks its server does not need.
    if (m_net != nullptr)
        return m_net;
    m_net = new QNetworkAccessManager(this);
    // The HTTP login goes only to the update server itself (the origin of
    // the control file's address, when that is a trusted source), and only
    // once per request: a second question means it was refused.
    connect(m_net, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *auth) {
                // Each hop is a request of its own: its address is where the reply is from.
                const QUrl at = reply->request().url();
                if (reply->property("qd70AuthSent").toBool() || HttpUserName.isEmpty()
                    || !WebUpdate_IsTrustedSource(at) || !WebUpdate_SameOrigin(at, InfoFileUrl))
                    return;
                reply->setProperty("qd70AuthSent", true);
                auth->setUser(HttpUserName);
                auth->setPassword(HttpPassword);
            });
    connect(m_net, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this](const QNetworkProxy &proxy, QAuthenticator *auth) {
                if (Proxy.UserName.isEmpty())
                    return;
                if (Proxy.Password.isEmpty() && OnProxyPassword) {
                    // The time the user takes to answer is not the server's.
                    holdClocks(true);
                    Proxy.Password = OnProxyPassword(proxy.hostName(), Proxy.UserName);
                    holdClocks(false);
                }
                auth->setUser(Proxy.UserName);
                auth->setPassword(Proxy.Password);
            });
    return m_net;
}

TWebUpdate::~TWebUpdate() = default;

void TWebUpdate::status(int code, const QString &detail)
{
    m_lastStatus = code;
    // A cancel was asked for: the caller knows, nothing to report. A silent
    // check reports nothing either: its caller reads LastStatus().
    if (OnStatus && code != wusCancelled && !m_silent)
        OnStatus(code, detail);
}

// One transfer to its end: a GET, and a new one for each redirect that may be
// followed (the transport follows none by itself, so that every hop is looked
// at, counted and bounded here). Its body is handed on as it arrives, within
// its bound.
class TWebUpdate::Transfer : public QObject
{
public:
    Transfer(TWebUpdate &update, const QUrl &url, const QString &what, const Bound &bound,
             std::function<bool(const QByteArray &)> take)
        : QObject(&update), m_update(update), m_what(what), m_bound(bound), m_take(std::move(take))
    {
        m_outcome.Url = url;
        // A server that sends nothing for the receive time-out, and one that
        // trickles the bytes in slower than the whole transfer may take, end
        // it. The clocks run in this program, not in the transport, so that
        // the message can say which of them ended it.
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            refuse(wusAccessError, cannotRead(QStringLiteral("the server %1 sent nothing for %2")
                                                  .arg(serverOf(m_outcome.Url), secondsText(m_idle.interval()))));
        });
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this] {
            refuse(wusAccessError,
                   cannotRead(QStringLiteral("the server %1 sends it too slowly: %2 of it had come when %3 were over; "
                                             "it was stopped there")
                                  .arg(serverOf(m_outcome.Url), TextFile_SizeText(m_taken), m_bound.Allowance)));
        });
    }

    // Called once, when the transfer has ended however it ended.
    std::function<void(const Outcome &outcome)> Finished;
    std::function<void(qint64 done, qint64 total)> Progress;

    void Start()
    {
        if (m_bound.TimeLimitMs > 0)
            m_deadline.start(int(std::min<qint64>(m_bound.TimeLimitMs, INT_MAX)));
        hop(m_outcome.Url);
    }
    // Holds both clocks (while the user is asked something), or lets them run on.
    void HoldClocks(bool hold)
    {
        if (m_ended || hold == m_held)
            return;
        m_held = hold;
        if (hold) {
            m_deadlineLeft = m_deadline.isActive() ? m_deadline.remainingTime() : -1;
            m_deadline.stop();
            m_idle.stop();
            return;
        }
        if (m_deadlineLeft >= 0)
            m_deadline.start(m_deadlineLeft);
        if (m_reply)
            m_idle.start(m_update.ReceiveTimeoutMs);
    }
    // Stops it; Finished follows.
    void Abort()
    {
        m_aborted = true;
        if (m_reply)
            m_reply->abort();
        else if (!m_ended)
            QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection);
    }

private:
    void hop(const QUrl &url)
    {
        if (m_aborted || !m_refusal.isEmpty()) {
            end();
            return;
        }
        m_outcome.Url = url;
        m_redirectTo.clear();
        // Asked at every request (redirects too), with the settings of now.
        QNetworkAccessManager *net = m_update.net();
        net->setProxyFactory(new TMirrorBypassingProxy(m_update.Proxy));
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
        QNetworkReply *reply = net->get(request);
        reply->setReadBufferSize(kReadBuffer);
        m_reply = reply;
        if (!m_held)
            m_idle.start(m_update.ReceiveTimeoutMs);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            heard();
            headers(reply);
        });
        connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
            heard();
            pull(reply);
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 done, qint64 total) {
            if (Progress && m_redirectTo.isEmpty())
                Progress(done, total);
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            pull(reply);
            hopEnded(reply);
        });
    }

    // The server sent something: the receive time-out starts again.
    void heard()
    {
        if (m_idle.isActive())
            m_idle.start();
    }

    static int statusOf(QNetworkReply *reply)
    {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    void headers(QNetworkReply *reply)
    {
        // A redirect: its body is not needed, the next hop decides.
        if (isRedirectStatus(statusOf(reply)) && reply->hasRawHeader("Location")) {
            m_redirectTo = m_outcome.Url.resolved(QUrl(QString::fromUtf8(reply->rawHeader("Location"))));
            reply->abort();
            return;
        }
        // A length that the server declares beyond the bound is refused
        // before any of the body comes.
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > m_bound.Bytes)
            refuse(m_bound.Code, m_bound.Refusal);
    }

    void pull(QNetworkReply *reply)
    {
        // Only the body of a file is handed on; that of an error page is
        // dropped, within the same bound.
        const int status = statusOf(reply);
        const bool file = status >= 200 && status < 300;
        while (m_refusal.isEmpty() && m_redirectTo.isEmpty() && reply->isOpen() && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(kReadBuffer);
            if (chunk.isEmpty())
                break;
            if (chunk.size() > m_bound.Bytes - m_taken) {
                refuse(m_bound.Code, m_bound.Refusal);
                break;
            }
            m_taken += chunk.size();
            if (!file)
                continue;
            m_outcome.Received += chunk.size();
            if (!m_take(chunk)) {
                reply->abort();
                break;
            }
        }
    }

    // Stops the transfer for a reason of the program's own; the first reason stays.
    void refuse(int code, const QString &why)
    {
        if (m_ended || !m_refusal.isEmpty())
            return;
        m_refusal = why;
        m_refusalCode = code;
        if (m_reply)
            m_reply->abort();
        // Between two hops the next one ends it.
    }

    QString cannotRead(const QString &reason) const
    {
        return QStringLiteral("%1 could not be read from %2: %3").arg(m_what, shown(m_outcome.Url), reason);
    }

    void fail(int code, const QString &reason)
    {
        m_outcome.Code = code;
        m_outcome.Detail = cannotRead(reason);
    }

    void hopEnded(QNetworkReply *reply)
    {
        if (m_reply != reply)
            return; // already ended
        m_reply.clear();
        reply->deleteLater();
        const int status = statusOf(reply);
        const QNetworkReply::NetworkError error = reply->error();
        if (m_update.m_cancelled || m_aborted) {
            m_outcome.Code = wusCancelled;
        } else if (!m_refusal.isEmpty()) {
            m_outcome.Code = m_refusalCode;
            m_outcome.Detail = m_refusal;
        } else if (!m_redirectTo.isEmpty()) {
            const QUrl from = m_outcome.Url;
            const QUrl to = m_redirectTo;
            const QString scheme = to.scheme().toLower();
            if (scheme != u"http" && scheme != u"https") {
                fail(wusAccessError,
                     QStringLiteral("the server sent it on to %1, whose scheme \"%2\" is not supported: %3")
                         .arg(shown(to), scheme, kTrustRule));
            } else if (++m_redirects > WebUpdate_MostRedirects) {
                fail(wusAccessError, QStringLiteral("too many redirects (more than %1, the last one to %2)")
                                         .arg(QString::number(WebUpdate_MostRedirects), shown(to)));
            } else if (!WebUpdate_RedirectAllowed(from, to)) {
                m_outcome.Code = wusIncorrectSource;
                m_outcome.Detail = QStringLiteral("the redirect from %1 to %2 was refused: %3")
                                       .arg(shown(from), shown(to), kTrustRule);
            } else {
                // Not from inside the transport's own signal.
                QMetaObject::invokeMethod(this, [this, to] { hop(to); }, Qt::QueuedConnection);
                return;
            }
        } else if (error == QNetworkReply::NoError && status >= 200 && status < 300) {
            m_outcome.Code = wusOk;
        } else if (error == QNetworkReply::NoError) {
            // An answer that is no file (a redirect without an address, or
            // none at all when the connection closed before it).
            fail(wusAccessError, status == 0 || status == 100
                                     ? QStringLiteral("the server closed the connection without an answer")
                                     : QStringLiteral("the server answered HTTP %1 %2")
                                           .arg(QString::number(status),
                                                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        } else {
            fail(error == QNetworkReply::ContentNotFoundError ? wusUpdateNotFound : wusAccessError,
                 reply->errorString());
        }
        end();
    }

    void end()
    {
        if (m_ended)
            return;
        m_ended = true;
        m_idle.stop();
        m_deadline.stop();
        if (m_aborted || m_update.m_cancelled) {
            m_outcome.Code = wusCancelled;
            m_outcome.Detail.clear();
        } else if (!m_refusal.isEmpty()) {
            m_outcome.Code = m_refusalCode;
            m_outcome.Detail = m_refusal;
        }
        if (Finished)
            Finished(m_outcome);
    }

    TWebUpdate &m_update;
    const QString m_what;
    const Bound m_bound;
    const std::function<bool(const QByteArray &)> m_take;
    QPointer<QNetworkReply> m_reply;
    QUrl m_redirectTo;
    int m_redirects = 0;
    qint64 m_taken = 0; // every body byte, those of error pages too
    QString m_refusal;
    int m_refusalCode = wusOk;
    bool m_aborted = false;
    bool m_ended = false;
    QTimer m_idle;     // the receive time-out
    QTimer m_deadline; // the whole transfer's
    bool m_held = false;
    int m_deadlineLeft = -1; // while the clocks are held; -1: none running
    Outcome m_outcome;
};

TWebUpdate::Bound TWebUpdate::controlFileBound() const
{
    return {WebUpdate_LargestControlFile, wusIncorrectSource,
            QStringLiteral("the control file at %1 is larger than %2, more than any control file can be; its download "
                           "was stopped there")
                .arg(shown(InfoFileUrl), TextFile_SizeText(WebUpdate_LargestControlFile)),
            TransferTimeLimitMs,
            QStringLiteral("the %1 that a control file may take").arg(secondsText(TransferTimeLimitMs))};
}

TWebUpdate::Bound TWebUpdate::fileBound(const TWebUpdateFile &file) const
{
    // Taken to its declared size at most, or to the bound of a file that
    // declares none; in the time to start and that size at the lowest rate.
    const qint64 size = file.Size >= 0 ? file.Size : LargestFile;
    const qint64 rate = std::max<qint64>(LowestRate, 1);
    const qint64 seconds = size / rate;
    const qint64 limit = seconds >= INT_MAX / 1000
                             ? INT_MAX
                             : std::min<qint64>(qint64(TransferTimeLimitMs) + seconds * 1000 + size % rate * 1000 / rate,
                                                INT_MAX);
    const QString allowance = QStringLiteral("the %1 that a file of %2 may take (%3 to start, then %4 a second)")
                                  .arg(secondsText(limit), TextFile_SizeText(size), secondsText(TransferTimeLimitMs),
                                       TextFile_SizeText(rate));
    if (file.Size >= 0)
        return {file.Size, wusSignatureError,
                QStringLiteral("the file %1 is longer than the %2 bytes that the control file declares; its download was "
                               "stopped there and nothing was saved")
                    .arg(file.Name, QString::number(file.Size)),
                limit, allowance};
    return {LargestFile, wusSignatureError,
            QStringLiteral("the file %1 is larger than %2, the most taken of a file whose size the control file does "
                           "not declare; its download was stopped there and nothing was saved")
                .arg(file.Name, TextFile_SizeText(LargestFile)),
            limit, allowance};
}

void TWebUpdate::holdClocks(bool hold)
{
    for (Transfer *transfer : {m_transfer.data(), m_check.data()})
        if (transfer)
            transfer->HoldClocks(hold);
}

QString TWebUpdate::untrustedSource(const QUrl &url, const QString &what)
{
    if (WebUpdate_IsTrustedSource(url))
        return QString();
    return QStringLiteral("%1 from %2 was refused: %3").arg(what, shown(url), kTrustRule);
}

TWebUpdate::Outcome TWebUpdate::get(const QUrl &url, const QString &what, const Bound &bound,
                                    const std::function<bool(const QByteArray &)> &sink, const QString &progressName,
                                    qint64 expectedSize)
{
    auto *transfer = new Transfer(*this, url, what, bound, sink);
    m_transfer = transfer;
    if (OnFileProgress && !progressName.isEmpty())
        transfer->Progress = [this, progressName, expectedSize](qint64 done, qint64 total) {
            OnFileProgress(progressName, done, total > 0 ? total : expectedSize);
        };
    QEventLoop loop;
    std::optional<Outcome> outcome;
    transfer->Finished = [&outcome, &loop](const Outcome &ended) {
        outcome = ended;
        loop.quit();
    };
    transfer->Start();
    if (!outcome)
        loop.exec();
    m_transfer.clear();
    transfer->deleteLater();
    return *outcome;
}

bool TWebUpdate::startCheck()
{
    // A check still under way gives way to the new one.
    if (m_check) {
        Transfer *pending = m_check;
        m_check.clear();
        pending->Abort();
    }
    m_cancelled = false;
    m_hasInfo = false;
    m_info = {};
    m_lastStatus = wusOk;
    if (!InfoFileUrl.isValid() || InfoFileUrl.isRelative()) {
        status(wusAccessError, QStringLiteral("no update server is set"));
        return false;
    }
    return true;
}

bool TWebUpdate::takeControlFile(const Outcome &outcome, const QByteArray &body)
{
    if (outcome.Code != wusOk) {
        status(outcome.Code, outcome.Detail);
        return false;
    }
    QString why;
    std::optional<TWebUpdateInfo> info = WebUpdate_ParseControlFile(body, InfoFileUrl, &why);
    if (!info) {
        status(wusIncorrectSource, why);
        return false;
    }
    m_info = *info;
    m_infoSource = outcome.Url;
    m_hasInfo = true;
    return m_info.Version > ProgramVersion;
}

bool TWebUpdate::NewVersionAvailable()
{
    if (!startCheck())
        return false;
    QByteArray body;
    const Outcome outcome = get(
        InfoFileUrl, kControlFile, controlFileBound(),
        [&body](const QByteArray &chunk) {
            body.append(chunk);
            return true;
        },
        QString(), -1);
    return takeControlFile(outcome, body);
}

void TWebUpdate::NewVersionAvailableAsync(std::function<void(bool newer)> done)
{
    m_silent = true;
    const bool started = startCheck();
    m_silent = false;
    if (!started) {
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    auto body = std::make_shared<QByteArray>();
    auto *transfer = new Transfer(*this, InfoFileUrl, kControlFile, controlFileBound(), [body](const QByteArray &chunk) {
        body->append(chunk);
        return true;
    });
    m_check = transfer;
    transfer->Finished = [this, transfer, body, done](const Outcome &outcome) {
        transfer->deleteLater();
        // A check that a later one replaced answers nothing: the later one does.
        if (m_check != transfer) {
            done(false);
            return;
        }
        m_check.clear();
        m_silent = true;
        const bool newer = takeControlFile(outcome, *body);
        m_silent = false;
        done(newer);
    };
    transfer->Start();
}

bool TWebUpdate::download(const TWebUpdateFile &file, const QString &folder)
{
    // A trusted address stays trusted to the end: no redirect that would
    // leave it is followed.
    if (const QString refusal = untrustedSource(file.Url, file.Name); !refusal.isEmpty()) {
        status(wusIncorrectSource, refusal);
        return false;
    }
    TAtomicFile out(folder + u'/' + file.Name);
    if (!out.Open()) {
        status(wusFileReplaceError,
               QStringLiteral("the file %1 could not be created: %2").arg(QDir::toNativeSeparators(out.FileName()), out.ErrorString()));
        return false;
    }
    // Each piece goes to the disk as it comes.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const Outcome outcome = get(
        file.Url, QStringLiteral("the file ") + file.Name, fileBound(file),
        [&](const QByteArray &chunk) {
            hash.addData(chunk);
            return out.Write(chunk);
        },
        file.Name, file.Size);
    if (out.Failed()) {
        status(wusFileReplaceError, QStringLiteral("the file %1 could not be written: %2")
                                        .arg(QDir::toNativeSeparators(out.FileName()), out.ErrorString()));
        return false;
    }
    if (outcome.Code != wusOk) {
        out.Cancel();
        status(outcome.Code, outcome.Detail);
        return false;
    }
    if (file.Size >= 0 && outcome.Received != file.Size) {
        out.Cancel();
        status(wusSignatureError, QStringLiteral("the file %1 is %2 bytes, not the %3 bytes that the control file declares; "
                                                 "nothing was saved")
                                      .arg(file.Name, QString::number(outcome.Received), QString::number(file.Size)));
        return false;
    }
    if (hash.result() != file.Sha256) {
        // Not ours, or damaged on the way: it never reaches the disk.
        out.Cancel();
        status(wusSignatureError,
               QStringLiteral("the file %1 does not match the checksum of the control file; nothing was saved").arg(file.Name));
        return false;
    }
    if (!out.Commit()) {
        status(wusFileReplaceError, QStringLiteral("the file %1 could not be saved: %2")
                                        .arg(QDir::toNativeSeparators(out.FileName()), out.ErrorString()));
        return false;
    }
    m_saved.append(out.FileName());
    return true;
}

bool TWebUpdate::DoUpdate()
{
    m_saved.clear();
    // Every attempt reads the control file anew: an offer read before may
    // have changed on the server since (a corrected file after a failed try).
    if (!NewVersionAvailable())
        return false;
    m_cancelled = false;
    m_lastStatus = wusOk;
    if (!(m_info.Version > ProgramVersion) || m_info.Files.isEmpty())
        return false;
    // Trust goes by where the control file came from in the end, whatever
    // address it was asked at.
    if (const QString refusal = untrustedSource(m_infoSource, kControlFile);
        !refusal.isEmpty()) {
        status(wusIncorrectSource, refusal);
        return false;
    }
    if (!m_info.WhatsNew.isEmpty() && OnWhatsNew && !OnWhatsNew(m_info.WhatsNew))
        return false;
    QList<TWebUpdateFile> files = m_info.Files;
    if (OnFileList && !OnFileList(files))
        return false;
    if (m_cancelled)
        return false;
    for (const TWebUpdateFile &file : std::as_const(files))
        if (file.Marked && file.Sha256.isEmpty()) {
            status(wusSignatureError,
                   QStringLiteral("the file %1 has no checksum in the control file; nothing was downloaded").arg(file.Name));
            return false;
        }
    const QString folder = TargetFolder + u'/' + m_info.Version.toString();
    if (QString why; TargetFolder.isEmpty() || !OwnFolder_Make(folder, &why)) {
        status(wusFileReplaceError, QStringLiteral("the folder %1 could not be made: %2")
                                        .arg(QDir::toNativeSeparators(folder), why.isEmpty() ? QStringLiteral("no folder is set") : why));
        return false;
    }
    for (const TWebUpdateFile &file : std::as_const(files))
        if (file.Marked && !download(file, folder))
            return false;
    if (m_saved.isEmpty())
        return false;
    return !OnRestart || OnRestart(m_saved);
}

void TWebUpdate::Cancel()
{
    m_cancelled = true;
    if (m_transfer)
        m_transfer->Abort();
    if (m_check)
        m_check->Abort();
}

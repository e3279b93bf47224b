#include "platform/webupdate.h"

#include "platform/atomicfile.h"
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
// system would take as its end).
bool hasControlCharacter(const QString &name)
{
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return true;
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

// An address for messages: never with a login in it.
QString shown(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

const QString kTrustRule =
    QStringLiteral("only HTTPS, or plain HTTP to this machine's 127.0.0.1 (a local mirror), is trusted");

// Where the transfer of a reply is now: its address, followed through every
// redirect it was allowed to take.
const char kAtProperty[] = "qd70At";
// Why the transfer of a reply was refused, when it was.
const char kRefusalProperty[] = "qd70Refusal";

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
        if (hasControlCharacter(file.Name)) {
            // Saved under the name up to its NUL, or shown otherwise than saved.
            fail(error, QStringLiteral("the file name \"%1\" holds a control character")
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
                const QUrl at = reply->property(kAtProperty).toUrl();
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
                if (Proxy.Password.isEmpty() && OnProxyPassword)
                    Proxy.Password = OnProxyPassword(proxy.hostName(), Proxy.UserName);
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

QNetworkReply *TWebUpdate::startGet(const QUrl &url)
{
    // Asked at every request (redirects too), with the settings of now.
    net()->setProxyFactory(new TMirrorBypassingProxy(Proxy));
    QNetworkRequest request(url);
    request.setTransferTimeout(ReceiveTimeoutMs);
    // Each redirect is looked at before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    QNetworkReply *reply = net()->get(request);
    reply->setProperty(kAtProperty, url);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &location) {
        const QUrl from = reply->property(kAtProperty).toUrl();
        const QUrl to = from.resolved(location);
        if (WebUpdate_RedirectAllowed(from, to)) {
            reply->setProperty(kAtProperty, to);
            emit reply->redirectAllowed();
            return;
        }
        reply->setProperty(kRefusalProperty,
                           QStringLiteral("the redirect from %1 to %2 was refused: %3")
                               .arg(shown(from), shown(to), kTrustRule));
        reply->abort();
    });
    return reply;
}

TWebUpdate::Outcome TWebUpdate::outcomeOf(QNetworkReply *reply) const
{
    Outcome outcome;
    outcome.Url = reply->property(kAtProperty).toUrl();
    outcome.Detail = reply->property(kRefusalProperty).toString();
    const QNetworkReply::NetworkError error = reply->error();
    if (m_cancelled)
        outcome.Code = wusCancelled;
    else if (!outcome.Detail.isEmpty())
        outcome.Code = wusIncorrectSource;
    else if (error == QNetworkReply::NoError)
        outcome.Code = wusOk;
    else if (error == QNetworkReply::ContentNotFoundError)
        outcome.Code = wusUpdateNotFound;
    else
        outcome.Code = wusAccessError;
    return outcome;
}

QString TWebUpdate::untrustedSource(const QUrl &url, const QString &what)
{
    if (WebUpdate_IsTrustedSource(url))
        return QString();
    return QStringLiteral("%1 from %2 was refused: %3").arg(what, shown(url), kTrustRule);
}

TWebUpdate::Outcome TWebUpdate::get(const QUrl &url, const std::function<bool(const QByteArray &)> &sink,
                                    QByteArray *all, const QString &progressName, qint64 expectedSize)
{
    QNetworkReply *reply = startGet(url);
    m_reply = reply;
    bool sinkFailed = false;
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (all)
            all->append(chunk);
        if (sink && !sinkFailed && !sink(chunk)) {
            sinkFailed = true;
            reply->abort();
        }
    });
    if (OnFileProgress && !progressName.isEmpty())
        connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 done, qint64 total) {
            OnFileProgress(progressName, done, total > 0 ? total : expectedSize);
        });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    m_reply.clear();
    Outcome outcome = outcomeOf(reply);
    reply->deleteLater();
    if (sinkFailed)
        outcome.Code = wusFileReplaceError;
    return outcome;
}

bool TWebUpdate::startCheck()
{
    // A check still under way gives way to the new one.
    if (m_check) {
        QNetworkReply *pending = m_check;
        m_check.clear();
        pending->abort();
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
        status(outcome.Code, outcome.Detail.isEmpty() ? shown(InfoFileUrl) : outcome.Detail);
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
    return takeControlFile(get(InfoFileUrl, {}, &body, QString(), -1), body);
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
    QNetworkReply *reply = startGet(InfoFileUrl);
    m_check = reply;
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] { body->append(reply->readAll()); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, done] {
        body->append(reply->readAll());
        reply->deleteLater();
        // A check that a later one replaced answers nothing: the later one does.
        if (m_check != reply) {
            done(false);
            return;
        }
        m_check.clear();
        m_silent = true;
        const bool newer = takeControlFile(outcomeOf(reply), *body);
        m_silent = false;
        done(newer);
    });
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
        status(wusFileReplaceError, out.FileName());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const Outcome outcome = get(
        file.Url,
        [&](const QByteArray &chunk) {
            hash.addData(chunk);
            return out.Write(chunk);
        },
        nullptr, file.Name, file.Size);
    if (out.Failed()) {
        status(wusFileReplaceError, out.FileName() + QStringLiteral(": ") + out.ErrorString());
        return false;
    }
    if (outcome.Code != wusOk) {
        out.Cancel();
        status(outcome.Code, outcome.Detail.isEmpty() ? shown(file.Url) : outcome.Detail);
        return false;
    }
    if (hash.result() != file.Sha256) {
        // Not ours, or damaged on the way: it never reaches the disk.
        out.Cancel();
        status(wusSignatureError, file.Name);
        return false;
    }
    if (!out.Commit()) {
        status(wusFileReplaceError, out.FileName() + QStringLiteral(": ") + out.ErrorString());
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
    if (const QString refusal = untrustedSource(m_infoSource, QStringLiteral("the control file"));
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
            status(wusSignatureError, file.Name);
            return false;
        }
    const QString folder = TargetFolder + u'/' + m_info.Version.toString();
    if (TargetFolder.isEmpty() || !QDir().mkpath(folder)) {
        status(wusFileReplaceError, folder);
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
    if (m_reply)
        m_reply->abort();
    if (m_check)
        m_check->abort();
}

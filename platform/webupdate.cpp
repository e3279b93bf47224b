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
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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
    // The HTTP login goes only to a trusted source, and only once per request:
    // a second question means it was refused.
    connect(m_net, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *auth) {
                if (reply->property("qd70AuthSent").toBool() || HttpUserName.isEmpty()
                    || !WebUpdate_IsTrustedSource(reply->url()))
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

void TWebUpdate::applyProxy()
{
    if (Proxy.Use && !Proxy.Address.isEmpty())
        net()->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, Proxy.Address, quint16(Proxy.Port),
                                      Proxy.UserName, Proxy.Password));
    else
        net()->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

QNetworkRequest TWebUpdate::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(ReceiveTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    return request;
}

int TWebUpdate::statusOf(QNetworkReply::NetworkError error) const
{
    if (m_cancelled)
        return wusCancelled;
    if (error == QNetworkReply::NoError)
        return wusOk;
    if (error == QNetworkReply::ContentNotFoundError)
        return wusUpdateNotFound;
    return wusAccessError;
}

int TWebUpdate::get(const QUrl &url, const std::function<bool(const QByteArray &)> &sink, QByteArray *all,
                    const QString &progressName, qint64 expectedSize)
{
    applyProxy();
    QNetworkReply *reply = net()->get(request(url));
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
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    if (sinkFailed)
        return wusFileReplaceError;
    return statusOf(error);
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

bool TWebUpdate::takeControlFile(int code, const QByteArray &body)
{
    if (code != wusOk) {
        status(code, InfoFileUrl.toDisplayString());
        return false;
    }
    QString why;
    std::optional<TWebUpdateInfo> info = WebUpdate_ParseControlFile(body, InfoFileUrl, &why);
    if (!info) {
        status(wusIncorrectSource, why);
        return false;
    }
    m_info = *info;
    m_hasInfo = true;
    return m_info.Version > ProgramVersion;
}

bool TWebUpdate::NewVersionAvailable()
{
    if (!startCheck())
        return false;
    QByteArray body;
    const int code = get(InfoFileUrl, {}, &body, QString(), -1);
    return takeControlFile(code, body);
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
    applyProxy();
    QNetworkReply *reply = net()->get(request(InfoFileUrl));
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
        const bool newer = takeControlFile(statusOf(reply->error()), *body);
        m_silent = false;
        done(newer);
    });
}

bool TWebUpdate::download(const TWebUpdateFile &file, const QString &folder)
{
    TAtomicFile out(folder + u'/' + file.Name);
    if (!out.Open()) {
        status(wusFileReplaceError, out.FileName());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const int code = get(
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
    if (code != wusOk) {
        out.Cancel();
        status(code, file.Url.toDisplayString());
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
    if (!WebUpdate_IsTrustedSource(InfoFileUrl)) {
        status(wusIncorrectSource, QStringLiteral("the control file was not read over HTTPS"));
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

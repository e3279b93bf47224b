// A small HTTP server on 127.0.0.1 that a test runs in its own thread's event
// loop (the program's transfers pump events while they wait).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

namespace qd70test {

// Answers GET requests from a table of paths; unknown paths get 404, and
// paths of the redirect table a 302 to their address. With a login it asks
// for HTTP basic authentication (as a server, or as a proxy when ProxyLogin
// is set), and a silent server accepts connections and never answers.
// Requests through it as a proxy are recorded with their whole URL. It
// listens on 127.0.0.1, or on another address of this machine given (such
// as 127.0.0.2, which stands for another host).
class TinyHttpServer : public QObject
{
public:
    explicit TinyHttpServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
        EXPECT_TRUE(m_server.listen(address, 0)) << qPrintable(m_server.errorString());
    }
    QString base() const
    {
        return QStringLiteral("http://%1:%2").arg(m_server.serverAddress().toString()).arg(m_server.serverPort());
    }
    quint16 port() const { return m_server.serverPort(); }

    QMap<QString, QByteArray> Files;
    QMap<QString, QString> Redirects; // path -> address of the 302
    QStringList Requests;
    QList<QByteArray> Heads; // every request's line and headers
    bool Silent = false;
    QByteArray Login;      // "user:password" the server wants
    QByteArray ProxyLogin; // "user:password" the proxy wants

private:
    static bool hasLogin(const QByteArray &head, const QByteArray &header, const QByteArray &login)
    {
        const QByteArray wanted = header + ": basic " + login.toBase64().toLower();
        return head.toLower().contains(wanted);
    }

    void reply(QTcpSocket *socket, const QByteArray &status, const QByteArray &extra, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + status + "\r\n" + extra + "Content-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    void serve(QTcpSocket *socket)
    {
        QByteArray &head = m_buffers[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        const QString target = QString::fromLatin1(head.split(' ').value(1));
        Requests.append(target);
        Heads.append(head.left(head.indexOf("\r\n\r\n")));
        if (Silent)
            return;
        if (!ProxyLogin.isEmpty() && !hasLogin(head, "proxy-authorization", ProxyLogin))
            return reply(socket, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"p\"\r\n", {});
        if (!Login.isEmpty() && !hasLogin(head, "authorization", Login))
            return reply(socket, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"u\"\r\n", {});
        const QString path = target.startsWith(u'/') ? target : QUrl(target).path();
        if (Redirects.contains(path))
            return reply(socket, "302 Found", "Location: " + Redirects.value(path).toUtf8() + "\r\n", {});
        if (Files.contains(path))
            return reply(socket, "200 OK", {}, Files.value(path));
        reply(socket, "404 Not Found", {}, "not here");
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace qd70test

// A small HTTP server on 127.0.0.1 that a test runs in its own thread's event
// loop (the program's transfers pump events while they wait).
#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>

namespace qd70test {

// Answers GET requests from a table of paths; unknown paths get 404, and
// paths of the redirect table a 302 to their address. A path of the stream
// table gets a body made as it is sent, a piece at a time as the client takes
// it, and Sent counts the bytes of it that went out; a trickling stream sends
// one byte at a time, each after its interval. With a login it asks for HTTP
// basic authentication (as a server, or as a proxy when ProxyLogin is set),
// and a silent server (or a silent path of it) accepts connections and never
// answers; Closed counts the connections that the client closed.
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
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { ++Closed; });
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
    struct Stream
    {
        qint64 Length = 0;             // bytes of the body
        bool DeclaresLength = true;    // a Content-Length header; without it the body ends with the connection
        char Fill = 'x';               // every byte of the body (a line end every 64 bytes)
        int TrickleMs = 0;             // > 0: one byte at a time, each this long after the last
    };
    QMap<QString, Stream> Streams;
    QMap<QString, qint64> Sent; // body bytes of each stream that went out
    // The body of a stream, as sent.
    static QByteArray streamBytes(qint64 offset, qint64 count, char fill)
    {
        QByteArray bytes(count, fill);
        for (qint64 i = 0; i < count; ++i)
            if ((offset + i) % 64 == 63)
                bytes[i] = '\n';
        return bytes;
    }
    QMap<QString, QString> Redirects; // path -> address of the 302
    QStringList Requests;
    QList<QByteArray> Heads; // every request's line and headers
    bool Silent = false;
    QSet<QString> SilentPaths;
    int Closed = 0;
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
        // One request per connection: every answer closes it.
        if (m_served.contains(socket)) {
            socket->readAll();
            return;
        }
        QByteArray &head = m_buffers[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n"))
            return;
        m_served.insert(socket);
        const QString target = QString::fromLatin1(head.split(' ').value(1));
        Requests.append(target);
        Heads.append(head.left(head.indexOf("\r\n\r\n")));
        const QString path = target.startsWith(u'/') ? target : QUrl(target).path();
        if (Silent || SilentPaths.contains(path))
            return;
        if (!ProxyLogin.isEmpty() && !hasLogin(head, "proxy-authorization", ProxyLogin))
            return reply(socket, "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"p\"\r\n", {});
        if (!Login.isEmpty() && !hasLogin(head, "authorization", Login))
            return reply(socket, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"u\"\r\n", {});
        if (Redirects.contains(path))
            return reply(socket, "302 Found", "Location: " + Redirects.value(path).toUtf8() + "\r\n", {});
        if (Files.contains(path))
            return reply(socket, "200 OK", {}, Files.value(path));
        if (Streams.contains(path))
            return stream(socket, path, Streams.value(path));
        reply(socket, "404 Not Found", {}, "not here");
    }

    void stream(QTcpSocket *socket, const QString &path, const Stream &body)
    {
        static constexpr qint64 Piece = 64 * 1024;
        socket->write("HTTP/1.1 200 OK\r\n"
                      + (body.DeclaresLength ? "Content-Length: " + QByteArray::number(body.Length) + "\r\n" : QByteArray())
                      + "Connection: close\r\n\r\n");
        Sent[path] = 0;
        if (body.TrickleMs > 0)
            return trickle(socket, path, body);
        // The next piece only when the last one has gone to the system.
        const auto more = [this, socket, path, body] {
            qint64 &sent = Sent[path];
            if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0)
                return;
            if (sent >= body.Length) {
                socket->disconnectFromHost();
                return;
            }
            const qint64 count = std::min(Piece, body.Length - sent);
            socket->write(streamBytes(sent, count, body.Fill));
            sent += count;
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, more);
        more();
    }

    void trickle(QTcpSocket *socket, const QString &path, const Stream &body)
    {
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, path, body] {
            qint64 &sent = Sent[path];
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            if (sent >= body.Length) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(streamBytes(sent, 1, body.Fill));
            ++sent;
        });
        timer->start(body.TrickleMs);
    }

    QTcpServer m_server;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QSet<QTcpSocket *> m_served;
};

} // namespace qd70test

// TCP transport of the Modbus master: a small blocking client on a plain
// socket (connect with a time-out, write, wait for data with a time-out, take
// all input, disconnect). Its waits block the calling thread and run no
// events; the socket sends every frame at once (no Nagle delay).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdint>

class TKelTcpClient
{
public:
    TKelTcpClient();
    ~TKelTcpClient();
    TKelTcpClient(const TKelTcpClient &) = delete;
    TKelTcpClient &operator=(const TKelTcpClient &) = delete;

    void SetConnectTimeout(int milliseconds) { m_connectTimeout = milliseconds; }
    void SetHost(const QString &host) { m_host = host; }
    void SetPort(std::uint16_t port) { m_port = port; }

    // Connects to the host and port set before (closing any connection
    // first); false (with the reason) when the host cannot be resolved or
    // reached within the connect time-out.
    bool Connect(QString *errorText = nullptr);
    void Disconnect();
    // A connection is open and the peer has not been seen closing it.
    bool IsConnected() const { return m_socket >= 0 && !m_peerClosed; }
    // A connection was made and not dropped by Disconnect (the peer may have closed it).
    bool HasConnection() const { return m_socket >= 0; }
    // The last Connect failed (and none was made since).
    bool ConnectFailed() const { return m_connectFailed; }
    // True when the connection is open, the peer has not closed it and no
    // byte is waiting unread: ready for a new exchange. Takes nothing.
    bool IsIdle();

    // Writes all bytes; false when the connection is gone or the write fails.
    bool Write(const QByteArray &bytes);
    // True as soon as input is buffered, false when none arrives within
    // timeoutMs (or the peer closed the connection without sending more).
    bool WaitForData(int timeoutMs);
    qint64 InputSize() const { return m_input.size(); }
    // All input received so far, including what has just arrived.
    QByteArray TakeInput();
    void ClearInput();
    // The connected socket's descriptor, -1 when there is none.
    qintptr Descriptor() const { return m_socket; }

private:
    // Reads what has arrived without waiting; notes a closed peer.
    void pull();

    int m_socket = -1;
    bool m_peerClosed = false;
    bool m_connectFailed = false;
    QByteArray m_input;
    QString m_host = QStringLiteral("127.0.0.1");
    std::uint16_t m_port = 502;
    int m_connectTimeout = 5000;
};

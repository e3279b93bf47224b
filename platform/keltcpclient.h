// TCP transport of the Modbus master: a small blocking client over QTcpSocket
// (connect with a time-out, write, wait for data with a time-out, take all
// input, disconnect). Its waits block the calling thread and run no events.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QTcpSocket;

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

    // Connects to the host and port set before; false (with the reason) when
    // the host cannot be resolved or reached within the connect time-out.
    bool Connect(QString *errorText = nullptr);
    void Disconnect();
    bool IsConnected() const;
    // A connection was made and not dropped by Disconnect (the peer may have closed it).
    bool HasConnection() const { return m_socket != nullptr; }

    // Writes all bytes; false when the connection is gone or the write fails.
    bool Write(const QByteArray &bytes);
    // True as soon as input is buffered, false when none arrives within timeoutMs.
    bool WaitForData(int timeoutMs);
    qint64 InputSize() const;
    QByteArray TakeInput();
    void ClearInput();

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QString m_host = QStringLiteral("127.0.0.1");
    std::uint16_t m_port = 502;
    int m_connectTimeout = 5000;
};

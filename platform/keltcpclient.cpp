#include "platform/keltcpclient.h"

#include <QTcpSocket>

TKelTcpClient::TKelTcpClient() = default;

TKelTcpClient::~TKelTcpClient()
{
    Disconnect();
}

bool TKelTcpClient::Connect(QString *errorText)
{
    Disconnect();
    auto socket = std::make_unique<QTcpSocket>();
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->connectToHost(m_host, m_port);
    if (!socket->waitForConnected(m_connectTimeout > 0 ? m_connectTimeout : 30000)) {
        if (errorText)
            *errorText = QStringLiteral("%1:%2: %3").arg(m_host).arg(m_port).arg(socket->errorString());
        socket->abort();
        return false;
    }
    m_socket = std::move(socket);
    return true;
}

void TKelTcpClient::Disconnect()
{
    if (!m_socket)
        return;
    m_socket->disconnectFromHost();
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->waitForDisconnected(1000);
    m_socket->abort();
    m_socket.reset();
}

bool TKelTcpClient::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TKelTcpClient::Write(const QByteArray &bytes)
{
    if (!IsConnected())
        return false;
    if (m_socket->write(bytes) != bytes.size())
        return false;
    // A frame is small: try to hand it to the kernel at once and wait only
    // when the socket cannot take it all.
    m_socket->flush();
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_connectTimeout > 0 ? m_connectTimeout : 30000))
            return false;
    }
    return true;
}

bool TKelTcpClient::WaitForData(int timeoutMs)
{
    if (!m_socket)
        return false;
    if (m_socket->bytesAvailable() > 0)
        return true;
    return m_socket->waitForReadyRead(timeoutMs < 0 ? 0 : timeoutMs);
}

qint64 TKelTcpClient::InputSize() const
{
    return m_socket ? m_socket->bytesAvailable() : 0;
}

QByteArray TKelTcpClient::TakeInput()
{
    return m_socket ? m_socket->readAll() : QByteArray();
}

void TKelTcpClient::ClearInput()
{
    if (m_socket)
        m_socket->readAll();
}

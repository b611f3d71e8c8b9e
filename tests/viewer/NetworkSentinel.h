#pragma once
// Listens for anything a page might send out, and logs it: a name server on
// 127.0.0.1:53 (UDP and TCP) that logs every question and answers each
// address question with 127.0.0.1, so that a connection made after a lookup
// arrives here too; TCP and UDP listeners on loopback on the ports a page
// would use (web, STUN and TURN); and every frame arriving on the private
// network's wire (PrivateNetwork.h), where anything sent to another address
// goes. Served from the event loop of the thread that makes it.

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class QAbstractSocket;
class QTcpServer;
class QUdpSocket;

namespace qeltest {

class NetworkSentinel : public QObject {
    Q_OBJECT
public:
    static const QList<quint16>& tcpPorts();
    static const QList<quint16>& udpPorts();

    NetworkSentinel();
    ~NetworkSentinel() override;

    // Empty when every socket is bound; else what could not be.
    QString error() const { return FError; }
    // One line each: "dns <name> type <n>", "tcp <port>: <first bytes>",
    // "udp <port>: <first bytes>", "wire: <first bytes in hexadecimal>".
    QStringList log() const { return FLog; }

private:
    void listenTcp(quint16 port, bool nameServer);
    void listenUdp(quint16 port, bool nameServer);
    void watchWire();
    void readDatagrams(QUdpSocket* socket, bool nameServer);
    void readTcp(QAbstractSocket* connection, quint16 port, bool nameServer);
    QByteArray answer(const QByteArray& query);

    std::vector<std::unique_ptr<QObject>> FSockets;
    QStringList FLog;
    QString FError;
};

}  // namespace qeltest

/*
 * Plays the outside world for a page under test and records what reaches it. The constructor opens
 * the sockets, and Qt's signals then bring their data to the read methods, which add lines to one
 * shared log. Name queries over UDP and TCP meet in one function that builds the reply; other
 * ports only record and never answer. A socket that cannot be opened adds to the error text and
 * the rest are still tried, so the error should be read before the log is relied on.
 */
#include "tests/viewer/NetworkSentinel.h"

#include "tests/viewer/PrivateNetwork.h"

#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace qeltest;

namespace qeltest {

namespace {

constexpr quint16 NameServerPort = 53;
constexpr int HeaderBytes = 12;

// The question's name as dotted text, and where the question's type starts;
// -1 when the query is malformed.
int readName(const QByteArray& query, QString& name) {
    // A name is a run of labels, each after a length byte, ended by a zero byte. For "www" the
    // bytes from 12 on are 3, w, w, w, 0, so the zero is at 16 and the type starts at 17.
    int at = HeaderBytes;
    QStringList labels;
    while (at < query.size()) {
        const int length = quint8(query[at]);
        if (length == 0) {
            name = labels.join('.');
            return at + 1;
        }
        // A plain label has at most 63 bytes; larger values mark other forms, such as compression
        // pointers. A label may end exactly at the end of the query, but then no zero byte follows
        // and the loop falls through to -1.
        if (length > 63 || at + 1 + length > query.size()) return -1;
        labels << QString::fromLatin1(query.mid(at + 1, length));
        at += 1 + length;
    }
    return -1;
}

QByteArray shown(const QByteArray& bytes) {
    // Percent-encoding keeps line breaks and binary bytes out of the log, so an entry stays on one
    // line. The cut is made before encoding, so the text can reach 240 characters.
    return bytes.left(80).toPercentEncoding(" /:.-_=&?");
}

}  // namespace

const QList<quint16>& NetworkSentinel::tcpPorts() {
    static const QList<quint16> ports{80, 443, 3478, 5349, 8080, 8443};
    return ports;
}

const QList<quint16>& NetworkSentinel::udpPorts() {
    static const QList<quint16> ports{80, 443, 3478, 5349, 19302};
    return ports;
}

NetworkSentinel::NetworkSentinel() {
    listenUdp(NameServerPort, true);
    listenTcp(NameServerPort, true);
    for (quint16 port : tcpPorts()) listenTcp(port, false);
    for (quint16 port : udpPorts()) listenUdp(port, false);
    watchWire();
}

NetworkSentinel::~NetworkSentinel() = default;

void NetworkSentinel::listenTcp(quint16 port, bool nameServer) {
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, port)) {
        FError += QStringLiteral("TCP port %1: %2. ").arg(port).arg(server->errorString());
        return;
    }
    // The handler keeps a plain pointer, which stays valid because moving the unique_ptr into
    // FSockets does not move the server itself.
    QTcpServer* raw = server.get();
    connect(raw, &QTcpServer::newConnection, this, [this, raw, port, nameServer] {
        // One signal may stand for several waiting connections, so they are taken until none is
        // left. The sockets are children of the server and go with it at the latest.
        while (QTcpSocket* connection = raw->nextPendingConnection()) {
            FLog << QStringLiteral("tcp %1: connected").arg(port);
            connect(connection, &QTcpSocket::readyRead, this,
                    [this, connection, port, nameServer] { readTcp(connection, port, nameServer); });
        }
    });
    FSockets.push_back(std::move(server));
}

void NetworkSentinel::listenUdp(quint16 port, bool nameServer) {
    auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::LocalHost, port)) {
        FError += QStringLiteral("UDP port %1: %2. ").arg(port).arg(socket->errorString());
        return;
    }
    QUdpSocket* raw = socket.get();
    connect(raw, &QUdpSocket::readyRead, this, [this, raw, nameServer] { readDatagrams(raw, nameServer); });
    FSockets.push_back(std::move(socket));
}

void NetworkSentinel::watchWire() {
    // A raw packet socket delivers whole frames including the link header, and needs privileges in
    // the network namespace. It must not block, because the reading loop below ends only when recv
    // finds nothing more.
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll device{};
    device.sll_family = AF_PACKET;
    device.sll_protocol = htons(ETH_P_ALL);
    // if_nametoindex gives 0 for an unknown device, while binding to index 0 means all devices;
    // hence the check for 0 before bind.
    device.sll_ifindex = int(if_nametoindex(WireDevice));
    if (fd < 0 || device.sll_ifindex == 0 || bind(fd, reinterpret_cast<sockaddr*>(&device), sizeof device) != 0) {
        FError += QStringLiteral("The wire %1 cannot be watched. ").arg(QLatin1String(WireDevice));
        if (fd >= 0) close(fd);
        return;
    }
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // Reads until the queue is empty. A frame longer than the buffer is cut, which does no harm as
    // only its first 64 bytes are logged, as 128 hexadecimal digits.
    connect(notifier.get(), &QSocketNotifier::activated, this, [this, fd] {
        char frame[2048];
        ssize_t size;
        while ((size = recv(fd, frame, sizeof frame, 0)) > 0)
            FLog << QStringLiteral("wire: %1").arg(QString::fromLatin1(QByteArray(frame, int(size)).left(64).toHex()));
    });
    // A QSocketNotifier does not own its descriptor, so the descriptor is closed when the notifier
    // is destroyed along with FSockets.
    connect(notifier.get(), &QObject::destroyed, [fd] { close(fd); });
    FSockets.push_back(std::move(notifier));
}

void NetworkSentinel::readDatagrams(QUdpSocket* socket, bool nameServer) {
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (nameServer) {
            // A malformed query gives an empty reply: it is logged but left unanswered.
            const QByteArray reply = answer(datagram.data());
            if (!reply.isEmpty()) socket->writeDatagram(datagram.makeReply(reply));
        } else {
            FLog << QStringLiteral("udp %1: %2").arg(socket->localPort()).arg(shown(datagram.data()));
        }
    }
}

void NetworkSentinel::readTcp(QAbstractSocket* connection, quint16 port, bool nameServer) {
    const QByteArray bytes = connection->readAll();
    if (!nameServer) {
        FLog << QStringLiteral("tcp %1: %2").arg(port).arg(shown(bytes));
        return;
    }
    // Each query is preceded by its length; one per read is what resolvers send.
    if (bytes.size() < 2) return;
    const QByteArray reply = answer(bytes.mid(2));
    if (reply.isEmpty()) return;
    char length[2];
    // Over TCP the reply needs the same two-byte prefix, high byte first: a reply of 37 bytes is
    // preceded by 0 and 37.
    qToBigEndian(quint16(reply.size()), length);
    connection->write(QByteArray(length, 2) + reply);
}

QByteArray NetworkSentinel::answer(const QByteArray& query) {
    QString name;
    // The header's length is checked first, since the name is read from behind it. After the name
    // there must still be four bytes, two for the type and two for the class.
    const int typeAt = query.size() >= HeaderBytes ? readName(query, name) : -1;
    if (typeAt < 0 || typeAt + 4 > query.size()) {
        FLog << QStringLiteral("dns (malformed) %1").arg(shown(query));
        return QByteArray();
    }
    const quint16 type = qFromBigEndian<quint16>(query.constData() + typeAt);
    FLog << QStringLiteral("dns %1 type %2").arg(name).arg(type);

    constexpr quint16 AddressType = 1;
    QByteArray reply = query.left(typeAt + 4);  // the header and the question
    reply[2] = char(0x81);                      // a response, recursion desired
    reply[3] = char(0x80);                      // recursion available, no error
    // Other types, such as 28 for an IPv6 address, get a reply without error and without answers,
    // which tells the resolver that the name exists but has no such record.
    const bool address = type == AddressType;
    // One question, one answer or none, and no further records. The counts must be rewritten
    // because whatever followed the question in the query was cut off above. The query's first two
    // bytes stay, as the asker matches the reply by them.
    const char counts[] = {0, 1, 0, char(address ? 1 : 0), 0, 0, 0, 0};
    reply.replace(4, 8, QByteArray(counts, 8));
    if (address) {
        // The question's name, type A, class IN, no caching, 127.0.0.1.
        const char record[] = {char(0xc0), 12, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 127, 0, 0, 1};
        // The first two bytes are a compression pointer to offset 12, where the question's name
        // starts. For "www" the reply is 21 bytes of header and question plus these 16, so 37.
        reply.append(record, sizeof record);
    }
    return reply;
}

}  // namespace qeltest

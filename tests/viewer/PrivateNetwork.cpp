/*
 * Moves the process into its own network and mount namespaces and furnishes them: loopback up, a
 * device pair with a default route, and a resolver configuration naming loopback. The steps run in
 * order and stop at the first failure, whose text is passed up to the caller; an empty string
 * means success. What was done before a failure is not undone, so the process may be left partly
 * moved.
 */
#include "tests/viewer/PrivateNetwork.h"

#include <QByteArray>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace qeltest;

namespace qeltest {

namespace {

// Reads errno, so it must be called before anything else can overwrite it.
QString failure(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

bool writeText(const QByteArray& path, const QByteArray& text) {
    // Without O_CREAT, a missing file is a failure. A short write is one too: the kernel's map
    // files take their text in a single write.
    const int fd = open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.constData(), size_t(text.size())) == text.size();
    close(fd);
    return written;
}

// Root of a new user namespace, mapped to the user running the test.
QString enterUserNamespace() {
    // Read before unshare: in the new namespace the ids have no mapping yet and would come back as
    // the overflow id.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER) != 0) return failure("cannot make a user namespace");
    // The kernel refuses an unprivileged gid_map until setgroups is denied, so that comes first.
    // For user 1000 the uid_map line is "0 1000 1": id 0 inside is 1000 outside, for one id.
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1") ||
        !writeText("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
        return failure("cannot map the user into the new user namespace");
    return QString();
}

// A device pair: "qel-out" with an address and the default route, "qel-wire"
// its other end. IPv6 off on both, so that the kernel's own neighbour
// discovery does not show on the wire.
QString addWire() {
    const char* const commands[] = {
        "ip link add qel-out type veth peer name qel-wire",
        "ip addr add 10.99.0.1/24 dev qel-out",
        "ip link set qel-out up",
        "ip link set qel-wire up",
        "ip route add default via 10.99.0.2",
    };
    for (const char* command : commands) {
        if (std::system(command) != 0) return QStringLiteral("\"%1\" failed").arg(QLatin1String(command));
        // Only the first command contains "veth", so IPv6 is turned off right after the pair is
        // made and before either end comes up.
        if (std::strstr(command, "veth"))
            for (const char* device : {"qel-out", "qel-wire"})
                if (!writeText(QByteArray("/proc/sys/net/ipv6/conf/") + device + "/disable_ipv6", "1"))
                    return failure("cannot turn IPv6 off on the test's device");
    }
    return QString();
}

QString bringLoopbackUp() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failure("cannot open a socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are fetched first, so that IFF_UP is added to them instead of replacing
    // them.
    const bool up =
        ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    // Built before close, which could change errno.
    const QString result = up ? QString() : failure("cannot bring the loopback device up");
    close(fd);
    return result;
}

QString pointResolverAtLoopback() {
    // Changes below stay in this mount namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("cannot make the mounts private");
    // mkstemp writes the real name over the X's, so this must be a writable array.
    char path[] = "/tmp/qel-resolv-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return failure("cannot write a resolver configuration");
    const char text[] = "nameserver 127.0.0.1\noptions attempts:1 timeout:1\n";
    const bool written = write(fd, text, sizeof text - 1) == ssize_t(sizeof text - 1);
    close(fd);
    // The bind mount covers /etc/resolv.conf for this process and its children; the file
    // underneath keeps its contents.
    const bool mounted = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
    const QString result = mounted ? QString() : failure("cannot put a resolver configuration in place");
    unlink(path);  // the mount keeps it
    return result;
}

}  // namespace

QString enterPrivateNetwork() {
    if (geteuid() != 0) {
        const QString reason = enterUserNamespace();
        if (!reason.isEmpty()) return reason;
    }
    // The user namespace comes first because it gives an ordinary user the privileges needed here
    // and for the devices and mounts that follow.
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) return failure("cannot make a network namespace");
    QString reason = bringLoopbackUp();
    if (reason.isEmpty()) reason = addWire();
    if (reason.isEmpty()) reason = pointResolverAtLoopback();
    return reason;
}

}  // namespace qeltest

/*
 * Runs a private PostgreSQL server for the tests. The constructor makes a temporary directory,
 * then runs initdb, creates a TLS certificate, appends its settings and starts the server; every
 * command goes through run(), which switches to the postgres user under root and throws on
 * failure. Cleaning up has three routes: the destructor in the normal case, a terminate handler
 * for uncaught exceptions, and a detached shell process for a test program that is killed. The
 * first two share stopNow(), and the third does nothing once the directory is gone.
 */
#include "tests/support/postgres/PgCluster.h"

#include "data/postgres/PgLink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <set>
#include <stdexcept>

using namespace qeltest;

namespace qeltest {

using namespace qel::data;

namespace {

const QString ServerUser = QStringLiteral("postgres");

// QEL_PG_BINDIR wins over the known directories and is taken as it is; a wrong value shows up only
// when initdb is run.
QString findBinDir() {
    const QByteArray fromEnvironment = qgetenv("QEL_PG_BINDIR");
    if (!fromEnvironment.isEmpty()) return QString::fromLocal8Bit(fromEnvironment);
    for (const char* candidate : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin"})
        if (QFile::exists(QString::fromLatin1(candidate) + QStringLiteral("/initdb")))
            return QString::fromLatin1(candidate);
    throw std::runtime_error("PostgreSQL's initdb was not found (install postgresql-15, or set QEL_PG_BINDIR)");
}

// A port nobody listens on now: the kernel's choice for a socket bound to port 0.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // getsockname() overwrites `address` with the port the kernel picked, in network byte order,
    // hence the ntohs() below.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot find a free TCP port");
    ::close(fd);
    return ntohs(address.sin_port);
}

// The alphabet has exactly 32 characters, so bounded(32) reaches each of them and never the
// terminating null.
QString randomPassword() {
    QString text;
    for (int i = 0; i < 24; ++i)
        text += QLatin1Char("abcdefghijkmnpqrstuvwxyz23456789"[QRandomGenerator::global()->bounded(32)]);
    return text;
}

// Clusters still running, stopped by the terminate handler when a test program
// ends with an exception no test caught (its destructors never run then).
std::set<PgCluster*>& running() {
    // The set is first built inside a cluster's constructor, so it outlives even a cluster with
    // static storage, whose destructor can still erase itself from it.
    static std::set<PgCluster*> clusters;
    return clusters;
}

// stopNow() leaves the set alone, so the loop's iterator stays valid. A terminate handler must not
// return, hence the abort.
[[noreturn]] void stopClustersAndAbort() {
    for (PgCluster* cluster : running()) cluster->stopNow();
    std::abort();
}

}  // namespace

// May be called repeatedly: a stopped server is not stopped again, and removing a missing
// directory does no harm. If pg_ctl fails, the directory is kept and FRunning stays true, so a
// later call tries again.
void PgCluster::stopNow() noexcept {
    try {
        if (FRunning)
            run(FBinDir + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), FDataDir, QStringLiteral("-m"), QStringLiteral("immediate"),
                 QStringLiteral("-w"), QStringLiteral("stop")});
        FRunning = false;
        QDir(FDir).removeRecursively();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

// The binaries are looked up before anything is created, so a machine without PostgreSQL fails
// here with nothing to clean up.
PgCluster::PgCluster() : FBinDir(findBinDir()), FPort(freePort()), FSuperPassword(randomPassword()) {
    FRoot = ::geteuid() == 0;
    QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/qel-pg-XXXXXX";
    // mkdtemp() replaces the X's in `pattern` itself, so FDir can be read from it only afterwards.
    // The directory is open to its owner alone, which is why under root it must be handed to the
    // postgres user.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory for the test cluster");
    FDir = QString::fromLocal8Bit(pattern);
    FDataDir = FDir + QStringLiteral("/data");
    if (FRoot) {
        const passwd* user = ::getpwnam(ServerUser.toLatin1().constData());
        if (!user)
            throw std::runtime_error(
                "there is no \"postgres\" user to run the test cluster as (install postgresql-15)");
        if (::chown(pattern.constData(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot hand the test cluster's directory to the postgres user");
    }

    // initdb takes the superuser's password from this file, which is needed only until it returns.
    // With scram-sha-256 for all logins, connections over the socket need the password too.
    writeFile(QStringLiteral("pwfile"), FSuperPassword.toUtf8() + '\n');
    run(FBinDir + QStringLiteral("/initdb"),
        {QStringLiteral("-D"), FDataDir, QStringLiteral("-U"), superuser(), QStringLiteral("--pwfile"),
         FDir + QStringLiteral("/pwfile"), QStringLiteral("-A"), QStringLiteral("scram-sha-256"), QStringLiteral("-E"),
         QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")});
    QFile::remove(FDir + QStringLiteral("/pwfile"));
    // Run through run(), so that under root the key belongs to the server's user. The certificate
    // names only "localhost": a client that verifies the host name must connect by that name, not
    // by 127.0.0.1.
    run(QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
         QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
         QStringLiteral("/CN=localhost"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost"),
         QStringLiteral("-keyout"), FDir + QStringLiteral("/server.key"), QStringLiteral("-out"), certificate()});
    // PostgreSQL refuses to start with a private key that other users can read.
    run(QStringLiteral("chmod"), {QStringLiteral("600"), FDir + QStringLiteral("/server.key")});
    // The last entry for a setting wins in postgresql.conf, so appending overrides what initdb
    // wrote. Turning fsync off speeds up the tests and still survives an immediate stop, because
    // the operating system keeps the written data; only a crash of the machine could lose it.
    const QString settings = QStringLiteral(
                                 "\nport = %1\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '%2'\n"
                                 "ssl = on\nssl_cert_file = '%2/server.crt'\nssl_key_file = '%2/server.key'\n"
                                 "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n"
                                 "max_connections = 30\n")
                                 .arg(FPort)
                                 .arg(FDir);
    QFile conf(FDataDir + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append) || conf.write(settings.toUtf8()) < 0)
        throw std::runtime_error("cannot write the test cluster's settings");
    conf.close();
    std::set_terminate(stopClustersAndAbort);
    running().insert(this);
    start();
    watchThisProcess();
}

void PgCluster::watchThisProcess() const {
    // A test program killed outright (a time-out, a signal) runs no code of its
    // own: a small watcher stops its server and removes the directory then.
    const QString stop = QStringLiteral("%1'%2/pg_ctl' -D '%3' -m immediate -w stop >/dev/null 2>&1")
                             .arg(FRoot ? QStringLiteral("runuser -u postgres -- ") : QString(), FBinDir, FDataDir);
    // kill -0 sends no signal and only asks whether the process exists. After a normal end the
    // directory is already gone and the -d test skips the rest. The semicolon before rm lets the
    // removal go ahead even when the server was already stopped.
    const QString script = QStringLiteral(
                               "while kill -0 %1 2>/dev/null; do sleep 1; done; "
                               "[ -d '%2' ] && { %3; rm -rf '%2'; }")
                               .arg(::getpid())
                               .arg(FDir, stop);
    QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"), script});
}

// Leaves the set first, so that the terminate handler cannot reach a cluster that is being
// destroyed.
PgCluster::~PgCluster() {
    running().erase(this);
    stopNow();
}

// -w returns only once the server accepts connections, so a caller may connect at once. It also
// restarts a cluster after stop(), with the same data and port.
void PgCluster::start() {
    run(FBinDir + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), FDataDir, QStringLiteral("-l"), FDir + QStringLiteral("/server.log"),
         QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")});
    FRunning = true;
}

// "fast" ends the sessions and shuts down in order; "immediate" skips the final checkpoint, so the
// next start() goes through crash recovery. The directory stays, and the destructor then has no
// server left to stop.
void PgCluster::stop(bool immediately) {
    run(FBinDir + QStringLiteral("/pg_ctl"), {QStringLiteral("-D"), FDataDir, QStringLiteral("-m"),
                                              immediately ? QStringLiteral("immediate") : QStringLiteral("fast"),
                                              QStringLiteral("-w"), QStringLiteral("stop")});
    FRunning = false;
}

void PgCluster::run(const QString& program, const QStringList& arguments, bool asServerUser) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Under root the caller's own directory may be closed to the postgres user; this one is not.
    process.setWorkingDirectory(FDir);
    // The "--" keeps runuser from taking the program's options, such as -D, for its own.
    if (FRoot && asServerUser)
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), ServerUser, QStringLiteral("--"), program} + arguments);
    else
        process.start(program, arguments);
    // Also false when the program could not be started. The two minutes exceed the 60 seconds
    // start() gives pg_ctl, so pg_ctl gets to report its own time-out.
    const bool finished = process.waitForFinished(120000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString log;
        QFile serverLog(FDir + QStringLiteral("/server.log"));
        // pg_ctl says little about why a server failed to start, so the last 2000 bytes of the
        // server's log go into the message.
        if (serverLog.open(QIODevice::ReadOnly)) log = QString::fromUtf8(serverLog.readAll().right(2000));
        throw std::runtime_error(QStringLiteral("%1 failed: %2 %3\n%4")
                                     .arg(program, process.errorString(), QString::fromUtf8(process.readAll()), log)
                                     .toStdString());
    }
}

// The file ends up readable by its owner alone, so under root it has to be handed over, or the
// server's commands could not read it.
void PgCluster::writeFile(const QString& name, const QByteArray& content) const {
    const QString path = FDir + '/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (FRoot) {
        const passwd* user = ::getpwnam(ServerUser.toLatin1().constData());
        if (!user || ::chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + path.toStdString() + " to the postgres user");
    }
}

// A directory as host makes libpq use the Unix socket there; the port is still needed, as it is
// part of the socket's file name. Names go in unescaped, so they must be valid in a URI as they
// stand.
QString PgCluster::socketUri(const QString& database, const QString& user) const {
    return QStringLiteral("postgresql://%1@/%2?host=%3&port=%4").arg(user, database, FDir).arg(FPort);
}

QString PgCluster::tcpUri(const QString& host, const QString& database, const QString& user) const {
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(FPort).arg(database);
}

void PgCluster::sql(const QString& statements, const QString& database) const {
    PgLink link(socketUri(database), FSuperPassword);
    link.execScript(statements);
}

// The quotes keep the name's case. PostgreSQL rejects CREATE DATABASE inside a transaction block,
// so it is sent on its own.
void PgCluster::createDatabase(const QString& name) const {
    sql(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
}

}  // namespace qeltest

#pragma once
// A throwaway PostgreSQL cluster for tests: initdb in a fresh temporary
// directory, a Unix socket there and a free TCP port on 127.0.0.1, password
// logins only (scram-sha-256), TLS with a certificate made for "localhost".
// PostgreSQL refuses to run as root, so under root the server's commands run as
// the "postgres" user (runuser) in a directory owned by it.
//
// Every failure throws std::runtime_error with the command's output: the tests
// need the server and never skip without it.

#include <QString>
#include <QStringList>

namespace qeltest {

class PgCluster {
public:
    PgCluster();   // initdb and start
    ~PgCluster();  // stop and remove everything

    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // Immediately: as a crash or a power cut, no session told.
    void stop(bool immediately = false);
    void start();
    // Stops the server at once and removes the directory; never throws.
    void stopNow() noexcept;

    // The superuser, whose password tests pass as the DatabasePassword.
    static QString superuser() { return QStringLiteral("qel_admin"); }
    QString superPassword() const { return FSuperPassword; }

    // postgresql://user@/database?host=<socket dir>&port=<port>
    QString socketUri(const QString& database, const QString& user = superuser()) const;
    // postgresql://user@host:port/database (TCP, for TLS)
    QString tcpUri(const QString& host, const QString& database, const QString& user = superuser()) const;
    // The certificate the server presents, for sslrootcert.
    QString certificate() const { return FDir + QStringLiteral("/server.crt"); }
    int port() const { return FPort; }
    // The cluster's own directory, which the server may read and write.
    QString directory() const { return FDir; }

    // Runs SQL as the superuser (several statements allowed).
    void sql(const QString& statements, const QString& database = QStringLiteral("postgres")) const;
    // CREATE DATABASE name.
    void createDatabase(const QString& name) const;

private:
    void run(const QString& program, const QStringList& arguments, bool asServerUser = true) const;
    void writeFile(const QString& name, const QByteArray& content) const;
    void watchThisProcess() const;

    QString FBinDir;
    QString FDir;
    QString FDataDir;
    int FPort = 0;
    QString FSuperPassword;
    bool FRoot = false;
    bool FRunning = false;
};

}  // namespace qeltest

// A put to be killed before its commit: put_child DB BYTES puts a page of
// BYTES bytes into task 1 of DB and, with the page written in the transaction
// and read back, says "committing" on standard output and waits to be killed.

#include "pagewrite/PutPage.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/WriteTestSupport.h"

#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

using namespace qel;
using namespace qel::data;

namespace {

// The database as it is, except that a commit never comes.
class StalledCommit : public Database {
public:
    explicit StalledCommit(std::unique_ptr<Database> database) : FDatabase(std::move(database)) {}
    QString engineName() const override { return FDatabase->engineName(); }
    QString filePath() const override { return FDatabase->filePath(); }
    std::unique_ptr<RowStore> openTable(const QString& name) override { return FDatabase->openTable(name); }
    QStringList tableNames() override { return FDatabase->tableNames(); }
    void close() override { FDatabase->close(); }
    void beginTransaction() override { FDatabase->beginTransaction(); }
    void commitTransaction() override {
        std::printf("committing\n");
        std::fflush(stdout);
        for (;;) pause();
    }
    void rollbackTransaction() override { FDatabase->rollbackTransaction(); }

private:
    std::unique_ptr<Database> FDatabase;
};

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: put_child DB BYTES\n");
        return 2;
    }
    StalledCommit database(qeltest::openDatabase(QString::fromLocal8Bit(argv[1])));
    qel::PutRequest request;
    request.id = 1;
    request.page = QByteArray(std::atoi(argv[2]), 'x');
    qel::putPage(database, qeltest::write::SamplePrefix, request);
    std::fprintf(stderr, "the put ended before it was killed\n");
    return 1;
}

// A rekey to be killed half-way: rekey_child DB ROWS re-enciphers DB from the
// sample prefix to the tests' new one and, once at least ROWS rows are written
// in the transaction, says "written" on standard output and waits to be killed.

#include "pagewrite/Rekey.h"
#include "tests/support/DataTestSupport.h"
#include "tests/support/WriteTestSupport.h"

#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>

using namespace qel;
using namespace qel::data;

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: rekey_child DB ROWS\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const long long rows = std::atoll(argv[2]);
    auto db = qeltest::openDatabase(path);
    qel::RekeyOptions options;
    options.jobs = 2;
    options.afterBatchWritten = [rows](int64_t written) {
        if (written < rows) return;
        std::printf("written\n");
        std::fflush(stdout);
        for (;;) pause();
    };
    qel::Rekey rekey(*db, qeltest::write::SamplePrefix, qeltest::write::NewPrefix, options);
    rekey.rewrite();
    std::fprintf(stderr, "the rekey ended before it was killed\n");
    return 1;
}

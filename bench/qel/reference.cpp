// The reference of the qel measurements: one thread reads every stored page of
// t_Tasks and then of t_Answers through the sqlite3 C API (the file mapped into
// memory, as the viewer's SQLite engine reads it) and deciphers each with
// OpenSSL's recipe into one reused buffer, writing nothing. It prints one line
// of JSON: rows, stored bytes, wall seconds, and a checksum of the pages so
// that the work cannot be skipped.
//
// usage: qel_reference DB        (the prefix from QEL_CONTENT_KEY_PREFIX)

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/qel/openssl_recipe.h"

namespace {

struct Totals {
    uint64_t rows = 0, bytes = 0, checksum = 0;
};

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

void decipherTable(sqlite3* db, const char* table, bench::OpenSslRecipe& recipe, std::vector<uint8_t>& page,
                   Totals& totals) {
    const std::string sql = std::string("SELECT Id, HtmlContCmpr FROM ") + table;
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, table);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto id = static_cast<int32_t>(sqlite3_column_int64(stmt, 0));
        const auto* stored = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, 1));
        const auto size = static_cast<size_t>(sqlite3_column_bytes(stmt, 1));
        if (page.size() < size) page.resize(size);
        recipe.decipher(id, stored, page.data(), size);
        ++totals.rows;
        totals.bytes += size;
        if (size > 0) totals.checksum += page[0] + page[size - 1];
    }
    check(rc, db, table);
    sqlite3_finalize(stmt);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qel_reference DB   (prefix from QEL_CONTENT_KEY_PREFIX)\n");
        return 2;
    }
    try {
        bench::OpenSslRecipe recipe(bench::PrefixFromEnvironment());
        const auto start = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("cannot open ") + argv[1] + ": " + sqlite3_errmsg(db));
        check(sqlite3_exec(db, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr), db, "mmap_size");
        Totals totals;
        std::vector<uint8_t> page;
        decipherTable(db, "t_Tasks", recipe, page, totals);
        decipherTable(db, "t_Answers", recipe, page, totals);
        sqlite3_close(db);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("{\"rows\": %llu, \"bytes\": %llu, \"seconds\": %.6f, \"checksum\": %llu}\n",
                    static_cast<unsigned long long>(totals.rows), static_cast<unsigned long long>(totals.bytes),
                    seconds, static_cast<unsigned long long>(totals.checksum));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qel_reference: %s\n", e.what());
        return 2;
    }
}

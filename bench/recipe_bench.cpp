// The per-row deciphering recipe on a 4 KiB page: a fresh MD5 component hashes
// the prefix and the row's Id, the lowercase hex digest keys Blowfish with no
// vector (so the vector is E(zero block)), the page is deciphered in CBC and the
// key wiped. The peer composes the same steps from OpenSSL's MD5, BF_set_key,
// one BF_ecb_encrypt and BF_cbc_encrypt, and cleanses its key schedule.
//
// Every iteration takes the next of 64 rows, each with its own Id and key: no
// key or schedule is carried from one row to the next on either side.

#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/md5.h>

#include "bench/bench_support.h"
#include "crypto/QELblowfish.h"
#include "crypto/QELmd5.h"
#include "pages/PageCipher.h"
#include "pages/RowKey.h"

using namespace bench;

namespace {

constexpr size_t kPageBytes = 4 << 10;
constexpr int kRows = 64;
constexpr int32_t kFirstId = 40000;
// A made-up prefix for measuring only; it enciphers nothing real.
const std::string kPrefix = "bench-prefix-not-a-secret-0123ab";

void OpenSslRowKey(int32_t id, char key[32]) {
    const std::string text = kPrefix + std::to_string(id);
    uint8_t digest[16];
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    qel::lowerHexKey(digest, key);
}

void OpenSslDecipherRow(int32_t id, const uint8_t* in, uint8_t* out, size_t n) {
    char key[32];
    OpenSslRowKey(id, key);
    BF_KEY bk;
    BF_set_key(&bk, 32, reinterpret_cast<const uint8_t*>(key));
    uint8_t iv[8] = {};
    BF_ecb_encrypt(iv, iv, &bk, BF_ENCRYPT);
    BF_cbc_encrypt(in, out, static_cast<long>(n), &bk, iv, BF_DECRYPT);
    OPENSSL_cleanse(&bk, sizeof bk);
}

struct Rows {
    Bytes Plain[kRows];
    Bytes Cipher[kRows];
};

// Pages enciphered with OpenSSL: whole blocks of CBC from E(zero block).
const Rows& PageRows() {
    static const Rows rows = [] {
        Rows r;
        for (int i = 0; i < kRows; ++i) {
            char key[32];
            OpenSslRowKey(kFirstId + i, key);
            BF_KEY bk;
            BF_set_key(&bk, 32, reinterpret_cast<const uint8_t*>(key));
            uint8_t iv[8] = {};
            BF_ecb_encrypt(iv, iv, &bk, BF_ENCRYPT);
            r.Plain[i] = RandomBytes(kPageBytes, 100 + i);
            r.Cipher[i].resize(kPageBytes);
            BF_cbc_encrypt(r.Plain[i].data(), r.Cipher[i].data(), kPageBytes, &bk, iv, BF_ENCRYPT);
        }
        return r;
    }();
    return rows;
}

void RowKeyOurs(benchmark::State& state) {
    char key[32];
    int i = 0;
    for (auto _ : state) {
        qel::rowKey(kPrefix, kFirstId + i, key);
        benchmark::DoNotOptimize(key);
        i = (i + 1) % kRows;
    }
    char expected[32];
    OpenSslRowKey(kFirstId + (i + kRows - 1) % kRows, expected);
    CheckSame(state, key, expected, 32);
}

void RowKeyOpenSsl(benchmark::State& state) {
    char key[32];
    int i = 0;
    for (auto _ : state) {
        OpenSslRowKey(kFirstId + i, key);
        benchmark::DoNotOptimize(key);
        i = (i + 1) % kRows;
    }
}

// What the fresh component of every row costs by itself (no counterpart).
void Md5LifetimeOurs(benchmark::State& state) {
    for (auto _ : state) {
        TQEL_md5 md5(nullptr);
        benchmark::DoNotOptimize(&md5);
    }
}

void DecryptContentOurs(benchmark::State& state) {
    const Rows& rows = PageRows();
    TQEL_blowfish bf(nullptr);  // the one cipher that serves every row
    Bytes out(kPageBytes);
    int i = 0, last = 0;
    for (auto _ : state) {
        char key[32];
        qel::rowKey(kPrefix, kFirstId + i, key);
        qel::decipherPage(bf, key, rows.Cipher[i].data(), out.data(), kPageBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        last = i;
        i = (i + 1) % kRows;
    }
    SetBytes(state, kPageBytes);
    CheckSame(state, out.data(), rows.Plain[last].data(), kPageBytes);
}

void DecryptContentOpenSsl(benchmark::State& state) {
    const Rows& rows = PageRows();
    Bytes out(kPageBytes);
    int i = 0, last = 0;
    for (auto _ : state) {
        OpenSslDecipherRow(kFirstId + i, rows.Cipher[i].data(), out.data(), kPageBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        last = i;
        i = (i + 1) % kRows;
    }
    SetBytes(state, kPageBytes);
    CheckSame(state, out.data(), rows.Plain[last].data(), kPageBytes);
}

const bool registered = [] {
    // Key derivation alone, to show how the row's time splits.
    RegisterPair("BM_RowKey", "openssl_composed", RowKeyOurs, RowKeyOpenSsl);
    benchmark::RegisterBenchmark("BM_Md5Lifetime/ours", Md5LifetimeOurs);
    RegisterPair("BM_DecryptContent", "openssl_composed", DecryptContentOurs, DecryptContentOpenSsl, {kPageBytes});
    return true;
}();

}  // namespace

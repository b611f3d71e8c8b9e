// Blowfish: key set-up, the bare block transform, and CBC in both directions.
//
// Every CBC size is a multiple of 8: our short-final-block rule has no
// counterpart in OpenSSL, so the comparison covers whole blocks only.

#include <openssl/blowfish.h>

#include <map>

#include "bench/bench_support.h"
#include "crypto/QELblowfish.h"

using namespace bench;

namespace {

// The vector that Init derives when none is given: E(zero block) under the key.
void OpenSslDerivedIV(const BF_KEY& bk, uint8_t iv[8]) {
    std::memset(iv, 0, 8);
    BF_ecb_encrypt(iv, iv, &bk, BF_ENCRYPT);
}

struct CbcData {
    BF_KEY Key;
    uint8_t IV[8];
    Bytes Plain;
    Bytes Cipher;  // OpenSSL's CBC encryption of Plain under Key and IV
};

const CbcData& CbcDataFor(size_t n) {
    static std::map<size_t, CbcData> cache;
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    CbcData& d = cache[n];
    BF_set_key(&d.Key, 32, BenchKey().data());
    OpenSslDerivedIV(d.Key, d.IV);
    d.Plain = RandomBytes(n, 11);
    d.Cipher.resize(n);
    uint8_t iv[8];
    std::memcpy(iv, d.IV, 8);
    BF_cbc_encrypt(d.Plain.data(), d.Cipher.data(), static_cast<long>(n), &d.Key, iv, BF_ENCRYPT);
    return d;
}

// ---- Init: key schedule plus the derived vector -----------------------------

void InitOurs(benchmark::State& state) {
    TQEL_blowfish bf(nullptr);
    for (auto _ : state) {
        bf.Init(BenchKey().data(), 256, nullptr);
        benchmark::ClobberMemory();
    }
    uint8_t ours[8], theirs[8];
    bf.GetIV(ours);
    OpenSslDerivedIV(CbcDataFor(8).Key, theirs);
    CheckSame(state, ours, theirs, 8);
}

void InitOpenSsl(benchmark::State& state) {
    BF_KEY bk;
    uint8_t iv[8];
    for (auto _ : state) {
        BF_set_key(&bk, 32, BenchKey().data());
        std::memset(iv, 0, 8);
        BF_ecb_encrypt(iv, iv, &bk, BF_ENCRYPT);
        benchmark::DoNotOptimize(iv);
        benchmark::ClobberMemory();
    }
}

// ---- One block, chained so that each call waits for the previous one --------

void EncryptBlockOurs(benchmark::State& state) {
    TQEL_blowfish bf(nullptr);
    bf.Init(BenchKey().data(), 256, nullptr);
    uint8_t block[8] = {};
    for (auto _ : state) {
        bf.EncryptBlock(block, block);
        benchmark::DoNotOptimize(block);
    }
    uint8_t ours[8] = {}, theirs[8] = {};
    bf.EncryptBlock(ours, ours);
    BF_ecb_encrypt(theirs, theirs, &CbcDataFor(8).Key, BF_ENCRYPT);
    CheckSame(state, ours, theirs, 8);
}

void EncryptBlockOpenSsl(benchmark::State& state) {
    const BF_KEY& bk = CbcDataFor(8).Key;
    uint8_t block[8] = {};
    for (auto _ : state) {
        BF_ecb_encrypt(block, block, &bk, BF_ENCRYPT);
        benchmark::DoNotOptimize(block);
    }
}

// ---- CBC: each call deciphers or enciphers the whole buffer from the vector ---

// Encrypting: Plain to Cipher; otherwise Cipher to Plain.
template <bool Encrypting>
void CbcOurs(benchmark::State& state) {
    const CbcData& d = CbcDataFor(Size(state));
    const Bytes& in = Encrypting ? d.Plain : d.Cipher;
    TQEL_blowfish bf(nullptr);
    bf.Init(BenchKey().data(), 256, nullptr);
    bf.CipherMode = cmCBC;
    Bytes out(in.size());
    for (auto _ : state) {
        bf.Reset();
        if (Encrypting)
            bf.Encrypt(in.data(), out.data(), static_cast<uint32_t>(out.size()));
        else
            bf.Decrypt(in.data(), out.data(), static_cast<uint32_t>(out.size()));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, static_cast<int64_t>(out.size()));
    CheckSame(state, out.data(), (Encrypting ? d.Cipher : d.Plain).data(), out.size());
}

template <bool Encrypting>
void CbcOpenSsl(benchmark::State& state) {
    const CbcData& d = CbcDataFor(Size(state));
    const Bytes& in = Encrypting ? d.Plain : d.Cipher;
    Bytes out(in.size());
    uint8_t iv[8];
    for (auto _ : state) {
        std::memcpy(iv, d.IV, 8);
        BF_cbc_encrypt(in.data(), out.data(), static_cast<long>(out.size()), &d.Key, iv,
                       Encrypting ? BF_ENCRYPT : BF_DECRYPT);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, static_cast<int64_t>(out.size()));
    CheckSame(state, out.data(), (Encrypting ? d.Cipher : d.Plain).data(), out.size());
}

const bool registered = [] {
    const std::vector<int64_t> cbcSizes = {4 << 10, 64 << 10, 16 << 20};
    RegisterPair("BM_Init", "openssl", InitOurs, InitOpenSsl);
    RegisterPair("BM_EncryptBlock", "openssl", EncryptBlockOurs, EncryptBlockOpenSsl);
    RegisterPair("BM_CbcDecrypt", "openssl", CbcOurs<false>, CbcOpenSsl<false>, cbcSizes);
    RegisterPair("BM_CbcEncrypt", "openssl", CbcOurs<true>, CbcOpenSsl<true>, cbcSizes);
    return true;
}();

}  // namespace

// Blowfish in the other chaining modes, on 64 KiB.
//
// OpenSSL has 64-bit CFB and OFB for Blowfish (BF_cfb64_encrypt, BF_ofb64_encrypt)
// but neither 8-bit CFB nor a counter mode, in BF_* or through EVP (the legacy
// provider offers BF-ECB, BF-CBC, BF-CFB (64-bit) and BF-OFB only). Those two are
// compared with the same mode built on OpenSSL's single-block call and labelled
// "openssl_composed".

#include <openssl/blowfish.h>

#include "bench/bench_support.h"
#include "crypto/QELblowfish.h"

using namespace bench;

namespace {

constexpr size_t kModeBytes = 64 << 10;

// Counter mode over whole blocks: K = E(counter), counter + 1 (big-endian), out = in ^ K.
void CtrComposed(const BF_KEY& bk, uint8_t counter[8], const uint8_t* in, uint8_t* out, size_t n) {
    uint8_t ks[8];
    for (size_t i = 0; i < n; i += 8) {
        BF_ecb_encrypt(counter, ks, &bk, BF_ENCRYPT);
        for (int j = 7; j >= 0 && ++counter[j] == 0; --j) {
        }
        uint64_t block, mask;
        std::memcpy(&block, in + i, 8);
        std::memcpy(&mask, ks, 8);
        block ^= mask;
        std::memcpy(out + i, &block, 8);
    }
}

// 8-bit cipher feedback: one block encryption per byte, the ciphertext byte
// shifted into the register.
void Cfb8Composed(const BF_KEY& bk, uint8_t reg[8], const uint8_t* in, uint8_t* out, size_t n, bool encrypt) {
    uint8_t ks[8];
    for (size_t i = 0; i < n; ++i) {
        BF_ecb_encrypt(reg, ks, &bk, BF_ENCRYPT);
        const uint8_t c = encrypt ? static_cast<uint8_t>(in[i] ^ ks[0]) : in[i];
        out[i] = static_cast<uint8_t>(in[i] ^ ks[0]);
        std::memmove(reg, reg + 1, 7);
        reg[7] = c;
    }
}

struct ModeData {
    BF_KEY Key;
    uint8_t IV[8];  // E(zero block), as Init derives it
    Bytes Plain;
    Bytes Cipher[5];  // Plain enciphered in each mode, indexed by TQEL_ciphermode
};

const ModeData& Data() {
    static const ModeData d = [] {
        ModeData m;
        BF_set_key(&m.Key, 32, BenchKey().data());
        std::memset(m.IV, 0, 8);
        BF_ecb_encrypt(m.IV, m.IV, &m.Key, BF_ENCRYPT);
        m.Plain = RandomBytes(kModeBytes, 13);
        for (auto& c : m.Cipher) c.resize(kModeBytes);
        uint8_t iv[8];
        int num = 0;
        std::memcpy(iv, m.IV, 8);
        Cfb8Composed(m.Key, iv, m.Plain.data(), m.Cipher[cmCFB8bit].data(), kModeBytes, true);
        std::memcpy(iv, m.IV, 8);
        BF_cfb64_encrypt(m.Plain.data(), m.Cipher[cmCFBblock].data(), kModeBytes, &m.Key, iv, &num, BF_ENCRYPT);
        std::memcpy(iv, m.IV, 8);
        num = 0;
        BF_ofb64_encrypt(m.Plain.data(), m.Cipher[cmOFB].data(), kModeBytes, &m.Key, iv, &num);
        std::memcpy(iv, m.IV, 8);
        CtrComposed(m.Key, iv, m.Plain.data(), m.Cipher[cmCTR].data(), kModeBytes);
        return m;
    }();
    return d;
}

template <TQEL_ciphermode Mode, bool Encrypt>
void ModeOurs(benchmark::State& state) {
    const ModeData& d = Data();
    const Bytes& in = Encrypt ? d.Plain : d.Cipher[Mode];
    const Bytes& expected = Encrypt ? d.Cipher[Mode] : d.Plain;
    TQEL_blowfish bf(nullptr);
    bf.Init(BenchKey().data(), 256, nullptr);
    bf.CipherMode = Mode;
    Bytes out(kModeBytes);
    for (auto _ : state) {
        bf.Reset();
        if (Encrypt)
            bf.Encrypt(in.data(), out.data(), kModeBytes);
        else
            bf.Decrypt(in.data(), out.data(), kModeBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kModeBytes);
    CheckSame(state, out.data(), expected.data(), kModeBytes);
}

// The peer of each mode and direction, run from the same vector on every call.
template <TQEL_ciphermode Mode, bool Encrypt>
void ModePeer(benchmark::State& state) {
    const ModeData& d = Data();
    const Bytes& in = Encrypt ? d.Plain : d.Cipher[Mode];
    const Bytes& expected = Encrypt ? d.Cipher[Mode] : d.Plain;
    const int direction = Encrypt ? BF_ENCRYPT : BF_DECRYPT;
    Bytes out(kModeBytes);
    uint8_t iv[8];
    for (auto _ : state) {
        std::memcpy(iv, d.IV, 8);
        int num = 0;
        switch (Mode) {
            case cmCFB8bit:
                Cfb8Composed(d.Key, iv, in.data(), out.data(), kModeBytes, Encrypt);
                break;
            case cmCFBblock:
                BF_cfb64_encrypt(in.data(), out.data(), kModeBytes, &d.Key, iv, &num, direction);
                break;
            case cmOFB:
                BF_ofb64_encrypt(in.data(), out.data(), kModeBytes, &d.Key, iv, &num);
                break;
            case cmCTR:
                CtrComposed(d.Key, iv, in.data(), out.data(), kModeBytes);
                break;
            default:
                break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kModeBytes);
    CheckSame(state, out.data(), expected.data(), kModeBytes);
}

const bool registered = [] {
    const std::vector<int64_t> size = {kModeBytes};
    RegisterPair("BM_Cfb8Encrypt", "openssl_composed", ModeOurs<cmCFB8bit, true>, ModePeer<cmCFB8bit, true>, size);
    RegisterPair("BM_Cfb8Decrypt", "openssl_composed", ModeOurs<cmCFB8bit, false>, ModePeer<cmCFB8bit, false>, size);
    RegisterPair("BM_CfbBlockEncrypt", "openssl", ModeOurs<cmCFBblock, true>, ModePeer<cmCFBblock, true>, size);
    RegisterPair("BM_CfbBlockDecrypt", "openssl", ModeOurs<cmCFBblock, false>, ModePeer<cmCFBblock, false>, size);
    // OFB and CTR are the same transformation in both directions.
    RegisterPair("BM_Ofb", "openssl", ModeOurs<cmOFB, true>, ModePeer<cmOFB, true>, size);
    RegisterPair("BM_Ctr", "openssl_composed", ModeOurs<cmCTR, true>, ModePeer<cmCTR, true>, size);
    return true;
}();

}  // namespace

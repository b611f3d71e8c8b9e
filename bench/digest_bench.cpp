// MD5 (one whole digest per call) and Base64 encoding and decoding.

#include <openssl/evp.h>
#include <openssl/md5.h>

#include "bench/bench_support.h"
#include "crypto/QELbase64.h"
#include "crypto/QELmd5.h"

using namespace bench;

namespace {

// One more than a multiple of 3 (3 * 349525 + 1), so the encoded text has 4 * 349526 = 1398104
// characters and ends in two padding signs.
constexpr int32_t kBase64Bytes = 1 << 20;

// The largest size; the smaller workloads hash its first bytes.
const Bytes& Md5Input() {
    // Built by the first caller, before its timed loop, then shared, so both sides hash identical
    // bytes.
    static const Bytes data = RandomBytes(16 << 20, 17);
    return data;
}

void Md5Ours(benchmark::State& state) {
    const size_t n = Size(state);
    const Bytes& in = Md5Input();
    TQEL_md5 h(nullptr);
    uint8_t digest[16];
    for (auto _ : state) {
        // Init belongs inside the loop: each pass must start a new digest, as the one-shot MD5
        // call on the other side does.
        h.Init();
        h.Update(in.data(), static_cast<uint32_t>(n));
        h.Final(digest);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    SetBytes(state, static_cast<int64_t>(n));
    uint8_t expected[16];
    MD5(in.data(), n, expected);
    CheckSame(state, digest, expected, 16);
}

void Md5OpenSsl(benchmark::State& state) {
    const size_t n = Size(state);
    const Bytes& in = Md5Input();
    uint8_t digest[16];
    for (auto _ : state) {
        MD5(in.data(), n, digest);
        benchmark::DoNotOptimize(digest);
        benchmark::ClobberMemory();
    }
    SetBytes(state, static_cast<int64_t>(n));
}

struct Base64Data {
    Bytes Plain;
    std::string Text;  // Plain in Base64, "=" padded, no line breaks
};

const Base64Data& B64() {
    static const Base64Data d = [] {
        Base64Data b;
        b.Plain = RandomBytes(kBase64Bytes, 19);
        b.Text.resize(4 * ((kBase64Bytes + 2) / 3) + 1);  // EVP_EncodeBlock adds a NUL
        const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b.Text.data()), b.Plain.data(), kBase64Bytes);
        // EVP_EncodeBlock returns the length without its NUL, so this drops that byte and
        // Text.size() is the exact character count the decoders receive.
        b.Text.resize(static_cast<size_t>(len));
        return b;
    }();
    return d;
}

void Base64EncodeOurs(benchmark::State& state) {
    const Base64Data& d = B64();
    std::string out(d.Text.size() + 1, '\0');
    for (auto _ : state) {
        Base64Encode(d.Plain.data(), out.data(), kBase64Bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBase64Bytes);
    CheckSame(state, out.data(), d.Text.data(), d.Text.size());
}

void Base64EncodeOpenSsl(benchmark::State& state) {
    const Base64Data& d = B64();
    // The extra byte takes the NUL; the check after the loop compares only the characters before
    // it.
    std::string out(d.Text.size() + 1, '\0');
    for (auto _ : state) {
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d.Plain.data(), kBase64Bytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBase64Bytes);
    CheckSame(state, out.data(), d.Text.data(), d.Text.size());
}

// Decoding is counted in decoded bytes (1 MiB) on both sides.
void Base64DecodeOurs(benchmark::State& state) {
    const Base64Data& d = B64();
    Bytes out(d.Text.size());
    const int32_t count = static_cast<int32_t>(d.Text.size());
    for (auto _ : state) {
        Base64Decode(d.Text.data(), out.data(), count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBase64Bytes);
    CheckSame(state, out.data(), d.Plain.data(), kBase64Bytes);
}

void Base64DecodeOpenSsl(benchmark::State& state) {
    const Base64Data& d = B64();
    // EVP_DecodeBlock turns each padding sign into a zero byte and counts it, so it writes 3 *
    // 349526 = 1048578 bytes here. The buffer, sized by the longer text, holds them, and the check
    // stops at the 1048576 real ones.
    Bytes out(d.Text.size());
    const int count = static_cast<int>(d.Text.size());
    for (auto _ : state) {
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(d.Text.data()), count);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBase64Bytes);
    CheckSame(state, out.data(), d.Plain.data(), kBase64Bytes);
}

const bool registered = [] {
    // Md5Input holds 16 MiB, so a size above 16 << 20 would make both sides read past its end.
    RegisterPair("BM_Md5", "openssl", Md5Ours, Md5OpenSsl, {64, 4 << 10, 16 << 20});
    // The Base64 functions use kBase64Bytes directly; the size passed here only labels the
    // benchmark, so it must be the same constant.
    RegisterPair("BM_Base64Encode", "openssl", Base64EncodeOurs, Base64EncodeOpenSsl, {kBase64Bytes});
    RegisterPair("BM_Base64Decode", "openssl", Base64DecodeOurs, Base64DecodeOpenSsl, {kBase64Bytes});
    return true;
}();

}  // namespace

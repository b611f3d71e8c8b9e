// Encrypt and Decrypt in every mode, with any key length, any vector, any
// lengths of the calls: the bytes must equal the chaining rules applied one
// block at a time through EncryptBlock/DecryptBlock (so the batched paths are
// checked against the plain ones), deciphering in place must give the text
// back, and key sizes are accepted exactly when Blowfish can use them.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "crypto/QELblowfish.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

constexpr uint32_t B = 8;

// The chaining rules, one block at a time, over a cipher's block transforms.
class Reference {
public:
    Reference(TQEL_blockcipher& cipher, const uint8_t iv[B]) : FCipher(cipher) { std::memcpy(FCv, iv, B); }

    void run(uint8_t mode, bool encrypt, const uint8_t* in, uint8_t* out, uint32_t count) {
        if (mode == cmCFB8bit) {
            for (uint32_t j = 0; j < count; ++j) {
                uint8_t ks[B];
                FCipher.EncryptBlock(FCv, ks);
                const uint8_t o = uint8_t(in[j] ^ ks[0]);
                std::memmove(FCv, FCv + 1, B - 1);
                FCv[B - 1] = encrypt ? o : in[j];
                out[j] = o;
            }
            return;
        }
        if (mode > cmCTR) {
            return;  // such a mode byte leaves the output alone
        }
        const uint32_t whole = count / B * B;
        for (uint32_t i = 0; i < whole; i += B) block(mode, encrypt, in + i, out + i);
        if (const uint32_t r = count % B) {
            uint8_t ks[B];
            if (mode == cmCTR) {
                FCipher.EncryptBlock(FCv, ks);
                increment();
            } else {  // CBC, CFB-block, OFB: the chaining value enciphered once more
                FCipher.EncryptBlock(FCv, FCv);
                std::memcpy(ks, FCv, B);
            }
            for (uint32_t j = 0; j < r; ++j) out[whole + j] = uint8_t(in[whole + j] ^ ks[j]);
        }
    }

private:
    void block(uint8_t mode, bool encrypt, const uint8_t* in, uint8_t* out) {
        uint8_t t[B], c[B];
        std::memcpy(c, in, B);
        switch (mode) {
            case cmCBC:
                if (encrypt) {
                    for (uint32_t k = 0; k < B; ++k) t[k] = in[k] ^ FCv[k];
                    FCipher.EncryptBlock(t, FCv);
                    std::memcpy(out, FCv, B);
                } else {
                    FCipher.DecryptBlock(c, t);
                    for (uint32_t k = 0; k < B; ++k) out[k] = t[k] ^ FCv[k];
                    std::memcpy(FCv, c, B);
                }
                break;
            case cmCFBblock:
                FCipher.EncryptBlock(FCv, t);
                for (uint32_t k = 0; k < B; ++k) out[k] = c[k] ^ t[k];
                std::memcpy(FCv, encrypt ? out : c, B);
                break;
            case cmOFB:
                FCipher.EncryptBlock(FCv, FCv);
                for (uint32_t k = 0; k < B; ++k) out[k] = c[k] ^ FCv[k];
                break;
            case cmCTR:
                FCipher.EncryptBlock(FCv, t);
                increment();
                for (uint32_t k = 0; k < B; ++k) out[k] = c[k] ^ t[k];
                break;
        }
    }

    void increment() {
        for (int i = B - 1; i >= 0 && ++FCv[i] == 0; --i) {
        }
    }

    TQEL_blockcipher& FCipher;
    uint8_t FCv[B];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const uint8_t mode = input.ConsumeIntegralInRange<uint8_t>(0, 5);
    const uint32_t keyBits = input.ConsumeIntegralInRange<uint32_t>(0, 480);
    const bool withVector = input.ConsumeBool();
    std::vector<uint8_t> key = input.ConsumeBytes<uint8_t>((keyBits + 7) / 8);
    key.resize((keyBits + 7) / 8 + 1);
    std::vector<uint8_t> vector = input.ConsumeBytes<uint8_t>(B);
    vector.resize(B);
    // The lengths of up to four calls, then the text.
    std::vector<uint32_t> calls;
    for (int i = input.ConsumeIntegralInRange(1, 4); i > 0; --i)
        calls.push_back(input.ConsumeIntegralInRange<uint32_t>(0, 200));
    const std::vector<uint8_t> plain = input.ConsumeRemainingBytes<uint8_t>();

    TQEL_blowfish bf(nullptr);
    const bool usable = keyBits >= 8 && keyBits <= 448 && keyBits % 4 == 0;
    try {
        bf.Init(key.data(), keyBits, withVector ? vector.data() : nullptr);
        FUZZ_CHECK(usable);
    } catch (const EQEL_cipher&) {
        FUZZ_CHECK(!usable);
        FUZZ_CHECK(!bf.Initialized());
        return 0;
    }
    bf.CipherMode = TQEL_ciphermode(mode);
    uint8_t iv[B];
    bf.GetIV(iv);
    if (!withVector) {
        uint8_t zero[B] = {};
        bf.EncryptBlock(zero, zero);
        FUZZ_CHECK(std::memcmp(zero, iv, B) == 0);
    }

    // The text cut into the given calls; the last takes what is left.
    std::vector<uint32_t> lengths;
    uint32_t left = uint32_t(plain.size());
    for (size_t i = 0; i + 1 < calls.size() && left > 0; ++i) {
        lengths.push_back(std::min(calls[i], left));
        left -= lengths.back();
    }
    lengths.push_back(left);

    std::vector<uint8_t> cipher(plain.size() + 1, 0xA5), expected(plain.size() + 1, 0xA5);
    Reference encryptRef(bf, iv);
    uint32_t at = 0;
    for (uint32_t n : lengths) {
        bf.Encrypt(plain.data() + at, cipher.data() + at, n);
        encryptRef.run(mode, true, plain.data() + at, expected.data() + at, n);
        at += n;
    }
    FUZZ_CHECK(cipher == expected);  // the byte after the text untouched too

    // Deciphering in place, cut the same way, after a Reset.
    bf.Reset();
    std::vector<uint8_t> text = cipher;
    at = 0;
    for (uint32_t n : lengths) {
        bf.Decrypt(text.data() + at, text.data() + at, n);
        at += n;
    }
    text.pop_back();
    if (mode <= cmCTR)
        FUZZ_CHECK(text == plain);
    else
        FUZZ_CHECK(std::equal(text.begin(), text.end(), cipher.begin()));

    bf.Wipe();
    try {
        bf.Encrypt(plain.data(), cipher.data(), uint32_t(plain.size()));
        FUZZ_CHECK(mode > cmCTR);
    } catch (const EQEL_blockcipher&) {
    }
    return 0;
}

#include "QELblowfish.h"

#include <cstring>
#include <utility>

#include "QELblowfish_tables.h"
#include "QELconst.h"

namespace {

inline uint32_t LoadBE(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

inline void StoreBE(uint8_t* p, uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// The lanes below are table lookups that must stay in general registers: GCC's
// vectoriser (on at -O2 and -O3) packs them into vector registers and loses more
// to the shuffles than it gains (CBC decryption fell from about 3x to 1.8x
// OpenSSL). It is off for this file whatever the build's flags.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-vectorize", "no-tree-slp-vectorize")
#endif

// Lane loops are unrolled whatever the optimisation level the library is built with.
#define QEL_BF_FOR_LANES(l) _Pragma("GCC unroll 8") for (int l = 0; l < Lanes; ++l)

// The round function over the key-dependent S-boxes.
#define QEL_BF_F(S, x) \
    ((((S)[0][(x) >> 24] + (S)[1][((x) >> 16) & 0xFF]) ^ (S)[2][((x) >> 8) & 0xFF]) + (S)[3][(x)&0xFF])

// A lane's half after a round: y ^ key ^ F(x). One lane is a latency chain, and
// y ^ key, ready early, is combined first, off the chain. With several lanes the
// other order measured faster: GCC then keeps more of the halves in registers.
template <int Lanes>
[[gnu::always_inline]] inline uint32_t Mix(uint32_t y, uint32_t key, uint32_t f) {
    if constexpr (Lanes == 1)
        return (y ^ key) ^ f;
    else
        return y ^ (key ^ f);
}

// The sixteen rounds on `Lanes` independent blocks at once, the halves in a and
// b: the lanes share no data, so their table lookups overlap in the processor's
// pipeline. Inlined, so that the halves stay in registers.
template <int Lanes>
[[gnu::always_inline]] inline void Crypt(const uint32_t (&S)[4][256], const uint32_t* P, int step, uint32_t (&a)[Lanes],
                                         uint32_t (&b)[Lanes]) {
    // step is +1 for encryption (P[0] .. P[17]) and -1 for decryption (P[17] .. P[0]).
    const uint32_t* k = step > 0 ? P : P + 17;
#define QEL_BF_ROUND(i, x, y)                                                \
    {                                                                        \
        const uint32_t key = k[step * (i)];                                  \
        QEL_BF_FOR_LANES(l) y[l] = Mix<Lanes>(y[l], key, QEL_BF_F(S, x[l])); \
    }
    {
        const uint32_t key = k[0];
        QEL_BF_FOR_LANES(l) a[l] ^= key;
    }
    QEL_BF_ROUND(1, a, b);
    QEL_BF_ROUND(2, b, a);
    QEL_BF_ROUND(3, a, b);
    QEL_BF_ROUND(4, b, a);
    QEL_BF_ROUND(5, a, b);
    QEL_BF_ROUND(6, b, a);
    QEL_BF_ROUND(7, a, b);
    QEL_BF_ROUND(8, b, a);
    QEL_BF_ROUND(9, a, b);
    QEL_BF_ROUND(10, b, a);
    QEL_BF_ROUND(11, a, b);
    QEL_BF_ROUND(12, b, a);
    QEL_BF_ROUND(13, a, b);
    QEL_BF_ROUND(14, b, a);
    QEL_BF_ROUND(15, a, b);
    QEL_BF_ROUND(16, b, a);
    {
        const uint32_t key = k[step * 17];
        QEL_BF_FOR_LANES(l) b[l] ^= key;
    }
#undef QEL_BF_ROUND
}

// Reads `Lanes` blocks, runs them through the cipher and writes them (the halves
// swapped back by the final output order). Input may equal Output.
template <int Lanes>
[[gnu::always_inline]] inline void CryptBlocks(const uint32_t (&S)[4][256], const uint32_t* P, int step,
                                               const uint8_t* in, uint8_t* out) {
    uint32_t a[Lanes], b[Lanes];
    for (int l = 0; l < Lanes; ++l) {
        a[l] = LoadBE(in + 8 * l);
        b[l] = LoadBE(in + 8 * l + 4);
    }
    Crypt<Lanes>(S, P, step, a, b);
    for (int l = 0; l < Lanes; ++l) {
        StoreBE(out + 8 * l, b[l]);
        StoreBE(out + 8 * l + 4, a[l]);
    }
}

// Known answers of the self-test: key, plaintext, ciphertext.
struct KnownAnswer {
    uint8_t key[8], plain[8], cipher[8];
};
const KnownAnswer SelfTestVectors[2] = {
    {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {0x4E, 0xF9, 0x97, 0x45, 0x61, 0x98, 0xDD, 0x78}},
    {{0x7C, 0xA1, 0x10, 0x45, 0x4A, 0x1A, 0x6E, 0x57},
     {0x01, 0xA1, 0xD6, 0xD0, 0x39, 0x77, 0x67, 0x42},
     {0x59, 0xC6, 0x82, 0x45, 0xEB, 0x05, 0x28, 0x2B}},
};

}  // namespace

TQEL_blowfish::TQEL_blowfish(TComponent* AOwner) : TQEL_blockcipher64(AOwner) {
    WipeBytes(SBoxes, QELconst::CipherWipeByte, sizeof SBoxes);
    WipeBytes(PArray, QELconst::CipherWipeByte, sizeof PArray);
}

TQEL_blowfish::~TQEL_blowfish() {
    if (FInitialized) Wipe();
}

void TQEL_blowfish::Wipe() {
    WipeBytes(SBoxes, QELconst::CipherWipeByte, sizeof SBoxes);
    WipeBytes(PArray, QELconst::CipherWipeByte, sizeof PArray);
    TQEL_blockcipher64::Wipe();
}

namespace {

// A key's tables while its schedule runs: a block of its own, or an instance's.
struct KeyTables {
    uint32_t SBoxes[4][256];
    uint32_t PArray[18];
};
struct KeyTableRefs {
    uint32_t (&SBoxes)[4][256];
    uint32_t (&PArray)[18];
};

// Copies the initial tables and mixes the key into the P-array.
template <class Tables>
void MixKey(Tables& t, const uint8_t* Key, uint32_t KeyBytes) {
    std::memcpy(t.SBoxes, InitialSBoxes, sizeof t.SBoxes);
    std::memcpy(t.PArray, InitialPArray, sizeof t.PArray);
    uint32_t j = 0;
    for (uint32_t& p : t.PArray) {
        uint32_t word = 0;
        for (int k = 0; k < 4; ++k) {
            word = word << 8 | Key[j];
            if (++j == KeyBytes) j = 0;
        }
        p ^= word;
    }
}

// The schedules of `Lanes` keys whose tables t[l] hold the mixed key. Each lane
// encrypts the block its previous encryption left, the halves kept in registers
// (a and b are what the block's bytes 0..3 and 4..7 would hold), and overwrites
// its own tables two words at a time. One lane's chain is serial; the lanes'
// chains interleave.
template <int Lanes, class Tables>
[[gnu::always_inline]] inline void RunSchedules(Tables* t) {
    uint32_t a[Lanes] = {}, b[Lanes] = {};
    auto next = [&](int table, int i) __attribute__((always_inline)) {
#define QEL_BF_LANE_ROUND(n, x, y) \
    QEL_BF_FOR_LANES(l) y[l] = Mix<Lanes>(y[l], t[l].PArray[n], QEL_BF_F(t[l].SBoxes, x[l]))
        QEL_BF_FOR_LANES(l) a[l] ^= t[l].PArray[0];
        QEL_BF_LANE_ROUND(1, a, b);
        QEL_BF_LANE_ROUND(2, b, a);
        QEL_BF_LANE_ROUND(3, a, b);
        QEL_BF_LANE_ROUND(4, b, a);
        QEL_BF_LANE_ROUND(5, a, b);
        QEL_BF_LANE_ROUND(6, b, a);
        QEL_BF_LANE_ROUND(7, a, b);
        QEL_BF_LANE_ROUND(8, b, a);
        QEL_BF_LANE_ROUND(9, a, b);
        QEL_BF_LANE_ROUND(10, b, a);
        QEL_BF_LANE_ROUND(11, a, b);
        QEL_BF_LANE_ROUND(12, b, a);
        QEL_BF_LANE_ROUND(13, a, b);
        QEL_BF_LANE_ROUND(14, b, a);
        QEL_BF_LANE_ROUND(15, a, b);
        QEL_BF_LANE_ROUND(16, b, a);
#undef QEL_BF_LANE_ROUND
        QEL_BF_FOR_LANES(l) {
            b[l] ^= t[l].PArray[17];
            std::swap(a[l], b[l]);
            uint32_t* out = table < 0 ? t[l].PArray + i : t[l].SBoxes[table] + i;
            out[0] = a[l];
            out[1] = b[l];
        }
    };
    for (int i = 0; i < 18; i += 2) next(-1, i);
    for (int table = 0; table < 4; ++table)
        for (int i = 0; i < 256; i += 2) next(table, i);
}

}  // namespace

template <int Lanes>
void TQEL_blowfish::ScheduleLanes(TQEL_blowfish* const Ciphers[], const void* const Keys[], uint32_t KeyBytes) {
    if constexpr (Lanes == 1) {
        // One key runs in its instance's own tables.
        KeyTableRefs t[1] = {{Ciphers[0]->SBoxes, Ciphers[0]->PArray}};
        MixKey(t[0], static_cast<const uint8_t*>(Keys[0]), KeyBytes);
        RunSchedules<1>(t);
    } else {
        // The lanes' tables lie side by side on the stack, each at a fixed
        // offset from one base, which spares the registers of a table pointer
        // per lane; they are copied into the instances at the end and wiped.
        KeyTables t[Lanes];
        for (int l = 0; l < Lanes; ++l) MixKey(t[l], static_cast<const uint8_t*>(Keys[l]), KeyBytes);
        RunSchedules<Lanes>(t);
        for (int l = 0; l < Lanes; ++l) {
            std::memcpy(Ciphers[l]->SBoxes, t[l].SBoxes, sizeof t[l].SBoxes);
            std::memcpy(Ciphers[l]->PArray, t[l].PArray, sizeof t[l].PArray);
        }
        WipeBytes(t, 0, sizeof t);
    }
}

template <int Lanes>
void TQEL_blowfish::ScheduleTail(TQEL_blowfish* const Ciphers[], const void* const Keys[], uint32_t KeyBytes,
                                 size_t Count) {
    if constexpr (Lanes > 0) {
        if (Count == Lanes)
            ScheduleLanes<Lanes>(Ciphers, Keys, KeyBytes);
        else
            ScheduleTail<Lanes - 1>(Ciphers, Keys, KeyBytes, Count);
    }
}

void TQEL_blowfish::ScheduleKey(const void* Key, uint32_t KeyBits) {
    const uint32_t m = KeyBits / 8;  // whole key bytes; bits of a half byte are ignored
    if (m == 0) {
        // A 4-bit key passes the family's size test but gives nothing to mix in.
        Wipe();
        throw EQEL_cipher(QELconst::InvalidKeySize);
    }
    TQEL_blowfish* self = this;
    ScheduleLanes<1>(&self, &Key, m);
}

void TQEL_blowfish::InitMany(TQEL_blowfish* const Ciphers[], const void* const Keys[], uint32_t KeyBits, size_t Count) {
    const uint32_t m = KeyBits / 8;
    try {
        // The family's checks and bookkeeping, one instance at a time.
        for (size_t i = 0; i < Count; ++i) {
            Ciphers[i]->TQEL_cipher::Init(Keys[i], KeyBits, nullptr);
            if (m == 0) throw EQEL_cipher(QELconst::InvalidKeySize);
        }
    } catch (...) {
        for (size_t i = 0; i < Count; ++i)
            if (Ciphers[i]->Initialized()) Ciphers[i]->Wipe();
        throw;
    }
    size_t i = 0;
    for (; i + InitLanes <= Count; i += InitLanes) ScheduleLanes<InitLanes>(Ciphers + i, Keys + i, m);
    if (i < Count) ScheduleTail<InitLanes - 1>(Ciphers + i, Keys + i, m, Count - i);
    // What Init does after the schedule: the vector is E(zero block).
    for (i = 0; i < Count; ++i) {
        std::memset(Ciphers[i]->StoredIV, 0, sizeof Ciphers[i]->StoredIV);
        Ciphers[i]->EncryptBlock(Ciphers[i]->StoredIV, Ciphers[i]->StoredIV);
        Ciphers[i]->Reset();
    }
}

void TQEL_blowfish::EncryptBlock(const void* Input, void* Output) {
    RequireInitialized();
    CryptBlocks<1>(SBoxes, PArray, +1, static_cast<const uint8_t*>(Input), static_cast<uint8_t*>(Output));
}

void TQEL_blowfish::DecryptBlock(const void* Input, void* Output) {
    RequireInitialized();
    CryptBlocks<1>(SBoxes, PArray, -1, static_cast<const uint8_t*>(Input), static_cast<uint8_t*>(Output));
}

void TQEL_blowfish::EncryptBatch(const uint8_t* Input, uint8_t* Output) {
    CryptBlocks<BatchBlocks>(SBoxes, PArray, +1, Input, Output);
}

void TQEL_blowfish::DecryptBatch(const uint8_t* Input, uint8_t* Output) {
    CryptBlocks<BatchBlocks>(SBoxes, PArray, -1, Input, Output);
}

void TQEL_blowfish::EncryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks) {
    // The chaining value stays in the two halves l and r from block to block.
    uint32_t l[1] = {LoadBE(ChainValue)}, r[1] = {LoadBE(ChainValue + 4)};
    for (; Blocks > 0; --Blocks, Input += 8, Output += 8) {
        l[0] ^= LoadBE(Input);
        r[0] ^= LoadBE(Input + 4);
        Crypt<1>(SBoxes, PArray, +1, l, r);
        std::swap(l[0], r[0]);
        StoreBE(Output, l[0]);
        StoreBE(Output + 4, r[0]);
    }
    StoreBE(ChainValue, l[0]);
    StoreBE(ChainValue + 4, r[0]);
}

void TQEL_blowfish::DecryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks) {
    constexpr int Lanes = CBCLanes;
    // Each group's blocks are deciphered in registers, then chained from the
    // last to the first: every ciphertext block is read before the output that
    // may overwrite it is written.
    uint64_t previous;  // the ciphertext block before the group, as stored
    std::memcpy(&previous, ChainValue, 8);
    // The round keys are read from a copy in this frame, beside the halves the
    // lanes spill: the processor may hold a load back behind an earlier store
    // whose address has the same low twelve bits, and the instance's own array,
    // read every round, measured up to four times slower wherever it lay at
    // such a distance from the stack.
    uint32_t keys[18];
    std::memcpy(keys, PArray, sizeof keys);
    for (; Blocks >= Lanes; Blocks -= Lanes, Input += 8 * Lanes, Output += 8 * Lanes) {
        uint32_t a[Lanes], b[Lanes];
        QEL_BF_FOR_LANES(l) {
            a[l] = LoadBE(Input + 8 * l);
            b[l] = LoadBE(Input + 8 * l + 4);
        }
        Crypt<Lanes>(SBoxes, keys, -1, a, b);
        uint64_t last;
        std::memcpy(&last, Input + 8 * (Lanes - 1), 8);
        for (int l = Lanes - 1; l >= 0; --l) {
            uint64_t chain = previous;
            if (l > 0) std::memcpy(&chain, Input + 8 * (l - 1), 8);
            uint64_t plain;
            StoreBE(reinterpret_cast<uint8_t*>(&plain), b[l]);
            StoreBE(reinterpret_cast<uint8_t*>(&plain) + 4, a[l]);
            plain ^= chain;
            std::memcpy(Output + 8 * l, &plain, 8);
        }
        previous = last;
    }
    std::memcpy(ChainValue, &previous, 8);
    WipeBytes(keys, 0, sizeof keys);
    if (Blocks > 0) TQEL_blockcipher64::DecryptCBCBlocks(Input, Output, Blocks);
}

bool TQEL_blowfish::Class::SelfTest() {
    TQEL_blowfish cipher(nullptr);
    bool ok = true;
    for (const auto& v : SelfTestVectors) {
        uint8_t block[8];
        cipher.Init(v.key, 64, nullptr);
        cipher.EncryptBlock(v.plain, block);
        ok &= std::memcmp(block, v.cipher, 8) == 0;
        cipher.DecryptBlock(block, block);
        ok &= std::memcmp(block, v.plain, 8) == 0;
        cipher.Wipe();
    }
    return ok;
}

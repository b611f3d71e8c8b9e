#pragma once
// Blowfish's rounds on any number of independent lanes (blocks, or key
// schedules), for QELblowfish.cpp alone: included by no other file, so that its
// settings below hold for the code that uses them.

#include <cstdint>
#include <cstring>
#include <utility>

#include "QELblowfish_tables.h"

namespace QELblowfishRounds {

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
// OpenSSL). It is off for the including file whatever the build's flags.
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

// cmCBC decryption of `groups` groups of `Lanes` blocks, P(i) = D(C(i)) ^ C(i-1),
// chained from `previous` (the ciphertext block before the first, as stored),
// which is left at the last ciphertext block. Output may be Input. `keys` is the
// P-array; callers pass a copy in their own frame (see DecryptCBCBlocks).
template <int Lanes>
[[gnu::always_inline]] inline void DecryptCBCGroups(const uint32_t (&S)[4][256], const uint32_t* keys,
                                                    uint64_t& previous, const uint8_t* Input, uint8_t* Output,
                                                    uint32_t groups) {
    // Each group's blocks are deciphered in registers, then chained from the
    // last to the first: every ciphertext block is read before the output that
    // may overwrite it is written.
    for (; groups > 0; --groups, Input += 8 * Lanes, Output += 8 * Lanes) {
        uint32_t a[Lanes], b[Lanes];
        QEL_BF_FOR_LANES(l) {
            a[l] = LoadBE(Input + 8 * l);
            b[l] = LoadBE(Input + 8 * l + 4);
        }
        Crypt<Lanes>(S, keys, -1, a, b);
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
}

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

}  // namespace QELblowfishRounds

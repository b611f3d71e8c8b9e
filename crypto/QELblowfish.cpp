#include "QELblowfish.h"

#include <atomic>
#include <cstring>

#include "QELblowfish_rounds.h"
#include "QELconst.h"
#include "QELlanechoice.h"

using namespace QELblowfishRounds;

namespace {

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

// cmCBC decryption in groups of `Lanes` blocks. The round keys are read from a
// copy in this frame, beside the halves the lanes spill: the processor may hold
// a load back behind an earlier store whose address has the same low twelve
// bits, and the instance's own array, read every round, measured up to four
// times slower wherever it lay at such a distance from the stack.
template <int Lanes>
[[gnu::noinline]] void DecryptCBCLanes(const uint32_t (&S)[4][256], const uint32_t (&P)[18], uint8_t* ChainValue,
                                       const uint8_t* Input, uint8_t* Output, uint32_t Groups) {
    uint32_t keys[18];
    std::memcpy(keys, P, sizeof keys);
    uint64_t previous;  // the ciphertext block before the group, as stored
    std::memcpy(&previous, ChainValue, 8);
    DecryptCBCGroups<Lanes>(S, keys, previous, Input, Output, Groups);
    std::memcpy(ChainValue, &previous, 8);
    WipeBytes(keys, 0, sizeof keys);
}

std::atomic<int> Forced{0};

// Chosen once per process.
int ChosenLanes() {
    if (const int forced = Forced.load(std::memory_order_relaxed)) return forced;
    static const int chosen = ChooseLanes();
    return chosen;
}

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

int TQEL_blowfish::LaneCount() {
    return ChosenLanes();
}

void TQEL_blowfish::ForceLanes(int Count) {
    Forced.store(Count == 4 || Count == 8 ? Count : 0, std::memory_order_relaxed);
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
    const int lanes = ChosenLanes();
    size_t i = 0;
    for (; i + lanes <= Count; i += lanes) {
        if (lanes == 8)
            ScheduleLanes<8>(Ciphers + i, Keys + i, m);
        else
            ScheduleLanes<4>(Ciphers + i, Keys + i, m);
    }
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
    const int lanes = Blocks >= 8 ? ChosenLanes() : 4;
    const uint32_t groups = Blocks / lanes;
    if (lanes == 8)
        DecryptCBCLanes<8>(SBoxes, PArray, ChainValue, Input, Output, groups);
    else
        DecryptCBCLanes<4>(SBoxes, PArray, ChainValue, Input, Output, groups);
    Blocks -= groups * lanes;
    if (Blocks > 0) {
        const uint32_t done = groups * lanes * 8;
        TQEL_blockcipher64::DecryptCBCBlocks(Input + done, Output + done, Blocks);
    }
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

#pragma once
// TQEL_blowfish: the published Blowfish block cipher (64-bit blocks, keys of 1 to
// 56 whole bytes), as a block cipher component.
//
// A key of KeyBits 4 passes the family's key-size test but holds no whole key byte;
// Init refuses it with EQEL_cipher "Invalid key size" and leaves the instance wiped.

#include <cstddef>
#include <cstdint>

#include "QELblockciphers.h"

class TQEL_blowfish : public TQEL_blockcipher64 {
public:
    // Class-level queries: TQEL_blowfish::Class::GetId() and so on.
    struct Class {
        static int32_t GetId() { return 5; }
        static std::string GetAlgorithm() { return "Blowfish"; }
        static int32_t GetMaxKeySize() { return 448; }
        static int32_t GetBlockSize() { return 64; }
        static bool SelfTest();
    };

    explicit TQEL_blowfish(TComponent* AOwner);
    ~TQEL_blowfish() override;

    int32_t GetId() const override { return Class::GetId(); }
    std::string GetAlgorithm() const override { return Class::GetAlgorithm(); }
    int32_t GetMaxKeySize() const override { return Class::GetMaxKeySize(); }
    bool SelfTest() const override { return Class::SelfTest(); }

    // Init(Keys[i], KeyBits, nullptr) on Ciphers[i] for every i below Count, with
    // up to InitLanes key schedules interleaved. A schedule is a chain of 521
    // encryptions, each waiting for the one before; the chains of different keys
    // are independent, so the processor overlaps them. The instances must be
    // distinct. An invalid key size wipes them all and raises what Init raises.
    static constexpr size_t InitLanes = 8;
    static void InitMany(TQEL_blowfish* const Ciphers[], const void* const Keys[], uint32_t KeyBits, size_t Count);

    // How many chains run interleaved: blocks per group in cmCBC decryption and
    // key schedules at once in InitMany, 4 or 8. Which is faster depends on the
    // processor, so it is chosen once per process for the one it runs on;
    // QEL_BLOWFISH_LANES=4 or 8 in the environment sets it instead. The bytes
    // are the same either way. ForceLanes is for tests and benchmarks: 0 goes
    // back to the choice.
    static int LaneCount();
    static void ForceLanes(int Count);

    void Wipe() override;
    void EncryptBlock(const void* Input, void* Output) override;
    void DecryptBlock(const void* Input, void* Output) override;

protected:
    void ScheduleKey(const void* Key, uint32_t KeyBits) override;
    void EncryptBatch(const uint8_t* Input, uint8_t* Output) override;
    void DecryptBatch(const uint8_t* Input, uint8_t* Output) override;
    void EncryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks) override;
    void DecryptCBCBlocks(const uint8_t* Input, uint8_t* Output, uint32_t Blocks) override;

    uint32_t SBoxes[4][256];
    uint32_t PArray[18];

private:
    // Sets up P-array and S-boxes of Lanes instances from their keys (KeyBytes each).
    template <int Lanes>
    static void ScheduleLanes(TQEL_blowfish* const Ciphers[], const void* const Keys[], uint32_t KeyBytes);
    // ScheduleLanes for Count (at most Lanes) instances.
    template <int Lanes>
    static void ScheduleTail(TQEL_blowfish* const Ciphers[], const void* const Keys[], uint32_t KeyBytes, size_t Count);
};

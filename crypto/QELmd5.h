#pragma once
// TQEL_md5: the MD5 message digest of RFC 1321 as a hash component.

#include <cstdint>

#include "QELcrypt2.h"

class TQEL_md5 : public TQEL_hash {
public:
    // Class-level queries: TQEL_md5::Class::GetId() and so on.
    struct Class {
        static int32_t GetId() { return 16; }
        static std::string GetAlgorithm() { return "MD5"; }
        static int32_t GetHashSize() { return 128; }
        static bool SelfTest();
    };

    explicit TQEL_md5(TComponent* AOwner);
    ~TQEL_md5() override;

    int32_t GetId() const override { return Class::GetId(); }
    std::string GetAlgorithm() const override { return Class::GetAlgorithm(); }
    int32_t GetHashSize() const override { return Class::GetHashSize(); }
    bool SelfTest() const override { return Class::SelfTest(); }

    void Init() override;
    // Writes 16 bytes to Digest and leaves the component wiped.
    void Final(void* Digest) override;
    void Wipe() override;
    void Update(const void* Input, uint32_t Count) override;

protected:
    void Compress();

    uint32_t BitCountHigh = 0;
    uint32_t BitCountLow = 0;
    uint32_t BlockFill = 0;
    uint32_t State[4] = {0, 0, 0, 0};
    uint8_t Block[64] = {};
};
